// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// A message deleted while another process holds the database's write lock:
// the screen and the table agree once the database is free, whichever way
// the delete went. Fails today: the delete is refused without a word, the
// message stays on screen and in the table, and the user is never told.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
world.push(0, ["10002", "one"]);
world.push(0, ["10002", "two"]);
sim.settle();
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
var shown = voyantaCtrl.getAutoGroupListforId();
sim.check(shown.length === 2, "two shown");
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
sim.check(world.chatLockDatabase(), "locked");
voyantaCtrl.setAutoGrpMsgIndex(shown[0].Index, 0);
voyantaCtrl.deleteMsgforOne();
var after = voyantaCtrl.getAutoGroupListforId().map(function (m) { return m.Msg_Content; });
world.chatUnlockDatabase();
sim.settle();
function stored() { return sim.sql("select content from msgListTable order by rowid").map(function (r) { return r[0]; }); }
sim.check(sim.waitFor(function () { return JSON.stringify(stored()) === JSON.stringify(after); }, 3000),
          "the table holds what the screen shows: " + JSON.stringify(stored()) + " / " + JSON.stringify(after));
sim.check(after.length === 1 || prompts.count > 0, "a delete that did not happen is not silent");
