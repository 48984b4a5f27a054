// env: VOYANTA_STORAGE_RETRY_MS=50
// The database's file system full, or remounted read-only, under the running
// plug-in: a message that arrives meanwhile is shown at once and kept; the
// screen is told; reads go on. Once the file system takes writes again the
// kept message is stored, once, and the screen is told again.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.startVoyantaApp();
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
var prompts = [];
voyantaCtrl.sigShowPromptInfo.connect(function () { prompts.push(voyantaCtrl.promptInfo); });
function stored(text) { return sim.sql("select count(*) from msgListTable where content = ?", [text])[0][0]; }

sim.check(!world.chatSetStorageFault("damp"), "an unknown fault is refused");
[["full", "a full disk"], ["readonly", "a read-only file system"]].forEach(function (c) {
    var label = c[1] + ": ";
    world.push(0, ["10002", "before " + c[0]]);
    sim.check(sim.waitFor(function () { return stored("before " + c[0]) === "1"; }, 3000), label + "stored before");
    prompts = [];

    sim.check(world.chatSetStorageFault(c[0]) && world.chatStorageFault() === c[0], label + "set");
    var text = "during " + c[0];
    world.push(0, ["10002", text]);
    sim.check(sim.waitFor(function () {
        return voyantaCtrl.getAutoGroupListforId().some(function (m) { return m.Msg_Content === text; });
    }, 3000), label + "shown at once");
    sim.check(sim.waitFor(function () { return prompts.indexOf("Message storage abnormal, messages kept") >= 0; }, 3000),
              label + "the screen is told: " + JSON.stringify(prompts));
    sim.check(stored(text) === "0" && stored("before " + c[0]) === "1", label + "not stored yet, the earlier one still read");

    sim.check(world.chatSetStorageFault("") && world.chatStorageFault() === "", label + "writable again");
    sim.check(sim.waitFor(function () { return stored(text) === "1"; }, 5000), label + "stored once: " + stored(text));
    sim.check(sim.waitFor(function () { return prompts.indexOf("Message storage restored") >= 0; }, 3000),
              label + "told it is restored: " + JSON.stringify(prompts));
    sim.check(sim.sql("pragma integrity_check")[0][0] === "ok", label + "the database is intact");
});
