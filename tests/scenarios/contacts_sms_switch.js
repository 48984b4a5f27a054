// world: contacts_world.json
// An SMS whose result comes after a user switch was the previous user's: the
// next user's table gets no record of it and the next user hears nothing,
// whatever number they opened meanwhile. The same user logging in again still
// gets the record, with the number and text it was sent with.
function login(name, password) {
    voyantaCtrl.get_hmi_user_name_pswd(name, password);
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === name, name + " logged in");
}
function records() { return sim.sql("select phone, name, content, status from contactsMsgListTable").map(function (r) { return r.join("|"); }); }

var cases = [
    // who logs in while the result is out, and the number they open
    { what: "another user opens a number", next: ["nocontacts", "No-contacts-1"], opens: "13800138002",
      want: [] },
    { what: "another user opens nothing", next: ["nocontacts", "No-contacts-1"], opens: null, want: [] },
    { what: "the same user again", next: ["phonebook", "Phone-2024-book"], opens: "13600001111",
      want: ["13912345678|王芳|on my way|1"] },
];
for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    login("phonebook", "Phone-2024-book");
    voyantaCtrl.selectPhoneBookList();
    sim.settle();
    voyantaCtrl.setCurrentPhoneNum("13912345678");
    voyantaCtrl.getVoyantaMsgContactUserid("13912345678");
    world.holdNext(25);
    voyantaCtrl.voyantaContactsMsgSend("on my way");
    sim.settle();
    sim.check(records().length === 0, c.what + ": nothing recorded before the result");

    voyantaCtrl.set_hmi_user_logout();
    sim.settle();
    login(c.next[0], c.next[1]);
    if (c.opens !== null) {
        voyantaCtrl.setCurrentPhoneNum(c.opens);
        voyantaCtrl.getVoyantaMsgContactUserid(c.opens);
    }
    var failed = sim.spy(voyantaCtrl, "sigMsgFailedChanged");
    var changed = sim.spy(voyantaCtrl, "sigSelectMsgAllListChanged");
    sim.check(world.releaseHeld(25) === 1, c.what + ": the result comes");
    sim.settle();
    sim.check(JSON.stringify(records()) === JSON.stringify(c.want), c.what + ": records " + JSON.stringify(records()));
    sim.check(failed.count === 0, c.what + ": no failure reported");
    sim.check(changed.count === c.want.length, c.what + ": list change " + changed.count);

    // For the next case: the first user's data gone.
    voyantaCtrl.set_hmi_user_logout();
    sim.settle();
    login("nocontacts", "No-contacts-1");
    voyantaCtrl.set_hmi_user_logout();
    sim.settle();
}
