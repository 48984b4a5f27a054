// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5 VOYANTA_SEND_TIMEOUT_MS=300
// A conversation opened while another process holds the database's write
// lock shows what waits to be stored in its place (received and sent
// messages, a send's outcome, a delete), and paged after the lock goes it
// shows each message once, oldest first. The explorer's shrunk sequences:
// login; lock; directory; receive 3; open, and lock; login; open; send
// unanswered; open again.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
function shown() {
    return voyantaCtrl.getAutoGroupListforId().map(function (m) {
        return m.Msg_Content + (m.SndOrRcv === "0" ? "/" + m.SendStatus : "");
    });
}
function open() {
    voyantaCtrl.cleanMsgListOfUserId();
    voyantaCtrl.setCurrentUseId("10002");
    voyantaCtrl.currentDialogType = "1";
    voyantaCtrl.setCurrentDialogId("10002");
    voyantaCtrl.selAutoGroupListforId("10002");
}
for (var i = 0; i < 6; ++i)
    world.push(0, ["10002", "m" + i]);
sim.settle();
open();

sim.check(world.chatLockDatabase(), "locked");
world.push(0, ["10002", "kept"]);
sim.settle();
voyantaCtrl.appSendMsgText_Request("sent");
sim.settle();
world.holdNext(22);
voyantaCtrl.appSendMsgText_Request("unanswered");
sim.settle();
var items = voyantaCtrl.getAutoGroupListforId();
voyantaCtrl.setAutoGrpMsgIndex(items[4].Index, 4);
voyantaCtrl.deleteMsgforOne(); // m5
sim.check(sim.waitFor(function () { return shown().indexOf("unanswered/2") >= 0; }, 5000),
          "the unanswered one failed: " + JSON.stringify(shown()));
open();
sim.check(JSON.stringify(shown()) === '["m3","m4","kept","sent/0","unanswered/2"]',
          "opened under the lock, the newest five as they will be stored: " + JSON.stringify(shown()));
voyantaCtrl.loadMoreMsgforId();
var whole = '["m0","m1","m2","m3","m4","kept","sent/0","unanswered/2"]';
sim.check(JSON.stringify(shown()) === whole, "paged under the lock: " + JSON.stringify(shown()));

open();
world.chatUnlockDatabase();
sim.check(sim.waitFor(function () {
    return sim.sql("select count(*) from msgListTable where id = '10002'")[0][0] === "8";
}, 5000), "stored once the lock goes");
voyantaCtrl.loadMoreMsgforId();
sim.check(JSON.stringify(shown()) === whole, "paged after the lock, each once: " + JSON.stringify(shown()));
voyantaCtrl.loadMoreMsgforId();
sim.check(JSON.stringify(shown()) === whole, "nothing more to page: " + JSON.stringify(shown()));
world.releaseHeld(22);
