// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// Deleting, one by one, every message of a conversation while another
// process holds the database's write lock: the conversation goes from the
// conversation list at once, as one deleted whole does, and stays gone once
// the database is free. The explorer's shrunk sequence (chat-weighted seeds
// 4000 and 4007): login; receive; directory; lock; open; delete each; close.
voyantaCtrl.startVoyantaApp();
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
function listed() { return voyantaCtrl.getAutoGroupList().map(function (m) { return m.User_Id; }).sort(); }
function close() {
    voyantaCtrl.cleanMsgListOfUserId();
    voyantaCtrl.setCurrentDialogId("ChatInteraction");
}
world.push(0, ["10002", "one"]);
world.push(0, ["10002", "two"]);
world.push(0, ["10003", "other"]);
sim.settle();
sim.check(JSON.stringify(listed()) === '["10002","10003"]', "both listed: " + JSON.stringify(listed()));
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
sim.check(world.chatLockDatabase(), "locked");
[1, 0].forEach(function (at) {
    var shown = voyantaCtrl.getAutoGroupListforId();
    sim.check(shown.length === at + 1, "shown before the delete: " + shown.length);
    voyantaCtrl.setAutoGrpMsgIndex(shown[at].Index, at);
    voyantaCtrl.deleteMsgforOne();
});
sim.check(voyantaCtrl.getAutoGroupListforId().length === 0, "none shown");
close();
sim.check(JSON.stringify(listed()) === '["10003"]', "the emptied conversation is not listed under the lock: " + JSON.stringify(listed()));
sim.check(voyantaCtrl.getAllMsgCount() === 1, "one conversation counted: " + voyantaCtrl.getAllMsgCount());
world.chatUnlockDatabase();
sim.check(sim.waitFor(function () { return sim.sql("select count(*) from msgListTable where id = '10002'")[0][0] === "0"; }, 5000),
          "the deletes are stored");
sim.check(JSON.stringify(listed()) === '["10003"]', "not listed once stored: " + JSON.stringify(listed()));
