// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// The first messages of an empty table, received in one second while another
// process holds the database's write lock, and the conversation opened then:
// paged after the lock goes, each is shown once. The explorer's shrunk
// sequence (seed 8834): login; lock; directory; receive 2; open; unlock; page.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
function shown() {
    return voyantaCtrl.getAutoGroupListforId().map(function (m) { return m.Msg_Content; });
}
sim.check(sim.sql("select count(*) from msgListTable")[0][0] === "0", "no message stored yet");

sim.check(world.chatLockDatabase(), "locked");
world.holdClock(true); // both in one second
world.push(0, ["10002", "first"]);
world.push(0, ["10002", "second"]);
sim.settle();
world.holdClock(false);
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
sim.check(JSON.stringify(shown()) === '["first","second"]', "opened under the lock: " + JSON.stringify(shown()));

world.chatUnlockDatabase();
sim.check(sim.waitFor(function () {
    return sim.sql("select count(*) from msgListTable where id = '10002'")[0][0] === "2";
}, 5000), "stored once the lock goes");
voyantaCtrl.loadMoreMsgforId();
sim.check(JSON.stringify(shown()) === '["first","second"]', "paged after the lock, each once: " + JSON.stringify(shown()));
