// world: chat_start_world.json
// env: VOYANTA_STORAGE_RETRY_MS=50
// Another process holds the message database from before the start. The
// screens hear it once they listen (startVoyantaApp), once. The message an
// earlier run left sending shows failed and ends failed in the table; this
// run's own send, kept behind that, ends sent.
function status(content) {
    var rows = sim.sql("select status from msgListTable where content = ?", [content]);
    return rows.length === 1 ? rows[0][0] : JSON.stringify(rows);
}
function shownStates() {
    var states = {};
    voyantaCtrl.getAutoGroupListforId().forEach(function (m) { states[m.Msg_Content] = m.SendStatus; });
    return states;
}
sim.check(world.chatDatabaseLocked(), "held from before the start");
sim.check(voyantaCtrl.promptInfo === "", "nothing shown before the screens listen: " + voyantaCtrl.promptInfo);
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
voyantaCtrl.startVoyantaApp();
sim.check(prompts.count === 1 && voyantaCtrl.promptInfo === "Message storage abnormal, messages kept",
          "heard at the start of the service: " + prompts.count + " " + voyantaCtrl.promptInfo);
voyantaCtrl.startVoyantaApp();
sim.check(prompts.count === 1, "told once");

sim.check(world.signIn("ben"), "signed in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
sim.check(shownStates()["cut off while sending"] === "2", "shown failed: " + JSON.stringify(shownStates()));
sim.check(status("cut off while sending") === "1", "the table cannot be told yet");
voyantaCtrl.appSendMsgText_Request("sent this run");
sim.settle();
sim.check(shownStates()["sent this run"] === "0", "this run's send delivered: " + JSON.stringify(shownStates()));
sim.check(sim.sql("select count(*) from msgListTable where content = 'sent this run'")[0][0] === "0",
          "kept while the database is held");

var listChanged = sim.spy(voyantaCtrl, "sigAutoGroupMsgListChanged");
sim.check(world.chatUnlockDatabase(), "released");
sim.check(sim.waitFor(function () { return status("sent this run") === "0"; }, 5000), "stored at last");
sim.check(status("cut off while sending") === "2", "the earlier run's send ended failed");
sim.check(status("failed before") === "2" && status("are you there?") === "0", "the others keep their state");
sim.check(prompts.count === 2 && voyantaCtrl.promptInfo === "Message storage restored",
          "told when it is over: " + voyantaCtrl.promptInfo);
sim.check(listChanged.count === 1, "and the conversation list is read again: " + listChanged.count);
sim.check(sim.sql("select count(*) from sqlite_master where name = 'msgListSummary'")[0][0] === "1",
          "the conversation summary the start could not make is made once the database is free");
