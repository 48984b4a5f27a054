// world: login_world.json
// Nothing crosses a session: answers to requests the previous user's session
// sent (password check, bind, unbind, the phone list, logout) and that come
// after a logout or after the next user's login are logged and ignored. The
// stand-in works a held answer out when it is released, so the answer the
// first user's session would have had is given with failNext.
function rows() {
    return voyantaCtrl.getMacList().map(function (o) { return o.macName + (o.isBind ? ":bound" : ":free"); });
}
function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
function boundOf(name) {
    return world.worldState().accounts.filter(function (a) { return a.name === name; })[0].boundPhones;
}
function calls(name) { return world.requests().filter(function (r) { return r.call === name; }); }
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
function startFlow(row, mac, bind, password) {
    voyantaCtrl.currentIndex = row;
    voyantaCtrl.set_hmi_selected_mac(mac);
    voyantaCtrl.isBindMac = bind;
    voyantaCtrl.bindPopupDisplay = true;
    voyantaCtrl.check_hmi_user_psd(password);
}
function ignoredLines() {
    return sim.logs().filter(function (l) { return l.indexOf(", not the current") >= 0; }).length;
}
var ok = sim.spy(voyantaCtrl, "sig_bindStateChangeSuccess");
var listChanged = sim.spy(voyantaCtrl, "sig_isMaclistChanged");
voyantaCtrl.setVinOfCar(world.storedIdentifier());
voyantaCtrl.setMacAddrOfBTDevice("AA-BB-CC-DD-EE-FF");
voyantaCtrl.setIsBtConnected(true);

// Each case: zhangwei starts a request and its answer is held; zhangwei logs
// out (and anna logs in, when `next`); then the answer comes.
var cases = [
    { what: "password check for a bind", id: 9, answer: [2, "true"], next: true,
      start: function () { startFlow(0, "AABBCCDDEEFF", true, "Zw-2024-road"); } },
    { what: "password check for an unbind", id: 9, answer: [2, "true"], next: false,
      start: function () { startFlow(1, "A4C3F0851E27", false, "Zw-2024-road"); } },
    { what: "bind", id: 10, answer: [2, "1"], next: true,
      start: function () { world.holdNext(10); startFlow(0, "AABBCCDDEEFF", true, "Zw-2024-road"); } },
    { what: "unbind", id: 11, answer: [2, "1"], next: true,
      start: function () { world.holdNext(11); startFlow(1, "A4C3F0851E27", false, "Zw-2024-road"); } },
    { what: "phone list", id: 8, answer: [2, "A4C3F0851E27,AABBCCDDEEFF"], next: false,
      start: function () { voyantaCtrl.get_hmi_mac_list(); } }
];
for (var i = 0; i < cases.length; ++i) {
    var c = cases[i];
    login("zhangwei", "Zw-2024-road");
    sim.check(same(rows(), ["AABBCCDDEEFF:free", "A4C3F0851E27:bound"]), c.what + ": zhangwei's rows " + rows());
    if (c.id === 9 || c.id === 8)
        world.holdNext(c.id);
    c.start();
    sim.settle();
    sim.check(world.heldCount() === 1, c.what + ": its answer waits");
    logout();
    sim.check(voyantaCtrl.bindPopupDisplay === false, c.what + ": the popup went with the session");
    if (c.next)
        login("anna.schmidt", "Anna!Berlin9");
    var rowsBefore = rows();
    var countBefore = voyantaCtrl.bindMacCount;
    var annaBefore = JSON.stringify(boundOf("anna.schmidt"));
    var zhangBefore = JSON.stringify(boundOf("zhangwei"));
    var oks = ok.count;
    var changes = listChanged.count;
    var ignoredBefore = ignoredLines();
    world.clearRequests();
    world.failNext(c.id, c.answer[0], c.answer[1]);
    sim.check(world.releaseHeld(c.id) === 1, c.what + ": released");
    sim.settle();
    sim.check(calls("app_net_bind_request").length === 0 && calls("app_net_unbind_request").length === 0,
              c.what + ": nothing sent in the next session: " + JSON.stringify(world.requests()));
    sim.check(same(rows(), rowsBefore) && voyantaCtrl.bindMacCount === countBefore,
              c.what + ": rows and count stay " + rows());
    sim.check(ok.count === oks && listChanged.count === changes, c.what + ": nothing signalled");
    sim.check(JSON.stringify(boundOf("anna.schmidt")) === annaBefore &&
              JSON.stringify(boundOf("zhangwei")) === zhangBefore, c.what + ": the service's bindings stay");
    sim.check(ignoredLines() === ignoredBefore + 1, c.what + ": the ignored answer is logged");
    if (voyantaCtrl.isAlreadyLogin)
        logout();
}

// The directory and the contacts zhangwei asked for, answered in anna's
// session: nothing is stored, the directory's friends are not asked for.
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }
var refreshes = [
    { what: "directory", id: 19, ask: function () { voyantaCtrl.appOrganization_Request(); },
      tables: ["iconListTable"] },
    { what: "contacts", id: 18, ask: function () { voyantaCtrl.selectPhoneBookList(); },
      tables: ["contactsListTable"] }
];
for (var r = 0; r < refreshes.length; ++r) {
    var refresh = refreshes[r];
    login("zhangwei", "Zw-2024-road");
    world.holdNext(refresh.id);
    refresh.ask();
    sim.settle();
    sim.check(world.heldCount() === 1, refresh.what + ": its answer waits");
    logout();
    login("anna.schmidt", "Anna!Berlin9");
    sim.check(voyantaCtrl.isMylistpopShow === false && voyantaCtrl.isSynchroPopupDisplay === false,
              refresh.what + ": no waiting popup in anna's session");
    world.clearRequests();
    var ignored = ignoredLines();
    sim.check(world.releaseHeld(refresh.id) === 1, refresh.what + ": released");
    sim.settle();
    sim.check(world.requests().length === 0, refresh.what + ": nothing asked: " + JSON.stringify(world.requests()));
    sim.check(refresh.tables.every(function (t) { return count(t) === 0; }), refresh.what + ": nothing stored");
    sim.check(ignoredLines() === ignored + 1, refresh.what + ": the ignored answer is logged");
    logout();
}

// A logout answered after the next user logged in does not log that user out.
login("zhangwei", "Zw-2024-road");
world.holdNext(7);
voyantaCtrl.set_hmi_user_logout();
sim.settle();
login("anna.schmidt", "Anna!Berlin9");
var loggedOut = sim.spy(voyantaCtrl, "sig_isLogoutSuccess");
world.failNext(7, 2, "logout success:1");
sim.check(world.releaseHeld(7) === 1, "the late logout answer comes");
sim.settle();
sim.check(voyantaCtrl.isAlreadyLogin === true && loggedOut.count === 0, "anna stays logged in");
sim.check(same(rows(), ["AABBCCDDEEFF:free", "F8E079C2A310:bound"]), "anna's rows stay: " + rows());
// Her own logout still works.
logout();
sim.check(loggedOut.count === 1, "anna's own logout");
sim.check(sim.logs().every(function (l) { return l.indexOf("Zw-2024-road") < 0 && l.indexOf("Anna!Berlin9") < 0; }),
          "no password is logged");
