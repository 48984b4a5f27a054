// A full disk under the pictures' folder and the speech service's recordings,
// and a speech service that records nothing. A picture whose copy does not
// fit, and a recording with no path, no file or an empty file behind it, are
// neither sent nor stored: the driver is told, and no half-written file stays
// behind. With the space back both go out whole.
sim.check(world.signIn("zhangwei"), "zhangwei signs in");
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.startVoyantaApp();

var COPY_FAILED = "The picture could not be copied from the USB storage";
var NOT_RECORDED = "The voice message could not be recorded";
var RECORDINGS = "var/lib/voyanta-platform/speech";
sim.check(world.usbWriteFile("stick/pics/sea.jpg", "a picture of the sea"), "a picture on the stick");
var connected = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
sim.check(world.usbAttach("stick") && connected.wait(3000), "the stick is attached");
voyantaCtrl.getFatherFolder();
var pics = voyantaCtrl.getFolderList().filter(function (f) { return f.ImgName === "pics"; });
sim.check(pics.length === 1, "the stick's folder is listed");
voyantaCtrl.get_Folder_All(pics[0].Item_ID);
voyantaCtrl.get_Folder_Image();
sim.check(voyantaCtrl.getImageList().length === 1, "its picture is in the image view");

var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo"), promptsSeen = 0;
function sends(call) {
    return world.requests().filter(function (r) { return r.call === call; });
}
function names(folder) {
    return sim.fileExists(folder) ? sim.listDir(folder).map(function (e) { return e.name + ":" + e.size; }) : [];
}
function refused(what, call, prompt) {
    sim.check(sends(call).length === 0, what + ": nothing sent " + JSON.stringify(world.requests()));
    sim.check(prompts.count === promptsSeen + 1 && voyantaCtrl.promptInfo === prompt,
              what + ": the driver is told (" + (prompts.count - promptsSeen) + ": " + voyantaCtrl.promptInfo + ")");
    sim.check(sim.sql("select count(*) from msgListTable")[0][0] === "0", what + ": nothing stored");
    sim.check(voyantaCtrl.getAutoGroupListforId().length === 0, what + ": nothing shown");
    promptsSeen = prompts.count;
    world.clearRequests();
}
function record() {
    voyantaCtrl.getTimeForSpeechStart();
    voyantaCtrl.startSpeech();
    voyantaCtrl.getTimeForSpeechStop();
    voyantaCtrl.stopSpeech();
    sim.settle();
}

// The pictures' folder full before it exists: it cannot be made.
sim.check(world.filesSetFull("var/voyanta", true), "the pictures' disk is full");
world.clearRequests();
voyantaCtrl.setIndexOfImgList(0);
voyantaCtrl.appSendMsgImage_Request();
refused("a picture onto a disk with no room for its folder", "app_net_send_picture_message", COPY_FAILED);
// The folder there, the disk full: the copy is begun and given up, and no
// part of it is left.
sim.check(world.filesSetFull("var/voyanta", false), "room for the folder");
sim.check(world.usbWriteFile("var/voyanta/.keep", ""), "the pictures' folder is made");
sim.check(world.filesSetFull("var/voyanta", true), "the pictures' disk is full again");
var refusedBefore = world.filesRefusedWrites();
voyantaCtrl.appSendMsgImage_Request();
refused("a picture onto a full disk", "app_net_send_picture_message", COPY_FAILED);
sim.check(world.filesRefusedWrites() > refusedBefore, "the copy met the full disk");
sim.check(sim.logs().some(function (l) { return /appSendMsgImage_Request.*fail: No space left on device/.test(l); }),
          "the copy was begun and refused its bytes");
sim.check(JSON.stringify(names("var/voyanta")) === JSON.stringify([".keep:0"]),
          "no part of the copy is left: " + JSON.stringify(names("var/voyanta")));

// Recordings onto a full disk, and the speech service's empty answers.
sim.check(world.filesSetFull(RECORDINGS, true), "the recordings' disk is full");
record();
refused("a recording onto a full disk", "app_net_send_music_message", NOT_RECORDED);
sim.check(names(RECORDINGS).length === 0, "no part of the recording is left: " + JSON.stringify(names(RECORDINGS)));
sim.check(world.filesSetFull(RECORDINGS, false), "room for recordings");
["nopath", "nofile", "empty"].forEach(function (fault) {
    sim.check(world.speechSetRecordFault(fault) && world.speechRecordFault() === fault, "the speech service: " + fault);
    record();
    refused("a recording the service gave as " + fault, "app_net_send_music_message", NOT_RECORDED);
});
sim.check(!world.speechSetRecordFault("silence"), "an unknown fault is refused");
sim.check(world.speechSetRecordFault(""), "the speech service records again");

// The space back: both go out, whole.
sim.check(world.filesSetFull("var/voyanta", false), "room for pictures");
sim.check(JSON.stringify(world.filesFull()) === "[]", "no disk is full: " + JSON.stringify(world.filesFull()));
voyantaCtrl.appSendMsgImage_Request();
sim.settle();
var picture = sends("app_net_send_picture_message");
sim.check(picture.length === 1 && /\/var\/voyanta\/sea\.jpg$/.test(picture[0].args[2]), "the picture is sent: " + JSON.stringify(picture));
sim.check(sim.readFile("var/voyanta/sea.jpg") === "a picture of the sea", "its copy is whole");
record();
var clip = sends("app_net_send_music_message");
sim.check(clip.length === 1 && clip[0].args[2] === world.speechLastRecording(), "the clip is sent: " + JSON.stringify(clip));
sim.check(world.speechClipSeconds(clip[0].args[2]) >= 0, "its file is a clip");
sim.check(prompts.count === promptsSeen, "no prompt: " + voyantaCtrl.promptInfo);
sim.check(sim.sql("select type from msgListTable order by rowid").map(function (r) { return r[0]; }).join() === "3,2",
          "the picture and the clip are stored");

// The listing keeps to the root, as reading does.
sim.check(JSON.stringify(sim.listDir("stick/pics")) === JSON.stringify([{ name: "sea.jpg", type: "file", size: 20 }]),
          "the stick's folder listed: " + JSON.stringify(sim.listDir("stick/pics")));
sim.check(!world.filesSetFull("../outside", true), "a folder outside the root is refused");
