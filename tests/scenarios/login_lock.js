// world: login_world.json
// Three wrong passwords lock manual login for half an hour; a fourth attempt
// during the lock sends no request; half an hour later on the car's clock the
// lock has run out (judgeRemainingTime); the next success resets the stored
// failure count and lock end.
function cfg(key) { return world.confValue("voyanta.cfg", "LoginFailInfo", key); }

var again = sim.spy(voyantaCtrl, "sigToShowLoginAgain");
var lockChanged = sim.spy(voyantaCtrl, "isLockChanged");
for (var i = 1; i <= 2; ++i) {
    voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "wrong password");
    sim.settle();
    sim.check(again.count === i, "failure " + i + " offers the login again");
    sim.check(cfg("failcount") === String(i), "failcount " + cfg("failcount"));
    sim.check(voyantaCtrl.isLoginLock === false, "not locked after " + i);
}

voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "wrong password");
sim.settle();
sim.check(voyantaCtrl.isLoginLock === true, "the third failure locks");
sim.check(lockChanged.count === 2, "isLockChanged twice, got " + lockChanged.count);
sim.check(voyantaCtrl.promptInfo === "Password is incorrect.Please try again after0.5hours.",
          "lock prompt: " + voyantaCtrl.promptInfo);
sim.check(voyantaCtrl.isAutoDisappear === false, "the lock prompt stays");
sim.check(cfg("failcount") === "3", "failcount 3");
sim.check(cfg("locktime") !== "19691231000000", "a lock end is stored: " + cfg("locktime"));

// During the lock even the right password goes nowhere.
world.clearRequests();
var logining = sim.spy(voyantaCtrl, "isLoginingChanged");
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(world.requests().length === 0, "no request during the lock: " + JSON.stringify(world.requests()));
sim.check(voyantaCtrl.isLogining === false && logining.count === 0, "isLogining stays false");
sim.check(voyantaCtrl.isLoginLock === true, "still locked");
sim.check(/^Password is incorrect\.Please try again after0hour(29|30)minutes\d+seconds$/.test(voyantaCtrl.promptInfo),
          "remaining-time prompt: " + voyantaCtrl.promptInfo);
sim.check(voyantaCtrl.isAlreadyLogin === false, "not logged in");

// Half an hour later on the car's clock.
world.moveClock(1801);
voyantaCtrl.judgeRemainingTime();
sim.check(voyantaCtrl.isLoginLock === false, "judgeRemainingTime releases the run-out lock");

voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true, "logged in");
sim.check(cfg("failcount") === "0", "failcount=0, got " + cfg("failcount"));
sim.check(cfg("locktime") === "19691231000000", "locktime=19691231000000, got " + cfg("locktime"));
sim.check(sim.readFile("etc/voyanta/voyanta.cfg").indexOf("failcount=0\n") >= 0, "the file holds failcount=0");
