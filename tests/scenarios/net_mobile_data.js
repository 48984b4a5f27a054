// world: net_world.json
// Mobile data switched off under the TBox: the default route goes when the
// usage answer arrives, with sigAutoDisconnectChanged and sigNetworkOffChanged;
// switched on again, the TBox link comes back.
voyantaCtrl.startVoyantaApp();
voyantaCtrl.setCurrentNetworkType(1);
sim.check(voyantaCtrl.networkType === 1, "TYPE_TBOX chosen");
sim.check(sim.waitFor(function () { return world.signedInCar() !== ""; }, 5000), "background login done");
sim.check(world.defaultRoute() === "192.168.225.1", "route through the TBox");

var autoDisconnect = sim.spy(voyantaCtrl, "sigAutoDisconnectChanged");
var networkOff = sim.spy(voyantaCtrl, "sigNetworkOffChanged");
world.clearRequests();
voyantaCtrl.setMobileData(0, 1);
sim.check(voyantaCtrl.getConfValue(5) === "0", "mobile data stored as off");
sim.check(world.defaultRoute() === "192.168.225.1", "the route stays until the usage answer");
sim.check(world.requests().some(function (r) { return r.call === "app_net_flow_query_request"; }), "usage asked for");

sim.check(networkOff.wait(5000), "sigNetworkOffChanged when the answer arrives");
sim.check(autoDisconnect.count >= 1, "sigAutoDisconnectChanged");
sim.check(world.defaultRoute() === "", "default route removed: " + JSON.stringify(world.routes()));
sim.check(voyantaCtrl.disconnectNet === 1, "disconnectNet set");
sim.check(voyantaCtrl.getConfValue(1) === "512.0MB" && voyantaCtrl.getConfValue(0) === "1.0GB",
          "the answer's usage stored: " + voyantaCtrl.getConfValue(1) + " of " + voyantaCtrl.getConfValue(0));
sim.check(world.requests().some(function (r) {
    return r.call === "app_net_set_carnet_switch_notice" && r.args[0] === "1";
}), "the service hears that mobile data is off");

// On again: the TBox link is brought up again.
voyantaCtrl.disconnectNet = 0;
var normal = sim.spy(voyantaCtrl, "sigFlowNormalChanged");
voyantaCtrl.setMobileData(1, 1);
sim.check(world.defaultRoute() === "192.168.225.1", "route back: " + JSON.stringify(world.routes()));
sim.check(normal.count === 1, "usage evaluated again");
