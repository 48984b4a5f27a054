// The probe that tst_netns runs in its private network namespace: voyanta-sim
// loads the plug-in as the head unit's host does and the plug-in runs the real
// ifconfig/route. After each step the script prints one line
//   probe: step N type=T state=S prompts=P navi=[...]
// and waits for the suite, which reads the kernel's routes, to create the
// file "goN" in the root.
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
function step(n) {
    sim.log("probe: step " + n + " type=" + voyantaCtrl.networkType + " state=" + voyantaCtrl.GetNetworkState()
            + " prompts=" + prompts.count + " navi=" + JSON.stringify(world.naviSent()));
    sim.check(sim.waitFor(function () { return sim.fileExists("go" + n); }, 30000), "the suite let step " + n + " go");
}
function tboxEvent(attach) {
    var before = world.halEvents();
    if (attach)
        world.tboxAttach(5);
    else
        world.tboxDetach(5);
    sim.check(sim.waitFor(function () { return world.halEvents() > before; }, 5000), "TBox event delivered");
}

// 1. Start: the TBox link and its route.
voyantaCtrl.startVoyantaApp();
step(1);

// 2. The TBox chosen, WiFi reported: nobody is logged in, so 2, then the
//    background login reports 0.
world.setGateway("192.168.1.1");
sim.check(world.setWifiConnected(true), "WiFi reported");
voyantaCtrl.setCurrentNetworkType(1);
sim.check(sim.waitFor(function () { return world.naviSent().length >= 2; }, 10000), "the background login reported");
step(2);

// 3. WiFi chosen.
voyantaCtrl.setCurrentNetworkType(2);
step(3);

// 4. (The suite removed usb0.) The TBox chosen without it: refused.
voyantaCtrl.setCurrentNetworkType(1);
step(4);

// 5. (usb0 is back.) A TBox event under WiFi brings its link up with its
//    route; mobile data off takes only that route; a replug while it is off
//    adds none.
tboxEvent(true);
var off = sim.spy(voyantaCtrl, "sigNetworkOffChanged");
voyantaCtrl.setMobileData(0, 1);
sim.check(off.wait(10000), "the usage answer cut the TBox route");
tboxEvent(true);
step(5);
