// world: login_world.json
// Account B logging in after account A clears A's chats and directory and
// leaves the account list as name0 = B, name1 = A; the same account again
// keeps its data.
function settle() {
    sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "answers handled");
}
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }
function login(name, password) {
    voyantaCtrl.get_hmi_user_name_pswd(name, password);
    settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === name, name + " logged in");
}

login("zhangwei", "Zw-2024-road");
sim.check(voyantaCtrl.isLastUser === false, "the first login is a new user");

// A's directory and one received chat message.
voyantaCtrl.appOrganization_Request();
settle();
sim.check(count("iconListTable") > 0, "A's directory is stored");
world.push(0, ["10002", "hello from Li Na"]);
settle();
sim.check(count("msgListTable") === 1, "A's chat message is stored");

login("zhangwei", "Zw-2024-road");
sim.check(voyantaCtrl.isLastUser === true, "the same user again");
sim.check(count("msgListTable") === 1 && count("iconListTable") > 0, "the same user keeps the data");

var lastUser = sim.spy(voyantaCtrl, "sigIsLastUserChanged");
var mainPage = sim.spy(voyantaCtrl, "toShowMainPage");
login("anna.schmidt", "Anna!Berlin9");
sim.check(voyantaCtrl.isLastUser === false && lastUser.count === 1, "another user");
sim.check(mainPage.count === 1, "the main page is shown");
sim.check(count("msgListTable") === 0, "A's chats are gone");
sim.check(count("iconListTable") === 0, "A's directory is gone");
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "anna.schmidt", "name0 = B");
sim.check(world.confValue("voyanta.cfg", "AccountList", "name1") === "zhangwei", "name1 = A");
sim.check(world.confValue("voyanta.cfg", "AccountList", "name2") === "", "nothing else");

voyantaCtrl.getAccountListDisplay();
var names = voyantaCtrl.getNameList().map(function (o) { return o.name; });
sim.check(JSON.stringify(names) === JSON.stringify(["anna.schmidt", "zhangwei"]), "shown: " + JSON.stringify(names));
voyantaCtrl.setNameindex(1);
sim.check(voyantaCtrl.getUserName() === "zhangwei", "picked name");
