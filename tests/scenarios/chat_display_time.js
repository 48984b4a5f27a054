// The time stamp above a message: a received message gets one when the
// newest stored message of its conversation is more than 300 seconds older
// (or there is none); a sent message when the last message of the open
// conversation is more than 300 seconds older (never into an empty one).
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(2);

function storedAfter(id, seed) {
    var rows = sim.sql("select msgdate, displaytime from msgListTable where id = ? and msgdate > ? " +
                       "order by msgdate desc", [id, seed]);
    return rows.length ? rows[0] : null;
}

// The car's clock stands still through each case, so that exactly `gap`
// seconds lie between the previous message and the new one.
sim.check(world.clockMovable(), "voyanta-sim provides the wall clock");

function receivedCase(id, gap, expected) {
    world.holdClock(true);
    var seed = world.chatTimeText(gap);
    sim.check(world.chatStoreMessage(id, "1", seed, "previous"), "previous message stored");
    world.push(0, [id, "received " + gap]);
    var row = null;
    sim.check(sim.waitFor(function () { row = storedAfter(id, seed); return row !== null; }, 3000),
              "message " + gap + " stored");
    world.holdClock(false);
    sim.check(world.chatSecondsBetween(seed, row[0]) === gap, "stored " + gap + " s after the previous one: " + row[0]);
    sim.check(row[1] === expected, "received " + gap + " s after the previous one: displaytime " +
              row[1] + ", expected " + expected);
}

function sentCase(id, gap, expected) {
    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = "1";
    voyantaCtrl.setCurrentDialogId(id);
    world.holdClock(true);
    var seed = world.chatTimeText(gap);
    sim.check(world.chatStoreMessage(id, "1", seed, "previous"), "previous message stored");
    voyantaCtrl.selAutoGroupListforGroup(id);
    voyantaCtrl.appSendMsgText_Request("sent " + gap);
    world.holdClock(false);
    var list = voyantaCtrl.getAutoGroupListforId();
    var item = list[list.length - 1];
    sim.check(item.Msg_Content === "sent " + gap, "the sent message is shown last");
    sim.check(world.chatSecondsBetween(seed, item.Fulltime) === gap,
              "sent " + gap + " s after the previous one: " + item.Fulltime);
    sim.check(item.Displaytime === expected, "sent " + gap + " s after the last one: Displaytime " +
              item.Displaytime + ", expected " + expected);
    var rows = sim.sql("select displaytime from msgListTable where content = ?", ["sent " + gap]);
    sim.check(rows.length === 1 && rows[0][0] === expected, "stored with " + expected);
}

voyantaCtrl.setCurrentDialogId("ChatInteraction");
receivedCase("10003", 300, "0");
receivedCase("10004", 301, "1");

// The first message of a conversation gets a time stamp.
world.push(0, ["10005", "first ever"]);
sim.check(sim.waitFor(function () {
    return sim.sql("select displaytime from msgListTable where id = '10005'").length === 1;
}, 3000), "first message stored");
sim.check(sim.sql("select displaytime from msgListTable where id = '10005'")[0][0] === "1",
          "the first message of a conversation gets displaytime 1");

sentCase("10002", 300, "0");
sentCase("10007", 301, "1");

// Into an empty open conversation: no time stamp.
voyantaCtrl.setCurrentUseId("20001");
voyantaCtrl.currentDialogType = "3";
voyantaCtrl.selAutoGroupListforGroup("20001");
voyantaCtrl.appSendMsgText_Request("into an empty conversation");
var emptyList = voyantaCtrl.getAutoGroupListforId();
sim.check(emptyList.length === 1 && emptyList[0].Displaytime === "0", "no time stamp into an empty conversation");
