// A user who cleaned the user data and stayed signed in owns what arrived
// afterwards: signing in again as the same user keeps it (the cleaning took
// the name off the account list, which must not make the user a stranger).
voyantaCtrl.startVoyantaApp();
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin, "signed in");
voyantaCtrl.isCleanPopupDisplay = true;
voyantaCtrl.hmi_clean_user_data();
sim.settle();
world.push(0, ["10002", "after the cleaning"]);
sim.settle();
function stored() { return sim.sql("select content from msgListTable").map(function (r) { return r[0]; }); }
sim.check(JSON.stringify(stored()) === JSON.stringify(["after the cleaning"]), "stored: " + JSON.stringify(stored()));
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin, "signed in again");
sim.check(JSON.stringify(stored()) === JSON.stringify(["after the cleaning"]),
          "the same user keeps what came after the cleaning: " + JSON.stringify(stored()));
