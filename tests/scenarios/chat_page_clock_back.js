// env: VOYANTA_SEND_TIMEOUT_MS=300
// The car's clock set back while a conversation is open: a message sent then
// has a time before the ones shown, and paging in the older ones shows it
// once and the oldest stored one too. The explorer's shrunk sequence (soak
// seed 2): login; receive 3; open; clock back an hour; send; page.
sim.check(world.signIn("zhangwei"), "signed in");
voyantaCtrl.appOrganization_Request();
sim.settle();
function shown() { return voyantaCtrl.getAutoGroupListforId().map(function (m) { return m.Msg_Content; }); }
for (var i = 0; i < 6; ++i)
    world.push(0, ["10002", "m" + i]);
sim.settle();
voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");
sim.check(JSON.stringify(shown()) === '["m1","m2","m3","m4","m5"]', "the newest five: " + JSON.stringify(shown()));
world.moveClock(-3600);
voyantaCtrl.appSendMsgText_Request("sent an hour back");
sim.settle();
voyantaCtrl.loadMoreMsgforId();
sim.check(JSON.stringify(shown()) === '["m0","m1","m2","m3","m4","m5","sent an hour back"]',
          "each once: " + JSON.stringify(shown()));
voyantaCtrl.loadMoreMsgforId();
sim.check(shown().length === 7, "nothing more: " + JSON.stringify(shown()));
