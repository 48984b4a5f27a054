// Sending pictures from USB: a name with blanks and punctuation arrives in
// /var/voyanta/ under exactly that name and is sent; an entry named
// "../../etc/x.png" is copied to /var/voyanta/x.png and nowhere else.
sim.check(world.signIn("zhangwei"), "zhangwei signs in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.startVoyantaApp();

var odd = "Urlaub 2019, Tag #3 (Strand) & 'Meer'; 100% schön!.jpg";
sim.check(world.usbWriteFile("stick/pics/" + odd, "holiday") && world.usbWriteFile("stick/pics/x.png", "x"),
          "the pictures are written");
sim.check(world.usbSetEntryName("stick/pics/x.png", "../../etc/x.png"), "the device names an entry ../../etc/x.png");
sim.check(!sim.fileExists("var/voyanta"), "no outbox folder yet");

var connected = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
sim.check(world.usbAttach("stick") && connected.wait(3000), "the stick is attached");
voyantaCtrl.getFatherFolder();
voyantaCtrl.get_Folder_All(voyantaCtrl.getFolderList()[0].Item_ID);
voyantaCtrl.get_Folder_Image();
var pictures = voyantaCtrl.getImageList();
sim.check(pictures.length === 2 && pictures[0].ImgName === odd && pictures[1].ImgName === "../../etc/x.png",
          "both pictures listed: " + pictures.map(function (p) { return p.ImgName; }));

function sendAt(index) {
    world.clearRequests();
    voyantaCtrl.setIndexOfImgList(index);
    voyantaCtrl.appSendMsgImage_Request();
    return world.requests().filter(function (r) { return r.call === "app_net_send_picture_message"; });
}

var outbox = sim.root.replace(/\/$/, "") + "/var/voyanta/";
var sent = sendAt(0);
sim.check(sim.readFile("var/voyanta/" + odd) === "holiday", "copied under exactly its name");
sim.check(sent.length === 1 && sent[0].args[2] === outbox + odd, "sent from the copy: " + JSON.stringify(sent));

sent = sendAt(1);
sim.check(sim.readFile("var/voyanta/x.png") === "x", "../../etc/x.png is copied to /var/voyanta/x.png");
sim.check(sent.length === 1 && sent[0].args[2] === outbox + "x.png", "and sent from there: " + JSON.stringify(sent));
["etc/x.png", "x.png", "var/x.png", "var/voyanta/etc/x.png", "media/etc/x.png"].forEach(function (p) {
    sim.check(!sim.fileExists(p), "nothing at " + p);
});

var rows = sim.sql("select filepath, type from msgListTable where id = ? order by rowid", ["10002"]);
sim.check(rows.length === 2 && rows[0][0] === outbox + odd && rows[1][0] === outbox + "x.png"
          && rows[0][1] === "3", "both stored as pictures: " + JSON.stringify(rows));
sim.check(sim.waitFor(function () {
    return sim.sql("select status from msgListTable where id = ? and status = '0'", ["10002"]).length === 2;
}, 3000), "both delivered");

// A second x.png, from another folder, is copied under a name of its own:
// the first chat row keeps its picture, and each sent file is its own.
sim.check(world.usbWriteFile("stick/more/x.png", "another x"), "a second x.png on the stick");
voyantaCtrl.getFatherFolder();
var more = voyantaCtrl.getFolderList().filter(function (f) { return f.ImgName === "more"; });
sim.check(more.length === 1, "the folder more is listed");
voyantaCtrl.get_Folder_All(more[0].Item_ID);
voyantaCtrl.get_Folder_Image();
sim.check(voyantaCtrl.getImageList().length === 1, "one picture in more");
sent = sendAt(0);
sim.check(sent.length === 1 && sent[0].args[2] === outbox + "x (2).png", "sent under its own name: " + JSON.stringify(sent));
sim.check(sim.readFile("var/voyanta/x (2).png") === "another x", "the second copy holds the second picture");
sim.check(sim.readFile("var/voyanta/x.png") === "x", "the first copy is unchanged");
rows = sim.sql("select filepath from msgListTable where id = ? and type = '3' order by rowid", ["10002"]);
sim.check(rows.length === 3 && rows[1][0] === outbox + "x.png" && rows[2][0] === outbox + "x (2).png",
          "each row names its own file: " + JSON.stringify(rows));

// Back up in a folder with a blank and Chinese in its name: usb_Path shows the names.
sim.check(world.usbWriteFile("stick/春节 照片/inner/p.jpg", "p"), "a folder with a real name");
voyantaCtrl.getFatherFolder();
var festive = voyantaCtrl.getFolderList().filter(function (f) { return f.ImgName === "春节 照片"; });
sim.check(festive.length === 1, "the folder is listed");
voyantaCtrl.get_Folder_All(festive[0].Item_ID);
voyantaCtrl.get_Folder_All(voyantaCtrl.getFolderList()[0].Item_ID);
voyantaCtrl.getFatherFolder();
sim.check(/\/stick\/春节 照片$/.test(voyantaCtrl.usb_Path), "usb_Path shows the real name: " + voyantaCtrl.usb_Path);
