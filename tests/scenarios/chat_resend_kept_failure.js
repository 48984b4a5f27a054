// env: VOYANTA_STORAGE_RETRY_MS=50 VOYANTA_DB_BUSY_MS=5 VOYANTA_SEND_TIMEOUT_MS=300
// A message whose answer does not come in time while the database takes no
// writes (another process holds it, the disk is full, the file system is
// read-only) is shown failed while its row still says sending. Sending it
// again goes out, once, and is delivered, on screen and, once writes go on,
// in its one row (the explorer's seed 202, shrunk to: login; open; a send
// unanswered; read-only; its limit passes; send again).
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
function sends() {
    return world.requests().filter(function (r) { return r.call === "app_net_send_text_message"; }).length;
}
[["lock", function (on) { return on ? world.chatLockDatabase() : world.chatUnlockDatabase(); }],
 ["full", function (on) { return world.chatSetStorageFault(on ? "full" : ""); }],
 ["readonly", function (on) { return world.chatSetStorageFault(on ? "readonly" : ""); }]].forEach(function (c) {
    var label = c[0] + ": ";
    var text = "unanswered " + c[0];
    var mine = function () { return voyantaCtrl.getAutoGroupListforId().filter(function (m) { return m.Msg_Content === text; }); };
    world.holdNext(22);
    voyantaCtrl.appSendMsgText_Request(text);
    sim.check(c[1](true), label + "no writes");
    sim.check(sim.waitFor(function () { return mine().length === 1 && mine()[0].SendStatus === "2"; }, 5000),
              label + "shown failed once its limit passed");
    sim.check(sim.sql("select status from msgListTable where content = ?", [text])[0][0] === "1", label + "its row still says sending");
    world.releaseHeld(22);
    sim.settle();
    var before = sends();
    voyantaCtrl.appResendMsg_Request(mine()[0].Index);
    sim.settle();
    sim.check(sends() === before + 1, label + "sent again: " + (sends() - before) + " requests");
    sim.check(mine().length === 1 && mine()[0].SendStatus === "0", label + "shown once, delivered: " + JSON.stringify(mine().map(function (m) { return m.SendStatus; })));
    sim.check(c[1](false), label + "writes again");
    sim.check(sim.waitFor(function () {
        var rows = sim.sql("select status from msgListTable where content = ?", [text]);
        return rows.length === 1 && rows[0][0] === "0";
    }, 5000), label + "stored once, delivered: " + JSON.stringify(sim.sql("select status from msgListTable where content = ?", [text])));
});
