// world: login_world.json
// Notices belong to the user who got them: isMsgReaded is false only while
// an unread "Send to Car" item is listed. A user switch or a cleaning takes
// the item away and with it the unread mark; the same user logging in again
// keeps both; the HMI cannot mark unread what is not listed.
function login(name, password) {
    voyantaCtrl.get_hmi_user_name_pswd(name, password);
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === name, name + " logged in");
}
function logout() {
    voyantaCtrl.set_hmi_user_logout();
    sim.settle();
}
function sendToCarListed() {
    return voyantaCtrl.getNewMsgList().some(function (o) { return o.itemtype === 5; });
}
var cases = [
    // what ends the first user's view, and whether the notice stays
    { what: "another user logs in", stays: false,
      end: function () { logout(); login("anna.schmidt", "Anna!Berlin9"); } },
    { what: "another user logs in without a logout", stays: false,
      end: function () { login("anna.schmidt", "Anna!Berlin9"); } },
    { what: "the user cleans the data", stays: false,
      end: function () { voyantaCtrl.hmi_clean_user_data(); } },
    { what: "the same user logs in again", stays: true,
      end: function () { logout(); login("zhangwei", "Zw-2024-road"); } }
];
for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    login("zhangwei", "Zw-2024-road");
    var readChanged = sim.spy(voyantaCtrl, "sigIsMsgReadedChanged");
    world.push(12, ["Navigate to 'Pudong Airport'; T2"]);
    sim.check(readChanged.wait(3000) && voyantaCtrl.isMsgReaded === false && sendToCarListed(),
              c.what + ": the notice is listed, unread");
    c.end();
    sim.check(sendToCarListed() === c.stays, c.what + ": item listed " + sendToCarListed());
    sim.check(voyantaCtrl.isMsgReaded === !c.stays, c.what + ": isMsgReaded " + voyantaCtrl.isMsgReaded);
    sim.check(readChanged.count === (c.stays ? 1 : 2), c.what + ": the change is announced");
    // Read, for the next case.
    while (voyantaCtrl.getNewMsgList().length > 0)
        voyantaCtrl.ignoreItem(0);
    sim.check(voyantaCtrl.isMsgReaded === true, c.what + ": read once removed");
}

// Nothing listed: the HMI's "unread" does not stick.
voyantaCtrl.setIsMsgReaded(false);
sim.check(voyantaCtrl.isMsgReaded === true, "no unread mark over an empty list");
voyantaCtrl.addItem(2); // a "Contacts" notice is no Send to Car notice
voyantaCtrl.setIsMsgReaded(false);
sim.check(voyantaCtrl.isMsgReaded === true, "nor over a list without a Send to Car item");
