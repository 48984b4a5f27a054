// A recording of 2.9 seconds goes into the open conversation with length 2
// (whole seconds), is stored with content "2" and plays back.
sim.check(world.signIn("zhangwei"), "zhangwei signs in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.startVoyantaApp();
world.clearRequests();

// The car's clock stands still while the driver holds the button and is then
// moved by exactly 2.9 s: the length is whole seconds of the clock, whatever
// the machine's pace. The clip itself runs as long as the recording really
// did (at least the 2.9 s waited here).
sim.check(world.clockMovable(), "voyanta-sim provides the wall clock");
world.holdClock(true);
voyantaCtrl.getTimeForSpeechStart();
voyantaCtrl.startSpeech();
sim.sleep(2900);
world.moveClock(2.9);
voyantaCtrl.getTimeForSpeechStop();
world.holdClock(false);
voyantaCtrl.stopSpeech();

var clip = world.speechLastRecording();
sim.check(clip !== "" && sim.fileExists(clip), "the speech service wrote a clip: " + clip);
var seconds = world.speechClipSeconds(clip);
sim.check(seconds >= 2.8, "the clip is as long as the recording: " + seconds);

var sent = world.requests().filter(function (r) { return r.call === "app_net_send_music_message"; });
sim.check(sent.length === 1, "one voice clip sent: " + JSON.stringify(world.requests()));
sim.check(sent[0].args[0] === "1" && sent[0].args[1] === "10002", "to the friend: " + sent[0].args);
sim.check(sent[0].args[2] === clip, "the recorded file: " + sent[0].args[2]);
sim.check(sent[0].args[3] === "2", "length 2 for 2.9 seconds: " + sent[0].args[3]);

var rows = sim.sql("select content, filepath, type from msgListTable where id = ?", ["10002"]);
sim.check(rows.length === 1, "one stored row: " + JSON.stringify(rows));
sim.check(rows[0][0] === "2" && rows[0][1] === clip && rows[0][2] === "2",
          "stored as a voice clip with content 2: " + JSON.stringify(rows[0]));
sim.check(sim.waitFor(function () {
    return sim.sql("select status from msgListTable where id = ?", ["10002"])[0][0] === "0";
}, 3000), "the service delivered it");

var shown = voyantaCtrl.getAutoGroupListforId();
var last = shown[shown.length - 1];
sim.check(last.Msg_Type === "2" && last.Msg_Content === "2" && last.File_Path === clip,
          "the open conversation shows the clip");

var played = world.speechPlayed().length;
voyantaCtrl.playSpeech(clip);
sim.check(world.speechPlayed().length === played + 1 && world.speechPlayed()[played] === clip,
          "the clip was played: " + world.speechPlayed());
