// env: VOYANTA_STORAGE_RETRY_MS=50 VOYANTA_DB_BUSY_MS=5
// Paging shows every message once, also those appended while the
// conversation is open that are not its newest rows: (1) after the car's
// clock was set back, a message sent or received is dated before the ones
// shown (the explorer's shrunk sequence: six messages, the clock back an
// hour, the conversation opened, a send, a page); (2) a failed message sent
// again while the database takes no writes is shown at its new place while
// its old row is still stored (seed 44: a send failing, the disk full, send
// again, a page).
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");

var cases = [
    { name: "a text sent", id: "10002", type: "1", act: function () { voyantaCtrl.appSendMsgText_Request("sent late"); } },
    { name: "a text received", id: "10003", type: "1", act: function () { world.push(0, ["10003", "came late"]); } },
    { name: "a clip received in a group", id: "20001", type: "3",
      act: function () { world.push(3, ["10002", "", "20001", "/var/voyanta/clips/late.amr", "3"]); } },
];
cases.forEach(function (c) {
    var label = c.name + ": ";
    for (var i = 0; i < 6; ++i)
        sim.check(world.chatStoreMessage(c.id, c.type, world.chatTimeText(600 - i * 60), c.id + "-m" + i), label + "stored");
    world.moveClock(-3600);
    voyantaCtrl.setCurrentUseId(c.id);
    voyantaCtrl.currentDialogType = c.type;
    voyantaCtrl.setCurrentDialogId(c.id);
    if (c.type === "3")
        voyantaCtrl.selAutoGroupListforGroup(c.id);
    else
        voyantaCtrl.selAutoGroupListforId(c.id);
    sim.check(voyantaCtrl.getAutoGroupListforId().length === 5, label + "opened with the newest five");
    c.act();
    sim.settle();
    sim.check(sim.waitFor(function () { return voyantaCtrl.getAutoGroupListforId().length === 6; }, 3000), label + "appended");
    for (var page = 0; page < 2; ++page) {
        if (c.type === "3")
            voyantaCtrl.loadMoreMsgforGroup();
        else
            voyantaCtrl.loadMoreMsgforId();
        var keys = voyantaCtrl.getAutoGroupListforId().map(function (m) { return m.Index; });
        var once = keys.filter(function (k, at) { return keys.indexOf(k) === at; });
        sim.check(keys.length === 7 && once.length === 7, label + "page " + page + " shows each of the 7 once: " + JSON.stringify(keys));
    }
    voyantaCtrl.cleanMsgListOfUserId();
    voyantaCtrl.setCurrentDialogId("ChatInteraction");
    world.moveClock(3600);
});

// (2) Sent again while another process holds the database, the disk is full
// or the file system read-only.
voyantaCtrl.setCurrentUseId("10004");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10004");
voyantaCtrl.selAutoGroupListforId("10004");
[["lock", function (on) { return on ? world.chatLockDatabase() : world.chatUnlockDatabase(); }],
 ["full", function (on) { return world.chatSetStorageFault(on ? "full" : ""); }],
 ["readonly", function (on) { return world.chatSetStorageFault(on ? "readonly" : ""); }]].forEach(function (c) {
    var label = "sent again, " + c[0] + ": ";
    var text = "again " + c[0];
    world.failNext(22, 3);
    voyantaCtrl.appSendMsgText_Request(text);
    sim.settle();
    var mine = function () { return voyantaCtrl.getAutoGroupListforId().filter(function (m) { return m.Msg_Content === text; }); };
    sim.check(mine().length === 1 && mine()[0].SendStatus === "2", label + "failed");
    sim.check(c[1](true), label + "no writes");
    voyantaCtrl.appResendMsg_Request(mine()[0].Index);
    sim.settle();
    voyantaCtrl.loadMoreMsgforId();
    sim.check(mine().length === 1 && mine()[0].SendStatus === "0", label + "shown once, delivered: " + JSON.stringify(mine().map(function (m) { return m.SendStatus; })));
    sim.check(c[1](false), label + "writes again");
    sim.check(sim.waitFor(function () {
        var rows = sim.sql("select status from msgListTable where content = ?", [text]);
        return rows.length === 1 && rows[0][0] === "0";
    }, 5000), label + "stored once, delivered");
});
