// world: chat_forward_world.json
// A forwarded message deleted from the conversation it is shown in is gone
// from the table too, and stays gone when the conversation opens again:
// texts, clips and pictures, into their own conversation and into others.
// The first row is the shortest sequence a random walk found.
voyantaCtrl.get_hmi_user_name_pswd("ben", "Ben-2024-road");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true, "ben logged in");
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");

function open(id, userType) {
    voyantaCtrl.cleanMsgListOfUserId();
    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = userType;
    voyantaCtrl.setCurrentDialogId(id);
    if (userType === "3")
        voyantaCtrl.selAutoGroupListforGroup(id);
    else
        voyantaCtrl.selAutoGroupListforId(id);
    return voyantaCtrl.getAutoGroupListforId();
}
function rowsOf(key) {
    return sim.sql("select content, filepath from msgListTable where index_msg = ? and flag = '0'", [key]);
}

// What 2101 sent ben: a text, a clip and a picture.
open("2101", "1");
world.push(0, ["2101", "see you at 8"]);
world.push(2, ["2101", "", "/var/voyanta/clips/2101-1.amr", "4"]);
world.push(4, ["2101", "", "/var/voyanta/pictures/2101-1.jpg"]);
sim.check(sim.waitFor(function () { return voyantaCtrl.getAutoGroupListforId().length === 3; }, 5000),
          "three messages from 2101");
var sources = {};
voyantaCtrl.getAutoGroupListforId().forEach(function (m) {
    sources[m.Msg_Type] = { content: m.Msg_Content, file: m.File_Path };
});

var cases = [
    { name: "a text into its own conversation", kind: "1", to: "2101", toType: "1" },
    { name: "a clip into its own conversation", kind: "2", to: "2101", toType: "1" },
    { name: "a picture into its own conversation", kind: "3", to: "2101", toType: "1" },
    { name: "a text to another friend", kind: "1", to: "2102", toType: "1" },
    { name: "a clip into a group", kind: "2", to: "2201", toType: "3" },
    { name: "a picture into a group", kind: "3", to: "2201", toType: "3" },
];
for (var i = 0; i < cases.length; ++i) {
    var t = cases[i];
    var source = sources[t.kind];
    open("2101", "1");
    // As the forward picker does it.
    voyantaCtrl.setForwardMsg(t.kind === "1" ? source.content : source.file);
    voyantaCtrl.setForwardType(t.kind);
    if (t.kind === "2")
        voyantaCtrl.setForwardPlayTime(source.content);
    voyantaCtrl.appSendMsgRequest_Forward(t.to, t.toType);
    sim.settle();
    var shown = t.to === "2101" ? voyantaCtrl.getAutoGroupListforId() : open(t.to, t.toType);
    var at = shown.length - 1;
    var item = shown[at];
    sim.check(item && item.SndOrRcv === "0" && item.Msg_Type === t.kind, t.name + ": the forward is shown last");
    var stored = rowsOf(item.Index);
    sim.check(stored.length === 1, t.name + ": stored once");
    sim.check(stored[0][0] === item.Msg_Content && stored[0][1] === item.File_Path,
              t.name + ": the item holds what its row holds: " + JSON.stringify([stored[0], item.Msg_Content, item.File_Path]));

    var changed = sim.spy(voyantaCtrl, "sigAutoGrpMsgListForIdChanged");
    voyantaCtrl.setAutoGrpMsgIndex(item.Index, at);
    voyantaCtrl.deleteMsgforOne();
    sim.check(changed.count === 1, t.name + ": the screen is told");
    sim.check(voyantaCtrl.getAutoGroupListforId().every(function (m) { return m.Index !== item.Index; }),
              t.name + ": gone from the screen");
    sim.check(rowsOf(item.Index).length === 0, t.name + ": the table has no row");
    sim.check(open(t.to, t.toType).every(function (m) { return m.Index !== item.Index; }),
              t.name + ": opened again, it is still gone");
}
// What 2101 sent is untouched.
sim.check(open("2101", "1").length === 3, "the three received messages stay");
