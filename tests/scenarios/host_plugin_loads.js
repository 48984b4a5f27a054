// The plug-in loads as the head unit loads it, reports status 1 once, and
// tells QML that the service may be used after startVoyantaApp.
sim.check(voyantaCtrl !== null && typeof voyantaCtrl === "object", "voyantaCtrl is in the QML context");
sim.check(JSON.stringify(sim.statuses) === "[1]", "the host got status 1 once: " + JSON.stringify(sim.statuses));

// The constructor builds the platform link (account client attached, both
// navigation types registered, 32 first) before the message manager opens the
// database, then reads the network type; CreateAppControl logs its name and
// then starts the app, which connects the host's message transfer.
var startup = sim.logs();
var steps = ["app-net: attached", "registered type 32 mode 4", "registered type 29 mode 4",
             "CVoyantaMsgManage::creatMsgTableIfNoHave()-------------start>>",
             "---CVoyantaNetManage :: getCurrentNetworkType-----start----------------",
             "--------CreateAppControl()-->>objName:voyantaCtrl"];
var at = steps.map(function (line) { return startup.indexOf(line); });
for (var s = 0; s < steps.length; ++s)
    sim.check(at[s] >= 0 && (s === 0 || at[s] > at[s - 1]), "start-up step in order: " + steps[s] + " " + JSON.stringify(at));
sim.check(startup.slice(at[steps.length - 1]).some(function (l) {
    return l.indexOf("CMessageTransfer::connectionVoyantaCtrl-->>") === 0;
}), "startApp connects the message transfer after the name is logged");

// app-net is not running yet: the supervisor starts it and the ready signal
// comes from its completion, later.
sim.check(world.procState("app-net") !== 0, "app-net is not running before the start");
var ready = sim.spy(voyantaCtrl, "voyantaAppReady");
voyantaCtrl.startVoyantaApp();
sim.check(sim.wait(voyantaCtrl, "voyantaAppReady", 2000), "voyantaAppReady follows the first startVoyantaApp");
sim.check(ready.count === 1, "one voyantaAppReady, got " + ready.count);
sim.check(world.startCount("app-net") === 1, "app-net was started once");

// Every call runs all steps again; now that app-net runs, the signal comes
// within the call and nothing is started.
voyantaCtrl.startVoyantaApp();
sim.check(ready.count === 2, "voyantaAppReady within the second startVoyantaApp, got " + ready.count);
sim.check(world.startCount("app-net") === 1, "a running app-net is not started again");

var entries = sim.logs("voyanta").filter(function (l) { return l === "CVoyantaCtrl::startVoyantaApp-->>"; });
sim.check(entries.length === 2, "each call logs its entry line, got " + entries.length);
