// The demo tour of voyanta-sim (--demo): a drive through every screen of the
// head unit against the default world. It acts through the screens' own
// functions, as the driver's taps would, and through the world's control
// panel; it prints what happened and takes a screenshot of each screen.
//
// Runs as the body of a function of (voyantaCtrl, sim, world, gui).

var login = gui.screen("login");
var chat = gui.screen("chat");
var directory = gui.screen("directory");
var contacts = gui.screen("contacts");
var sms = gui.screen("sms");
var notices = gui.screen("notices");
var settings = gui.screen("settings");
var panel = gui.panel();
var hu = login.hu;

function settle() {
    sim.check(gui.settle(8000), "the service answered everything");
}
function part(title) {
    gui.say("");
    gui.say("== " + title + " ==");
}
function prompt() {
    return "“" + voyantaCtrl.promptInfo + "”";
}
function requests(call) {
    return world.requests().filter(function (r) { return r.call === call; });
}
function lastRequest(call) {
    var list = requests(call);
    return list.length > 0 ? list[list.length - 1] : null;
}
function sourceOf(id) {
    var index = panel.sourceIndex(id);
    sim.check(index >= 0, "the world knows " + id);
    return index;
}
// The driver needs a moment between two messages; a message's key is made
// of the second it was sent in.
function pause() {
    sim.sleep(1100);
}
function messageIndex(predicate) {
    for (var i = chat.messages.length - 1; i >= 0; --i)
        if (predicate(chat.messages[i]))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
part("Start");
sim.check(sim.waitFor(function () { return hu.appReady; }, 10000), "the account client process runs");
gui.say("The head unit opened the app; the account client runs (voyantaAppReady).");
gui.say("Vehicle VIN " + hu.vin + ", network type " + voyantaCtrl.networkType + ".");
gui.shot("login", "Sign-in screen: VIN, phone, account and password");

// ---------------------------------------------------------------------------
part("Sign-in and the failure lock");
for (var attempt = 1; attempt <= 3; ++attempt) {
    login.login("zhangwei", "not-my-password-" + attempt);
    settle();
    gui.say("zhangwei, wrong password " + attempt + " → " + prompt());
}
sim.check(voyantaCtrl.isLoginLock, "three wrong passwords lock the sign-in");
login.login("zhangwei", "Zw-2024-road");
settle();
gui.say("The right password during the lock sends nothing → " + prompt());
gui.shot("login-locked", "Sign-in locked after three wrong passwords, with the remaining time");
sim.check(world.setConfValue("voyanta.cfg", "LoginFailInfo", "locktime", "20000101000000"), "lock end moved");
voyantaCtrl.judgeRemainingTime();
gui.say("(the stored lock end is moved into the past) → locked: " + voyantaCtrl.isLoginLock);

// ---------------------------------------------------------------------------
part("Automatic login with a bound phone");
panel.connectPhone(1); // Anna's Pixel, bound to anna.schmidt and lina
settle();
sim.check(sim.waitFor(function () { return login.offering; }, 3000), "the head unit offers the automatic login");
gui.say("Bluetooth: " + voyantaCtrl.nameOfBTDevice + " (" + voyantaCtrl.macAddrOfBTDevice
        + ") connects; the service says it is bound → the login offer");
gui.shot("login-auto-offer", "A bound phone connected: log in automatically?");
login.acceptAutoLogin();
settle();
sim.check(sim.waitFor(function () { return login.picking; }, 3000), "two accounts are offered");
gui.say("Accounts bound to the phone: " + login.autoAccounts.join(", "));
gui.shot("login-account-picker", "Several accounts are bound to the phone: the picker");
login.chooseAccount(login.autoAccounts.indexOf("lina"));
settle();
sim.check(voyantaCtrl.isAlreadyLogin && world.signedInAccount() === "lina", "lina signed in");
gui.say("lina is signed in without a password; the head unit shows " + hu.current);
settings.logout();
settle();
sim.check(!voyantaCtrl.isAlreadyLogin, "logged out");
gui.say("lina logs out (" + lastRequest("app_net_logout_request").args.join(",") + ": automatic) → "
        + hu.current + " screen");
panel.disconnectPhone();

// ---------------------------------------------------------------------------
part("Manual login");
login.login("zhangwei", "Zw-2024-road");
settle();
sim.check(voyantaCtrl.isAlreadyLogin && world.signedInAccount() === "zhangwei", "zhangwei signed in");
sim.check(sim.waitFor(function () { return directory.contentCount > 0; }, 5000), "the directory arrived");
gui.say("zhangwei signs in with the password → " + hu.current + "; remembered: " + login.names.join(", "));
gui.say("The directory: " + directory.contentCount + " friends and groups in sections "
        + directory.sections.map(function (s) { return s.name; }).join(" "));

// ---------------------------------------------------------------------------
part("Chat");
// What the car holds from earlier drives: a long talk with 李娜 for paging.
var history = [
    ["1", "晚上一起吃饭吗？"], ["0", "好啊，几点？"], ["1", "七点，老地方。"], ["0", "OK, see you at seven."],
    ["1", "别忘了带伞，今天有雨。"], ["0", "Thanks!"], ["1", "明天早上去机场吗？"], ["0", "是的，航班九点半。"],
    ["1", "我送你吧。"], ["0", "太好了，谢谢！"], ["1", "Pick you up at 7:15?"], ["0", "Perfect."],
    ["1", "出发了吗？"], ["0", "马上。"]
];
for (var h = 0; h < history.length; ++h)
    sim.check(world.chatStoreMessage("10002", "1", world.chatTimeText(26 * 3600 - h * 420), history[h][1],
                                     history[h][0] === "1", false), "history stored");
sim.check(world.chatStoreMessage("10007", "1", world.chatTimeText(3 * 86400), "Cheers for the tip about the toll road!", true, false),
          "history stored");
sim.check(world.chatStoreMessage("20002", "3", world.chatTimeText(2 * 86400), "Sunday lunch at grandma's?", true, false),
          "history stored");

gui.show("chat");
panel.incomingText(sourceOf("10003"), "Wir sind gleich da! See you at the service area.");
settle();
panel.incomingText(sourceOf("20001"), "明天早上八点出发，别迟到！");
settle();
panel.incomingVoice(sourceOf("10006"), 4);
settle();
panel.incomingPicture(sourceOf("10005"), "Zhao Lei · 外滩 The Bund");
settle();
sim.check(chat.conversations.length >= 5, "the conversation list shows every partner");
gui.say("Pushed in: a text from Anna Schmidt, a group text in 自驾游群, a voice clip from 007, a picture from Zhao Lei");
gui.say("Conversation list: " + chat.conversations.map(function (c) {
    return (c.User_Name || c.User_Id) + (c.Unread === "1" ? "*" : "");
}).join(", ") + "   (* unread)");
gui.shot("chat-list", "Conversation list: newest first, unread marks, time stamps");

chat.openConversation("10002", "李娜", "1");
sim.check(chat.messages.length === 5, "the conversation opens with its five newest messages");
gui.say("Open 李娜: " + chat.messages.length + " newest messages");
gui.shot("chat-conversation", "An open conversation: the five newest messages");
chat.loadEarlier();
gui.say("Earlier messages → " + chat.messages.length + " messages");
gui.shot("chat-paging", "Earlier messages paged in");

world.setLatencyMs(1500);
chat.sendText("我大概十分钟后到。About ten minutes.");
var sending = chat.messages[chat.messages.length - 1];
gui.say("Send a text → shown at once, state " + sending.SendStatus + " (sending)");
settle();
gui.say("The service accepts it → state " + sending.SendStatus + " (delivered)");
world.setLatencyMs(3);

pause();
chat.startRecording();
sim.sleep(2300);
chat.stopRecording();
settle();
var clip = chat.messages[messageIndex(function (m) { return m.Msg_Type === "2"; })];
gui.say("Hold the voice button 2.3 s → a clip of " + clip.Msg_Content + " s is sent ("
        + lastRequest("app_net_send_music_message").call + ")");
chat.play(chat.messages.indexOf(clip));
gui.say("Tap it → played: " + (world.speechPlayed().indexOf(clip.File_Path) >= 0));

pause();
sim.check(panel.attachUsb(), "the USB stick is attached");
sim.check(sim.waitFor(function () { return voyantaCtrl.isUsbConnected; }, 3000), "the USB stick is seen");
chat.openUsbPicker();
var rootFolders = chat.usb.folders.map(function (f) { return f.name; });
var dcim = rootFolders.indexOf("DCIM");
sim.check(dcim >= 0, "the stick's folders are listed: " + JSON.stringify(chat.usb.folders));
chat.usb.openFolder(dcim);
sim.check(chat.usb.images.length === 3, "the pictures of DCIM: " + JSON.stringify(chat.usb.images));
gui.say("USB stick in → Picture: folders " + rootFolders.join(", ")
        + "; in DCIM: " + chat.usb.images.map(function (i) { return i.name; }).join(", "));
gui.shot("usb-picker", "Picture from USB: folders and the pictures of the current one");
chat.usb.send(0);
settle();
gui.say("Send " + chat.messages[chat.messages.length - 1].File_Path.replace(/^.*\//, "") + " → copied to /var/voyanta/ and sent");

pause();
world.failNext(22, 3);
chat.sendText("Stau auf der G60, etwas später.");
settle();
var failed = chat.messages[chat.messages.length - 1];
gui.say("The service fails the next text → state " + failed.SendStatus + " (not sent), prompt " + prompt());
gui.shot("chat-send-state", "Text, voice clip and picture sent; a failed text marked not sent");

pause();
var received = messageIndex(function (m) { return m.SndOrRcv === "1" && m.Msg_Type === "1"; });
chat.forward(received);
gui.say("Forward “" + chat.messages[received].Msg_Content + "” → " + chat.forwarder.targets.length + " possible partners");
gui.shot("chat-forward", "Forwarding a message: friends and groups to choose from");
var anna = chat.forwarder.targets.map(function (t) { return t.id; }).indexOf("10003");
chat.forwarder.forwardTo(anna);
settle();
var forwarded = lastRequest("app_net_send_text_message");
gui.say("Forwarded to Anna Schmidt (" + forwarded.args.slice(0, 3).join(", ") + ")");
panel.incomingText(sourceOf("10002"), "好的，路上小心！");
settle();
gui.say("李娜 answers while the conversation is open → " + chat.messages[chat.messages.length - 1].Msg_Content);
gui.shot("simulator", "The window: the head unit's screen and the world's control panel", true);
chat.closeConversation();

// ---------------------------------------------------------------------------
part("Directory");
gui.show("directory");
gui.say("Sections: " + directory.sections.map(function (s) { return s.name; }).join(" ") + "; "
        + directory.entries.filter(function (e) { return e.User_Type !== "0"; }).map(function (e) {
              return e.User_Name;
          }).join(", "));
gui.shot("directory", "Friends and groups, sectioned by the pinyin initial");

// ---------------------------------------------------------------------------
part("Contacts and SMS");
gui.show("contacts");
if (!contacts.available) {
    gui.say("(the contacts subsystem is not in this build of the plug-in)");
    gui.shot("contacts", "Contacts");
} else {
    contacts.synchronise();
    settle();
    gui.say("Sync from phone → " + prompt() + "; " + contacts.contacts.length + " contacts: "
            + contacts.contacts.map(function (c) { return c.name; }).join(", "));
    gui.shot("contacts", "Phone contacts by initial letter, with the letter bar");
    contacts.setSearch("13");
    gui.say("Search “13” → " + contacts.shownContacts.map(function (c) { return c.name + " " + c.phone; }).join(", "));
    gui.shot("contacts-search", "Searching the contacts");
    contacts.setSearch("");
    var li = contacts.shownContacts.map(function (c) { return c.phone; }).indexOf("13800138002");
    sim.check(li >= 0, "李娜 is a contact");
    contacts.smsTo(li);
    sms.send("我在路上了，I'm on my way.");
    settle();
    sms.send("Please bring the charging cable.");
    settle();
    world.failNext(25, 2, "failed");
    sms.send("这一条发不出去");
    settle();
    gui.say("Three SMS to 李娜, the last one refused → dialog: " + sms.dialog.map(function (d) {
        return d.content + (d.status === "1" ? " ✓" : " ✗");
    }).join(" | "));
    gui.shot("sms-dialog", "SMS dialog with a contact: the last five messages and their state");
    hu.openSms("+4915123456789", "Anna Schmidt");
    sms.send("Bis gleich!");
    settle();
    sms.closeDialog();
    sms.shown();
    gui.say("SMS conversations: " + sms.threads.map(function (t) { return t.name; }).join(", "));
    gui.shot("sms-list", "SMS conversations, one per contact");
}

// ---------------------------------------------------------------------------
part("Notification centre");
panel.sendToCar("导航到 上海虹桥站 / Navigate to Shanghai Hongqiao");
settle();
gui.say("A send-to-car notice arrives → acknowledged (" + requests("app_net_send2car_response").length
        + "), unread: " + !voyantaCtrl.isMsgReaded);
panel.usageWarning();
settle();
gui.say("A data-usage warning arrives → the usage is queried, state " + hu.flowState);
gui.show("notices");
gui.say("Notifications: " + notices.items.map(function (i) { return i.text; }).join(", "));
gui.shot("notices", "The notification centre after a send-to-car notice");
panel.naviRead();
sim.check(sim.waitFor(function () { return voyantaCtrl.isMsgReaded; }, 3000), "navigation read the notice");
gui.say("Navigation reports the notice read → unread: " + !voyantaCtrl.isMsgReaded);

// ---------------------------------------------------------------------------
part("Settings");
panel.connectPhone(2); // a phone not bound yet
settle();
gui.show("settings");
gui.say("Phones: " + settings.phones.map(function (p) { return p.mac + (p.bound ? " bound" : " not bound"); }).join(", "));
settings.requestBindChange(0);
gui.shot("settings-bind", "Binding the connected phone asks for the account password");
settings.confirmPassword("Zw-2024-road");
settle();
gui.say("Bind " + settings.phones[0].mac + " with the password → " + prompt() + ", " + voyantaCtrl.bindMacCount + " bound");

settings.setNetworkType(1);
settle();
gui.say("Network type TBox → default route " + world.defaultRoute()
        + " (a signed-in user: no status to navigation)");
settings.setMobileData(false);
settle();
gui.say("Mobile data off → usage queried, route removed (" + (world.defaultRoute() || "no default route")
        + "), state " + hu.flowState);
settings.setMobileData(true);
settle();
settings.checkUsage();
settle();
gui.say("Mobile data on → route " + world.defaultRoute() + ", used " + settings.used + " of " + settings.total
        + ", state " + hu.flowState);
// The hardware event comes on a platform thread of its own, which re-runs
// the link commands and reads the routes they left: all of it is waited
// for, so that a replay of the tour meets it at the same point.
function routeReads() {
    return world.netCommands().filter(function (c) { return c === "route -n -A inet6"; }).length;
}
function tboxEvent(change, up) {
    var events = world.halEvents();
    var reads = routeReads();
    change();
    sim.check(sim.waitFor(function () {
        return settings.tbox === up && world.halEvents() > events && routeReads() > reads;
    }, 3000), "the TBox event handled: connected " + settings.tbox);
}
tboxEvent(panel.detachTBox, false);
settle();
gui.say("TBox unplugged → TBox connected: " + settings.tbox);
tboxEvent(panel.attachTBox, true);
settle();
gui.say("TBox plugged in → TBox connected: " + settings.tbox + ", route " + world.defaultRoute());
gui.shot("settings", "Settings: phones, automatic login, network, mobile data, account");

panel.setOffline(true);
settings.logout();
settle();
gui.say("Service offline, log out → " + prompt() + ", still signed in: " + voyantaCtrl.isAlreadyLogin);
panel.setOffline(false);

settings.askClean();
gui.shot("settings-clean", "Cleaning the user data asks first");
settings.clean();
settle();
login.reloadNames();
gui.say("Clean user data → " + prompt() + "; chats left: " + voyantaCtrl.getAllMsgCount()
        + ", remembered accounts: " + (login.names.length ? login.names.join(", ") : "none"));

settings.logout();
settle();
gui.say("zhangwei logs out → " + hu.current + " screen, remembered: " + login.names.join(", "));

// ---------------------------------------------------------------------------
part("Telematics status without a user");
world.naviClear();
settings.setNetworkType(2);
settle();
gui.say("Network type WiFi without WiFi → route " + (world.defaultRoute() || "none")
        + ", status to navigation " + JSON.stringify(world.naviSent()) + " (1: no network)");
settings.setNetworkType(1);
settle();
gui.say("Network type TBox → route " + world.defaultRoute() + ", statuses " + JSON.stringify(world.naviSent())
        + " (2: nobody signed in; the car's own login follows when its password prefix is set)");
gui.show("login");
gui.shot("login-remembered", "Back at the sign-in screen, with the remembered account");
gui.say("Requests the account client received: " + world.requests().length);
