// world: net_world.json
// TBox attach and detach events arrive on the hardware-event service's
// thread: kinds 5 and 6 set the TBox flag and re-run the link commands, then
// the routes they left are read (the network state follows them); other
// kinds change nothing.
var link = ["ifconfig usb0 up", "ifconfig usb0 192.168.225.3", "route add default gw 192.168.225.1"];
var linkAndRead = link.concat(["route -n", "route -n -A inet6"]);

voyantaCtrl.startVoyantaApp();
sim.check(JSON.stringify(world.netCommands()) === JSON.stringify(link), "link commands at start: " + JSON.stringify(world.netCommands()));
sim.check(voyantaCtrl.getTboxConnectedValue() === false, "no TBox event yet");

var tbox = sim.spy(voyantaCtrl, "sigTBoxConnectChanged");
world.clearNetCommands();
var before = world.halEvents();
world.tboxAttach(5);
sim.check(tbox.wait(5000), "kind 5 attach: sigTBoxConnectChanged");
// The service counts an event once its callback has returned, which may be
// after the signal arrived here.
sim.check(sim.waitFor(function () { return world.halEvents() === before + 1; }, 5000), "kind 5 delivered");
sim.check(voyantaCtrl.getTboxConnectedValue() === true, "TBox flag set");
sim.check(sim.waitFor(function () { return world.netCommands().length === linkAndRead.length; }, 5000)
          && JSON.stringify(world.netCommands()) === JSON.stringify(linkAndRead),
          "link commands re-run, routes read: " + JSON.stringify(world.netCommands()));
sim.check(voyantaCtrl.GetNetworkState() === true, "a route: network up");

// Another kind: delivered, but nothing changes.
world.clearNetCommands();
var delivered = before + 1;
world.tboxAttach(7);
sim.check(sim.waitFor(function () { return world.halEvents() === delivered + 1; }, 5000), "kind 7 delivered");
sim.sleep(50);
sim.check(tbox.count === 1, "kind 7: no signal");
sim.check(world.netCommands().length === 0, "kind 7: no command");
sim.check(voyantaCtrl.getTboxConnectedValue() === true, "kind 7: flag unchanged");

// Detached: the link commands run again (and fail without usb0), the flag clears.
world.tboxDetach(5);
sim.check(tbox.wait(5000), "detach: sigTBoxConnectChanged");
sim.check(voyantaCtrl.getTboxConnectedValue() === false, "TBox flag cleared");
sim.check(sim.waitFor(function () { return voyantaCtrl.GetNetworkState() === false; }, 5000), "no route: network down");
sim.check(JSON.stringify(world.netCommands()) === JSON.stringify(linkAndRead), "link commands re-run on detach, routes read");
sim.check(world.defaultRoute() === "", "no route without usb0");

// Plugged in again: usb0 is back and the route with it.
world.tboxAttach(6);
sim.check(tbox.wait(5000), "kind 6 attach");
sim.check(world.defaultRoute() === "192.168.225.1", "route back: " + JSON.stringify(world.routes()));
