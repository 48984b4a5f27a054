// world: net_world.json
// The data-usage state the HMI is told, from the stored usage texts.
function only(spies, name) {
    for (var k in spies) {
        var want = k === name ? 1 : 0;
        if (spies[k].count !== want)
            return false;
    }
    return true;
}
function counts(spies) {
    var out = {};
    for (var k in spies)
        out[k] = spies[k].count;
    return JSON.stringify(out);
}
function evaluate(current, total) {
    voyantaCtrl.setInternetUsageValue(current, total);
    var spies = {
        "default": sim.spy(voyantaCtrl, "sigFlowDefaultChanged"),
        "normal": sim.spy(voyantaCtrl, "sigFlowNormalChanged"),
        "reminded": sim.spy(voyantaCtrl, "sigFlowRemindedChanged"),
        "autoDisconnect": sim.spy(voyantaCtrl, "sigAutoDisconnectChanged")
    };
    voyantaCtrl.setFlowIcon();
    return spies;
}

voyantaCtrl.startVoyantaApp();
sim.check(voyantaCtrl.getConfValue(1) === "-1" && voyantaCtrl.getConfValue(0) === "-1", "no usage known at first");

var s = evaluate("-1", "-1");
sim.check(only(s, "default"), "-1 of -1: sigFlowDefaultChanged, got " + counts(s));

s = evaluate("512.0MB", "1.0GB");
sim.check(voyantaCtrl.getConfValue(1) === "512.0MB" && voyantaCtrl.getConfValue(0) === "1.0GB", "texts stored");
sim.check(only(s, "normal"), "512.0MB of 1.0GB: sigFlowNormalChanged, got " + counts(s));

s = evaluate("1.2GB", "900.0MB");
sim.check(only(s, "reminded"), "1.2GB of 900.0MB: sigFlowRemindedChanged, got " + counts(s));

s = evaluate("1.0GB", "1.0GB");
sim.check(only(s, "reminded"), "1.0GB of 1.0GB: nothing remains, got " + counts(s));

// Every evaluation tells the service that mobile data is on.
var notices = world.requests().filter(function (r) { return r.call === "app_net_set_carnet_switch_notice"; });
sim.check(notices.length === 4 && notices.every(function (r) { return r.args[0] === "0"; }),
          "four 'on' notices: " + JSON.stringify(notices));
sim.check(world.defaultRoute() === "192.168.225.1", "the route stays");
