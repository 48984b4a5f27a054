// Paging after the car's clock was set back while the conversation was open:
// a message sent or received then is dated before the ones shown, and each
// page still shows every message once (the explorer's shrunk sequence: six
// messages, the clock back an hour, the conversation opened, a send, a page).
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
