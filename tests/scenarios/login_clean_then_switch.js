// world: login_world.json
// After a cleaning, "the same user as last time" is the user whose data the
// tables hold. Found by a random-sequence run: cat logs in; out; ann logs
// in; ann cleans; ann receives a group message (in a group cat is in too)
// and refreshes her directory; ann logs out; cat logs in. cat's login finds
// cat at the front of the account list (the cleaning took ann's name off),
// yet the tables hold ann's: they are emptied, and cat sees nothing of ann's.
// ann logging in again after her own cleaning keeps what came since.
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }
function login(name, password) {
    voyantaCtrl.get_hmi_user_name_pswd(name, password);
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === name, name + " logged in");
}
function logout() {
    voyantaCtrl.set_hmi_user_logout();
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === false, "logged out");
}
function groupMessage(text) {
    world.push(1, ["10005", text, "", "20002"]); // Zhao Lei in "Family"
    sim.settle();
}
var cat = ["zhangwei", "Zw-2024-road"];
var ann = ["anna.schmidt", "Anna!Berlin9"];

login(cat[0], cat[1]);
logout();
login(ann[0], ann[1]);
voyantaCtrl.hmi_clean_user_data();
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === cat[0], "cat is first in the account list");
groupMessage("ann's family news");
voyantaCtrl.appOrganization_Request();
sim.settle();
sim.check(count("msgListTable") === 1 && count("iconListTable") > 0, "ann's message and directory are stored");

// ann again: her own data stays.
logout();
login(ann[0], ann[1]);
sim.check(voyantaCtrl.isLastUser === true, "ann is the last user");
sim.check(count("msgListTable") === 1, "ann keeps what came after her cleaning");

// cat: nothing of ann's.
logout();
login(cat[0], cat[1]);
sim.check(voyantaCtrl.isLastUser === false, "cat is not the user whose data the tables held");
sim.check(count("msgListTable") === 0 && count("iconListTable") === 0, "ann's rows are gone");
voyantaCtrl.appOrganization_Request();
sim.settle();
var conversations = voyantaCtrl.getAutoGroupList();
sim.check(conversations.length === 0, "cat's conversation list is empty: " + conversations.length);
var ids = sim.sql("select id from iconListTable order by id").map(function (r) { return r[0]; });
var catsDirectory = world.worldState().accounts.filter(function (a) { return a.name === cat[0]; })[0];
var expected = catsDirectory.friends.map(function (f) { return String(f.id); })
    .concat(catsDirectory.groups.map(function (g) { return String(g.id); })).sort();
sim.check(JSON.stringify(ids.slice().sort()) === JSON.stringify(expected),
          "the directory is cat's alone: " + JSON.stringify(ids));
// cat's own message after the switch is kept for cat.
groupMessage("cat's family news");
logout();
login(cat[0], cat[1]);
sim.check(voyantaCtrl.isLastUser === true && count("msgListTable") === 1, "cat keeps cat's message");
