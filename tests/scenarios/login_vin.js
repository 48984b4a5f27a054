// world: login_world.json
// The car's background login from an empty service: the VIN account is
// created, then logged in, and the token is set. Again: "users already exist".
var vin = world.storedIdentifier();
sim.check(world.worldState().carAccounts.length === 0, "no car account yet");
sim.check(voyantaCtrl.tokenCode === "I don't know", "no token yet");

var token = sim.spy(voyantaCtrl, "sigIsTokenChanged");
voyantaCtrl.LoginWithVin();
sim.check(voyantaCtrl.isLogining === true, "logging in");
sim.settle();
var calls = world.requests().map(function (r) { return r.call; });
sim.check(JSON.stringify(calls) === JSON.stringify(["app_net_create_new_user", "app_net_login_backstage_request"]),
          "create, then log in: " + JSON.stringify(calls));
sim.check(world.requests()[0].args[0] === vin, "the account is named after the VIN");
sim.check(world.worldState().carAccounts.length === 1, "the car account exists");
sim.check(world.signedInCar() === vin, "the car is logged in");
sim.check(voyantaCtrl.isLogining === false, "not logging in any more");
sim.check(token.count === 1 && voyantaCtrl.tokenCode.indexOf("success") === 0 && voyantaCtrl.tokenCode.length > 7,
          "the token is set");
sim.check(voyantaCtrl.getVinOfMachine() === vin, "the VIN came from the stored identifier");
sim.check(world.confValue("vincode.cfg", "Vin", "vinStatus") === "1", "vinStatus=1");
sim.check(voyantaCtrl.isAlreadyLogin === false, "no user is logged in by it");

// Every background login starts by creating the account.
world.clearRequests();
voyantaCtrl.LoginWithVin();
sim.settle();
calls = world.requests().map(function (r) { return r.call; });
sim.check(JSON.stringify(calls) === JSON.stringify(["app_net_create_new_user", "app_net_login_backstage_request"]),
          "again: " + JSON.stringify(calls));
sim.check(sim.logs().indexOf("-------------------APP_NET_CREATE_NEW_USER_RESULT-------------------- users already exist") >= 0,
          "the service answered users already exist");
sim.check(world.signedInCar() === vin && token.count === 2, "logged in again");
// The derived password never shows in the log.
var password = world.worldState().carAccounts[0].password;
sim.check(password.length === 16, "a 16-character derived password");
sim.check(sim.logs().every(function (l) { return l.indexOf(password) < 0; }), "the derived password is not logged");
