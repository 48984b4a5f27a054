// A delete removes what the user chose: after paging, when confirmed twice,
// beside a twin of the same second, and in a conversation list that moved.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");

function contents(list) { return list.map(function (m) { return m.Msg_Content; }); }
function storedContents(id) {
    return sim.sql("select content from msgListTable where id = ? order by msgdate, rowid", [id])
        .map(function (r) { return r[0]; });
}
function open(id) {
    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = "1";
    voyantaCtrl.setCurrentDialogId(id);
    voyantaCtrl.selAutoGroupListforId(id);
}

// ---- one message, chosen before older ones were paged in ----
for (var i = 0; i < 8; ++i)
    sim.check(world.chatStoreMessage("10002", "1", world.chatTimeText(3600 - i * 60), "m" + i), "stored m" + i);
open("10002");
var shown = voyantaCtrl.getAutoGroupListforId();
sim.check(JSON.stringify(contents(shown)) === JSON.stringify(["m3", "m4", "m5", "m6", "m7"]), "five newest");
voyantaCtrl.setAutoGrpMsgIndex(shown[1].Index, 1); // m4
voyantaCtrl.loadMoreMsgforId();
sim.check(voyantaCtrl.getAutoGroupListCount() === 8, "paged in");
voyantaCtrl.deleteMsgforOne();
var expected = ["m0", "m1", "m2", "m3", "m5", "m6", "m7"];
sim.check(JSON.stringify(contents(voyantaCtrl.getAutoGroupListforId())) === JSON.stringify(expected),
          "the chosen one left the screen: " + JSON.stringify(contents(voyantaCtrl.getAutoGroupListforId())));
sim.check(JSON.stringify(storedContents("10002")) === JSON.stringify(expected),
          "and the table: " + JSON.stringify(storedContents("10002")));
// Confirmed a second time: nothing more goes.
var changed = sim.spy(voyantaCtrl, "sigAutoGrpMsgListForIdChanged");
voyantaCtrl.deleteMsgforOne();
sim.check(voyantaCtrl.getAutoGroupListCount() === 7 && storedContents("10002").length === 7,
          "a second confirmation deletes nothing");
sim.check(changed.count === 0, "and announces nothing");

// ---- a twin of the same second (one key, as stored before keys were unique) ----
var twinTime = world.chatTimeText(60);
sim.check(world.chatStoreMessage("10003", "1", twinTime, "twin a"), "twin a");
sim.check(world.chatStoreMessage("10003", "1", twinTime, "twin b"), "twin b");
open("10003");
shown = voyantaCtrl.getAutoGroupListforId();
sim.check(shown.length === 2 && shown[0].Index === shown[1].Index, "two messages, one key");
voyantaCtrl.setAutoGrpMsgIndex(shown[1].Index, 1);
voyantaCtrl.deleteMsgforOne();
sim.check(JSON.stringify(contents(voyantaCtrl.getAutoGroupListforId())) === JSON.stringify(["twin a"]),
          "the twin stays on screen");
sim.check(JSON.stringify(storedContents("10003")) === JSON.stringify(["twin a"]), "and in the table");
voyantaCtrl.deleteMsgforOne();
sim.check(storedContents("10003").length === 1, "confirmed again: the twin survives");

// ---- a conversation of the list, after another moved to the top ----
voyantaCtrl.cleanMsgListOfUserId();
voyantaCtrl.setCurrentDialogId("ChatInteraction");
var list = voyantaCtrl.getAutoGroupList();
var ids = list.map(function (m) { return m.User_Id; });
sim.check(JSON.stringify(ids) === JSON.stringify(["10003", "10002"]), "newest first: " + JSON.stringify(ids));
// The user picks 10002 at row 1; a message from it puts it on top first.
var update = sim.spy(voyantaCtrl, "sigAutoGroupMsgListReceiveUpdate");
world.push(0, ["10002", "moves to the top"]);
sim.check(update.wait(3000), "the list changed");
ids = voyantaCtrl.getAutoGroupListForUpdate().map(function (m) { return m.User_Id; });
sim.check(JSON.stringify(ids) === JSON.stringify(["10002", "10003"]), "moved: " + JSON.stringify(ids));
voyantaCtrl.deleteMsgforId(1, "10002");
ids = voyantaCtrl.getAutoGroupListForUpdate().map(function (m) { return m.User_Id; });
sim.check(JSON.stringify(ids) === JSON.stringify(["10003"]), "the chosen conversation left the list: " + JSON.stringify(ids));
sim.check(storedContents("10002").length === 0, "its messages are deleted");
sim.check(JSON.stringify(storedContents("10003")) === JSON.stringify(["twin a"]), "the other keeps its messages");
ids = voyantaCtrl.getAutoGroupList().map(function (m) { return m.User_Id; });
sim.check(JSON.stringify(ids) === JSON.stringify(["10003"]), "read again: the same list");
