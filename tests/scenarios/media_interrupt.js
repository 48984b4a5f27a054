// Interruption requests of the audio-source manager: only source 26 is
// answered, action 0 with 0 and 1 with 1; 26/2 and other sources get none.
voyantaCtrl.startVoyantaApp();
sim.check(sim.waitFor(function () { return world.sourceRegistered(); }, 3000),
          "startVoyantaApp registers the audio source");

var cases = [
    [26, 1, [1]],
    [26, 2, []],
    [25, 0, []],
    [26, 0, [0]],
];
for (var i = 0; i < cases.length; ++i) {
    var source = cases[i][0], action = cases[i][1], expected = cases[i][2];
    world.clearSourceAnswers();
    var before = world.sourceRequestsHandled();
    world.sourceInterrupt(source, action);
    sim.check(sim.waitFor(function () { return world.sourceRequestsHandled() > before; }, 3000),
              source + "/" + action + " reaches the plug-in");
    var answers = world.sourceAnswers();
    sim.check(answers.length === expected.length,
              source + "/" + action + " gets " + expected.length + " answers: " + JSON.stringify(answers));
    for (var j = 0; j < expected.length; ++j)
        sim.check(answers[j].source === 26 && answers[j].answer === expected[j] && answers[j].reserved === 0,
                  source + "/" + action + " answered " + expected[j] + ": " + JSON.stringify(answers[j]));
}
