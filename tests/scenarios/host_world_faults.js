// The world's fault controls reach the plug-in: an offline service and an
// injected error both end a manual login in "Internet abnormal"; requests are
// recorded with the password masked, and no log line carries it.
var password = "Zw-2024-road";
voyantaCtrl.startVoyantaApp();
sim.check(sim.wait(voyantaCtrl, "voyantaAppReady", 2000), "the service is ready");

var prompt = sim.spy(voyantaCtrl, "sigShowPromptInfo");
var mainPage = sim.spy(voyantaCtrl, "toShowMainPage");

// Offline: the answer carries response code 1.
world.setOffline(true);
sim.check(world.isOffline(), "the service is offline");
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", password);
sim.check(prompt.wait(3000), "a prompt follows the offline answer");
sim.check(voyantaCtrl.promptInfo === "Internet abnormal", "prompt: " + voyantaCtrl.promptInfo);
var requests = world.requests();
sim.check(requests.length === 1 && requests[0].call === "app_net_login_manual_request",
          "one login request: " + JSON.stringify(requests));
sim.check(requests[0].args[0] === "zhangwei" && requests[0].args[1] === "******", "the password is masked");
world.setOffline(false);

// An injected error code on the next login answer: the "other error" branch.
world.clearRequests();
sim.check(world.requests().length === 0, "requests cleared");
world.failNext(3, 3);
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", password);
sim.check(prompt.wait(3000), "a prompt follows the failed answer");
sim.check(voyantaCtrl.promptInfo === "Internet abnormal", "prompt: " + voyantaCtrl.promptInfo);
sim.check(sim.logs().indexOf("---------APP_NET_LOGIN_MANUAL_STATUS_RESULT-----other error") >= 0,
          "the other-error line is logged");
sim.check(mainPage.count === 0 && world.signedInAccount() === "", "nobody is signed in");

// The injection is used up: the next login succeeds.
voyantaCtrl.get_hmi_user_name_pswd("zhangwei", password);
sim.check(mainPage.wait(3000), "the main page follows a successful login");
sim.check(world.signedInAccount() === "zhangwei", "signed in: " + world.signedInAccount());

var leaks = sim.logs().filter(function (l) { return l.indexOf(password) >= 0; });
sim.check(leaks.length === 0, "no log line carries the password: " + JSON.stringify(leaks));
var tables = sim.sql("SELECT name FROM sqlite_master WHERE type = ? ORDER BY name", ["table"])
                .map(function (row) { return row[0]; });
sim.check(JSON.stringify(tables) === JSON.stringify(["contactsListTable", "contactsMsgListTable", "iconListTable",
                                                     "msgListSummary", "msgListTable"]),
          "the database holds the four tables and the conversation summary: " + JSON.stringify(tables));
