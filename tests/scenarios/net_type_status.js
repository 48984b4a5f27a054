// world: net_world.json
// Network type and the telematics status to navigation. Nobody is logged in:
// a type that gives a route reports 2 and starts the background VIN login,
// whose success reports 0; WiFi without a connection deletes the default
// route and reports 1; choosing the current type again sends nothing.
function storedType() {
    var m = /\[NetWorkType\]\s*\ntype=([^\n]*)/.exec(sim.readFile("etc/voyanta/voyanta.cfg"));
    return m ? m[1] : null;
}
// The network-tool calls that change something (the route listings left out).
function changingCommands() {
    return world.netCommands().filter(function (c) { return c.indexOf("route -n") !== 0; });
}
function hasDefaultRoute() {
    return world.routes().some(function (r) { return r.indexOf("default via ") === 0; });
}

voyantaCtrl.startVoyantaApp();
sim.check(voyantaCtrl.networkType === 2, "the stored type (2) is loaded, got " + voyantaCtrl.networkType);
sim.check(world.defaultRoute() === "192.168.225.1", "the TBox link is up: " + JSON.stringify(world.routes()));
world.naviClear();

// The current type again: nothing at all.
var commandsBefore = world.netCommands().length;
voyantaCtrl.setCurrentNetworkType(2);
sim.check(world.naviSent().length === 0, "same type: no status, got " + JSON.stringify(world.naviSent()));
sim.check(world.netCommands().length === commandsBefore, "same type: no command");

// TBox gives a route: status 2 at once, then the background login reports 0.
var typeChanged = sim.spy(voyantaCtrl, "sigNetworkTypeChanged");
voyantaCtrl.setCurrentNetworkType(1);
sim.check(JSON.stringify(world.naviSent()) === "[2]", "route but nobody logged in: 2, got " + JSON.stringify(world.naviSent()));
sim.check(typeChanged.count === 1 && voyantaCtrl.networkType === 1, "type 1 announced");
sim.check(storedType() === "1", "type 1 stored, got " + storedType());
sim.check(world.requests().some(function (r) { return r.call === "app_net_create_new_user"; }),
          "the background login starts by creating the car's account");
sim.check(sim.waitFor(function () { return world.naviSent().length === 2; }, 5000),
          "the background login reports again: " + JSON.stringify(world.naviSent()));
sim.check(JSON.stringify(world.naviSent()) === "[2,0]", "then 0, got " + JSON.stringify(world.naviSent()));
sim.check(world.signedInCar() !== "", "the car's account is signed in");
sim.check(voyantaCtrl.GetNetworkState() === true, "network state up");

// WiFi without a connection: the default route goes, 1 is reported, the type is stored.
world.naviClear();
sim.check(voyantaCtrl.getWifiConnectedValue() === false, "WiFi not connected");
voyantaCtrl.setCurrentNetworkType(2);
sim.check(!hasDefaultRoute(), "no default route left: " + JSON.stringify(world.routes()));
sim.check(JSON.stringify(world.naviSent()) === "[1]", "no network: 1, got " + JSON.stringify(world.naviSent()));
sim.check(storedType() === "2" && voyantaCtrl.networkType === 2, "type 2 stored and announced");
sim.check(voyantaCtrl.GetNetworkState() === false, "network state down");

// WiFi comes up in the world (gateway read and wlan0), but the controller's
// WiFi flag changes only through its own setter: TYPE_AUTO without a TBox
// event and without that flag changes no route and stores 0; navigation has
// 1 already and hears nothing new.
world.setWifi(true, "192.168.1.1");
sim.check(voyantaCtrl.getWifiConnectedValue() === false, "the world alone does not set the WiFi flag");
world.naviClear();
var commandsBeforeAuto = changingCommands().length;
voyantaCtrl.setCurrentNetworkType(0);
sim.check(changingCommands().length === commandsBeforeAuto, "no route command: " + JSON.stringify(world.netCommands()));
sim.check(!hasDefaultRoute(), "still no default route: " + JSON.stringify(world.routes()));
sim.check(JSON.stringify(world.naviSent()) === "[]", "still no network: nothing new, got " + JSON.stringify(world.naviSent()));
sim.check(voyantaCtrl.GetNetworkState() === false, "network state still down");
sim.check(storedType() === "0" && voyantaCtrl.networkType === 0, "type 0 stored and announced");

// The host reports WiFi (world.setWifiConnected): the flag changes, and the
// next switch routes through WiFi. The report is no method QML can call.
sim.check(typeof voyantaCtrl.wifiConnectionChanged === "undefined", "the WiFi report is not part of the QML surface");
var wifiChanged = sim.spy(voyantaCtrl, "sigWifiConnectChanged");
sim.check(world.setWifiConnected(true) === true, "the controller takes the WiFi report");
sim.check(voyantaCtrl.getWifiConnectedValue() === true && wifiChanged.count === 1, "WiFi flag set");
voyantaCtrl.setCurrentNetworkType(2);
sim.check(world.defaultRoute() === "192.168.1.1", "route through WiFi: " + JSON.stringify(world.routes()));
sim.check(voyantaCtrl.networkType === 2 && voyantaCtrl.GetNetworkState() === true, "WiFi chosen, network up");

// WiFi to TBox with the TBox gone: refused and said so; WiFi, its route and
// the type stay, and so does the network state.
var halBefore = world.halEvents();
world.tboxDetach();
sim.check(sim.waitFor(function () { return world.halEvents() > halBefore; }, 5000), "the TBox event arrived");
var prompt = sim.spy(voyantaCtrl, "sigShowPromptInfo");
voyantaCtrl.setCurrentNetworkType(1);
sim.check(prompt.count === 1 && voyantaCtrl.promptInfo === "The network could not be switched",
          "the driver hears of the failure: " + voyantaCtrl.promptInfo);
sim.check(voyantaCtrl.networkType === 2 && storedType() === "2", "the type stays WiFi, got " + voyantaCtrl.networkType);
sim.check(world.defaultRoute() === "192.168.1.1", "the WiFi route stays: " + JSON.stringify(world.routes()));
sim.check(voyantaCtrl.GetNetworkState() === true, "network state still up");
sim.check(sim.logs().some(function (l) { return l.indexOf("-----TYPE_TBOX-------switch---error") >= 0; }),
          "the failure is logged");

sim.check(world.setWifiConnected(false) === true && voyantaCtrl.getWifiConnectedValue() === false
          && wifiChanged.count === 2, "WiFi flag cleared");
