// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// Deleting while another process holds the database's write lock: the
// message (or the conversation) goes from the screen at once, the screen is
// told that storage keeps writes, and once the database is free the table
// holds what the screen shows. The explorer's shrunk sequence: login;
// receive 2; open; lock; delete.
voyantaCtrl.startVoyantaApp();
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
function contents(list) { return list.map(function (m) { return m.Msg_Content; }); }
function stored(id) {
    return sim.sql("select content from msgListTable where id = ? order by rowid", [id]).map(function (r) { return r[0]; });
}
function open(id) {
    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = "1";
    voyantaCtrl.setCurrentDialogId(id);
    voyantaCtrl.selAutoGroupListforId(id);
}
world.push(0, ["10002", "one"]);
world.push(0, ["10002", "two"]);
world.push(0, ["10003", "other"]);
sim.settle();
open("10002");
var shown = voyantaCtrl.getAutoGroupListforId();
sim.check(JSON.stringify(contents(shown)) === '["one","two"]', "two shown: " + JSON.stringify(contents(shown)));

var prompts = [];
voyantaCtrl.sigShowPromptInfo.connect(function () { prompts.push(voyantaCtrl.promptInfo); });
sim.check(world.chatLockDatabase(), "locked");
// One message of the open conversation.
voyantaCtrl.setAutoGrpMsgIndex(shown[0].Index, 0);
voyantaCtrl.deleteMsgforOne();
sim.check(JSON.stringify(contents(voyantaCtrl.getAutoGroupListforId())) === '["two"]', "gone from the screen");
open("10002");
sim.check(JSON.stringify(contents(voyantaCtrl.getAutoGroupListforId())) === '["two"]',
          "gone when opened again under the lock: " + JSON.stringify(contents(voyantaCtrl.getAutoGroupListforId())));
// A whole conversation, from the list.
voyantaCtrl.cleanMsgListOfUserId();
voyantaCtrl.setCurrentDialogId("ChatInteraction");
var list = voyantaCtrl.getAutoGroupList().map(function (m) { return m.User_Id; });
var row = list.indexOf("10003");
sim.check(row >= 0, "10003 listed: " + JSON.stringify(list));
voyantaCtrl.deleteMsgforId(row, "10003");
list = voyantaCtrl.getAutoGroupList().map(function (m) { return m.User_Id; });
sim.check(JSON.stringify(list) === '["10002"]', "the list read under the lock lacks it: " + JSON.stringify(list));
sim.settle();
sim.check(prompts.indexOf("Message storage abnormal, messages kept") >= 0, "told: " + JSON.stringify(prompts));
sim.check(JSON.stringify(stored("10002")) === '["one","two"]' && stored("10003").length === 1,
          "nothing is written while locked");

world.chatUnlockDatabase();
sim.check(sim.waitFor(function () {
    return JSON.stringify(stored("10002")) === '["two"]' && stored("10003").length === 0;
}, 5000), "stored as shown: " + JSON.stringify(stored("10002")) + " / " + JSON.stringify(stored("10003")));
sim.check(sim.waitFor(function () { return prompts.indexOf("Message storage restored") >= 0; }, 5000),
          "told it is restored: " + JSON.stringify(prompts));
