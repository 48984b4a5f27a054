// Two send-to-car notices leave one "Send to Car" item at the front of the
// notification centre; each is acknowledged to the service.
sim.check(world.signIn("zhangwei"), "signed in");
sim.check(voyantaCtrl.isMsgReaded === true, "nothing unread at start");
sim.check(voyantaCtrl.tokenCode === "I don't know", "no token yet: " + voyantaCtrl.tokenCode);

voyantaCtrl.addItem(2); // a "Contacts" notification is already there
var listChanged = sim.spy(voyantaCtrl, "sigNewMsgListChanged");
var readChanged = sim.spy(voyantaCtrl, "sigIsMsgReadedChanged");
var sendtoCar = sim.spy(voyantaCtrl, "newSendtoCarChanged");

world.push(12, ["Navigate to 'Pudong Airport'; T2"]);
world.push(12, ["Navigate to the hotel"]);
sim.check(sim.waitFor(function () { return sendtoCar.count === 2; }, 3000), "both notices handled");
sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "client idle");

var items = voyantaCtrl.getNewMsgList();
sim.check(items.length === 2, "one Send to Car item besides Contacts, got " + items.length);
sim.check(items[0].itemtext === "Send to Car" && items[0].itemtype === 5, "Send to Car is first");
sim.check(items[1].itemtext === "Contacts", "Contacts keeps its place after it");
sim.check(listChanged.count === 2, "each notice announces the list, got " + listChanged.count);
sim.check(readChanged.count === 1, "the read flag changed once, got " + readChanged.count);
sim.check(voyantaCtrl.isMsgReaded === false, "the notice is unread");

var acks = world.requests().filter(function (r) { return r.call === "app_net_send2car_response"; });
sim.check(acks.length === 2 && acks[0].args[0] === "Navigate to 'Pudong Airport'; T2" &&
          acks[1].args[0] === "Navigate to the hotel", "both notices acknowledged: " + JSON.stringify(acks));

// Removing the item reads the notice.
voyantaCtrl.ignoreItem(0);
sim.check(voyantaCtrl.isMsgReaded === true, "read after removing the item");
sim.check(voyantaCtrl.getNewMsgList().length === 1, "Contacts remains");
voyantaCtrl.addItem(6);
sim.check(voyantaCtrl.getNewMsgList().length === 1, "an unknown kind adds nothing");
