// world: login_world.json
// Names are whole: two accounts whose names share 21 bytes are two users with
// their own data, and each is offered and logs in again from the list; a
// Chinese name logs in through the bound phone; a file from before with a
// name cut to 19 bytes still loads; a name too long to keep is refused.
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }
function shown() {
    voyantaCtrl.getAccountListDisplay();
    return voyantaCtrl.getNameList().map(function (o) { return o.name; });
}
function loginRequests() {
    return world.requests().filter(function (r) {
        return r.call === "app_net_login_manual_request" || r.call === "app_net_login_auto_request";
    }).map(function (r) { return r.args[0]; });
}
var one = "familyaccount.driver.one", two = "familyaccount.driver.two";
var passwords = {};
passwords[one] = "Drive-One-1";
passwords[two] = "Drive-Two-2";

// A file from before: name0 holds the first 19 bytes of one's name.
voyantaCtrl.getConfValue(5); // the file is made from its template
sim.check(world.setConfValue("voyanta.cfg", "AccountList", "name0", "familyaccount.drive"), "a cut name from before");
sim.check(JSON.stringify(shown()) === JSON.stringify(["familyaccount.drive"]), "the old file loads: " + shown());

// Each of the two, picked from the list as the login page offers it.
[{ user: one, other: two }, { user: two, other: one }, { user: one, other: two }].forEach(function (c, i) {
    var list = shown();
    var at = list.indexOf(c.user);
    if (at >= 0)
        voyantaCtrl.setNameindex(at);
    var name = at >= 0 ? voyantaCtrl.getUserName() : c.user;
    world.clearRequests();
    voyantaCtrl.get_hmi_user_name_pswd(name, passwords[c.user]);
    sim.settle();
    sim.check(world.signedInAccount() === c.user && voyantaCtrl.isAlreadyLogin, "logged in as " + c.user);
    sim.check(JSON.stringify(loginRequests()) === JSON.stringify([c.user]), "the whole name went out: " + loginRequests());
    sim.check(voyantaCtrl.isLastUser === false, c.user + " is not taken for the one before");
    sim.check(count("msgListTable") === 0, "no chat of the one before");
    // The cut form of one's name goes when the whole name is stored.
    var expected = i === 0 ? [one] : [c.user, c.other];
    sim.check(JSON.stringify(shown()) === JSON.stringify(expected), "list: " + JSON.stringify(shown()));
    world.push(0, ["10001", "a chat of " + c.user]);
    sim.settle();
});
sim.check(world.confValue("voyanta.cfg", "AccountList", "name2") === "", "two names in the file");

// The same whole name again keeps its data.
voyantaCtrl.get_hmi_user_name_pswd(one, passwords[one]);
sim.settle();
sim.check(voyantaCtrl.isLastUser === true && count("msgListTable") === 1, "the same user keeps the chat");

// A Chinese name through the automatic login with its bound phone.
var vin = world.storedIdentifier();
var phone = "5C0A1B2C3D4E";
voyantaCtrl.setVinOfCar(vin);
voyantaCtrl.setMacAddrOfBTDevice(phone);
var ask = sim.spy(voyantaCtrl, "sigAskIsAutoLogin");
voyantaCtrl.requestIsMacAddrAllowed(phone, vin);
sim.settle();
sim.check(ask.count === 1, "the phone is bound");
world.clearRequests();
voyantaCtrl.requestUsrNameList(phone, vin);
sim.settle();
sim.check(JSON.stringify(loginRequests()) === JSON.stringify(["王小明"]), "sent as UTF-8: " + JSON.stringify(world.requests()));
sim.check(world.signedInAccount() === "王小明" && voyantaCtrl.isAlreadyLogin, "王小明 logged in");
sim.check(voyantaCtrl.isLastUser === false && count("msgListTable") === 0, "another user");
sim.check(shown()[0] === "王小明", "first in the list: " + shown());

// An automatic login the service refuses says so.
voyantaCtrl.requestAutoLogin("lina", phone, vin);
sim.settle();
sim.check(voyantaCtrl.promptInfo === "Automatic login failed." && voyantaCtrl.isAutoDisappear, "prompt: " + voyantaCtrl.promptInfo);
sim.check(world.signedInAccount() === "王小明", "still 王小明");

// A name the list cannot keep whole goes nowhere.
world.clearRequests();
var tooLong = new Array(66).join("n");
voyantaCtrl.get_hmi_user_name_pswd(tooLong, "whatever");
sim.settle();
sim.check(world.requests().length === 0, "no request for a 65-byte name");
sim.check(voyantaCtrl.promptInfo === "The account name is too long.", "prompt: " + voyantaCtrl.promptInfo);
sim.check(shown()[0] === "王小明", "the list is unchanged");
