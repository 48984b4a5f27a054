// env: VOYANTA_STORAGE_RETRY_MS=50
// "Send again" while another process holds the message database: the
// message goes out once, its success answer marks it sent on screen and,
// once the database takes the kept writes, in the table, under one row.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
function sends() {
    return world.requests().filter(function (r) { return r.call === "app_net_send_text_message"; }).length;
}

world.failNext(22, 3);
voyantaCtrl.appSendMsgText_Request("send me again");
sim.settle();
var item = voyantaCtrl.getAutoGroupListforId()[0];
var failedKey = item.Index;
sim.check(item.SendStatus === "2", "failed: " + item.SendStatus);
sim.check(sends() === 1, "one request so far");

sim.check(world.chatLockDatabase(), "held elsewhere");
world.holdNext(22);
voyantaCtrl.appResendMsg_Request(failedKey);
sim.check(item.Index !== failedKey && item.SendStatus === "1", "sending again under a new key: " + item.Index);
// Asked again while the first send-again waits, by either key.
voyantaCtrl.appResendMsg_Request(failedKey);
voyantaCtrl.appResendMsg_Request(item.Index);
sim.check(sends() === 2, "delivered once: " + sends() + " requests");
sim.check(sim.waitFor(function () { return world.heldCount() === 1; }, 3000), "its answer is held back");
sim.check(item.SendStatus === "1", "still sending");
sim.check(world.releaseHeld(22) === 1, "the answer comes");
sim.settle();
sim.check(item.SendStatus === "0", "shown sent: " + item.SendStatus);

sim.check(world.chatUnlockDatabase(), "released");
sim.check(sim.waitFor(function () {
    return JSON.stringify(sim.sql("select index_msg, status from msgListTable where content = 'send me again'"))
        === JSON.stringify([[item.Index, "0"]]);
}, 5000), "stored sent, one row: "
          + JSON.stringify(sim.sql("select index_msg, status from msgListTable where content = 'send me again'")));
