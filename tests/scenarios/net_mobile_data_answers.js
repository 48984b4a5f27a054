// world: net_world.json
// env: VOYANTA_FLOW_TIMEOUT_MS=300
// Mobile data switched off under the TBox waits for the usage answer before
// the route goes. Whatever that answer does (fails, never comes, comes after
// the time limit, comes twice), the route goes once, the HMI hears it once
// and navigation is told 1; switched on again, the route and 0 come back.
voyantaCtrl.startVoyantaApp();
world.tboxAttach();
sim.check(sim.waitFor(function () { return voyantaCtrl.GetNetworkState(); }, 5000), "the TBox link is up");
voyantaCtrl.setCurrentNetworkType(1);
sim.settle();
sim.check(world.signedInCar() !== "" && world.defaultRoute() === "192.168.225.1", "the car is online through the TBox");

function offNotices() {
    return world.requests().filter(function (r) {
        return r.call === "app_net_set_carnet_switch_notice" && r.args[0] === "1";
    }).length;
}

var cases = [
    {
        name: "the answer fails",
        answer: function () { world.failNext(14, 3); },
        off: function () { voyantaCtrl.setMobileData(0, 1); },
        after: function () {},
        current: "300.0MB", // kept: a failed answer stores nothing
        notices: 1,
    },
    {
        name: "the answer comes after the time limit: stored, no second cut",
        answer: function () { world.holdNext(14); },
        off: function () { voyantaCtrl.setMobileData(0, 1); },
        after: function () {
            sim.check(world.releaseHeld(14) === 1, "the late answer released");
            sim.settle();
        },
        current: "512.0MB",
        notices: 2, // the cut, then the late usage shown with mobile data off
    },
    {
        name: "switched off twice: two answers, one cut",
        answer: function () {},
        off: function () { voyantaCtrl.setMobileData(0, 1); voyantaCtrl.setMobileData(0, 1); },
        after: function () {},
        current: "512.0MB",
        notices: 3, // the cut, then each usage shown with mobile data off
    },
    {
        name: "the answer never comes: the time limit cuts", // last: its answer stays held
        answer: function () { world.holdNext(14); },
        off: function () { voyantaCtrl.setMobileData(0, 1); },
        after: function () {},
        current: "300.0MB",
        notices: 1,
    },
];

for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    voyantaCtrl.setInternetUsageValue("300.0MB", "2.0GB");
    world.clearRequests();
    world.naviClear();
    var networkOff = sim.spy(voyantaCtrl, "sigNetworkOffChanged");
    c.answer();
    c.off();
    sim.check(networkOff.wait(5000), c.name + ": the route is cut");
    sim.settle();
    c.after();
    sim.check(world.defaultRoute() === "", c.name + ": no default route: " + JSON.stringify(world.routes()));
    sim.check(networkOff.count === 1, c.name + ": the HMI hears it once, got " + networkOff.count);
    // The cut tells the service; each usage answer shown with mobile data off says it again.
    sim.check(offNotices() === c.notices, c.name + ": mobile data off told " + c.notices + " times, got " + offNotices());
    sim.check(voyantaCtrl.getConfValue(1) === c.current, c.name + ": used volume " + voyantaCtrl.getConfValue(1));
    sim.check(JSON.stringify(world.naviSent()) === "[1]", c.name + ": navigation told 1, got " + JSON.stringify(world.naviSent()));

    voyantaCtrl.setMobileData(1, 1);
    sim.settle();
    sim.check(world.defaultRoute() === "192.168.225.1", c.name + ": on again, the route is back");
    sim.check(JSON.stringify(world.naviSent()) === "[1,0]", c.name + ": navigation told 0, got " + JSON.stringify(world.naviSent()));
    voyantaCtrl.disconnectNet = 0;
}
