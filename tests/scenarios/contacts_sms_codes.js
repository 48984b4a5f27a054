// An SMS counts as sent only when the service answers with its success
// code; every other code is a failure the HMI hears of, whatever the text.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.isSynchroPopupDisplay = true;
voyantaCtrl.selectPhoneBookList();
sim.check(sim.wait(voyantaCtrl, "isSynchroPopupDisplayChanged", 5000), "contacts synchronised");
voyantaCtrl.setCurrentPhoneNum("13800138002");
voyantaCtrl.getVoyantaMsgContactUserid("13800138002");

var cases = [
    { code: -1, text: "", status: "1" },          // the world's own answer
    { code: 2, text: "success", status: "1" },
    { code: 2, text: "failed", status: "0" },
    { code: 0, text: "success", status: "0" },
    { code: 0, text: "ok", status: "0" },
    { code: 3, text: "success", status: "0" },
    { code: 1, text: "success", status: "0" },
];
var failed = sim.spy(voyantaCtrl, "sigMsgFailedChanged");
for (var c = 0; c < cases.length; ++c) {
    var t = cases[c];
    var name = "code " + t.code + " '" + t.text + "'";
    if (t.code >= 0)
        world.failNext(25, t.code, t.text);
    var before = failed.count;
    voyantaCtrl.voyantaContactsMsgSend("sms " + c);
    sim.check(sim.wait(voyantaCtrl, "sigSelectMsgAllListChanged", 3000), name + ": answered");
    var row = sim.sql("select status from contactsMsgListTable where content = ?", ["sms " + c]);
    sim.check(row.length === 1 && row[0][0] === t.status, name + ": stored " + JSON.stringify(row));
    sim.check(failed.count - before === (t.status === "0" ? 1 : 0), name + ": the HMI is told of a failure");
    var dialog = voyantaCtrl.getvoyantaContactsMsgDiaListModel();
    var shown = dialog[dialog.length - 1];
    sim.check(shown.ContactsDiaMsg_Content === "sms " + c && shown.ContactsDiaMsg_Status === t.status,
              name + ": shown " + shown.ContactsDiaMsg_Status);
}
