// env: VOYANTA_SEND_TIMEOUT_MS=400
// No message stays "sending": without an outcome in time it fails, on
// screen and in the table; a late answer changes nothing; the user can send
// a failed message again (same content, new key, at the end).
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(3);
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");

function settle() { return sim.waitFor(function () { return world.pendingCount() === 0; }, 5000); }
function state(key) { return sim.sql("select status from msgListTable where index_msg = ?", [key])[0][0]; }
function last() { var l = voyantaCtrl.getAutoGroupListforId(); return l[l.length - 1]; }
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");

// How the outcome goes missing; the message fails at the end of its wait.
// A held answer that is let go afterwards comes too late.
var cases = [
    { name: "answer lost", arrange: function () { world.holdNext(22); } },
    { name: "failure naming no key", arrange: function () { world.failNext(22, 3, "20000101000000" + "1" + "99"); } },
    { name: "answer too late", arrange: function () { world.holdNext(22); }, late: true },
    { name: "answer slower than the wait", arrange: function () { world.setLatencyMs(900); } },
];
for (var c = 0; c < cases.length; ++c) {
    var t = cases[c];
    t.arrange();
    voyantaCtrl.appSendMsgText_Request(t.name);
    var msg = last();
    sim.check(msg.SendStatus === "1" && state(msg.Index) === "1", t.name + ": sending");
    sim.sleep(150);
    sim.check(msg.SendStatus === "1", t.name + ": still sending before the wait ends");
    sim.check(sim.waitFor(function () { return msg.SendStatus === "2"; }, 3000), t.name + ": failed on screen");
    sim.check(state(msg.Index) === "2", t.name + ": failed in the table");
    if (t.late)
        sim.check(world.releaseHeld(22) >= 1, t.name + ": the held answer goes now");
    sim.check(settle(), t.name + ": the client is idle");
    sim.check(msg.SendStatus === "2" && state(msg.Index) === "2", t.name + ": the late answer changed nothing");
    world.setLatencyMs(3);
    t.key = msg.Index;
}
sim.check(prompts.count === 0, "no prompt for answers nobody waits for: " + prompts.count);
sim.check(sim.logs("voyanta").some(function (l) { return l.indexOf("no message waits for") >= 0; }),
          "the ignored answer is logged");

// Sent again: a message arrived meanwhile, the failed one moves past it.
var failedKey = cases[0].key;
world.push(0, ["10002", "meanwhile"]);
sim.check(settle(), "push delivered");
world.clearRequests();
var changed = sim.spy(voyantaCtrl, "sigAutoGroupMsgListChanged");
voyantaCtrl.appResendMsg_Request(failedKey);
var again = last();
sim.check(again.Msg_Content === "answer lost" && again.Index !== failedKey && again.SendStatus === "1",
          "at the end, sending, new key: " + again.Index);
var calls = world.requests();
sim.check(calls.length === 1 && calls[0].call === "app_net_send_text_message" && calls[0].args[2] === "answer lost"
          && calls[0].args[3] === again.Index, "one request with the content and the new key: " + JSON.stringify(calls));
sim.check(sim.waitFor(function () { return again.SendStatus === "0"; }, 3000), "delivered");
sim.check(changed.count >= 1, "the conversation list is announced");
sim.check(sim.sql("select count(*) from msgListTable where index_msg = ?", [failedKey])[0][0] === "0",
          "the old key is gone");
var rows = sim.sql("select index_msg, status from msgListTable where content = 'answer lost'");
sim.check(rows.length === 1 && rows[0][0] === again.Index && rows[0][1] === "0", "one row: " + JSON.stringify(rows));
var newest = sim.sql("select content from msgListTable where id = '10002' order by msgdate desc, rowid desc limit 1");
sim.check(newest[0][0] === "answer lost", "the newest in the table too: " + JSON.stringify(newest));

// Only a failed message of the user's goes again.
world.clearRequests();
voyantaCtrl.appResendMsg_Request(again.Index);
var received = voyantaCtrl.getAutoGroupListforId().filter(function (m) { return m.Msg_Content === "meanwhile"; })[0];
voyantaCtrl.appResendMsg_Request(received.Index);
sim.check(world.requests().length === 0, "nothing sent for a delivered or a received message");
