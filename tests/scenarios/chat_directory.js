// world: chat_world.json
// The directory lands in its sections: groups first, then friends by the
// first letter of the pinyin of their nickname, "#" for the rest.
sim.check(world.signIn("chatuser"), "signed in");

var changed = sim.spy(voyantaCtrl, "sigMyListChanged");
voyantaCtrl.appOrganization_Request();
sim.check(voyantaCtrl.isMylistpopShow === true, "the waiting popup shows");
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length > 0;
}, 5000), "directory loaded");
sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "client idle");

var shown = voyantaCtrl.getMyList().map(function (item) {
    return item.User_Type === "0" ? "[" + item.User_Name + "]" : item.User_Id + ":" + item.User_Name;
});
var expected = [
    "[Group]", "40001:车友会", "40002:It's ours; DELETE FROM msgListTable",
    "[A]", "30002:anna",
    "[B]", "30009:bob \"the\" builder; --",
    "[L]", "30008:绿叶",
    "[R]", "30007:Robert'); DROP TABLE iconListTable;--",
    "[Z]", "30001:张伟", "30003:Zoe",
    "[#]", "30004:8哥", "30005:", "30006:Émile"
];
sim.check(JSON.stringify(shown) === JSON.stringify(expected), "sections: " + JSON.stringify(shown));
sim.check(changed.count >= 2, "the list was announced empty, then filled");

var zhang = voyantaCtrl.getMyList()[12];
sim.check(zhang.Nicksx === "zhangwei" && zhang.Icon_Path === "/var/voyanta/icons/30001.png",
          "pinyin and icon of a Chinese nickname: " + zhang.Nicksx);
var green = sim.sql("select nicksx, isletter from iconListTable where id = '30008'");
sim.check(green[0][0] === "lvye" && green[0][1] === "1", "u-umlaut reading: " + JSON.stringify(green));
var digit = sim.sql("select nicksx, isletter from iconListTable where id = '30004'");
sim.check(digit[0][0] === "8ge" && digit[0][1] === "0", "digit first: " + JSON.stringify(digit));

// Names with quotes and SQL are stored as they are; every table is intact.
var tables = sim.sql("select name from sqlite_master where type = 'table' order by name").map(function (r) {
    return r[0];
});
sim.check(JSON.stringify(tables) ===
          JSON.stringify(["contactsListTable", "contactsMsgListTable", "iconListTable", "msgListSummary", "msgListTable"]),
          "tables intact: " + JSON.stringify(tables));
sim.check(sim.sql("select count(*) from iconListTable")[0][0] === "11", "eleven directory rows");

// A refresh replaces the directory rather than adding to it.
voyantaCtrl.appOrganization_Request();
sim.check(sim.waitFor(function () {
    return !voyantaCtrl.isMylistpopShow && voyantaCtrl.getMyList().length === expected.length;
}, 5000), "refreshed");
sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "client idle");
sim.check(sim.sql("select count(*) from iconListTable")[0][0] === "11", "still eleven rows");
