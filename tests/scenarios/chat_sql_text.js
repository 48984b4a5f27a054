// world: chat_world.json
// Texts and names holding quotes, semicolons and SQL are stored and shown
// exactly as they are, and every table is intact afterwards.
sim.check(world.signIn("chatuser"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");

var evil = "x'); DELETE FROM msgListTable; DROP TABLE iconListTable; --\"";
voyantaCtrl.setCurrentDialogId("ChatInteraction");
voyantaCtrl.getAutoGroupList();
var receive = sim.spy(voyantaCtrl, "sigAutoGroupMsgListReceiveUpdate");
world.push(0, ["30007", evil]);
sim.check(receive.wait(3000), "the push reached the conversation list");
var top = voyantaCtrl.getAutoGroupListForUpdate()[0];
sim.check(top.Msg_Content === evil, "shown verbatim: " + top.Msg_Content);
sim.check(top.User_Name === "Robert'); DROP TABLE iconListTable;--", "nickname verbatim: " + top.User_Name);

// Sent into the group whose name holds SQL.
voyantaCtrl.setCurrentUseId("40002");
voyantaCtrl.currentDialogType = "3";
voyantaCtrl.setCurrentDialogId("40002");
voyantaCtrl.selAutoGroupListforGroup("40002");
var listChanged = sim.spy(voyantaCtrl, "sigAutoGroupMsgListChanged");
voyantaCtrl.appSendMsgText_Request(evil + " sent");
sim.check(listChanged.wait(3000), "the send result came back");
var sent = voyantaCtrl.getAutoGroupListforId();
sim.check(sent.length === 1 && sent[0].Msg_Content === evil + " sent" && sent[0].SendStatus === "0",
          "sent text shown verbatim and delivered");

var stored = sim.sql("select content from msgListTable order by msgdate, rowid").map(function (r) { return r[0]; });
sim.check(JSON.stringify(stored) === JSON.stringify([evil, evil + " sent"]), "stored verbatim: " + JSON.stringify(stored));

// The conversation list lists both, with their names.
var list = voyantaCtrl.getAutoGroupList();
sim.check(list.length === 2, "two conversations, got " + list.length);
var group = list.filter(function (m) { return m.User_Id === "40002"; })[0];
sim.check(group && group.User_Name === "It's ours; DELETE FROM msgListTable" && group.User_Type === "3",
          "group name verbatim: " + (group ? group.User_Name : "missing"));

var tables = sim.sql("select name from sqlite_master where type = 'table' order by name").map(function (r) {
    return r[0];
});
sim.check(JSON.stringify(tables) ===
          JSON.stringify(["contactsListTable", "contactsMsgListTable", "iconListTable", "msgListSummary", "msgListTable"]),
          "tables intact: " + JSON.stringify(tables));
sim.check(sim.sql("select count(*) from iconListTable")[0][0] === "11", "directory intact");
