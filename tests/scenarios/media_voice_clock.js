// The car's clock is set while a clip is recorded (GPS or network time at
// ignition): back an hour, forward two, forward a day. The clip is sent,
// stored and shown with the length it was recorded for, in whole seconds.
sim.check(world.clockMovable(), "the simulated car's clock can be set");
sim.check(world.signIn("zhangwei"), "zhangwei signs in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.startVoyantaApp();

var moves = [-3600, 7200, 86400];
for (var i = 0; i < moves.length; ++i) {
    var move = moves[i];
    var label = "clock moved by " + move + " s: ";
    world.clearRequests();
    // The controller's length lies between the script's own readings inside
    // and around its start and stop (as in media_voice.js), less the move,
    // whatever the machine's pace.
    var before = Date.now();
    voyantaCtrl.getTimeForSpeechStart();
    var started = Date.now();
    voyantaCtrl.startSpeech();
    world.moveClock(move);
    // The recording itself: at least 1.14 s even when the timer fires early.
    sim.sleep(1200);
    var stopping = Date.now();
    voyantaCtrl.getTimeForSpeechStop();
    var after = Date.now();
    voyantaCtrl.stopSpeech();
    sim.settle();
    var least = Math.floor((stopping - started - move * 1000) / 1000);
    var most = Math.floor((after - before - move * 1000) / 1000);

    var clip = world.speechLastRecording();
    var recorded = world.speechClipSeconds(clip); // measured by the speech service
    var sent = world.requests().filter(function (r) { return r.call === "app_net_send_music_message"; });
    sim.check(sent.length === 1 && sent[0].args[2] === clip, label + "one clip sent: " + JSON.stringify(world.requests()));
    var length = Number(sent[0].args[3]);
    sim.check(length >= Math.max(1, least) && length <= most,
              label + "sent with length " + sent[0].args[3] + " for " + recorded + " s recorded, " + least + ".." + most + " s measured");

    var rows = sim.sql("select content from msgListTable where filepath = ?", [clip]);
    sim.check(rows.length === 1 && rows[0][0] === String(length), label + "stored with its length: " + JSON.stringify(rows));
    var shown = voyantaCtrl.getAutoGroupListforId();
    var last = shown[shown.length - 1];
    sim.check(last.File_Path === clip && last.Msg_Content === String(length),
              label + "shown with its length: " + last.Msg_Content);

    world.moveClock(-move);
}
sim.check(world.clockOffset() === 0, "the clock is back");
