// world: login_world.json
// Automatic login with a bound phone: one bound account logs in at once;
// two bound accounts are offered for picking, then the picked one logs in.
var vin = voyantaCtrl.getVincodeFromCfg();
sim.check(vin.length === 17, "a stored VIN: " + vin);
voyantaCtrl.setVinOfCar(vin);

// One account bound to the phone.
var ask = sim.spy(voyantaCtrl, "sigAskIsAutoLogin");
var pick = sim.spy(voyantaCtrl, "sigToShowingUerList");
voyantaCtrl.setMacAddrOfBTDevice("A4C3F0851E27");
voyantaCtrl.setIsBtConnected(true);
voyantaCtrl.requestIsMacAddrAllowed("A4C3F0851E27", vin);
sim.settle();
sim.check(ask.count === 1, "the bound phone asks for the automatic login");
voyantaCtrl.requestUsrNameList("A4C3F0851E27", vin);
sim.settle();
sim.check(pick.count === 0, "one account needs no picking");
sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === "zhangwei", "zhangwei logged in");
var autoReq = world.requests().filter(function (r) { return r.call === "app_net_login_auto_request"; });
sim.check(autoReq.length === 1 && JSON.stringify(autoReq[0].args) === JSON.stringify(["zhangwei", "A4C3F0851E27", vin]),
          "auto login request: " + JSON.stringify(autoReq));
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "zhangwei", "saved in the account list");
var macs = voyantaCtrl.getMacList();
sim.check(macs.length === 1 && macs[0].macName === "A4C3F0851E27" && macs[0].isBind, "the phone list");

// Its logout is the automatic kind (2).
world.clearRequests();
voyantaCtrl.set_hmi_user_logout();
sim.settle();
var out = world.requests().filter(function (r) { return r.call === "app_net_logout_request"; });
sim.check(out.length === 1 && out[0].args[0] === "2", "logout type 2: " + JSON.stringify(out));
sim.check(voyantaCtrl.isAlreadyLogin === false, "logged out");

// Two accounts bound to another phone.
voyantaCtrl.setMacAddrOfBTDevice("F8E079C2A310");
voyantaCtrl.requestIsMacAddrAllowed("F8E079C2A310", vin);
sim.settle();
sim.check(ask.count === 2, "asked again");
voyantaCtrl.requestUsrNameList("F8E079C2A310", vin);
sim.settle();
sim.check(pick.count === 1, "two accounts are offered");
var names = voyantaCtrl.getUsrNameListOfAutoLogin().map(function (o) { return o.name; });
sim.check(JSON.stringify(names) === JSON.stringify(["anna.schmidt", "lina"]), "offered: " + JSON.stringify(names));
sim.check(voyantaCtrl.isAlreadyLogin === false, "nobody logged in before the pick");
voyantaCtrl.requestAutoLogin(names[1], "F8E079C2A310", vin);
sim.check(voyantaCtrl.isLogining === true, "logging in");
sim.settle();
sim.check(voyantaCtrl.isLogining === false, "answered");
sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === "lina", "lina logged in");
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "lina", "lina first in the list");
