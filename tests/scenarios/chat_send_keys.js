// Two messages of one conversation in one second have keys of their own:
// each answer changes exactly its own message, on screen and in the table.
// The first keeps the key the service knows (time, type, id), the second
// gets "#2" after it.
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(300); // both requests are out before the first answer

voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");

function settle() { return sim.waitFor(function () { return world.pendingCount() === 0; }, 5000); }
function stored(key) { return sim.sql("select status, content from msgListTable where index_msg = ?", [key]); }
function sentKeys() {
    return world.requests().filter(function (r) { return r.call === "app_net_send_text_message"; })
        .map(function (r) { return r.args[3]; });
}

// Which of the two the service rejects; the other is delivered.
var cases = [
    { name: "first rejected", first: "2", second: "0" },
    { name: "second rejected", first: "0", second: "2" },
];
for (var c = 0; c < cases.length; ++c) {
    var t = cases[c];
    world.clearRequests();
    voyantaCtrl.appSendMsgText_Request(t.name + " one");
    voyantaCtrl.appSendMsgText_Request(t.name + " two");
    var list = voyantaCtrl.getAutoGroupListforId();
    var one = list[list.length - 2], two = list[list.length - 1];
    sim.check(one.Index !== two.Index, t.name + ": two keys: " + one.Index);
    sim.check(JSON.stringify(sentKeys()) === JSON.stringify([one.Index, two.Index]),
              t.name + ": each request carries its own key: " + JSON.stringify(sentKeys()));
    sim.check(stored(one.Index).length === 1 && stored(two.Index).length === 1, t.name + ": one row per key");
    var sentAt = sim.sql("select msgdate from msgListTable where index_msg = ?", [one.Index])[0][0];
    if (c === 0)
        sim.check(one.Index === sentAt + "1" + "10002", "the first keeps the stored form: " + one.Index);
    // The n-th key of a conversation in one second ends in "#n" (from 2 on).
    var twoAt = sim.sql("select msgdate from msgListTable where index_msg = ?", [two.Index])[0][0];
    var nth = one.Index.indexOf("#") < 0 ? 1 : parseInt(one.Index.split("#")[1], 10);
    sim.check(two.Index === (twoAt === sentAt ? sentAt + "110002#" + (nth + 1) : twoAt + "110002"),
              t.name + ": the next of a second is numbered: " + two.Index);
    // The answers: in request order, each naming its key.
    if (t.first === "2") {
        world.failNext(22, 3);
    } else {
        world.failNext(22, 2, "success:" + one.Index);
        world.failNext(22, 3);
    }
    sim.check(settle(), t.name + ": answered");
    sim.check(one.SendStatus === t.first && two.SendStatus === t.second,
              t.name + ": on screen " + one.SendStatus + "," + two.SendStatus);
    sim.check(stored(one.Index)[0][0] === t.first && stored(two.Index)[0][0] === t.second,
              t.name + ": in the table " + stored(one.Index)[0][0] + "," + stored(two.Index)[0][0]);
}

// Received in one second, and sent while one arrives: one key each, every
// message stored and shown once.
world.setLatencyMs(3);
world.clearRequests();
var before = voyantaCtrl.getAutoGroupListCount();
world.push(0, ["10002", "received one"]);
world.push(0, ["10002", "received two"]);
voyantaCtrl.appSendMsgText_Request("sent between");
sim.check(settle(), "pushes and answer delivered");
var keys = sim.sql("select index_msg from msgListTable where content in ('received one', 'received two', 'sent between')");
sim.check(keys.length === 3, "three rows: " + JSON.stringify(keys));
sim.check(keys[0][0] !== keys[1][0] && keys[1][0] !== keys[2][0] && keys[0][0] !== keys[2][0],
          "three keys: " + JSON.stringify(keys));
sim.check(sim.sql("select count(*) from msgListTable group by index_msg having count(*) > 1").length === 0,
          "no key is shared");
sim.check(voyantaCtrl.getAutoGroupListCount() === before + 3, "all three shown");
sim.check(sim.sql("select status from msgListTable where content = 'sent between'")[0][0] === "0",
          "the sent one delivered");
sim.check(sim.sql("select count(*) from msgListTable where status <> '0' and flag = '1'")[0][0] === "0",
          "received messages keep their state");
