// showPromptInfo stores the text and the flag and emits sigShowPromptInfo once.
var shown = sim.spy(voyantaCtrl, "sigShowPromptInfo");
sim.check(voyantaCtrl.promptInfo === "", "no prompt at start");
sim.check(voyantaCtrl.isAutoDisappear === false, "isAutoDisappear false at start");

var cases = [
    ["Internet abnormal", true],
    ["网络异常 'quoted' \"text\"; DROP TABLE msgListTable; --", false],
    ["", true],
];
for (var i = 0; i < cases.length; ++i) {
    voyantaCtrl.showPromptInfo(cases[i][0], cases[i][1]);
    sim.check(shown.count === i + 1, "one sigShowPromptInfo per call, got " + shown.count);
    sim.check(voyantaCtrl.promptInfo === cases[i][0], "promptInfo is " + JSON.stringify(cases[i][0]));
    sim.check(voyantaCtrl.isAutoDisappear === cases[i][1], "isAutoDisappear is " + cases[i][1]);
}
var logged = sim.logs("voyanta").filter(function (l) {
    return l.indexOf("CVoyantaCtrl::showPromptInfo-->>promptInfo") === 0;
});
sim.check(logged.length === cases.length, "each prompt is logged, got " + logged.length);
sim.check(logged[0].indexOf("Internet abnormal") > 0, "the log line names the text: " + logged[0]);
