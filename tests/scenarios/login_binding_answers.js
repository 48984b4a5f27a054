// world: login_world.json
// env: VOYANTA_LOGIN_TIMEOUT_MS=3000
// The bound-phone count and rows follow the service's answers: a refused,
// failing or missing answer changes neither, a success marks the phone its
// request named (not the row the HMI points at when the answer comes), a
// disconnect removes that phone's row, and one phone written with dashes,
// colons or in lower case is one row. The login time-out (shortened here)
// also ends a bind flow whose answer never comes.
function rows() {
    return voyantaCtrl.getMacList().map(function (o) { return o.macName + (o.isBind ? ":bound" : ":free"); });
}
function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
function bound() {
    return world.worldState().accounts.filter(function (a) { return a.name === "zhangwei"; })[0].boundPhones;
}
function calls(name) { return world.requests().filter(function (r) { return r.call === name; }); }
var ok = sim.spy(voyantaCtrl, "sig_bindStateChangeSuccess");
var fail = sim.spy(voyantaCtrl, "sig_bindStateChangeFail");
// The HMI's calling order; returns without waiting for the answers.
function startFlow(row, mac, bind) {
    voyantaCtrl.currentIndex = row;
    voyantaCtrl.set_hmi_selected_mac(mac);
    voyantaCtrl.isBindMac = bind;
    voyantaCtrl.bindPopupDisplay = true;
    voyantaCtrl.check_hmi_user_psd("Zw-2024-road");
}

voyantaCtrl.setVinOfCar(world.storedIdentifier());
voyantaCtrl.setMacAddrOfBTDevice("AA-BB-CC-DD-EE-FF");
voyantaCtrl.setIsBtConnected(true);
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
var start = ["AABBCCDDEEFF:free", "A4C3F0851E27:bound"];
sim.check(same(rows(), start) && voyantaCtrl.bindMacCount === 1, "start: " + rows());

// ---- answers that are no success leave count and rows alone ----
var cases = [
    // bind or unbind, the answer's id, how it fails; every failure shows the
    // prompt, all but an unreachable service signal the failure
    { bind: true, id: 10, code: 2, text: "0", failSignal: true, what: "bind refused" },
    { bind: true, id: 10, code: 7, text: "1", failSignal: true, what: "bind error code" },
    { bind: true, id: 10, code: 1, text: "", failSignal: false, what: "bind unreachable" },
    { bind: true, id: 10, held: true, failSignal: true, what: "bind never answered" },
    { bind: false, id: 11, code: 2, text: "0", failSignal: true, what: "unbind refused" },
    { bind: false, id: 11, code: 7, text: "1", failSignal: true, what: "unbind error code" },
    { bind: false, id: 11, held: true, failSignal: true, what: "unbind never answered" }
];
var successes = 0;
for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    var mac = c.bind ? "AABBCCDDEEFF" : "A4C3F0851E27";
    var fails = fail.count;
    var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
    world.clearRequests();
    if (c.held)
        world.holdNext(c.id);
    else
        world.failNext(c.id, c.code, c.text);
    startFlow(c.bind ? 0 : 1, mac, c.bind);
    if (c.held)
        sim.check(sim.wait(voyantaCtrl, "sig_bindStateChangeFail", 10000), c.what + ": the wait ends");
    else
        sim.settle();
    sim.check(calls(c.bind ? "app_net_bind_request" : "app_net_unbind_request").length === 1, c.what + ": sent");
    sim.check(same(rows(), start), c.what + ": rows " + rows());
    sim.check(voyantaCtrl.bindMacCount === 1, c.what + ": count " + voyantaCtrl.bindMacCount);
    sim.check(voyantaCtrl.bindPopupDisplay === false, c.what + ": popup closed");
    sim.check((fail.count === fails + 1) === c.failSignal, c.what + ": failure signal");
    sim.check(prompts.count > 0 && voyantaCtrl.promptInfo === "Internet abnormal", c.what + ": prompt");
    if (!c.held)
        continue;
    // Its answer comes after all: no request waits for it, so the list is
    // fetched again and follows the service.
    world.clearRequests();
    sim.check(world.releaseHeld(c.id) === 1, c.what + ": released");
    sim.settle();
    sim.check(calls("app_net_bt_bind_list_request").length === 1, c.what + ": list fetched again");
    var service = bound();
    var expect = [service.indexOf("AABBCCDDEEFF") >= 0 ? "AABBCCDDEEFF:bound" : "AABBCCDDEEFF:free"].concat(
        service.filter(function (m) { return m !== "AABBCCDDEEFF"; }).map(function (m) { return m + ":bound"; }));
    sim.check(same(rows(), expect), c.what + ": rows follow the service " + rows() + " / " + service);
    sim.check(voyantaCtrl.bindMacCount === service.length, c.what + ": count follows the service");
    // Undone by a flow that succeeds, for the next case.
    startFlow(0, mac, !c.bind);
    sim.settle();
    ++successes;
    sim.check(same(rows(), start) && voyantaCtrl.bindMacCount === 1, c.what + ": undone " + rows());
}
sim.check(ok.count === successes, "success signalled for the undoing flows only");

// ---- a phone connecting while a bind is on its way ----
world.holdNext(10);
startFlow(0, "AABBCCDDEEFF", true);
sim.settle();
voyantaCtrl.btConnectChange(true, "11-22-33-44-55-66"); // now row 0
sim.check(world.releaseHeld(10) === 1, "the bind answer comes");
sim.settle();
sim.check(same(rows(), ["11-22-33-44-55-66:free", "AABBCCDDEEFF:bound", "A4C3F0851E27:bound"]),
          "the phone the request named is bound: " + rows());
sim.check(voyantaCtrl.bindMacCount === 2 && ok.count === successes + 1, "two bound phones");

// ---- two phones: the one that goes away leaves, the other stays ----
voyantaCtrl.btConnectChange(true, "77-88-99-AA-BB-CC");
voyantaCtrl.btConnectChange(false, "11-22-33-44-55-66");
sim.check(same(rows(), ["77-88-99-AA-BB-CC:free", "AABBCCDDEEFF:bound", "A4C3F0851E27:bound"]),
          "only the phone that went away left: " + rows());
voyantaCtrl.btConnectChange(false, "aa:bb:cc:dd:ee:ff"); // bound: stays
sim.check(rows().length === 3, "a bound phone stays listed");

// ---- both address forms: one row ----
startFlow(0, "77:88:99:aa:bb:cc", true); // the HMI's row, written by the service's rule
sim.settle();
sim.check(same(rows(), ["77-88-99-AA-BB-CC:bound", "AABBCCDDEEFF:bound", "A4C3F0851E27:bound"]),
          "bound in its own row: " + rows());
voyantaCtrl.setMacAddrOfBTDevice("77-88-99-AA-BB-CC");
voyantaCtrl.get_hmi_mac_list();
sim.settle();
sim.check(same(rows(), ["778899AABBCC:bound", "A4C3F0851E27:bound", "AABBCCDDEEFF:bound"]),
          "the connected phone and its colon form are one row: " + rows());
sim.check(voyantaCtrl.bindMacCount === 3, "three bound phones, got " + voyantaCtrl.bindMacCount);
