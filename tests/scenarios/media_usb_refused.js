// Pictures that must not be sent: a link on the stick to a local file, a
// folder link that leads off the stick, a FIFO named like a picture and a
// picture that is gone. Each is refused at once with a prompt, nothing is
// sent or stored, and the local file never reaches the outbox; a plain
// picture after them is sent byte for byte.
sim.check(world.signIn("zhangwei"), "zhangwei signs in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.startVoyantaApp();

sim.check(world.usbWriteFile("home/secret/local.jpg", "a local file of the car"), "a local file");
sim.check(world.usbWriteFile("stick/pics/good.jpg", "good picture") && world.usbWriteFile("stick/pics/pipe.jpg", "p")
          && world.usbWriteFile("stick/pics/gone.jpg", "g"), "pictures on the stick");
sim.check(world.usbLink("stick/pics/leak.jpg", "home/secret/local.jpg"), "a link to the local file");
sim.check(world.usbLink("stick/away", "home/secret"), "a folder link off the stick");

var connected = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
sim.check(world.usbAttach("stick") && connected.wait(3000), "the stick is attached");

function open(folder) {
    voyantaCtrl.getFatherFolder();
    var entry = voyantaCtrl.getFolderList().filter(function (f) { return f.ImgName === folder; });
    sim.check(entry.length === 1, folder + " listed");
    voyantaCtrl.get_Folder_All(entry[0].Item_ID);
    voyantaCtrl.get_Folder_Image();
    return voyantaCtrl.getImageList().map(function (p) { return p.ImgName; });
}
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
function send(name) {
    var names = voyantaCtrl.getImageList().map(function (p) { return p.ImgName; });
    sim.check(names.indexOf(name) >= 0, name + " is in the image view: " + JSON.stringify(names));
    world.clearRequests();
    voyantaCtrl.setIndexOfImgList(names.indexOf(name));
    var started = Date.now();
    voyantaCtrl.appSendMsgImage_Request();
    sim.check(Date.now() - started < 2000, name + ": the HMI did not wait");
    return world.requests().filter(function (r) { return r.call === "app_net_send_picture_message"; });
}
function refused(name) {
    var before = prompts.count;
    sim.check(send(name).length === 0, name + ": nothing sent");
    sim.check(prompts.count === before + 1
              && voyantaCtrl.promptInfo === "The picture could not be copied from the USB storage",
              name + ": the driver hears of it");
}

var pics = open("pics");
sim.check(JSON.stringify(pics) === JSON.stringify(["gone.jpg", "good.jpg", "leak.jpg", "pipe.jpg"]),
          "the stick's pictures: " + JSON.stringify(pics));
refused("leak.jpg");
sim.check(world.usbMakeFifo("stick/pics/pipe.jpg"), "pipe.jpg becomes a FIFO");
refused("pipe.jpg");
sim.check(world.usbRemove("stick/pics/gone.jpg"), "gone.jpg is removed");
refused("gone.jpg");

var away = open("away");
sim.check(JSON.stringify(away) === JSON.stringify(["local.jpg"]), "the folder link lists the local file");
refused("local.jpg");

sim.check(sim.sql("select count(*) from msgListTable where type = '3'")[0][0] === "0", "nothing stored as sent");
sim.check(!sim.fileExists("var/voyanta/leak.jpg") && !sim.fileExists("var/voyanta/local.jpg")
          && !sim.fileExists("var/voyanta/pipe.jpg"), "no refused picture in the outbox");

open("pics");
var sent = send("good.jpg");
sim.check(sent.length === 1, "the plain picture is sent");
var copy = sent[0].args[2];
sim.check(sim.readFile(copy) === sim.readFile("stick/pics/good.jpg"), "sent byte for byte: " + copy);
