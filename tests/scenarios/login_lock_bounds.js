// world: login_world.json
// The lock always ends. A lock end far ahead (a damaged file says 2099) is
// bounded to a day from now and written back; with the car's clock a day
// later the right password goes through. An unreadable voyanta.cfg: the lock
// of the three failures holds all the same, the file is made anew from its
// template with the lock in it, and the damaged one is kept aside.
function cfg(key) { return world.confValue("voyanta.cfg", "LoginFailInfo", key); }
// Seconds from the car's clock now to a stored "yyyyMMddhhmmss" (local time).
function secondsUntil(stamp) {
    var t = new Date(+stamp.substr(0, 4), +stamp.substr(4, 2) - 1, +stamp.substr(6, 2), +stamp.substr(8, 2),
                     +stamp.substr(10, 2), +stamp.substr(12, 2));
    return (t.getTime() - Date.now()) / 1000;
}
function attempt(password) {
    world.clearRequests();
    voyantaCtrl.get_hmi_user_name_pswd("zhangwei", password);
    sim.settle();
    return world.requests().filter(function (r) { return r.call === "app_net_login_manual_request"; }).length;
}
sim.check(world.clockMovable(), "the car's clock can be moved");

// ---- a lock end in 2099 ----
voyantaCtrl.getConfValue(5); // the file is made from its template
sim.check(world.setConfValue("voyanta.cfg", "LoginFailInfo", "locktime", "20991231235959") &&
          world.setConfValue("voyanta.cfg", "LoginFailInfo", "failcount", "9"), "a damaged lock end");
voyantaCtrl.judgeRemainingTime();
sim.check(voyantaCtrl.isLoginLock === true, "locked");
var left = secondsUntil(cfg("locktime"));
sim.check(left > 86390 && left <= 86400, "bounded to a day and written back: " + cfg("locktime") + " (" + left + " s)");
sim.check(attempt("Zw-2024-road") === 0, "the right password waits for the lock");
sim.check(/^Password is incorrect\.Please try again after(24hour0minutes0|23hour59minutes5\d)seconds$/.test(voyantaCtrl.promptInfo),
          "remaining time: " + voyantaCtrl.promptInfo);

world.moveClock(86400 + 2); // a day later
sim.check(attempt("Zw-2024-road") === 1 && voyantaCtrl.isAlreadyLogin === true, "a day later the login goes through");
sim.check(cfg("failcount") === "0" && cfg("locktime") === "19691231000000", "the lock is reset");
voyantaCtrl.set_hmi_user_logout();
sim.settle();

// ---- an unreadable voyanta.cfg ----
sim.check(world.replaceConfFile("voyanta.cfg", "[AccountList\nname0=zhangwei\n\u00ff\u00fe[[\n"), "the file is damaged");
var lockChanged = sim.spy(voyantaCtrl, "isLockChanged");
for (var i = 1; i <= 3; ++i)
    sim.check(attempt("wrong") === 1, "failure " + i + " is sent");
sim.check(voyantaCtrl.isLoginLock === true, "the third failure locks");
sim.check(attempt("Zw-2024-road") === 0, "the next attempt waits for the lock");
sim.check(voyantaCtrl.isAlreadyLogin === false, "nobody logged in");
var aside = world.confFolder().filter(function (n) { return n.indexOf("voyanta.cfg.damaged-") === 0; });
sim.check(aside.length === 1, "the damaged file is kept aside: " + world.confFolder());
sim.check(sim.readFile("etc/voyanta/" + aside[0]).indexOf("[AccountList\nname0=zhangwei") === 0, "as it was");
sim.check(cfg("failcount") === "3", "the new file holds the count: " + cfg("failcount"));
left = secondsUntil(cfg("locktime"));
sim.check(left > 1790 && left <= 1800, "and the lock end: " + cfg("locktime"));
sim.check(world.confValue("voyanta.cfg", "NetWorkType", "type") === "2", "the rest is the template");

world.moveClock(1801); // half an hour later
sim.check(attempt("Zw-2024-road") === 1 && voyantaCtrl.isAlreadyLogin === true, "the lock ran out");
