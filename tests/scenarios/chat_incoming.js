// A text pushed while the conversation list is on screen moves its
// conversation to the top with Unread "1"; one pushed into the open
// conversation is appended and stored read.
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(2);

// The directory from the service, so that partners have their names.
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");

sim.check(world.chatStoreMessage("10003", "1", world.chatTimeText(3600), "older from Anna"), "stored");
sim.check(world.chatStoreMessage("10002", "1", world.chatTimeText(1800), "older from Li Na"), "stored");

// --- conversation list on screen ---
voyantaCtrl.setCurrentDialogId("ChatInteraction");
var list = voyantaCtrl.getAutoGroupList();
sim.check(list.length === 2 && list[0].User_Id === "10002", "Li Na's conversation is newest");

var receive = sim.spy(voyantaCtrl, "sigAutoGroupMsgListReceiveUpdate");
var forId = sim.spy(voyantaCtrl, "sigAutoGrpMsgListForIdChanged");
world.push(0, ["10003", "hello from Anna"]);
sim.check(receive.wait(3000), "sigAutoGroupMsgListReceiveUpdate after the push");
sim.check(forId.count === 0, "the open-conversation signal is not emitted");

list = voyantaCtrl.getAutoGroupListForUpdate();
sim.check(list.length === 2, "still one entry per conversation, got " + list.length);
sim.check(list[0].User_Id === "10003", "Anna's conversation moved to the top");
sim.check(list[0].Unread === "1", "it is marked unread: " + list[0].Unread);
sim.check(list[0].Msg_Content === "hello from Anna", "it shows the new text");
sim.check(list[0].User_Name === "Anna Schmidt", "with the partner's nickname: " + list[0].User_Name);
sim.check(list[1].User_Id === "10002", "Li Na's conversation follows");
var rows = sim.sql("select unread, flag from msgListTable where content = ?", ["hello from Anna"]);
sim.check(rows.length === 1 && rows[0][0] === "1" && rows[0][1] === "1", "stored unread: " + JSON.stringify(rows));

// --- a conversation is open ---
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.currentDialogName = "李娜";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
sim.check(voyantaCtrl.getAutoGroupListCount() === 1, "the conversation opens with its one message");

var receivedBefore = receive.count;
world.push(0, ["10002", "are you driving?"]);
sim.check(forId.wait(3000), "sigAutoGrpMsgListForIdChanged after the push");
sim.check(receive.count === receivedBefore, "the conversation-list signal is not emitted");
var conversation = voyantaCtrl.getAutoGroupListforId();
sim.check(conversation.length === 2, "the message is appended, got " + conversation.length);
var last = conversation[1];
sim.check(last.Msg_Content === "are you driving?" && last.SndOrRcv === "1", "the new message is last");
sim.check(last.Unread === "0", "it is read while the conversation is open");
sim.check(last.User_Name === "李娜", "with the partner's nickname: " + last.User_Name);
rows = sim.sql("select unread from msgListTable where content = ?", ["are you driving?"]);
sim.check(rows.length === 1 && rows[0][0] === "0", "stored read: " + JSON.stringify(rows));

// --- a conversation that is not on screen ---
var forIdBefore = forId.count;
receivedBefore = receive.count;
world.push(0, ["10004", "for someone else"]);
sim.check(sim.waitFor(function () {
    return sim.sql("select count(*) from msgListTable where content = ?", ["for someone else"])[0][0] === "1";
}, 3000), "stored");
sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "delivered");
sim.check(forId.count === forIdBefore && receive.count === receivedBefore, "no list signal");
sim.check(voyantaCtrl.getAutoGroupListCount() === 2, "the open conversation is unchanged");
