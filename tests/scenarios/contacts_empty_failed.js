// world: contacts_world.json
// The synchronisation popups: an account without uploaded contacts, and a
// failed synchronisation, which keeps the contacts of the last answer.
sim.check(world.signIn("phonebook"), "signed in");
voyantaCtrl.isSynchroPopupDisplay = true;
voyantaCtrl.selectPhoneBookList();
sim.check(sim.wait(voyantaCtrl, "isSynchroPopupDisplayChanged", 5000), "first answer");
sim.check(voyantaCtrl.getPhoneListFromDB.count === 8, "eight contacts stored");

var order = [];
voyantaCtrl.sigSynchroSuccessChanged.connect(function () { order.push("success"); });
voyantaCtrl.sigSynchroFaildChanged.connect(function () { order.push("failed"); });
voyantaCtrl.sigContactsNotuploadChanged.connect(function () { order.push("notUploaded"); });
voyantaCtrl.sigUpdateDBChanged.connect(function () { order.push("updateDB"); });
voyantaCtrl.isSynchroPopupDisplayChanged.connect(function () {
    order.push("popup:" + voyantaCtrl.isSynchroPopupDisplay);
});

// No contacts uploaded from the phone.
sim.check(world.signIn("nocontacts"), "second account");
voyantaCtrl.isSynchroPopupDisplay = true;
order = [];
voyantaCtrl.selectPhoneBookList();
sim.check(sim.waitFor(function () { return order.length >= 4; }, 5000), "empty answer: " + JSON.stringify(order));
sim.check(JSON.stringify(order) === JSON.stringify(["success", "notUploaded", "updateDB", "popup:false"]),
          "empty answer signals: " + JSON.stringify(order));
sim.check(voyantaCtrl.isSynchroPopupDisplay === false && voyantaCtrl.isCleanPopupDisplay === false,
          "the shared popup flag is cleared");
sim.check(voyantaCtrl.voyantaPhoneBookListModel.count === 8, "the server model keeps the last contacts");
sim.check(voyantaCtrl.getPhoneListFromDB.count === 0, "no contacts in the database model");
sim.check(voyantaCtrl.getVYInitialSearchIndex("A") === 0, "the letter bar has no row to point at");

// A failed synchronisation keeps the contacts of the last complete answer.
sim.check(world.signIn("phonebook"), "back to the first account");
voyantaCtrl.isSynchroPopupDisplay = true;
voyantaCtrl.selectPhoneBookList();
sim.check(sim.wait(voyantaCtrl, "isSynchroPopupDisplayChanged", 5000), "synchronised again");
sim.check(voyantaCtrl.getPhoneListFromDB.count === 8, "eight contacts again");
voyantaCtrl.isSynchroPopupDisplay = true;
world.failNext(18, 3);
order = [];
voyantaCtrl.selectPhoneBookList();
sim.check(sim.waitFor(function () { return order.length >= 2; }, 5000), "failed answer: " + JSON.stringify(order));
sim.check(JSON.stringify(order) === JSON.stringify(["failed", "popup:false"]),
          "failure signals: " + JSON.stringify(order));
sim.check(voyantaCtrl.getPhoneListFromDB.count === 8, "a failed synchronisation keeps the database model");
sim.check(sim.sql("select count(*) from contactsListTable")[0][0] === "8", "and the table");

// The service unreachable: the same outcome.
world.setOffline(true);
order = [];
voyantaCtrl.selectPhoneBookList();
sim.check(sim.waitFor(function () { return order.length >= 2; }, 5000), "offline answer: " + JSON.stringify(order));
sim.check(order[0] === "failed" && voyantaCtrl.getPhoneListFromDB.count === 8, "offline: " + JSON.stringify(order));
world.setOffline(false);
