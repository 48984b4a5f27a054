// world: login_world.json
// Binding and unbinding a phone, each behind the account password check:
// a wrong password changes nothing, the right one changes the service and
// the list.
function rows() {
    return voyantaCtrl.getMacList().map(function (o) { return o.macName + (o.isBind ? ":bound" : ":free"); });
}
function bound() {
    return world.worldState().accounts.filter(function (a) { return a.name === "zhangwei"; })[0].boundPhones;
}
function flow(row, mac, bind, password) {
    voyantaCtrl.currentIndex = row;
    voyantaCtrl.set_hmi_selected_mac(mac);
    voyantaCtrl.isBindMac = bind;
    voyantaCtrl.bindPopupDisplay = true;
    voyantaCtrl.check_hmi_user_psd(password);
    sim.settle();
    sim.check(voyantaCtrl.bindPopupDisplay === false, "the popup is closed");
}
voyantaCtrl.setVinOfCar(world.storedIdentifier());
voyantaCtrl.setMacAddrOfBTDevice("AA-BB-CC-DD-EE-FF");
voyantaCtrl.setIsBtConnected(true);
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(JSON.stringify(rows()) === JSON.stringify(["AABBCCDDEEFF:free", "A4C3F0851E27:bound"]),
          "connected phone first: " + JSON.stringify(rows()));
sim.check(voyantaCtrl.bindMacCount === 1, "one bound phone");

var ok = sim.spy(voyantaCtrl, "sig_bindStateChangeSuccess");
var fail = sim.spy(voyantaCtrl, "sig_bindStateChangeFail");

// Wrong password: no bind request.
world.clearRequests();
flow(0, "AABBCCDDEEFF", true, "not my password");
sim.check(fail.count === 1 && ok.count === 0, "bind refused");
sim.check(world.requests().every(function (r) { return r.call !== "app_net_bind_request"; }), "no bind request");
sim.check(bound().indexOf("AABBCCDDEEFF") < 0, "the service did not bind it");

// Right password: bound.
flow(0, "AABBCCDDEEFF", true, "Zw-2024-road");
sim.check(ok.count === 1, "bound");
sim.check(JSON.stringify(rows()) === JSON.stringify(["AABBCCDDEEFF:bound", "A4C3F0851E27:bound"]), "rows: " + rows());
sim.check(bound().indexOf("AABBCCDDEEFF") >= 0, "the service bound it");
sim.check(voyantaCtrl.bindMacCount === 2, "two bound phones");

// Unbind with a wrong password: nothing changes.
world.clearRequests();
flow(1, "A4C3F0851E27", false, "still not it");
sim.check(fail.count === 2, "unbind refused");
sim.check(world.requests().every(function (r) { return r.call !== "app_net_unbind_request"; }), "no unbind request");
sim.check(bound().indexOf("A4C3F0851E27") >= 0, "still bound at the service");

// Right password: unbound, the row stays.
flow(1, "A4C3F0851E27", false, "Zw-2024-road");
sim.check(ok.count === 2, "unbound");
sim.check(JSON.stringify(rows()) === JSON.stringify(["AABBCCDDEEFF:bound", "A4C3F0851E27:free"]), "rows: " + rows());
sim.check(bound().indexOf("A4C3F0851E27") < 0, "the service unbound it");
sim.check(voyantaCtrl.bindMacCount === 1, "one bound phone left");

// The list fetched again follows the service.
voyantaCtrl.get_hmi_mac_list();
sim.settle();
sim.check(JSON.stringify(rows()) === JSON.stringify(["AABBCCDDEEFF:bound"]), "fresh list: " + rows());
sim.check(sim.logs().every(function (l) { return l.indexOf("Zw-2024-road") < 0; }), "the password is never logged");
