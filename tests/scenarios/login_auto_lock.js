// world: login_world.json
// A bound phone logs in while wrong passwords hold the login locked: the
// automatic login does not wait out the lock, and once it succeeds the lock
// is over, shown and stored alike (the HMI shows no locked login after the
// logout). The explorer's shrunk sequence: three wrong passwords; a bound
// phone connected; the automatic login with it.
voyantaCtrl.startVoyantaApp();
sim.settle();
var vin = voyantaCtrl.getVincodeFromCfg();
for (var i = 0; i < 3; ++i) {
    voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "wrong");
    sim.settle();
}
sim.check(voyantaCtrl.isLoginLock === true, "three wrong passwords lock the login");
sim.check(world.confValue("voyanta.cfg", "LoginFailInfo", "failcount") === "3", "three failures stored");

var lockChanges = sim.spy(voyantaCtrl, "isLockChanged");
voyantaCtrl.setMacAddrOfBTDevice("A4C3F0851E27");
voyantaCtrl.setIsBtConnected(true);
voyantaCtrl.requestIsMacAddrAllowed("A4C3F0851E27", vin);
sim.settle();
voyantaCtrl.requestUsrNameList("A4C3F0851E27", vin);
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === "zhangwei", "the bound phone logged zhangwei in");
sim.check(world.confValue("voyanta.cfg", "LoginFailInfo", "failcount") === "0", "the stored failures are cleared");
sim.check(voyantaCtrl.isLoginLock === false && lockChanges.count === 1,
          "the lock is over: isLoginLock " + voyantaCtrl.isLoginLock + ", " + lockChanges.count + " changes");

voyantaCtrl.set_hmi_user_logout();
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === false && voyantaCtrl.isLoginLock === false, "logged out, the login is free");
voyantaCtrl.judgeRemainingTime();
sim.check(voyantaCtrl.isLoginLock === false, "and stays free when the HMI asks");
