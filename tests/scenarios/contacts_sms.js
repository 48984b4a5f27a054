// world: contacts_world.json
// SMS to contacts: sent and failed messages land in the conversation list,
// the dialog view shows the five newest oldest first, a contact without an
// account is never sent to, and cleaning empties contacts and messages.
sim.check(world.signIn("phonebook"), "signed in");
voyantaCtrl.selectPhoneBookList();
sim.check(sim.wait(voyantaCtrl, "sigUpdateDBChanged", 5000), "contacts synchronised");

function openContact(phone, name) {
    voyantaCtrl.currentPhoneNum = phone;
    voyantaCtrl.currentPhoneName = name;
    voyantaCtrl.getVoyantaMsgContactUserid(phone);
}
var failed = sim.spy(voyantaCtrl, "sigMsgFailedChanged");
var dialogStored = sim.spy(voyantaCtrl, "sigIsDiaSendOkChanged");
function send(text) {
    var stored = sim.spy(voyantaCtrl, "sigSelectMsgAllListChanged");
    voyantaCtrl.voyantaContactsMsgSend(text);
    return stored.count > 0 || stored.wait(5000);
}

// Seven messages from the dialog view to one contact; the fourth fails.
openContact("13912345678", "王芳");
voyantaCtrl.isDiaSend = true;
world.clearRequests();
for (var i = 1; i <= 7; ++i) {
    if (i === 4)
        world.failNext(25, 2, "failed");
    sim.check(send("m" + i + " 'hi'; --"), "result of m" + i);
}
sim.check(dialogStored.count === 1 && voyantaCtrl.isDiaSend === false, "the dialog view heard of its first send");
sim.check(failed.count === 1, "one failure reported");
var sent = world.requests().filter(function (r) { return r.call === "app_net_send_frind_sms"; });
sim.check(sent.length === 7 && sent[0].args[0] === "50001" && sent[6].args[1] === "m7 'hi'; --",
          "sent to the contact's user id: " + JSON.stringify(sent[0]));

openContact("+4915123456789", "Anna Schmidt");
sim.check(send("Hallo Anna"), "result of the message to Anna");

// A contact without an account: nothing goes out, the message is recorded as failed.
world.clearRequests();
openContact("110", "110 报警");
sim.check(send("help"), "local failure announced");
sim.check(world.requests().length === 0, "no request for a contact without a user id");
sim.check(failed.count === 2, "the failure is reported");

// The conversation list: one line per number, its latest record.
var lines = sim.rows(voyantaCtrl.getVoyantaAllMsgListModel).map(function (r) { return r[1] + "|" + r[2]; });
lines.sort();
sim.check(JSON.stringify(lines) === JSON.stringify(["+4915123456789|Anna Schmidt", "110|110 报警",
                                                   "13912345678|王芳"]), "conversations: " + JSON.stringify(lines));
sim.check(voyantaCtrl.getContactsAllMsgCount() === 3, "three conversations");
var stored = sim.sql("select status from contactsMsgListTable where phone = ?", ["110"]);
sim.check(JSON.stringify(stored) === JSON.stringify([["0"]]), "the local failure is stored: " + JSON.stringify(stored));

// The dialog view of the first contact: the five newest, oldest first.
openContact("13912345678", "王芳");
var dialog = voyantaCtrl.getvoyantaContactsMsgDiaListModel().map(function (m) {
    return m.ContactsDiaMsg_Content.split(" ")[0] + ":" + m.ContactsDiaMsg_Status;
});
sim.check(JSON.stringify(dialog) === JSON.stringify(["m3:1", "m4:0", "m5:1", "m6:1", "m7:1"]),
          "dialog: " + JSON.stringify(dialog));
sim.check(/^\d{14}$/.test(voyantaCtrl.getvoyantaContactsMsgDiaListModel()[0].ContactsDiaMsg_Date), "stored date");

// Deleting one conversation, then cleaning everything.
voyantaCtrl.deleteContactsMsgForOne("110");
sim.check(voyantaCtrl.getVoyantaAllMsgListModel.count === 2, "two conversations left");
var updated = sim.spy(voyantaCtrl, "sigUpdateDBChanged");
voyantaCtrl.cleanContactsandMsg();
sim.check(updated.count === 1, "cleaning announced");
sim.check(sim.sql("select count(*) from contactsListTable")[0][0] === "0", "no contacts left");
sim.check(sim.sql("select count(*) from contactsMsgListTable")[0][0] === "0", "no messages left");
sim.check(voyantaCtrl.getPhoneListFromDB.count === 0 && voyantaCtrl.getVoyantaAllMsgListModel.count === 0,
          "both lists empty");
