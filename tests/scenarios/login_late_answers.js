// world: login_world.json
// env: VOYANTA_LOGIN_TIMEOUT_MS=300
// Late answers. The car's background login answering after a user logged in
// changes nothing of the user's session, and the car session it opened is
// logged out. A login the service accepted and never answered ends after the
// login time-out (shortened here) with the failure prompt; when its answer
// still comes, it is handled whole as a login of its own.
function calls(name) { return world.requests().filter(function (r) { return r.call === name; }); }
var vin = world.storedIdentifier();
voyantaCtrl.setVinOfCar(vin);

// ---- the car's answer after the user's login ----
world.holdNext(4); // the backstage login answer
voyantaCtrl.LoginWithVin();
sim.settle();
sim.check(world.heldCount() === 1 && calls("app_net_login_backstage_request").length === 1, "the car login waits");
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === "zhangwei", "the user is in");
var token = voyantaCtrl.tokenCode;
world.clearRequests();
var tokenChanged = sim.spy(voyantaCtrl, "sigIsTokenChanged");
sim.check(world.releaseHeld(4) === 1, "the car's answer comes late");
sim.settle();
sim.check(voyantaCtrl.tokenCode === token && tokenChanged.count === 0, "the user's token stays");
sim.check(voyantaCtrl.isAlreadyLogin === true && voyantaCtrl.isLogining === false, "the user stays in");
var out = calls("app_net_logout_request").map(function (r) { return r.args[0]; });
sim.check(JSON.stringify(out) === JSON.stringify(["0"]), "the car session is logged out: " + JSON.stringify(out));
sim.check(world.signedInCar() === "" && world.signedInAccount() === "zhangwei", "only the user's session is left");

voyantaCtrl.set_hmi_user_logout();
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === false, "logged out");

// ---- a login never answered ----
world.holdNext(3); // the manual login answer
var logining = sim.spy(voyantaCtrl, "isLoginingChanged");
voyantaCtrl.get_hmi_user_name_pswd("anna.schmidt", "Anna!Berlin9");
sim.check(voyantaCtrl.isLogining === true, "logging in");
sim.check(sim.waitFor(function () { return voyantaCtrl.isLogining === false; }, 5000), "the login ends by itself");
sim.check(voyantaCtrl.promptInfo === "Internet abnormal", "the failure prompt: " + voyantaCtrl.promptInfo);
sim.check(voyantaCtrl.isAlreadyLogin === false && world.heldCount() === 1, "nobody logged in, the answer still due");
sim.check(world.confValue("voyanta.cfg", "LoginFailInfo", "failcount") === "0", "no failure counted");

var mainPage = sim.spy(voyantaCtrl, "toShowMainPage");
sim.check(world.releaseHeld(3) === 1, "the answer comes after all");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === "anna.schmidt", "handled as a login");
sim.check(mainPage.count === 1 && voyantaCtrl.isLogining === false, "whole: the main page, not logging in");
sim.check(voyantaCtrl.tokenCode !== token && voyantaCtrl.tokenCode.indexOf("success") === 0, "anna's token");
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "anna.schmidt", "anna first in the list");
sim.check(voyantaCtrl.isLastUser === false, "another user than zhangwei");
