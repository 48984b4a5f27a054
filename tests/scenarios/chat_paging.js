// Opening a conversation shows its five newest messages; each page adds
// older ones: up to 15, then up to 35, always in chronological order.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");

var stored = 40;
for (var i = 0; i < stored; ++i)
    sim.check(world.chatStoreMessage("10002", "1", world.chatTimeText(86400 + (stored - i) * 60), "m" + i),
              "message " + i + " stored");

voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");

function check(expected) {
    var list = voyantaCtrl.getAutoGroupListforId();
    sim.check(list.length === expected, "expected " + expected + " messages, got " + list.length);
    sim.check(voyantaCtrl.getAutoGroupListCount() === expected, "count " + expected);
    for (var k = 0; k < list.length; ++k) {
        var want = "m" + (stored - expected + k);
        sim.check(list[k].Msg_Content === want, "position " + k + ": " + list[k].Msg_Content + ", expected " + want);
        if (k > 0)
            sim.check(list[k - 1].Fulltime < list[k].Fulltime, "chronological at " + k);
    }
}

var changed = sim.spy(voyantaCtrl, "sigAutoGrpMsgListForIdChanged");
voyantaCtrl.selAutoGroupListforId("10002");
sim.check(changed.count === 1, "opening announces the conversation");
check(5);
voyantaCtrl.loadMoreMsgforId();
check(15);
voyantaCtrl.loadMoreMsgforId();
check(35);
voyantaCtrl.loadMoreMsgforId();
check(40);
voyantaCtrl.loadMoreMsgforId();
check(40);
sim.check(changed.count === 5, "every page announces the conversation, got " + changed.count);
