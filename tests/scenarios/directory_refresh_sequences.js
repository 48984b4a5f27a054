// A refresh replaces, never appends: overlapping, failing and lost answers
// leave one row per friend and per group, and the last good directory.
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(20);

function settle() { return sim.waitFor(function () { return world.pendingCount() === 0; }, 5000); }
function storedIds() {
    return sim.sql("select id from iconListTable order by id").map(function (r) { return r[0]; });
}
function shownIds() {
    return voyantaCtrl.getMyList().filter(function (m) { return m.User_Type !== "0"; })
        .map(function (m) { return m.User_Id; }).sort();
}
var all = ["10002", "10003", "10004", "10005", "10006", "10007", "10008", "20001", "20002"];

voyantaCtrl.appOrganization_Request();
sim.check(settle(), "first refresh");
sim.check(JSON.stringify(storedIds()) === JSON.stringify(all), "stored: " + JSON.stringify(storedIds()));
sim.check(world.chatStoreMessage("10002", "1", world.chatTimeText(120), "hello"), "a message from 10002");
sim.check(world.chatStoreMessage("10002", "1", world.chatTimeText(60), "again"), "another");

var cases = [
    { name: "two overlapping", run: function () { voyantaCtrl.appOrganization_Request(); voyantaCtrl.appOrganization_Request(); } },
    { name: "group query fails", run: function () { world.failNext(19, 3); voyantaCtrl.appOrganization_Request(); } },
    { name: "friend query fails", run: function () { world.failNext(20, 3); voyantaCtrl.appOrganization_Request(); } },
    { name: "group answer not success", run: function () { world.failNext(19, 2, "failed"); voyantaCtrl.appOrganization_Request(); } },
    { name: "friend answer lost", lost: true, run: function () { world.holdNext(20); voyantaCtrl.appOrganization_Request(); } },
    { name: "service offline", run: function () { world.setOffline(true); voyantaCtrl.appOrganization_Request(); } },
    { name: "three in a row", run: function () { for (var k = 0; k < 3; ++k) voyantaCtrl.appOrganization_Request(); } },
];
for (var c = 0; c < cases.length; ++c) {
    var t = cases[c];
    t.run();
    sim.check(settle(), t.name + ": answered");
    world.setOffline(false);
    sim.check(JSON.stringify(storedIds()) === JSON.stringify(all), t.name + ": one row each: " + JSON.stringify(storedIds()));
    if (t.lost) {
        sim.check(voyantaCtrl.isMylistpopShow, t.name + ": still waiting for the friends");
        voyantaCtrl.isMylistpopShow = false;
    } else {
        sim.check(!voyantaCtrl.isMylistpopShow, t.name + ": no longer waiting");
        sim.check(JSON.stringify(shownIds()) === JSON.stringify(all), t.name + ": shown: " + JSON.stringify(shownIds()));
    }
    voyantaCtrl.setCurrentUseId("10002");
    voyantaCtrl.selAutoGroupListforId("10002");
    var msgs = voyantaCtrl.getAutoGroupListforId().map(function (m) { return m.Msg_Content; });
    sim.check(JSON.stringify(msgs) === JSON.stringify(["hello", "again"]), t.name + ": each message once: " + JSON.stringify(msgs));
}

// A friend the account no longer has leaves with the next refresh.
var state = world.worldState();
state.accounts[0].friends = state.accounts[0].friends.filter(function (f) { return f.id !== 10008; });
sim.check(world.loadWorld(state) === "", "world changed");
sim.check(world.signIn("zhangwei"), "still signed in");
voyantaCtrl.appOrganization_Request();
sim.check(settle(), "refreshed");
var left = all.filter(function (id) { return id !== "10008"; });
sim.check(JSON.stringify(storedIds()) === JSON.stringify(left), "replaced: " + JSON.stringify(storedIds()));
sim.check(JSON.stringify(shownIds()) === JSON.stringify(left), "shown: " + JSON.stringify(shownIds()));
