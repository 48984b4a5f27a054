// A recording of about 2.5 seconds goes into the open conversation with its
// length in whole seconds (2: cut, not rounded), is stored with that content
// and plays back.
sim.check(world.signIn("zhangwei"), "zhangwei signs in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.startVoyantaApp();
world.clearRequests();

// The controller measures the recording on a monotonic clock, which no world
// control sets: the script brackets it instead. The controller's time lies
// between the two readings taken inside its start and stop and the two
// around them, so its whole seconds lie between theirs, whatever the
// machine's pace (on a calm machine both are 2).
var before = Date.now();
voyantaCtrl.getTimeForSpeechStart();
var started = Date.now();
voyantaCtrl.startSpeech();
sim.sleep(2500);
var stopping = Date.now();
voyantaCtrl.getTimeForSpeechStop();
var after = Date.now();
voyantaCtrl.stopSpeech();
var least = Math.floor((stopping - started) / 1000);
var most = Math.floor((after - before) / 1000);

var clip = world.speechLastRecording();
sim.check(clip !== "" && sim.fileExists(clip), "the speech service wrote a clip: " + clip);
var seconds = world.speechClipSeconds(clip);
// At least the 2.375 s of the 2.5 s waited (a coarse timer may fire up to 5 % early).
sim.check(seconds >= 2.3, "the clip is as long as the recording: " + seconds);

var sent = world.requests().filter(function (r) { return r.call === "app_net_send_music_message"; });
sim.check(sent.length === 1, "one voice clip sent: " + JSON.stringify(world.requests()));
sim.check(sent[0].args[0] === "1" && sent[0].args[1] === "10002", "to the friend: " + sent[0].args);
sim.check(sent[0].args[2] === clip, "the recorded file: " + sent[0].args[2]);
var length = Number(sent[0].args[3]);
sim.check(length >= least && length <= most,
          "length in whole seconds: " + sent[0].args[3] + " for " + least + " to " + most + " s");

var rows = sim.sql("select content, filepath, type from msgListTable where id = ?", ["10002"]);
sim.check(rows.length === 1, "one stored row: " + JSON.stringify(rows));
sim.check(rows[0][0] === String(length) && rows[0][1] === clip && rows[0][2] === "2",
          "stored as a voice clip with content " + length + ": " + JSON.stringify(rows[0]));
sim.check(sim.waitFor(function () {
    return sim.sql("select status from msgListTable where id = ?", ["10002"])[0][0] === "0";
}, 3000), "the service delivered it");

var shown = voyantaCtrl.getAutoGroupListforId();
var last = shown[shown.length - 1];
sim.check(last.Msg_Type === "2" && last.Msg_Content === String(length) && last.File_Path === clip,
          "the open conversation shows the clip");

var played = world.speechPlayed().length;
voyantaCtrl.playSpeech(clip);
sim.check(world.speechPlayed().length === played + 1 && world.speechPlayed()[played] === clip,
          "the clip was played: " + world.speechPlayed());
