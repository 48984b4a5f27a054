// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// A directory refresh answered while another process holds the database's
// write lock is kept: the list shows the directory stored before until the
// database is free, then the new one, stored once per friend and group.
sim.check(world.signIn("zhangwei"), "signed in");
function shownIds() {
    return voyantaCtrl.getMyList().filter(function (m) { return m.User_Type !== "0"; })
        .map(function (m) { return m.User_Id; }).sort();
}
function storedIds() { return sim.sql("select id from iconListTable").map(function (r) { return r[0]; }).sort(); }
var directory = ["10002", "10003", "10004", "10005", "10006", "10007", "10008", "20001", "20002"];

var cases = [
    { name: "nothing stored before", storedBefore: false },
    { name: "a directory stored before", storedBefore: true }
];
for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    voyantaCtrl.deleteAllMylist();
    voyantaCtrl.selMyList();
    if (c.storedBefore) {
        voyantaCtrl.appOrganization_Request();
        sim.settle();
        sim.check(JSON.stringify(storedIds()) === JSON.stringify(directory), c.name + ": stored first");
    }
    var before = storedIds();
    sim.check(world.chatLockDatabase(), c.name + ": locked");
    voyantaCtrl.appOrganization_Request();
    sim.settle();
    sim.check(JSON.stringify(shownIds()) === JSON.stringify(before),
              c.name + ": while locked the stored directory is shown: " + JSON.stringify(shownIds()));
    var changed = sim.spy(voyantaCtrl, "sigMyListChanged");
    world.chatUnlockDatabase();
    sim.check(sim.waitFor(function () { return JSON.stringify(storedIds()) === JSON.stringify(directory); }, 5000),
              c.name + ": stored once free: " + JSON.stringify(storedIds()));
    sim.check(sim.waitFor(function () { return changed.count > 0; }, 5000), c.name + ": the list is announced");
    sim.check(JSON.stringify(shownIds()) === JSON.stringify(directory),
              c.name + ": and shows the refresh: " + JSON.stringify(shownIds()));
}
