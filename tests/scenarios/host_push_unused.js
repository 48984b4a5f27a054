// A push with an identifier that nothing handles is logged by the two entry
// lines and changes nothing.
voyantaCtrl.startVoyantaApp();
var pluginAreas = ["voyanta.ctrl", "voyanta.link", "voyanta.conf", "voyanta.login", "voyanta.msg",
                   "voyanta.push", "voyanta.net", "voyanta.usb", "voyanta.voice"];
function pluginLines() {
    return sim.logEntries().filter(function (e) { return pluginAreas.indexOf(e.category) >= 0; })
                           .map(function (e) { return e.text; });
}

var unused = [6, 8, 11, 15];
for (var i = 0; i < unused.length; ++i) {
    var id = unused[i];
    sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "the client is idle");
    world.clearRequests();
    var before = pluginLines().length;
    var listChanged = sim.spy(voyantaCtrl, "sigNewMsgListChanged");
    var readChanged = sim.spy(voyantaCtrl, "newSendtoCarChanged");
    var myList = sim.spy(voyantaCtrl, "sigMyListChanged");

    world.push(id, ["10001", "hello", "1", "20240101120000", "x"]);
    sim.check(sim.waitFor(function () {
        return sim.logs().indexOf("CVoyantaCtrl::message_id-->>" + id) >= 0;
    }, 3000), "push " + id + " reached processMqttMsg");
    sim.check(sim.waitFor(function () { return world.pendingCount() === 0; }, 3000), "push " + id + " delivered");
    sim.sleep(50);

    var added = pluginLines().slice(before);
    sim.check(JSON.stringify(added) === JSON.stringify(["CVoyantaCtrl::processMqttMsg-->>",
                                                         "CVoyantaCtrl::message_id-->>" + id]),
              "push " + id + " logs only the entry lines: " + JSON.stringify(added));
    sim.check(listChanged.count === 0 && readChanged.count === 0 && myList.count === 0,
              "push " + id + " emits nothing");
    sim.check(voyantaCtrl.isMsgReaded === true, "isMsgReaded unchanged");
    sim.check(voyantaCtrl.getNewMsgList().length === 0, "no notification");
    sim.check(world.requests().length === 0, "no request: " + JSON.stringify(world.requests()));
}
