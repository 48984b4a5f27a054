// world: net_world.json
// What navigation is told through the usual sequences under the TBox type:
// 1 once no route is left, 0 once one is back with someone logged in, 2 when
// nobody is, each when it changes and only then. The cases run in order, each
// from where the one before left the car.
var vin = world.storedIdentifier();

function sent() { return JSON.stringify(world.naviSent()); }
function tboxEvent(attach) {
    var before = world.halEvents();
    if (attach)
        world.tboxAttach();
    else
        world.tboxDetach();
    sim.check(sim.waitFor(function () { return world.halEvents() > before; }, 5000), "TBox event delivered");
}
// The TBox event's route read runs on the HMI thread when its notice arrives.
function networkBecomes(up) {
    sim.check(sim.waitFor(function () { return voyantaCtrl.GetNetworkState() === up; }, 5000),
              "network state " + up + ", routes " + JSON.stringify(world.routes()));
}
function routeReads() {
    return world.netCommands().filter(function (c) { return c.indexOf("route -n") === 0; }).length;
}
// The TBox goes and takes the only route with it; it comes back with its route.
function tboxGone() {
    tboxEvent(false);
    networkBecomes(false);
}
function tboxBack() {
    tboxEvent(true);
    networkBecomes(true);
}
function logIn() {
    voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true, "zhangwei logged in");
}

// Start: the TBox chosen with nobody logged in gives 2, the car's own login 0.
voyantaCtrl.startVoyantaApp();
tboxEvent(true);
sim.settle();
voyantaCtrl.setCurrentNetworkType(1);
sim.settle();
sim.check(world.signedInCar() === vin, "the car's account is logged in");
sim.check(sent() === "[2,0]", "start: 2, then 0, got " + sent());

var cases = [
    {
        name: "the TBox is removed, then plugged in again",
        act: function () {
            tboxGone();
            sim.check(sent() === "[1]", "no route left: 1 at once, got " + sent());
            tboxBack();
        },
        statuses: [1, 0],
    },
    {
        name: "mobile data switched off, then on",
        act: function () {
            var off = sim.spy(voyantaCtrl, "sigNetworkOffChanged");
            voyantaCtrl.setMobileData(0, 1);
            sim.check(off.wait(5000), "the usage answer cut the route");
            sim.check(world.defaultRoute() === "" && sent() === "[1]",
                      "no default route: 1, got " + sent() + " " + JSON.stringify(world.routes()));
            voyantaCtrl.setMobileData(1, 1);
            sim.settle();
        },
        statuses: [1, 0],
    },
    {
        name: "the network goes while a user's login waits",
        act: function () {
            world.holdNext(3);
            voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
            sim.check(voyantaCtrl.isLogining === true, "the login waits");
            tboxGone();
            sim.check(sent() === "[1]", "1 during the login, got " + sent());
            sim.check(world.releaseHeld(3) === 1, "the login's answer released");
            sim.settle();
            sim.check(voyantaCtrl.isAlreadyLogin === true, "the user is logged in");
            sim.check(sent() === "[1]", "still no route: nothing new, got " + sent());
            tboxBack();
        },
        statuses: [1, 0],
    },
    {
        name: "the user logs out and the car's own login succeeds",
        act: function () {
            voyantaCtrl.set_hmi_user_logout();
            sim.settle();
            sim.check(voyantaCtrl.isAlreadyLogin === false && world.signedInCar() === vin, "the car is logged in again");
        },
        statuses: [2, 0],
    },
    {
        name: "a user logs in and out, and the car's own login fails",
        act: function () {
            logIn();
            sim.check(sent() === "[]", "someone logged in all along: nothing new, got " + sent());
            world.failNext(4, 2, "failed");
            voyantaCtrl.set_hmi_user_logout();
            sim.settle();
            sim.check(voyantaCtrl.isAlreadyLogin === false && voyantaCtrl.isLogining === false, "nobody is logged in");
            sim.check(world.signedInCar() === "", "the car's login was refused");
        },
        statuses: [2],
    },
    {
        name: "a user logs in after the car's login failed",
        act: logIn,
        statuses: [0],
    },
    {
        name: "the TBox is removed and plugged in again at once",
        act: function () {
            var read = routeReads();
            tboxEvent(false);
            tboxEvent(true);
            // Each event's notice reads both route tables when it is handled,
            // and finds the routes as they are then: both may find the route back.
            sim.check(sim.waitFor(function () { return routeReads() === read + 4; }, 5000), "both notices handled");
            sim.check(sent() === "[]" || sent() === "[1,0]", "navigation ends at 0: " + sent());
        },
        statuses: null,
    },
];

for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    world.naviClear();
    c.act();
    sim.settle();
    if (c.statuses !== null)
        sim.check(sent() === JSON.stringify(c.statuses), c.name + ": " + JSON.stringify(c.statuses) + ", got " + sent());
    sim.check(voyantaCtrl.GetNetworkState() === true, c.name + ": the network is up at the end");
}
