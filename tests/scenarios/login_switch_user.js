// world: login_world.json
// A user switch leaves nothing of the previous user: after user A (directory,
// a chat with the conversation open, contacts synced, an SMS sent, a USB
// picture sent) user B logs in, right away or after A's logout. Every
// table, list, model and picture copy of A is empty before B's data comes;
// the same user logging in again keeps everything.
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }
function login(name, password) {
    voyantaCtrl.get_hmi_user_name_pswd(name, password);
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === name, name + " logged in");
}
var tables = ["msgListTable", "iconListTable", "contactsListTable", "contactsMsgListTable"];
var picture = "Urlaub am Meer.jpg";

// What a user sees, list by list: first what the controller holds in
// memory, then what it reads anew from the tables.
function seen() {
    return {
        conversationsShown: voyantaCtrl.getAutoGroupListForUpdate().length,
        openConversation: voyantaCtrl.getAutoGroupListforId().length,
        dialog: voyantaCtrl.currentDialogName,
        directory: voyantaCtrl.getMyList().length,
        serverContacts: sim.rows(voyantaCtrl.voyantaPhoneBookListModel).length,
        phone: voyantaCtrl.currentPhoneNum,
        notices: voyantaCtrl.getNewMsgList().length,
        smsDialog: voyantaCtrl.getvoyantaContactsMsgDiaListModel().length,
        conversations: voyantaCtrl.getAutoGroupList().length,
        storedContacts: sim.rows(voyantaCtrl.getPhoneListFromDB).length,
        smsConversations: sim.rows(voyantaCtrl.getVoyantaAllMsgListModel).length,
        tables: tables.map(count),
        pictureCopy: sim.fileExists("var/voyanta/" + picture)
    };
}
var nothing = {
    conversationsShown: 0, openConversation: 0, dialog: "", directory: 0, serverContacts: 0, phone: "",
    notices: 0, smsDialog: 0, conversations: 0, storedContacts: 0, smsConversations: 0, tables: [0, 0, 0, 0],
    pictureCopy: false
};

// User A fills every kind of data.
function fillA() {
    login("zhangwei", "Zw-2024-road");
    voyantaCtrl.appOrganization_Request();
    sim.settle();
    world.push(0, ["10002", "hello from Li Na"]);
    sim.settle();
    voyantaCtrl.getAutoGroupList(); // as the chat list reads it on its change signal
    voyantaCtrl.setCurrentUseId("10002");
    voyantaCtrl.setCurrentDialogName("李娜");
    voyantaCtrl.setCurrentDialogtype("1");
    voyantaCtrl.selAutoGroupListforId("10002");
    voyantaCtrl.addItem(1);

    voyantaCtrl.selectPhoneBookList();
    sim.settle();
    voyantaCtrl.setCurrentPhoneNum("13800138002");
    voyantaCtrl.getVoyantaMsgContactUserid("13800138002");
    voyantaCtrl.voyantaContactsMsgSend("see you at six");
    sim.settle();

    voyantaCtrl.setIndexOfImgList(0);
    voyantaCtrl.appSendMsgImage_Request();
    sim.settle();

    var a = seen();
    sim.check(a.tables.every(function (n) { return n > 0; }), "A's tables: " + JSON.stringify(a.tables));
    ["conversations", "conversationsShown", "openConversation", "directory", "serverContacts",
     "storedContacts", "smsConversations", "smsDialog", "notices"].forEach(function (k) {
        sim.check(a[k] > 0, "A's " + k + ": " + JSON.stringify(a));
    });
    sim.check(a.dialog === "李娜" && a.phone === "13800138002" && a.pictureCopy, "A's state: " + JSON.stringify(a));
}

// The USB stick with A's picture, browsed once.
voyantaCtrl.startVoyantaApp();
sim.check(world.usbWriteFile("stick/pics/" + picture, "sea"), "the picture is written");
var attached = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
sim.check(world.usbAttach("stick") && attached.wait(3000), "the stick is attached");
voyantaCtrl.getFatherFolder();
voyantaCtrl.get_Folder_All(voyantaCtrl.getFolderList()[0].Item_ID);
voyantaCtrl.get_Folder_Image();
sim.check(voyantaCtrl.getImageList().length === 1, "the picture is listed");

var cases = [
    { name: "B right after A", logoutFirst: false },
    { name: "B after A logged out", logoutFirst: true }
];
cases.forEach(function (c) {
    fillA();
    if (c.logoutFirst) {
        voyantaCtrl.set_hmi_user_logout();
        sim.settle();
        sim.check(voyantaCtrl.isAlreadyLogin === false, c.name + ": A logged out");
    }
    // B's own data must not have come yet when A's is checked gone.
    world.clearRequests();
    var lastUser = sim.spy(voyantaCtrl, "sigIsLastUserChanged");
    login("anna.schmidt", "Anna!Berlin9");
    sim.check(voyantaCtrl.isLastUser === false && lastUser.count === 1, c.name + ": another user");
    var b = seen();
    sim.check(JSON.stringify(b) === JSON.stringify(nothing), c.name + ": nothing of A: " + JSON.stringify(b));
    var macs = voyantaCtrl.getMacList().map(function (m) { return m.macName; });
    sim.check(JSON.stringify(macs) === JSON.stringify(["F8E079C2A310"]), c.name + ": B's phones only: " + macs);
    sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "anna.schmidt" &&
              world.confValue("voyanta.cfg", "AccountList", "name1") === "zhangwei", c.name + ": the list");

    // B's own data arrives and is B's.
    voyantaCtrl.appOrganization_Request();
    sim.settle();
    var ids = voyantaCtrl.getMyList().map(function (m) { return m.User_Id; });
    sim.check(ids.indexOf("10002") < 0 && ids.indexOf("10001") >= 0, c.name + ": B's directory: " + ids);
});

// The same user again keeps everything.
world.push(0, ["10001", "hallo Anna"]);
sim.settle();
voyantaCtrl.getAccountListDisplay();
var before = JSON.stringify([tables.map(count), voyantaCtrl.getMyList().length]);
login("anna.schmidt", "Anna!Berlin9");
sim.check(voyantaCtrl.isLastUser === true, "the same user");
var after = JSON.stringify([tables.map(count), voyantaCtrl.getMyList().length]);
sim.check(before === after && count("msgListTable") === 1, "kept: " + before + " / " + after);

voyantaCtrl.getAccountListDisplay();
var names = voyantaCtrl.getNameList().map(function (o) { return o.name; });
sim.check(JSON.stringify(names) === JSON.stringify(["anna.schmidt", "zhangwei"]), "shown: " + JSON.stringify(names));
voyantaCtrl.setNameindex(1);
sim.check(voyantaCtrl.getUserName() === "zhangwei", "picked name");
