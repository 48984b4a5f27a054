// env: VOYANTA_STORAGE_RETRY_MS=20 VOYANTA_DB_BUSY_MS=5
// Messages of one conversation and one second while another process holds
// the database's write lock, with the car's clock set back and forward again
// to that second between them: each gets a key of its own (the screen tells
// them by it when one is deleted or sent again), on screen and once stored.
// The explorer's shrunk sequence: login; lock; receive a clip; open; clock
// back an hour; send; clock forward an hour; receive two.
voyantaCtrl.startVoyantaApp();
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
function keys(list) { return list.map(function (m) { return m.Index; }); }
function twice(list) { return list.filter(function (k, i) { return list.indexOf(k) !== i; }); }
sim.check(world.chatLockDatabase(), "locked");
world.holdClock(true); // every message below comes in the same second of the car's clock
world.push(0, ["10002", "before"]);
sim.settle();
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
world.moveClock(-3600);
voyantaCtrl.appSendMsgText_Request("an hour back");
sim.settle();
world.moveClock(3600);
world.push(0, ["10002", "again one"]);
world.push(0, ["10002", "again two"]);
sim.settle();
var shown = voyantaCtrl.getAutoGroupListforId();
sim.check(shown.length === 4, "four shown: " + JSON.stringify(keys(shown)));
sim.check(twice(keys(shown)).length === 0, "each shown once by its key: " + JSON.stringify(keys(shown)));
world.holdClock(false);
world.chatUnlockDatabase();
sim.check(sim.waitFor(function () { return sim.sql("select count(*) from msgListTable where id = '10002'")[0][0] === "4"; }, 5000),
          "the four stored: " + JSON.stringify(sim.sql("select index_msg, content from msgListTable")));
var stored = sim.sql("select index_msg from msgListTable").map(function (r) { return r[0]; });
sim.check(twice(stored).length === 0, "each stored once by its key: " + JSON.stringify(stored));
