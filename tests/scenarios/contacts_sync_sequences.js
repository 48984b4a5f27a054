// Contacts survive a failed sync: the table is replaced only by a complete
// answer, at once; overlapping syncs leave one row per contact; an SMS to a
// contact still goes after a failed sync.
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(20);

function settle() { return sim.waitFor(function () { return world.pendingCount() === 0; }, 5000); }
function stored() {
    return sim.sql("select phone from contactsListTable order by phone").map(function (r) { return r[0]; });
}
function sync() { voyantaCtrl.isSynchroPopupDisplay = true; voyantaCtrl.selectPhoneBookList(); }

sync();
sim.check(settle(), "first sync");
var phones = stored();
sim.check(phones.length === 6, "six contacts: " + JSON.stringify(phones));

var failed = sim.spy(voyantaCtrl, "sigSynchroFaildChanged");
var cases = [
    { name: "error answer", failures: 1, run: function () { world.failNext(18, 3); sync(); } },
    { name: "service offline", failures: 1, run: function () { world.setOffline(true); sync(); } },
    { name: "answer lost", failures: 0, run: function () { world.holdNext(18); sync(); } },
    { name: "two overlapping", failures: 0, run: function () { sync(); sync(); } },
    { name: "one fails, one answers", failures: 1, run: function () { world.failNext(18, 3); sync(); sync(); } },
];
for (var c = 0; c < cases.length; ++c) {
    var t = cases[c];
    var before = failed.count;
    world.setLatencyMs(200);
    t.run();
    sim.check(JSON.stringify(stored()) === JSON.stringify(phones), t.name + ": kept while the answer is out");
    sim.check(settle(), t.name + ": settled");
    world.setOffline(false);
    world.setLatencyMs(20);
    sim.check(failed.count - before === t.failures, t.name + ": failures " + (failed.count - before));
    sim.check(JSON.stringify(stored()) === JSON.stringify(phones), t.name + ": one row per contact: " + JSON.stringify(stored()));
    sim.check(voyantaCtrl.getPhoneListFromDB.count === 6, t.name + ": the screen lists them");
}

// After a failed sync the SMS to a contact still goes, and its
// conversation is still listed.
world.failNext(18, 3);
sync();
sim.check(settle(), "failed sync");
voyantaCtrl.setCurrentPhoneNum("13800138002");
voyantaCtrl.getVoyantaMsgContactUserid("13800138002");
world.clearRequests();
voyantaCtrl.voyantaContactsMsgSend("still there?");
sim.check(sim.wait(voyantaCtrl, "sigSelectMsgAllListChanged", 3000), "SMS answered");
var sms = world.requests().filter(function (r) { return r.call === "app_net_send_frind_sms"; });
sim.check(sms.length === 1 && sms[0].args[0] === "10002", "sent to the contact's user id: " + JSON.stringify(sms));
sim.check(sim.sql("select status from contactsMsgListTable where content = 'still there?'")[0][0] === "1", "stored as sent");
world.failNext(18, 3);
sync();
sim.check(settle(), "another failed sync");
sim.check(voyantaCtrl.getVoyantaAllMsgListModel.count === 1, "the conversation is still listed");
