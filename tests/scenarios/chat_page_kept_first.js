// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// The first message of an empty table sent while the database takes no
// writes, read (with the conversation opened again) before it is stored,
// then paged once it is: it is shown once. The explorer's shrunk sequence
// (seed 4003): login; open a group; file system read-only; send; open it
// again; writable again; page.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");
function shown() { return voyantaCtrl.getAutoGroupListforId().map(function (m) { return m.Msg_Content; }); }
function open(id, type) {
    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = type;
    voyantaCtrl.setCurrentDialogId(id);
    if (type === "3")
        voyantaCtrl.selAutoGroupListforGroup(id);
    else
        voyantaCtrl.selAutoGroupListforId(id);
}
[{ id: "20001", type: "3", fault: "readonly" }, { id: "10002", type: "1", fault: "full" }].forEach(function (c) {
    var label = c.id + " (" + c.fault + "): ";
    voyantaCtrl.hmi_clean_user_data();
    sim.settle();
    if (c.type === "1") {
        voyantaCtrl.appOrganization_Request();
        sim.settle();
    }
    sim.check(sim.sql("select count(*) from msgListTable")[0][0] === "0", label + "an empty table");
    open(c.id, c.type);
    sim.check(world.chatSetStorageFault(c.fault), label + "the storage fault is set");
    voyantaCtrl.appSendMsgText_Request("first");
    sim.settle();
    open(c.id, c.type);
    sim.check(JSON.stringify(shown()) === '["first"]', label + "shown while kept: " + JSON.stringify(shown()));
    world.chatSetStorageFault("");
    sim.check(sim.waitFor(function () { return sim.sql("select count(*) from msgListTable where content = 'first'")[0][0] === "1"; }, 5000),
              label + "stored");
    if (c.type === "3")
        voyantaCtrl.loadMoreMsgforGroup();
    else
        voyantaCtrl.loadMoreMsgforId();
    sim.check(JSON.stringify(shown()) === '["first"]', label + "paged: " + JSON.stringify(shown()));
    voyantaCtrl.cleanMsgListOfUserId();
    voyantaCtrl.setCurrentDialogId("ChatInteraction");
});
