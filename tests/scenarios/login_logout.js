// world: login_world.json
// Each logout sends its type: 1 after a manual login, 2 after an automatic
// one, 0 ends the background login when a user logs in. A confirmed type 1
// logs the user out, empties the phone list and restarts the VIN login.
function logoutTypes() {
    return world.requests().filter(function (r) { return r.call === "app_net_logout_request"; })
                           .map(function (r) { return r.args[0]; });
}
var vin = world.storedIdentifier();
voyantaCtrl.setVinOfCar(vin);

// Nobody logged in yet: nothing to send.
voyantaCtrl.set_hmi_user_logout();
sim.settle();
sim.check(logoutTypes().length === 0, "no logout before a login");

// The background login, then a manual user: type 0 ends the background one.
voyantaCtrl.LoginWithVin();
sim.settle();
sim.check(world.signedInCar() === vin, "background login");
world.clearRequests();
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(JSON.stringify(logoutTypes()) === JSON.stringify(["0"]), "type 0 after the user login: " + logoutTypes());
sim.check(world.signedInCar() === "", "the background login ended");
sim.check(voyantaCtrl.isAlreadyLogin === true, "the user stays logged in");
sim.check(voyantaCtrl.getMacList().length === 1, "the phone list came");

// Manual logout: type 1, then the background login starts again.
world.clearRequests();
var done = sim.spy(voyantaCtrl, "sig_isLogoutSuccess");
var macs = sim.spy(voyantaCtrl, "sig_isMaclistChanged");
voyantaCtrl.set_hmi_user_logout();
sim.settle();
sim.check(JSON.stringify(logoutTypes()) === JSON.stringify(["1"]), "type 1: " + logoutTypes());
sim.check(done.count === 1 && macs.count === 1, "logout confirmed, phone list changed");
sim.check(voyantaCtrl.isAlreadyLogin === false, "logged out");
sim.check(voyantaCtrl.getMacList().length === 0 && voyantaCtrl.bindMacCount === 0, "the phone list is empty");
var calls = world.requests().map(function (r) { return r.call; });
sim.check(JSON.stringify(calls.slice(1)) === JSON.stringify(["app_net_create_new_user", "app_net_login_backstage_request"]),
          "the VIN login restarted: " + JSON.stringify(calls));
sim.check(world.signedInCar() === vin, "the car is logged in again");

// Automatic login, then its logout: type 2 (after the type 0 the login sends).
voyantaCtrl.setMacAddrOfBTDevice("A4C3F0851E27");
voyantaCtrl.requestUsrNameList("A4C3F0851E27", vin);
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === "zhangwei", "automatic login");
world.clearRequests();
voyantaCtrl.set_hmi_user_logout();
sim.settle();
sim.check(JSON.stringify(logoutTypes()) === JSON.stringify(["2"]), "type 2: " + logoutTypes());
sim.check(voyantaCtrl.isAlreadyLogin === false && done.count === 2, "logged out again");

// An unreachable service: the user stays logged in.
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
world.setOffline(true);
voyantaCtrl.set_hmi_user_logout();
sim.settle();
world.setOffline(false);
sim.check(voyantaCtrl.isAlreadyLogin === true, "still logged in");
sim.check(voyantaCtrl.promptInfo === "Internet abnormal", "prompt: " + voyantaCtrl.promptInfo);
