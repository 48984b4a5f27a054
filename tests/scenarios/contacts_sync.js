// world: contacts_world.json
// The contacts screen: a synchronisation stores the account's contacts, the
// database model lists them "a" to "z" then the rest, and the letter bar
// positions the list at a letter's first row.
sim.check(world.signIn("phonebook"), "signed in");

var order = [];
voyantaCtrl.sigSynchroSuccessChanged.connect(function () { order.push("success"); });
voyantaCtrl.sigSynchroFaildChanged.connect(function () { order.push("failed"); });
voyantaCtrl.sigContactsNotuploadChanged.connect(function () { order.push("notUploaded"); });
voyantaCtrl.sigUpdateDBChanged.connect(function () { order.push("updateDB"); });

voyantaCtrl.isSynchroPopupDisplay = true;
voyantaCtrl.selectPhoneBookList();
sim.check(sim.wait(voyantaCtrl, "isSynchroPopupDisplayChanged", 5000), "answer arrived");
sim.check(voyantaCtrl.isSynchroPopupDisplay === false, "popup flag cleared");
sim.check(JSON.stringify(order) === JSON.stringify(["success", "updateDB"]), "signals: " + JSON.stringify(order));

// The server model: as received, double quotes removed. Rows are
// [display, field0 (name), field1 (phone)].
var received = sim.rows(voyantaCtrl.voyantaPhoneBookListModel).map(function (r) { return r[1] + "|" + r[2]; });
sim.check(JSON.stringify(received) === JSON.stringify([
    "王芳|13912345678", "Anna Schmidt|+4915123456789", "Mama|13600001111", "110 报警|110", "|13700000000",
    "陈强|18612345678", "O'Brien; DROP TABLE contactsListTable;--|15500000007", "bob|15500000008"
]), "server model: " + JSON.stringify(received));

// The database model: by the first letter of the pinyin, the rest last.
var model = voyantaCtrl.getPhoneListFromDB;
var shown = sim.rows(model).map(function (r) { return r[1]; });
var expected = ["Anna Schmidt", "bob", "陈强", "Mama", "O'Brien; DROP TABLE contactsListTable;--", "王芳",
                "110 报警", ""];
sim.check(JSON.stringify(shown) === JSON.stringify(expected), "database model: " + JSON.stringify(shown));
sim.check(model.count === 8, "eight rows");

// What the table holds for a Chinese, a digit and an empty name.
var rows = sim.sql("select name, pinyin, isletter from contactsListTable where phone in (?, ?, ?) order by id",
                   ["13912345678", "110", "13700000000"]);
sim.check(JSON.stringify(rows) === JSON.stringify([["王芳", "wangfang", "1"], ["110 报警", "110 baojing", "0"],
                                                   ["", "", "0"]]), "stored: " + JSON.stringify(rows));

// The letter bar: a present letter, absent letters (the next section that
// has rows, "#" after "Z"), "#", and text that is no capital letter.
var bar = {"A": 0, "B": 1, "C": 2, "D": 3, "W": 5, "X": 6, "#": 6, "a": 6};
for (var letter in bar) {
    var row = voyantaCtrl.getVYInitialSearchIndex(letter);
    sim.check(row === bar[letter], "letter " + letter + ": row " + row + ", expected " + bar[letter]);
}

// Names with quotes and SQL left every table in place.
var tables = sim.sql("select name from sqlite_master where type = 'table' order by name").map(function (r) {
    return r[0];
});
sim.check(JSON.stringify(tables) ===
          JSON.stringify(["contactsListTable", "contactsMsgListTable", "iconListTable", "msgListSummary", "msgListTable"]),
          "tables intact: " + JSON.stringify(tables));
