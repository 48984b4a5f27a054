// The sequence explorer: a seeded random interleaving of what the HMI does and
// what the world does, run against the controller as QML sees it, with a
// small model of what the signed-in user must see checked after every step
// against the controller's lists, the database tables and the files.
//
// Run by voyanta-sim (--headless --script), normally through
// tests/explore/explore.py (seeds, shrinking, soak). Settings, from the
// environment or from the variables a scenario file sets before this text:
//   EXPLORE_SEED      the seed (default 1)
//   EXPLORE_STEPS     the number of steps generated (default 200)
//   EXPLORE_WEIGHTS   "family=weight,..." over the defaults below (0 leaves a family out)
//   EXPLORE_SKIP      combinations left out, "name,...": switch-locked (a login of
//                     another user while the database is locked), delete-locked
//                     (a delete while it is locked), resend-locked, open-locked (a
//                     conversation opened while it is locked); "locked" takes in
//                     the file system full or read-only (family fullfs)
//   EXPLORE_PLAN_FILE a plan (JSON list of steps) under the root, in place of a generated one
//   EXPLORE_PLAN      (variable) the plan itself, as a shrunk scenario file holds it
//   EXPLORE_LEARNED   (set at a restart) what earlier steps learnt from the world
//                     and the model cannot foresee: each clip's file and length,
//                     and the delivered answers handled after the send limit
// Output: "explore: ..." lines; on a violation "explore: VIOLATION ..." and
// "explore: plan ..." (the plan up to the failing step) and exit code 3.
// A kill restarts voyanta-sim on the same root (world.killAndRestart) with
// EXPLORE_FROM set to the next step: the model is rebuilt by replaying the
// earlier steps on the model alone.

var explore = (function () {
"use strict";

// ---- the world: three accounts sharing one group ----
function person(id, name) { return { id: id, name: name, nick: name, icon: "" }; }
var WORLD = {
    accounts: [
        { name: "ann", password: "Ann-road-1", contacts: [], boundPhones: [],
          friends: [person(2101, "Ben Park"), person(2102, "Cat Lee"), person(2103, "Dora")],
          groups: [{ id: 601, name: "Road trip" }, { id: 602, name: "Ann family" }] },
        { name: "ben", password: "Ben-road-2", contacts: [], boundPhones: [],
          friends: [person(2201, "Ann Wu"), person(2202, "Eve")],
          groups: [{ id: 601, name: "Road trip" }, { id: 603, name: "Ben club" }] },
        { name: "cat", password: "Cat-road-3", contacts: [], boundPhones: [],
          friends: [person(2301, "Ann Wu"), person(2302, "Finn")],
          groups: [{ id: 601, name: "Road trip" }] }
    ],
    carAccounts: [], vinPasswordPrefix: "", storedVin: "LSVAU2180N2183749",
    flow: { usedMB: 100, totalMB: 1024 }, latencyMs: 1
};
// Settings the plug-in reads at start: short limits so that a step sees them pass.
var SETTINGS = { VOYANTA_SEND_TIMEOUT_MS: "300", VOYANTA_STORAGE_RETRY_MS: "20", VOYANTA_DB_BUSY_MS: "5" };
var SEND_LIMIT_MS = 300;

// ---- operation families and their default weights ----
var FAMILIES = {
    login: 6,      // a right password (also a switch to another user), never answered; a bound phone's login; the car's own
    badlogin: 2,   // a wrong password while nobody is signed in
    logout: 3,
    clean: 1,      // cleaning the user data
    directory: 3,  // directory refresh: answered, failed groups, failed friends
    receive: 10,   // friend and group texts, one to three in the same second
    open: 5,       // opening a conversation, paging, closing it
    send: 10,      // a text: delivered, failed, unreachable, unanswered (answered after its limit)
    wait: 2,       // until the limit of the unanswered sends has passed
    resend: 3,
    forward: 2,
    delete: 4,     // one message, or a whole conversation from the list
    storage: 2,    // the database write-locked by another process, and free again
    clock: 2,      // the car's clock set forward or back
    kill: 1,       // the process killed and started again on the same root
    // ---- account families (badlogin above is one of them) ----
    contacts: 2,   // a contacts sync: answered, failed, offline, held then answered, two overlapping; the phone uploading others
    sms: 3,        // an SMS to a contact, with each answer the service gives
    notices: 2,    // Send to Car and data-usage pushes, HMI notices, ignoreItem, isMsgReaded, pushes nothing handles
    phones: 3,     // the connected phone, phones coming and going, the list, binding and unbinding (answers never or late)
    network: 3,    // TBox out and in, WiFi up and down, the network type (automatic too), mobile data off and on, the data limit, navigation registering again
    // pictures, voice clips, USB sticks and storage faults
    picture: 4,    // a picture sent from the USB stick's image view (outcomes as send), or one received
    voice: 4,      // a clip recorded (the car's clock running, held or moved) and sent, or one received
    usb: 3,        // the stick inserted, browsed into a folder, or removed (a picture taken off it meanwhile)
    fullfs: 2,     // the database's file system full or read-only, and writable again
    // ---- media faults ----
    mediafull: 2   // the disk of the pictures' copies, of the recordings or of both full, and free again
};

// ---- a small seeded generator (mulberry32) ----
function rng(seed) {
    var a = seed >>> 0;
    return function () {
        a = (a + 0x6D2B79F5) >>> 0;
        var t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A plan is a list of steps; each names its family's operation and random
// choices as numbers that the step resolves against the state it meets (an
// index modulo the length of a list), so that a plan with steps left out
// still runs.
function generate(seed, count, weights) {
    var r = rng(seed);
    function pick(n) { return Math.floor(r() * n); }
    var names = Object.keys(weights).filter(function (k) { return weights[k] > 0; });
    var total = names.reduce(function (s, k) { return s + weights[k]; }, 0);
    var plan = [];
    for (var i = 0; i < count; ++i) {
        var x = r() * total, family = names[names.length - 1];
        for (var j = 0; j < names.length; ++j) {
            x -= weights[names[j]];
            if (x < 0) { family = names[j]; break; }
        }
        var s = { op: family };
        switch (family) {
        case "login": s.user = pick(3); generateLoginWay(s, pick); break;
        case "badlogin": s.user = pick(3); s.what = ["wrong", "wrong", "wrong", "judge", "remaining", "unlock"][pick(6)]; s.times = [1, 1, 3][pick(3)]; break;
        case "directory": s.outcome = ["ok", "ok", "groupsFail", "friendsFail"][pick(4)]; break;
        case "receive": s.group = pick(3) === 0; s.conv = pick(8); s.from = pick(8); s.count = 1 + pick(3); break;
        case "open": s.what = ["open", "open", "page", "close"][pick(4)]; s.conv = pick(8); break;
        // The conversation a send opens when none is open (the seed's draws
        // stay as they were).
        case "send": s.outcome = ["ok", "ok", "ok", "fail", "unreachable", "late"][pick(6)]; s.conv = (i * 5) % 8; break;
        case "resend": s.pick = pick(8); s.outcome = ["ok", "ok", "fail"][pick(3)]; break;
        case "forward": s.pick = pick(8); s.target = pick(8); break;
        case "delete": s.whole = pick(3) === 0; s.pick = pick(8); break;
        case "storage": s.lock = pick(2) === 0; break;
        case "clock": s.seconds = [3600, -3600, 86400, -86400, 40, -40][pick(6)]; break;
        case "picture":
        case "voice":
            s.receive = pick(3) === 0;
            s.group = pick(3) === 0; s.conv = pick(8); s.from = pick(8);
            s.pick = pick(8);
            s.outcome = ["ok", "ok", "ok", "fail", "unreachable", "late"][pick(6)];
            if (family === "voice") {
                s.clock = ["running", "held", "moved"][pick(3)];
                s.seconds = [3600, -3600, 86400][pick(3)];
            }
            break;
        case "usb": s.what = ["insert", "browse", "browse", "remove"][pick(4)]; s.folder = pick(8); s.change = pick(3) === 0; break;
        case "fullfs": s.on = pick(2) === 0; s.fault = ["full", "readonly"][pick(2)]; break;
        default: generateAccountStep(s, pick); break;
        }
        generateMediaFaults(s, pick);
        plan.push(s);
    }
    return plan;
}

function parseWeights(text) {
    var w = {};
    Object.keys(FAMILIES).forEach(function (k) { w[k] = FAMILIES[k]; });
    (text || "").split(",").forEach(function (part) {
        var kv = part.split("=");
        if (kv.length !== 2)
            return;
        if (!(kv[0].trim() in FAMILIES))
            throw new Error("explore: unknown family " + kv[0]);
        w[kv[0].trim()] = Number(kv[1]);
    });
    return w;
}

// ---- the model: what the signed-in user must see ----
// msgs: { c: conversation id, ut: "1" friend / "3" group, text, out: sent by
//         the user, st: "0" delivered / "1" sending / "2" failed (sent only),
//         unread: "0"/"1" (received only), seq: order of arrival }
function newModel() {
    return { user: null, owner: null, failCount: 0, dir: [], dirShown: [], msgs: [], open: null, openSeq: 0, seq: 0,
             locked: false, lock: null, held: [], clockBack: false, restarts: 0,
             // the stick and the pictures' copies; a storage fault ("full", "readonly") counts as locked
             usb: newUsb(), outbox: {}, fault: null };
}
function account(i) { return WORLD.accounts[i % WORLD.accounts.length]; }
function accountNamed(name) {
    for (var i = 0; i < WORLD.accounts.length; ++i)
        if (WORLD.accounts[i].name === name)
            return WORLD.accounts[i];
    return null;
}
// The conversations a user may have: friends ("1") and groups ("3").
function conversationsOf(name) {
    var a = accountNamed(name), out = [];
    a.groups.forEach(function (g) { out.push({ id: String(g.id), ut: "3" }); });
    a.friends.forEach(function (f) { out.push({ id: String(f.id), ut: "1" }); });
    return out;
}
function directoryOf(name) { return conversationsOf(name).map(function (c) { return c.id; }).sort(); }
// One text of a message as the model, the tables and the screens give it. A
// send whose answer is held is "1" or, once its limit passed, "2": either
// counts as "*" until the model learns which (expireHeld).
var heldTexts = {};
// A clip or picture is told by its kind and file too (`kind` "2" clip, "3"
// picture; a text has none).
function key(c, text, out, st, kind, path) {
    var media = kind && kind !== "1" ? "|" + path : "";
    if (text === null || text === undefined)
        text = "";
    if (out && (st === "1" || st === "2") && heldTexts[c + "|" + text + media])
        st = "*";
    if (out && (st === "0" || st === "2") && lateAnswers[c + "|" + text + media])
        st = "~";
    if (media)
        text += "{" + kind + ":" + path + "}";
    return [c, text, out ? "0" : "1", out ? st : ""].join("|");
}
function msgKey(m) { return key(m.c, m.text, m.out, m.st, m.kind, m.path); }

// ---- the run ----
var settings = {};
function setting(name) {
    if (name in settings)
        return settings[name];
    return sim.env(name);
}

var model = newModel();
var plan = [];
var stepNo = 0;
var replaying = false;   // rebuilding the model after a restart: no controller calls
var skippedSteps = [];
var history = [];

function skipping(name) {
    return (setting("EXPLORE_SKIP") || "").split(",").indexOf(name) >= 0;
}

function fail(message) {
    var e = new Error(message);
    e.violation = true;
    throw e;
}
function check(cond, message) { if (!cond) fail(message); }
function json(x) { return JSON.stringify(x); }

// While the database is locked every change waits in the plug-in's memory:
// a kill then loses all of them. `model.lock` remembers what was before.
function remember(m) {
    if (model.lock && !(m.id in model.lock.before))
        model.lock.before[m.id] = snapshot(m);
}
var msgId = 0;
function addMsg(m) {
    m.id = ++msgId;
    m.seq = ++model.seq;
    if (model.lock)
        model.lock.before[m.id] = null;
    m.gone = false;
    model.msgs.push(m);
    return m;
}
function snapshot(m) { return { st: m.st, unread: m.unread, seq: m.seq }; }
function changeMsg(m, fn) {
    remember(m);
    fn(m);
}
function removeMsg(m) {
    remember(m);
    m.gone = true;
    model.msgs = model.msgs.filter(function (x) { return x !== m; });
    if (model.lock)
        model.lock.removed.push(m);
}
function clearUserData() {
    model.msgs.slice().forEach(removeMsg);
    model.outbox = {}; // the copies of sent pictures go with the user's data
    model.dir = [];
    model.dirShown = [];
}
// A kill while locked: each change made under the lock is absent.
function loseLockedChanges() {
    var lock = model.lock;
    model.lock = null;
    model.msgs = model.msgs.filter(function (m) { return lock.before[m.id] !== null; });
    lock.removed.forEach(function (m) {
        if (lock.before[m.id] !== null && model.msgs.indexOf(m) < 0) {
            m.gone = false;
            model.msgs.push(m);
        }
    });
    model.msgs.forEach(function (m) {
        var b = lock.before[m.id];
        if (b) {
            m.st = b.st;
            m.unread = b.unread;
            m.seq = b.seq;
        }
    });
    model.msgs.sort(function (a, b) { return a.seq - b.seq; });
    model.dir = lock.dir;
    model.owner = lock.owner;
    if (lock.cleaned) {
        model.msgs = [];
        model.dir = [];
        model.outbox = {}; // the start finishes the cleaning, copies of pictures too
    }
}

// ---- what the controller shows ----
function openConversation(c) {
    voyantaCtrl.setCurrentUseId(c.id);
    voyantaCtrl.currentDialogType = c.ut;
    voyantaCtrl.currentDialogName = "";
    voyantaCtrl.setCurrentDialogId(c.id);
    if (c.ut === "3")
        voyantaCtrl.selAutoGroupListforGroup(c.id);
    else
        voyantaCtrl.selAutoGroupListforId(c.id);
    voyantaCtrl.updateMsgTblforReaded(c.id);
}
function closeConversation() {
    voyantaCtrl.cleanMsgListOfUserId();
    voyantaCtrl.setCurrentDialogId("ChatInteraction");
    voyantaCtrl.getAutoGroupList();
}
function leaveConversation() {
    if (model.open) {
        if (!replaying)
            closeConversation();
        model.open = null;
    }
}
// Unanswered sends fail within their limit: waits for that (the event is
// the row's status, or the shown item's, leaving "1"), then their answers
// come, late, and change nothing. False when a pending send can be seen
// nowhere (locked out of the table and not on screen): the step is skipped.
function expireHeld() {
    var pending = model.held.filter(function (m) { return !m.gone && m.st === "1"; });
    if (!replaying && pending.length > 0) {
        var seen = function (m) {
            var rows = model.locked ? [] : m.path ? rowsOf("select status from msgListTable where id = ? and filepath = ? and flag = '0'", [m.c, m.path])
                                                  : rowsOf("select status from msgListTable where id = ? and content = ? and flag = '0'", [m.c, m.text]);
            if (rows.length > 0)
                return rows[0][0] !== "1";
            if (model.open !== m.c)
                return null;
            var items = voyantaCtrl.getAutoGroupListforId().filter(function (it) { return sameItem(it, m) && it.SndOrRcv === "0"; });
            return items.length > 0 ? items[0].SendStatus !== "1" : null;
        };
        if (pending.some(function (m) { return seen(m) === null; }))
            return false;
        sim.waitFor(function () { return pending.every(function (m) { return seen(m) === true; }); }, SEND_LIMIT_MS * 20);
    }
    pending.forEach(function (m) { changeMsg(m, function (x) { x.st = "2"; }); });
    heldTexts = {};
    if (!replaying && model.held.length > 0) {
        [22, 23, 24].forEach(function (id) { world.releaseHeld(id); }); // texts, pictures, clips
        settle();
    }
    model.held = [];
    return true;
}
function settle() { if (!replaying) sim.settle(5000); }
function sendRequests() {
    return world.requests().filter(function (r) { return /^app_net_send_/.test(r.call); }).length;
}
// A step that ends what the user was doing (a login, logout or cleaning):
// pending sends have had their outcome and the chat is left first. False
// when the step is skipped.
function sessionStep(call) {
    if (!expireHeld())
        return false;
    leaveConversation();
    if (!replaying) {
        call();
        settle();
    }
    return true;
}

// ---- the steps ----
var ops = {
    login: function (s) {
        var a = loginAccount(s);
        if (model.locked && model.owner !== a.name && skipping("switch-locked"))
            return "skip";
        if (!sessionStep(function () { signIn(s, a); }))
            return "skip";
        model.user = a.name;
        model.failCount = 0;
        if (model.owner !== a.name) {
            clearUserData();
            model.owner = a.name;
            // A switch the lock holds back is finished at the next start,
            // as a cleaning is: the previous user's data is gone for good.
            if (model.lock) {
                model.lock.cleaned = true;
                model.lock.owner = a.name;
                model.lock.dir = [];
                model.dirWaiting = null;
            }
        }
    },
    badlogin: function (s) { return badLogin(s); },
    logout: function () {
        if (model.user === null)
            return "skip";
        if (!sessionStep(function () { voyantaCtrl.set_hmi_user_logout(); }))
            return "skip";
        model.user = null;
    },
    clean: function () {
        if (model.user === null)
            return "skip";
        if (!sessionStep(function () {
            voyantaCtrl.isCleanPopupDisplay = true;
            voyantaCtrl.hmi_clean_user_data();
        }))
            return "skip";
        // The one who cleaned stays signed in and owns what comes next. A
        // cleaning the lock holds back is finished at the next start.
        clearUserData();
        if (model.lock) {
            model.lock.cleaned = true;
            model.lock.dir = [];
            model.dirWaiting = null;
        }
    },
    directory: function (s) {
        if (model.user === null)
            return "skip";
        if (!replaying) {
            if (s.outcome === "groupsFail")
                world.failNext(19, 3);
            else if (s.outcome === "friendsFail")
                world.failNext(20, 3);
            voyantaCtrl.appOrganization_Request();
            settle();
        }
        // Whatever the answers, the list shows the stored directory again.
        if (s.outcome === "ok")
            model.dir = directoryOf(model.user);
        else if (s.outcome === "groupsFail") {
            // The stored groups stay, the friends are replaced.
            var groups = model.dir.filter(function (id) { return conversationsOf(model.user).some(function (c) { return c.id === id && c.ut === "3"; }); });
            var friends = conversationsOf(model.user).filter(function (c) { return c.ut === "1"; }).map(function (c) { return c.id; });
            model.dir = groups.concat(friends).sort();
        }
        // While the database is locked the refresh waits to be stored: the
        // list may still show the directory stored before.
        if (model.locked && !model.dirWaiting && json(model.lock.dir) !== json(model.dir))
            model.dirWaiting = model.lock.dir;
        model.dirShown = model.dir.slice();
    },
    receive: function (s) {
        if (model.user === null)
            return "skip";
        var a = accountNamed(model.user);
        var convs = conversationsOf(model.user).filter(function (c) { return (c.ut === "3") === s.group; });
        var c = convs[s.conv % convs.length];
        var from = s.group ? String(a.friends[s.from % a.friends.length].id) : c.id;
        for (var k = 0; k < s.count; ++k) {
            var text = "in " + stepNo + "." + k;
            if (!replaying)
                world.push(s.group ? 1 : 0, s.group ? [from, text, "", c.id] : [from, text]);
            addMsg({ c: c.id, ut: c.ut, text: text, out: false, unread: model.open === c.id ? "0" : "1" });
        }
        settle();
    },
    open: function (s) {
        if (model.user === null)
            return "skip";
        if (s.what === "close") {
            leaveConversation();
            return;
        }
        if (s.what === "page") {
            if (!model.open)
                return "skip";
            if (!replaying) {
                if (model.openType === "3")
                    voyantaCtrl.loadMoreMsgforGroup();
                else
                    voyantaCtrl.loadMoreMsgforId();
            }
            return;
        }
        if (model.locked && skipping("open-locked"))
            return "skip";
        var convs = conversationsOf(model.user);
        var c = convs[s.conv % convs.length];
        if (!replaying)
            openConversation(c);
        model.open = c.id;
        model.openType = c.ut;
        model.openSeq = model.seq;
        model.justOpened = true;
        model.msgs.forEach(function (m) {
            if (m.c === c.id && !m.out && m.unread !== "0")
                changeMsg(m, function (x) { x.unread = "0"; });
        });
    },
    send: function (s) {
        if (model.user === null)
            return "skip";
        // With no conversation open the user opens one first, as on screen.
        if (!model.open && ops.open({ what: "open", conv: s.conv || 0 }) === "skip")
            return "skip";
        var text = "out " + stepNo;
        if (!replaying) {
            if (s.outcome === "fail")
                world.failNext(22, 3);
            else if (s.outcome === "unreachable")
                world.failNext(22, 1);
            else if (s.outcome === "late")
                world.holdNext(22);
            voyantaCtrl.appSendMsgText_Request(text);
            settle();
        }
        var m = addMsg({ c: model.open, ut: model.openType, text: text, out: true,
                         st: s.outcome === "ok" ? "0" : s.outcome === "late" ? "1" : "2" });
        if (s.outcome === "ok")
            noteLateAnswer(m, 22);
        if (m.st === "1") {
            model.held.push(m);
            heldTexts[m.c + "|" + m.text] = true;
        }
    },
    resend: function (s) {
        if (model.user === null || !model.open || (model.locked && skipping("resend-locked")))
            return "skip";
        // A failed message of the user's in the open conversation, as shown.
        var failed = model.msgs.filter(function (m) { return m.c === model.open && m.out && m.st === "2"; });
        if (failed.length === 0)
            return "skip";
        var m = failed[s.pick % failed.length];
        // Its own row still waits to be stored (sent, or sent again, while
        // the lock holds): sending it again is refused, nothing goes out, it
        // stays failed.
        var refused = !!model.lock && (model.lock.before[m.id] === null || !!(model.lock.resent || {})[m.id]);
        if (!replaying) {
            var shown = voyantaCtrl.getAutoGroupListforId().filter(function (it) {
                return sameItem(it, m) && it.SndOrRcv === "0" && it.SendStatus === "2";
            });
            if (shown.length === 0)
                return "skip";
            if (s.outcome === "fail" && !refused)
                world.failNext(sendCallback(m), 3);
            var sendsBefore = sendRequests();
            voyantaCtrl.appResendMsg_Request(shown[0].Index);
            settle();
            if (refused && sendRequests() !== sendsBefore)
                fail("sending again " + m.text + ", whose row waits to be stored, went out");
        }
        if (refused)
            return;
        changeMsg(m, function (x) { x.st = s.outcome === "ok" ? "0" : "2"; x.seq = ++model.seq; });
        if (s.outcome === "ok")
            noteLateAnswer(m, sendCallback(m));
        if (model.lock) {
            // Its new row waits to be stored (a kill brings the old one back).
            model.lock.resent = model.lock.resent || {};
            model.lock.resent[m.id] = true;
        }
    },
    forward: function (s) {
        if (model.user === null)
            return "skip";
        if (!model.open) {
            // The user opens a conversation that has something to forward.
            var convs = conversationsOf(model.user), withMsgs = [];
            convs.forEach(function (c, i) {
                if (model.msgs.some(function (m) { return m.c === c.id; }))
                    withMsgs.push(i);
            });
            if (withMsgs.length === 0 || ops.open({ what: "open", conv: withMsgs[s.pick % withMsgs.length] }) === "skip")
                return "skip";
        }
        var texts = model.msgs.filter(function (m) { return m.c === model.open; });
        if (texts.length === 0)
            return "skip";
        var m = texts[s.pick % texts.length];
        var convs = conversationsOf(model.user);
        var t = convs[s.target % convs.length];
        if (!replaying) {
            voyantaCtrl.setForwardMsg(m.path ? m.path : m.text);
            voyantaCtrl.setForwardType(m.kind || "1");
            if (m.kind === "2")
                voyantaCtrl.setForwardPlayTime(m.text);
            voyantaCtrl.appSendMsgRequest_Forward(t.id, t.ut);
            settle();
        }
        noteLateAnswer(addMsg({ c: t.id, ut: t.ut, text: m.text, kind: m.kind, path: m.path, out: true, st: "0" }), sendCallback(m));
    },
    delete: function (s) {
        if (model.user === null)
            return "skip";
        if (s.whole) {
            if (model.locked && skipping("delete-locked"))
                return "skip";
            // A whole conversation, from the list on screen.
            var ids = [];
            model.msgs.forEach(function (m) { if (ids.indexOf(m.c) < 0 && model.dir.indexOf(m.c) >= 0) ids.push(m.c); });
            if (ids.length === 0)
                return "skip";
            var id = ids.sort()[s.pick % ids.length];
            var row = -1;
            if (!replaying) {
                var list = voyantaCtrl.getAutoGroupList();
                for (var i = 0; i < list.length; ++i)
                    if (list[i].User_Id === id)
                        row = i;
                if (row < 0 && model.locked)
                    return "skip"; // the list read under the lock lacks what waits to be stored
                if (row < 0)
                    fail("conversation " + id + " is not listed");
            }
            leaveConversation();
            if (!replaying) {
                voyantaCtrl.deleteMsgforId(row, id);
                settle();
            }
            model.msgs.filter(function (m) { return m.c === id; }).forEach(removeMsg);
            return;
        }
        if (!model.open || (model.locked && skipping("delete-locked")))
            return "skip";
        var mine = model.msgs.filter(function (m) { return m.c === model.open; });
        if (mine.length === 0)
            return "skip";
        // Chosen by its place among the messages the model holds, found on screen by its text.
        var m = mine[s.pick % mine.length];
        if (!replaying) {
            var shown = voyantaCtrl.getAutoGroupListforId();
            var at = -1;
            for (var j = 0; j < shown.length; ++j)
                if (sameItem(shown[j], m) && (shown[j].SndOrRcv === "0") === m.out &&
                    (!m.out || shown[j].SendStatus === m.st))
                    at = j;
            if (at < 0)
                return "skip"; // not paged in
            voyantaCtrl.setAutoGrpMsgIndex(shown[at].Index, at);
            voyantaCtrl.deleteMsgforOne();
            settle();
        }
        removeMsg(m);
    },
    storage: function (s) {
        if (s.lock) {
            if (model.locked)
                return "skip";
            if (!replaying && !world.chatLockDatabase())
                return "skip";
            model.locked = true;
            model.lock = { before: {}, removed: [], dir: model.dir.slice(), owner: model.owner };
            return;
        }
        if (!model.locked || model.fault)
            return "skip";
        endStorageSpell(function () { world.chatUnlockDatabase(); });
    },
    wait: function () {
        if (model.held.length === 0 || !expireHeld())
            return "skip";
    },
    clock: function (s) {
        if (!replaying)
            world.moveClock(s.seconds);
        if (s.seconds < 0)
            model.clockBack = true;
    },
    kill: function () {
        if (!replaying) {
            var env = { EXPLORE_FROM: String(stepNo + 1), EXPLORE_SKIPPED: skippedSteps.join(","), EXPLORE_LEARNED: json(learned) };
            Object.keys(settings).forEach(function (k) { env[k] = settings[k]; });
            sim.log("explore: step " + stepNo + " kill");
            world.killAndRestart(env);
            fail("the restart failed");
        }
        // What the next start finds: nobody signed in, the open
        // conversation gone, the directory list empty until it is read,
        // unanswered sends failed, the lock released.
        model.user = null;
        model.open = null;
        model.dirShown = [];
        model.held = [];
        heldTexts = {};
        model.restarts += 1;
        if (model.locked)
            loseLockedChanges();
        model.msgs.forEach(function (m) { if (m.out && m.st === "1") m.st = "2"; });
        model.locked = false;
        model.dirWaiting = null;
        mediaAfterKill();
    }
};

// ---- pictures, voice clips, USB sticks and storage faults ----
// The stick: its folder under the root and its pictures (odd names: quotes,
// blanks, punctuation, non-Latin; two x.png in two folders); one picture
// comes and goes while the stick is out. Other files are not pictures.
// (Functions: the model is made before this block runs.)
var STICK = "stick";
function stickFiles() {
    return {
        "pics/it's \"quoted\".jpg": "quoted",
        "pics/Urlaub 2019 (Strand) & Meer.png": "holiday",
        "pics/x.png": "x in pics",
        "pics/notes.txt": "not a picture",
        "春节 照片/灯笼.jpg": "lantern",
        "春节 照片/x.png": "x in festival",
        "春节 照片/Ünïcødé, 100%.gif": "unicode",
        "pics/a b.gif": "coming and going" // taken off while the stick is out, and put back
    };
}
function comingAndGoing() { return "pics/a b.gif"; }
var STICK_FOLDERS = ["pics", "春节 照片"];
var PICTURE_EXTENSIONS = /\.(jpe?g|png|gif|bmp)$/i;
var COPY_FAILED = "The picture could not be copied from the USB storage";

// attached: the stick is in; present: its files now; view: the image view
// as the controller keeps it (it stays when the stick goes, and until the
// next listing); written: the files are on disk.
function newUsb() {
    var present = {};
    Object.keys(stickFiles()).forEach(function (f) { present[f] = true; });
    return { attached: false, present: present, view: [], written: false };
}
function stickContent(file) { return stickFiles()[file]; }
// What the world gave that the model cannot foresee, by step: { path, seconds }.
var learned = {};
var copyPrompts = 0;
function watchMedia() {
    learned = JSON.parse(setting("EXPLORE_LEARNED") || "{}");
    voyantaCtrl.sigShowPromptInfo.connect(function () {
        if (voyantaCtrl.promptInfo === COPY_FAILED)
            copyPrompts += 1;
    });
}
function outboxPath(name) { return sim.root.replace(/\/$/, "") + "/var/voyanta/" + name; }
// The shown item of a model message: by its text, and a clip or picture by its file.
function sameItem(it, m) {
    return m.path ? it.File_Path === m.path && (it.Msg_Type || "1") === m.kind : it.Msg_Content === m.text;
}
// The callback of a message's send answer: 22 texts, 23 pictures, 24 clips.
function sendCallback(m) { return m.kind === "3" ? 23 : m.kind === "2" ? 24 : 22; }
function requestsOf(call) { return world.requests().filter(function (r) { return r.call === call; }); }
// A send's answer as the step chose it.
function sendOutcome(callbackId, outcome) {
    if (outcome === "fail")
        world.failNext(callbackId, 3);
    else if (outcome === "unreachable")
        world.failNext(callbackId, 1);
    else if (outcome === "late")
        world.holdNext(callbackId);
}
function addSent(m, outcome) {
    m.out = true;
    m.st = outcome === "ok" ? "0" : outcome === "late" ? "1" : "2";
    addMsg(m);
    if (outcome === "ok")
        noteLateAnswer(m, sendCallback(m));
    if (m.st === "1") {
        model.held.push(m);
        heldTexts[m.c + "|" + m.text + "|" + m.path] = true;
    }
    return m;
}
// A picture or clip from a friend or in a group, as the service pushes it.
function receiveMedia(s, kind) {
    var a = accountNamed(model.user);
    var convs = conversationsOf(model.user).filter(function (c) { return (c.ut === "3") === s.group; });
    var c = convs[s.conv % convs.length];
    var from = s.group ? String(a.friends[s.from % a.friends.length].id) : c.id;
    var path = "/var/voyanta/" + (kind === "2" ? "clips/" : "pictures/") + c.id + "-" + stepNo + (kind === "2" ? ".amr" : ".jpg");
    var seconds = String(1 + s.pick);
    if (!replaying) {
        if (kind === "2")
            world.push(s.group ? 3 : 2, s.group ? [from, "", c.id, path, seconds] : [c.id, "", path, seconds]);
        else
            world.push(s.group ? 5 : 4, s.group ? [from, "", c.id, path] : [c.id, "", path]);
        settle();
    }
    addMsg({ c: c.id, ut: c.ut, kind: kind, text: kind === "2" ? seconds : "", path: path, out: false,
             unread: model.open === c.id ? "0" : "1" });
}
// The name a copy of `name` gets in the pictures' folder: its own when
// free, else "stem (2).ext", "stem (3).ext", ...
function copyName(name) {
    if (!model.outbox[name])
        return name;
    var dot = name.lastIndexOf(".");
    var stem = dot > 0 ? name.slice(0, dot) : name, ext = dot > 0 ? name.slice(dot) : "";
    for (var n = 2;; ++n)
        if (!model.outbox[stem + " (" + n + ")" + ext])
            return stem + " (" + n + ")" + ext;
}
// The image view of a folder as the stick holds it now: pictures only, in
// byte order of their names (which is code-point order here).
function picturesIn(folder) {
    return Object.keys(model.usb.present).filter(function (f) {
        return model.usb.present[f] && f.indexOf(folder + "/") === 0 && PICTURE_EXTENSIONS.test(f);
    }).sort().map(function (f) { return { file: f, name: f.slice(folder.length + 1) }; });
}
function names(items) { return items.map(function (i) { return i.ImgName; }); }
function mediaAfterKill() {
    // The new process has no stick and no views; the files stay where they are.
    model.usb.attached = false;
    model.usb.view = [];
    model.fault = null;
    model.mediaFull = null;
}

ops.picture = function (s) {
    if (model.user === null)
        return "skip";
    if (s.receive)
        return receiveMedia(s, "3");
    if (!model.open || model.usb.view.length === 0)
        return "skip";
    var at = s.pick % model.usb.view.length, item = model.usb.view[at];
    // Only a picture on the stick that is in, with room for its copy, is copied and sent.
    var copied = model.usb.attached && model.usb.present[item.file] && !mediaFull().pictures;
    var name = copyName(item.name);
    if (!replaying) {
        var sends = requestsOf("app_net_send_picture_message").length, prompts = copyPrompts;
        if (copied)
            sendOutcome(sendCallback({ kind: "3" }), s.outcome);
        voyantaCtrl.setIndexOfImgList(at);
        voyantaCtrl.appSendMsgImage_Request();
        settle();
        var sent = requestsOf("app_net_send_picture_message").slice(sends);
        if (!copied) {
            check(sent.length === 0 && copyPrompts === prompts + 1,
                  "the picture " + item.name + " of a stick that is out (or without it) was sent " + json(sent) + " or not told: " + (copyPrompts - prompts));
            return;
        }
        check(sent.length === 1 && sent[0].args[2] === outboxPath(name),
              "the picture " + item.name + " sent as " + json(sent) + ", want one from " + outboxPath(name));
        check(sim.readFile("var/voyanta/" + name) === stickContent(item.file), "the copy " + name + " holds another picture");
    }
    if (!copied)
        return;
    model.outbox[name] = true;
    addSent({ c: model.open, ut: model.openType, kind: "3", text: "", path: outboxPath(name), source: item.file }, s.outcome);
};

ops.voice = function (s) {
    if (model.user === null)
        return "skip";
    if (s.receive)
        return receiveMedia(s, "2");
    if (!model.open)
        return "skip";
    if (clipFault(s))
        return voiceWithoutClip(s);
    if (!replaying) {
        var sends = requestsOf("app_net_send_music_message").length;
        sendOutcome(sendCallback({ kind: "2" }), s.outcome);
        // The length is measured on a monotonic clock: the car's clock held
        // or moved meanwhile does not change it. The script's own readings
        // bracket it while the clock runs (less a move).
        if (s.clock === "held")
            world.holdClock(true);
        var before = Date.now();
        voyantaCtrl.getTimeForSpeechStart();
        var started = Date.now();
        voyantaCtrl.startSpeech();
        if (s.clock === "moved")
            world.moveClock(s.seconds);
        var stopping = Date.now();
        voyantaCtrl.getTimeForSpeechStop();
        var after = Date.now();
        voyantaCtrl.stopSpeech();
        if (s.clock === "held")
            world.holdClock(false);
        settle();
        var sent = requestsOf("app_net_send_music_message").slice(sends);
        var clip = world.speechLastRecording();
        check(sent.length === 1 && sent[0].args[2] === clip && clip !== "", "the clip " + clip + " sent as " + json(sent));
        var seconds = Number(sent[0].args[3]), move = s.clock === "moved" ? s.seconds * 1000 : 0;
        var least = s.clock === "held" ? 0 : Math.floor((stopping - started - move) / 1000);
        var most = s.clock === "held" ? Infinity : Math.floor((after - before - move) / 1000);
        check(String(seconds) === sent[0].args[3] && seconds >= least && seconds <= most,
              "the clip sent with length " + sent[0].args[3] + ", want " + least + ".." + most + " (clock " + s.clock + ")");
        learned[stepNo] = { path: clip, seconds: String(seconds) };
    }
    if (s.clock === "moved" && s.seconds < 0)
        model.clockBack = true;
    var got = learned[stepNo];
    if (!got)
        fail("step " + stepNo + ": the clip it recorded is not known after the restart");
    addSent({ c: model.open, ut: model.openType, kind: "2", text: got.seconds, path: got.path }, s.outcome);
};

ops.usb = function (s) {
    var usb = model.usb;
    if (s.what === "insert") {
        if (usb.attached)
            return "skip";
        if (!usb.written && !replaying)
            Object.keys(usb.present).forEach(function (f) {
                if (usb.present[f])
                    check(world.usbWriteFile(STICK + "/" + f, stickContent(f)), "the stick's " + f + " is written");
            });
        usb.written = true;
        if (!replaying) {
            var connected = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
            check(world.usbAttach(STICK) && sim.waitFor(function () { return connected.count > 0; }, 5000), "the stick is attached");
        }
        usb.attached = true;
        return;
    }
    if (s.what === "remove") {
        if (!usb.attached)
            return "skip";
        if (!replaying) {
            var changed = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
            check(world.usbDetach() > 0 && sim.waitFor(function () { return changed.count > 0; }, 5000), "the stick is removed");
            check(sim.waitFor(function () { return world.usbLiveDevices() === 0; }, 5000), "the plug-in let go of the stick");
        }
        usb.attached = false;
        // Meanwhile a picture is taken off it, or put back.
        if (s.change) {
            var f = comingAndGoing();
            usb.present[f] = !usb.present[f];
            if (!replaying && usb.written)
                check(usb.present[f] ? world.usbWriteFile(STICK + "/" + f, stickContent(f)) : world.usbRemove(STICK + "/" + f),
                      "the stick's " + f + " changed");
        }
        return;
    }
    // Browsing: up to the stick's top, into a folder, its pictures.
    var folder = STICK_FOLDERS[s.folder % STICK_FOLDERS.length];
    if (!usb.attached) {
        if (!replaying) {
            // Nothing of a stick that is out lists again: the views stay as they were.
            var folders = json(names(voyantaCtrl.getFolderList())), images = json(names(voyantaCtrl.getImageList()));
            var ids = voyantaCtrl.getFolderList().map(function (i) { return i.Item_ID; });
            voyantaCtrl.getFatherFolder();
            ids.forEach(function (id) { voyantaCtrl.get_Folder_All(id); });
            voyantaCtrl.get_Folder_Image();
            check(json(names(voyantaCtrl.getFolderList())) === folders && json(names(voyantaCtrl.getImageList())) === images,
                  "browsing the stick that is out listed " + json(names(voyantaCtrl.getFolderList())) + " / " + json(names(voyantaCtrl.getImageList())));
        }
        return;
    }
    if (!replaying) {
        voyantaCtrl.getFatherFolder();
        voyantaCtrl.getFatherFolder();
        var top = voyantaCtrl.getFolderList().filter(function (i) { return i.ImgName === folder; });
        check(top.length === 1, "the stick's top lists " + json(names(voyantaCtrl.getFolderList())) + ", without " + folder);
        voyantaCtrl.get_Folder_All(top[0].Item_ID);
        voyantaCtrl.get_Folder_Image();
    }
    usb.view = picturesIn(folder);
};

ops.fullfs = function (s) {
    if (s.on) {
        if (model.locked)
            return "skip";
        if (!replaying)
            check(world.chatSetStorageFault(s.fault), "the storage fault " + s.fault + " is set");
        // What is written meanwhile waits in the plug-in, as under the lock.
        model.locked = true;
        model.fault = s.fault;
        model.lock = { before: {}, removed: [], dir: model.dir.slice(), owner: model.owner };
        return;
    }
    if (!model.fault)
        return "skip";
    endStorageSpell(function () { world.chatSetStorageFault(""); });
    model.fault = null;
};

// The database takes writes again (`release` does it): the kept writes reach
// the tables, and every message the user was shown is stored (the screen is
// told "Message storage restored").
function endStorageSpell(release) {
    if (!replaying) {
        release();
        sim.waitFor(function () {
            return !storageFailing && tableProblem() === null && directoryProblem() === null;
        }, 5000);
    }
    model.locked = false;
    model.lock = null;
    model.dirWaiting = null;
}

// The stick as the controller shows it; every copy of a sent picture the
// user is shown is in the pictures' folder with the stick's picture in it.
function checkMedia() {
    check(voyantaCtrl.isUsbConnected === model.usb.attached,
          "isUsbConnected " + voyantaCtrl.isUsbConnected + ", want " + model.usb.attached);
    var view = names(voyantaCtrl.getImageList());
    check(json(view) === json(model.usb.view.map(function (i) { return i.name; })),
          "the image view shows " + json(view) + ", want " + json(model.usb.view.map(function (i) { return i.name; })));
    model.msgs.forEach(function (m) {
        if (m.source && sim.readFile("var/voyanta/" + m.path.slice(m.path.lastIndexOf("/") + 1)) !== stickContent(m.source))
            fail("the copy " + m.path + " of " + m.source + " is missing or changed");
    });
    checkMediaFiles();
}

// ---- media faults: full disks, recordings without a clip, late answers ----
// The world's disk for the pictures' copies and for the speech service's
// recordings may be full (world.filesSetFull); the speech service may hand
// out no path, a path with no file, or an empty file. Neither a copy nor a
// clip is then sent or stored: the driver is told, nothing half-written stays.
var MEDIA_FOLDERS = { pictures: "var/voyanta", recordings: "var/lib/voyanta-platform/speech" };
var NOT_RECORDED = "The voice message could not be recorded";
function generateMediaFaults(s, pick) {
    if (s.op === "voice")
        s.recorded = ["clip", "clip", "clip", "clip", "clip", "nopath", "nofile", "empty"][pick(8)];
    else if (s.op === "mediafull") {
        s.on = pick(2) === 0;
        s.where = ["pictures", "recordings", "both"][pick(3)];
    }
}
// model.mediaFull: which of the two disks is full (none after a kill: the world starts afresh).
function mediaFull() {
    if (!model.mediaFull)
        model.mediaFull = { pictures: false, recordings: false };
    return model.mediaFull;
}
ops.mediafull = function (s) {
    var full = mediaFull();
    var which = s.where === "both" ? ["pictures", "recordings"] : [s.where];
    if (which.every(function (w) { return full[w] === s.on; }))
        return "skip";
    which.forEach(function (w) {
        if (!replaying)
            check(world.filesSetFull(MEDIA_FOLDERS[w], s.on), "the disk of the " + w + " is " + (s.on ? "full" : "free"));
        full[w] = s.on;
    });
};
function clipFault(s) { return (s.recorded && s.recorded !== "clip") || mediaFull().recordings; }
var noClipPrompts = -1; // counted from the first recording without a clip of this process
function voiceWithoutClip(s) {
    if (replaying)
        return;
    if (noClipPrompts < 0) {
        noClipPrompts = 0;
        voyantaCtrl.sigShowPromptInfo.connect(function () {
            if (voyantaCtrl.promptInfo === NOT_RECORDED)
                noClipPrompts += 1;
        });
    }
    var sends = requestsOf("app_net_send_music_message").length, prompts = noClipPrompts;
    var fault = s.recorded && s.recorded !== "clip" ? s.recorded : "";
    check(world.speechSetRecordFault(fault), "the speech service records " + (fault || "a clip"));
    voyantaCtrl.getTimeForSpeechStart();
    voyantaCtrl.startSpeech();
    voyantaCtrl.getTimeForSpeechStop();
    voyantaCtrl.stopSpeech();
    world.speechSetRecordFault("");
    settle();
    var sent = requestsOf("app_net_send_music_message").slice(sends);
    check(sent.length === 0 && noClipPrompts === prompts + 1,
          "a recording without a clip (" + (fault || "the disk full") + ") was sent " + json(sent) + " or not told: " + (noClipPrompts - prompts));
}
// The files behind what the user sees: the pictures' folder holds exactly the
// copies given out (no temporary or half-written one), every clip the user
// sent is a file that is not empty, nothing but clips is in the recordings'
// folder, and the stick holds what the world put on it.
function checkMediaFiles() {
    var listed = function (folder) { return sim.fileExists(folder) ? sim.listDir(folder) : []; };
    var copies = listed(MEDIA_FOLDERS.pictures).map(function (e) { return e.name + (e.type === "file" && e.size > 0 ? "" : " (" + e.type + ", " + e.size + " bytes)"); });
    var given = Object.keys(model.outbox).sort();
    check(json(copies.sort()) === json(given), "the pictures' folder holds " + json(copies) + ", want " + json(given));
    var clips = {};
    listed(MEDIA_FOLDERS.recordings).forEach(function (e) {
        check(e.type === "file" && /^voice_[0-9]+_[0-9]+\.wav$/.test(e.name), "the recordings' folder holds " + e.name + " (" + e.type + ")");
        clips[e.name] = e.size;
    });
    // (Received clips, forwarded too, are the service's files, not the car's.)
    var recorded = sim.root.replace(/\/$/, "") + "/" + MEDIA_FOLDERS.recordings + "/";
    model.msgs.forEach(function (m) {
        if (m.out && m.kind === "2" && m.path.indexOf(recorded) === 0 && !(clips[m.path.slice(recorded.length)] > 0))
            fail("the clip " + m.path + " the user recorded is missing or empty");
    });
    if (!model.usb.written)
        return;
    STICK_FOLDERS.forEach(function (folder) {
        var want = picturesAndOthersIn(folder), have = listed(STICK + "/" + folder).map(function (e) { return e.name; });
        check(json(have) === json(want), "the stick's " + folder + " holds " + json(have) + ", want " + json(want));
    });
}
// Every file the stick's folder holds now, in byte order of the names.
function picturesAndOthersIn(folder) {
    return Object.keys(model.usb.present).filter(function (f) {
        return model.usb.present[f] && f.indexOf(folder + "/") === 0;
    }).map(function (f) { return f.slice(folder.length + 1); }).sort(function (a, b) {
        return utf8(a) < utf8(b) ? -1 : utf8(a) > utf8(b) ? 1 : 0;
    });
}
function utf8(text) { return unescape(encodeURIComponent(text)); }
// A delivered answer that came after the send limit, by the world's clock
// (from the request to the end of its handling, world.lastAnswerMs): the
// plug-in may have failed the message first, and either state is right
// (a busy machine, not a fault). Within the limit it must be delivered.
var lateAnswers = {};
function noteLateAnswer(m, callbackId) {
    if (!replaying) {
        var ms = world.lastAnswerMs(callbackId);
        if (ms > SEND_LIMIT_MS) {
            learned[stepNo] = learned[stepNo] || {};
            learned[stepNo].late = true;
            sim.log("explore: step " + stepNo + ": the delivered answer was handled " + Math.round(ms) + " ms after its request, past the limit");
        }
    }
    if (learned[stepNo] && learned[stepNo].late)
        lateAnswers[m.c + "|" + m.text + (m.kind && m.kind !== "1" ? "|" + m.path : "")] = true;
}

// ---- the invariants ----
function rowsOf(statement, params) { return sim.sql(statement, params || []); }
function countBy(list) {
    var out = {};
    list.forEach(function (k) { out[k] = (out[k] || 0) + 1; });
    return out;
}
function sameCounts(a, b) {
    var ka = Object.keys(a).sort(), kb = Object.keys(b).sort();
    if (ka.length !== kb.length)
        return false;
    for (var i = 0; i < ka.length; ++i)
        if (ka[i] !== kb[i] || a[ka[i]] !== b[kb[i]])
            return false;
    return true;
}
function difference(a, b) {
    var out = [];
    Object.keys(a).forEach(function (k) { if ((b[k] || 0) < a[k]) out.push(k); });
    return out;
}
function storedKeys() {
    return rowsOf("select id, content, flag, status, unread, type, filepath from msgListTable").map(function (r) {
        return key(r[0], r[1], r[2] === "0", r[3], r[5], r[6]);
    });
}
// null when msgListTable holds exactly the model's messages, else what differs.
function tableProblem() {
    var want = countBy(model.msgs.map(msgKey));
    var have = countBy(storedKeys());
    if (sameCounts(want, have)) {
        // Received messages: unread as the user left them.
        var unread = countBy(model.msgs.filter(function (m) { return !m.out; }).map(function (m) { return m.c + "|" + m.text + "|" + m.unread; }));
        var storedUnread = countBy(rowsOf("select id, coalesce(content, ''), unread from msgListTable where flag != '0'").map(function (r) { return r.join("|"); }));
        if (sameCounts(unread, storedUnread))
            return null;
        return "unread flags differ: want " + json(difference(unread, storedUnread)) + ", stored " + json(difference(storedUnread, unread));
    }
    return "msgListTable differs: missing " + json(difference(want, have)) + ", extra " + json(difference(have, want));
}

function directoryProblem() {
    var dir = rowsOf("select id from iconListTable").map(function (r) { return r[0]; }).sort();
    return json(dir) === json(model.dir) ? null : "iconListTable " + json(dir) + ", want " + json(model.dir);
}

function checkTables() {
    var integrity = rowsOf("pragma integrity_check");
    check(integrity.length === 1 && integrity[0][0] === "ok", "integrity_check: " + json(integrity));
    var problem = tableProblem();
    check(problem === null, problem);
    // The directory: one row per friend and group of the owner's last good refresh.
    problem = directoryProblem();
    check(problem === null, problem);
}

function checkScreens() {
    check(voyantaCtrl.isAlreadyLogin === (model.user !== null),
          "isAlreadyLogin " + voyantaCtrl.isAlreadyLogin + ", want " + (model.user !== null));
    if (model.user === null)
        return;
    check(world.signedInAccount() === model.user, "the service has " + world.signedInAccount() + " signed in, want " + model.user);
    // The directory shown.
    var shownDir = voyantaCtrl.getMyList().filter(function (m) { return m.User_Type === "1" || m.User_Type === "3"; })
        .map(function (m) { return m.User_Id; }).sort();
    check(json(shownDir) === json(model.dirShown) || (model.dirWaiting && json(shownDir) === json(model.dirWaiting)),
          "directory shown " + json(shownDir) + ", want " + json(model.dirShown));

    // The conversation list: each conversation once, newest first.
    var latest = {};
    rowsOf("select id, max(msgdate) from msgListTable group by id").forEach(function (r) { latest[r[0]] = r[1]; });
    // Only conversations whose partner or group is in the stored directory are listed.
    var wantIds = [], allIds = [];
    model.msgs.forEach(function (m) {
        if (allIds.indexOf(m.c) < 0)
            allIds.push(m.c);
        if (wantIds.indexOf(m.c) < 0 && model.dir.indexOf(m.c) >= 0)
            wantIds.push(m.c);
    });
    wantIds.sort();
    if (!model.open) {
        var list = voyantaCtrl.getAutoGroupList();
        var ids = list.map(function (m) { return m.User_Id; });
        // And the list kept in memory, which a push re-announces.
        var inMemory = voyantaCtrl.getAutoGroupListForUpdate().map(function (m) { return m.User_Id; });
        inMemory.forEach(function (id) {
            check(allIds.indexOf(id) >= 0, "the conversation list on screen holds " + id + ", not the user's: " + json(inMemory));
        });
        // While the database is locked the list read from it lacks what waits to be stored.
        if (model.locked)
            ids.forEach(function (id) { check(wantIds.indexOf(id) >= 0, "conversation list " + json(ids) + ", want " + json(wantIds)); });
        else
            check(json(ids.slice().sort()) === json(wantIds), "conversation list " + json(ids) + ", want " + json(wantIds));
        for (var i = 1; i < ids.length; ++i)
            check(latest[ids[i - 1]] >= latest[ids[i]], "conversation list not newest first: " + json(ids.map(function (id) { return [id, latest[id]]; })));
        list.forEach(function (e) {
            if (model.locked)
                return;
            var of = model.msgs.filter(function (m) { return m.c === e.User_Id; });
            var unread = of.some(function (m) { return !m.out && m.unread === "1"; });
            check(e.Unread === (unread ? "1" : "0"), "conversation " + e.User_Id + " Unread " + e.Unread + ", want " + (unread ? "1" : "0"));
        });
        return;
    }
    // The open conversation: only its messages, each once, in the state the
    // world gave it; everything that came since it was opened is shown.
    var shown = voyantaCtrl.getAutoGroupListforId();
    var want = countBy(model.msgs.filter(function (m) { return m.c === model.open; }).map(msgKey));
    var have = countBy(shown.map(function (it) {
        return key(it.User_Id === "" ? model.open : it.User_Id, it.Msg_Content, it.SndOrRcv === "0", it.SendStatus, it.Msg_Type, it.File_Path);
    }));
    var extra = difference(have, want);
    check(extra.length === 0, "the open conversation " + model.open + " shows " + json(extra) + " beyond the model");
    // A friend without a directory row opens with an empty list.
    if (model.openType === "1" && model.dir.indexOf(model.open) < 0) {
        model.justOpened = false;
        return;
    }
    var recent = countBy(model.msgs.filter(function (m) { return m.c === model.open && m.seq > model.openSeq; }).map(msgKey));
    var missing = difference(recent, have);
    check(missing.length === 0, "the open conversation " + model.open + " lacks " + json(missing));
    // Opened, it shows its newest five (or all it has), locked or not.
    var total = model.msgs.filter(function (m) { return m.c === model.open; }).length;
    if (model.justOpened)
        check(shown.length >= Math.min(total, 5), "the open conversation opened with " + shown.length + " of " + total);
    model.justOpened = false;
    if (!model.clockBack) {
        var dates = {};
        rowsOf("select index_msg, msgdate from msgListTable where id = ?", [model.open]).forEach(function (r) { dates[r[0]] = r[1]; });
        for (var k = 1; k < shown.length; ++k)
            if (dates[shown[k - 1].Index] && dates[shown[k].Index])
                check(dates[shown[k - 1].Index] <= dates[shown[k].Index], "the open conversation is not oldest first at " + k);
    }
}

// ---- account families: the failure lock, contacts, SMS, notices, phones, network ----
// Each account's phone contacts, as the service holds them; `sec` is the
// section the contacts screen files the name under (the first letter of its
// pinyin, "#" for every other first character). A contact listed twice is
// shown once; double quotes never reach the screen or the table.
WORLD.accounts[0].contacts = [
    { id: 1, uid: 11, name: "王芳", phone: "13900000001", userid: 7001, isuser: 1, sec: "W" },
    { id: 2, uid: 12, name: "Wendy \"W\" Ross", phone: "13900000002", userid: 7002, isuser: 1, sec: "W" },
    { id: 3, uid: 13, name: "吴明", phone: "13900000003", userid: 7003, isuser: 1, sec: "W" },
    { id: 4, uid: 14, name: "O'Brien'); DROP TABLE contactsListTable;--", phone: "13900000004", userid: 7004, isuser: 1, sec: "O" },
    { id: 5, uid: 15, name: "110 报警", phone: "110", userid: 0, isuser: 0, sec: "#" },
    { id: 6, uid: 16, name: "Ωmega", phone: "13900000006", userid: 7006, isuser: 1, sec: "#" },
    { id: 1, uid: 11, name: "王芳", phone: "13900000001", userid: 7001, isuser: 1, sec: "W" },
    { id: 7, uid: 17, name: "anna", phone: "13900000007", userid: 7007, isuser: 1, sec: "A" },
    { id: 8, uid: 18, name: "", phone: "\"139\"00000008", userid: 7008, isuser: 1, sec: "#" }
];
WORLD.accounts[1].contacts = [
    { id: 1, uid: 21, name: "陈强", phone: "13800000001", userid: 7101, isuser: 1, sec: "C" },
    { id: 2, uid: 22, name: "Chen Li", phone: "13800000002", userid: 7102, isuser: 1, sec: "C" },
    { id: 3, uid: 23, name: "bob", phone: "13800000003", userid: 7103, isuser: 1, sec: "B" }
];
// cat has uploaded no contacts. Phones bound before the run:
WORLD.accounts[0].boundPhones = ["A4C3F0851E27"];
WORLD.accounts[1].boundPhones = ["11:22:33:44:55:66"];

// Lock length by the failure count after the failure (3 and more).
function lockSeconds(count) { return count >= 9 ? 86400 : 1800 * Math.pow(2, count - 3); }
var NO_LOCK_TIME = "19691231000000";
// The stored lock as the car's clock sees it: "locked", "free", or "unsure"
// within ten minutes of its end (the real time a run takes is not modelled;
// such a step is skipped).
function loginLockState() {
    if (!model.loginLock)
        return "free";
    var left = lockLeft();
    if (Math.abs(left) <= 600)
        return "unsure";
    return left > 0 ? "locked" : "free";
}
// Every read of the lock end (a login, judgeRemainingTime, the remaining
// time) keeps it at most the longest lock ahead: a clock set back does not
// lock for longer.
function boundLoginLock() {
    if (model.loginLock && lockLeft() > 86400)
        model.loginLock = { seconds: 86400, at: model.clockSum };
}
function lockLeft() { return model.loginLock.seconds - (model.clockSum - model.loginLock.at); }
function conf(key) { return world.confValue("voyanta.cfg", "LoginFailInfo", key); }
// The remaining-time prompt, as seconds; null for another text.
function promptSecondsLeft() {
    var m = /^Password is incorrect\.Please try again after(\d+)hour(\d+)minutes(\d+)seconds$/.exec(voyantaCtrl.promptInfo);
    return m ? Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) : null;
}
function checkPromptLeft(what) {
    var shown = promptSecondsLeft(), want = Math.min(lockLeft(), 86400);
    check(shown !== null && shown <= want && shown > want - 600,
          what + ": remaining-time prompt \"" + voyantaCtrl.promptInfo + "\", " + want + " s left");
}

// A wrong password, or what the HMI does about the lock: judgeRemainingTime,
// setLogfailRemainingTimeText, setloginToUnlock.
function badLogin(s) {
    if (s.what !== "unlock")
        boundLoginLock();
    var state = loginLockState();
    if (model.user !== null || state === "unsure")
        return "skip";
    var what = s.what || "wrong";
    if (what === "judge") {
        if (!replaying) {
            voyantaCtrl.judgeRemainingTime();
            check(voyantaCtrl.isLoginLock === (state === "locked"), "judgeRemainingTime: isLoginLock " + voyantaCtrl.isLoginLock + ", lock " + state);
        }
        model.lockFlag = state === "locked";
        return;
    }
    if (what === "remaining") {
        if (state !== "locked")
            return "skip";
        if (!replaying) {
            voyantaCtrl.setLogfailRemainingTimeText();
            checkPromptLeft("setLogfailRemainingTimeText");
        }
        return;
    }
    if (what === "unlock") {
        if (!replaying)
            voyantaCtrl.setloginToUnlock();
        model.lockFlag = false;
        return;
    }
    // One wrong password, or three in a row.
    for (var k = 0; k < (s.times || 1); ++k) {
        wrongPassword(account(s.user), state);
        state = loginLockState();
    }
}
function wrongPassword(a, state) {
    if (!replaying) {
        var sent = world.requests().length;
        voyantaCtrl.get_hmi_user_name_pswd(a.name, a.password + "x");
        settle();
        if (state === "locked") {
            check(world.requests().length === sent, "a login during the lock was sent: " + json(world.requests().slice(sent)));
            checkPromptLeft("a wrong password during the lock");
        }
    }
    if (state === "locked") {
        // Refused: nothing counted.
        model.lockFlag = true;
        return;
    }
    model.failCount = model.failCount > 9 ? 9 : model.failCount + 1;
    model.lockFlag = model.failCount >= 3;
    if (model.lockFlag)
        model.loginLock = { seconds: lockSeconds(model.failCount), at: model.clockSum };
}

function generateAccountStep(s, pick) {
    switch (s.op) {
    case "contacts": s.outcome = ["ok", "ok", "fail", "offline", "held", "overlap", "failThenOk", "acrossLogout", "changed", "changed"][pick(10)];
        generateContactsChange(s, pick); break;
    case "sms": s.pick = pick(16); s.outcome = ["ok", "ok", "ok", "failed", "code0", "code3", "offline", "held", "acrossSwitch"][pick(9)];
        s.dia = pick(2) === 0; break;
    case "phones": s.what = ["device", "connect", "connect", "disconnect", "list", "bind", "bind", "bind", "bind"][pick(9)];
        s.mac = pick(4); s.form = pick(3); s.connected = pick(3) !== 0; s.pick = pick(8); s.wrong = pick(4) === 0;
        s.outcome = ["ok", "ok", "ok", "fail", "checkFail", "unreachable", "held", "acrossLogout", "unanswered"][pick(9)];
        if (s.outcome === "unanswered") // each waits for the login limit: rarer than the others
            s.outcome = ["never", "checkNever", "afterLimit"][pick(3)];
        break;
    case "network": s.what = ["tboxDetach", "tboxAttach", "tboxAttach", "wifiUp", "wifiDown", "type", "type", "mobileOff",
                              "mobileOn", "mobileOn", "flowLimit", "naviAgain"][pick(12)];
        s.type = pick(3); break; // 0 automatic, 1 TBox, 2 WiFi
    case "notices": s.what = ["sendToCar", "sendToCar", "flowWarning", "item", "ignore", "ignore", "unread", "read", "unused"][pick(9)]; s.type = 1 + pick(5); s.pick = pick(4);
        s.id = UNUSED_PUSHES[pick(UNUSED_PUSHES.length)]; break;
    }
}

function newAccountModel() {
    // contacts: the stored contacts in the order shown; sms: the SMS records
    // { phone, name, content, status, kept: the database lock it waits out }
    // in the order stored; notices: the notice types listed, first first;
    // readed: isMsgReaded; lockFlag: isLoginLock; loginLock: { seconds, at }
    // the lock since the last good login; clockSum: the car's clock moves so
    // far; netKnown: the controller has read the routes since its start;
    // netType: networkType.
    model.contacts = [];
    model.synced = [];
    model.sms = [];
    model.notices = [];
    model.readed = true;
    model.lockFlag = false;
    model.loginLock = null;
    model.clockSum = 0;
    model.netKnown = false;
    model.netType = 2; // as a new configuration file has it
    // The TBox's link (it stays out over a restart) and the stored mobile data switch.
    model.tbox = true;
    model.dataOff = false;
    forgetPhones();
}
// Phones: device, the connected phone the HMI reported (setMacAddrOfBTDevice,
// setIsBtConnected); phones, the rows of getMacList { mac as listed, key, bound };
// boundAt, each account's bound phones at the service (keys).
function forgetPhones() {
    model.device = { mac: "", connected: false };
    model.phones = [];
    model.boundAt = {};
    WORLD.accounts.forEach(function (a) { model.boundAt[a.name] = a.boundPhones.map(macKey); });
}
newAccountModel();

// The contacts a complete sync of the account stores, in the order shown:
// sections "A" to "Z", then "#", each in the order the service sent them
// (or in the service's order alone, asSent).
function contactsOf(name, asSent) {
    var seen = {}, out = [];
    phoneBookOf(name).forEach(function (c) {
        if (seen[c.id])
            return;
        seen[c.id] = true;
        out.push({ name: contactName(c.name).replace(/"/g, ""), phone: c.phone.replace(/"/g, ""), userid: String(c.userid), sec: c.sec });
    });
    if (asSent)
        return out;
    var rank = function (c) { return c.sec === "#" ? 27 : c.sec.charCodeAt(0) - 64; };
    return out.map(function (c, i) { return { c: c, i: i }; })
        .sort(function (x, y) { return rank(x.c) - rank(y.c) || x.i - y.i; })
        .map(function (x) { return x.c; });
}
// The stored contact of a number: the contacts are looked up by the number
// alone, so of two that share one it is the first the sync stored (the
// service's order).
function storedContact(phone) {
    var held = model.contacts.filter(function (c) { return c.phone === phone; });
    if (held.length < 2)
        return held.length ? held[0] : null;
    var first = model.synced.filter(function (c) { return c.phone === phone; })[0];
    return held.filter(function (c) { return first && c.userid === first.userid && c.name === first.name; })[0] || held[0];
}
function forgetAccountData() {
    model.contacts = [];
    model.synced = [];
    model.sms = [];
    // The user's notices go with the user; the car's own (other, software update) stay.
    model.notices = model.notices.filter(function (t) { return t === 3 || t === 4; });
    model.readed = true;
}
function listNotice(type) {
    model.notices = [type].concat(model.notices.filter(function (t) { return t !== type; }));
}

// A held answer is released after a logout (with no send of the user's
// still waiting, so that the logout always goes): it answers the session
// before and changes nothing.
function acrossLogout(id) {
    if (replaying)
        return function () { return ops.logout({}); };
    world.holdNext(id);
    return function () {
        var result = ops.logout({});
        var bind = voyantaCtrl.bindPopupDisplay, sync = voyantaCtrl.isSynchroPopupDisplay;
        world.releaseHeld(id);
        settle();
        check(!bind && !sync, "the popups of the session before stay: bind " + bind + ", sync " + sync);
        return result;
    };
}

ops.contacts = function (s) {
    if (model.user === null || (s.outcome === "acrossLogout" && model.held.length > 0))
        return "skip";
    var want = contactsOf(model.user);
    // While the database is locked a complete answer cannot replace the
    // stored contacts: it is a failed sync, and they stay.
    var refused = model.locked;
    var answered = s.outcome !== "fail" && s.outcome !== "offline" && s.outcome !== "acrossLogout";
    if (s.outcome === "acrossLogout") {
        var end = acrossLogout(18);
        if (!replaying) {
            var spies = [sim.spy(voyantaCtrl, "sigSynchroSuccessChanged"), sim.spy(voyantaCtrl, "sigSynchroFaildChanged")];
            voyantaCtrl.isSynchroPopupDisplay = true;
            voyantaCtrl.selectPhoneBookList();
            settle();
        }
        end();
        if (!replaying)
            check(spies[0].count === 0 && spies[1].count === 0, "a sync answered after a logout was reported");
        return;
    }
    if (!replaying) {
        // An empty answer over an empty table writes no page: on a full or
        // read-only file system (not under a lock, which refuses the
        // transaction itself) it may succeed, as long as nothing waits to be
        // written first. Either outcome leaves what the user sees true.
        var unchanged = model.fault && want.length === 0
                        && Number(rowsOf("select count(*) from contactsListTable")[0][0]) === 0;
        var ok = sim.spy(voyantaCtrl, "sigSynchroSuccessChanged");
        var failed = sim.spy(voyantaCtrl, "sigSynchroFaildChanged");
        var none = sim.spy(voyantaCtrl, "sigContactsNotuploadChanged");
        var sync = function () { voyantaCtrl.isSynchroPopupDisplay = true; voyantaCtrl.selectPhoneBookList(); };
        if (s.outcome === "fail" || s.outcome === "failThenOk")
            world.failNext(18, 3);
        if (s.outcome === "offline")
            world.setOffline(true);
        if (s.outcome === "held")
            world.holdNext(18);
        sync();
        if (s.outcome === "overlap" || s.outcome === "failThenOk")
            sync();
        settle();
        world.setOffline(false);
        if (s.outcome === "held") {
            // The stored contacts stay while the answer is out.
            check(ok.count === 0 && failed.count === 0, "a sync whose answer is out reported " + ok.count + "/" + failed.count);
            checkContacts("while the sync's answer is out");
            world.releaseHeld(18);
            settle();
        }
        var answers = s.outcome === "overlap" ? 2 : answered ? 1 : 0;
        var failures = s.outcome === "failThenOk" || !answered ? 1 : 0;
        if (refused && unchanged) {
            check(ok.count + failed.count === answers + failures && none.count === ok.count,
                  "sync " + s.outcome + " changing nothing: " + ok.count + " successes, " + failed.count + " failures, "
                  + none.count + " times no contacts uploaded, want " + (answers + failures) + " answers in all");
        } else {
            if (refused) {
                failures += answers;
                answers = 0;
            }
            check(ok.count === answers && failed.count === failures,
                  "sync " + s.outcome + ": " + ok.count + " successes, " + failed.count + " failures, want " + answers + ", " + failures);
            check(none.count === (want.length === 0 ? answers : 0), "sync " + s.outcome + ": " + none.count + " times no contacts uploaded");
        }
        check(voyantaCtrl.isSynchroPopupDisplay === false, "sync " + s.outcome + ": the popup stays");
    }
    if (answered && !refused) {
        model.contacts = want;
        // The sync's own list, in the service's order, when it had contacts.
        if (want.length > 0)
            model.synced = contactsOf(model.user, true);
    }
};

ops.sms = function (s) {
    if (model.user === null)
        return "skip";
    var all = contactsOf(model.user);
    if (all.length === 0)
        return "skip";
    var c = all[s.pick % all.length];
    if (s.outcome === "acrossSwitch")
        return smsAcrossSwitch(s, c);
    var stored = storedContact(c.phone);
    // Without a stored contact, or one without an account user id, it is
    // not sent: failed at once.
    var reachable = stored !== null && stored.userid !== "0";
    var sent = reachable && (s.outcome === "ok" || s.outcome === "held") && worldKnowsUserid(stored.userid);
    var text = "sms " + stepNo;
    if (!replaying) {
        var failedSpy = sim.spy(voyantaCtrl, "sigMsgFailedChanged");
        var diaSpy = sim.spy(voyantaCtrl, "sigIsDiaSendOkChanged");
        voyantaCtrl.setCurrentPhoneNum(c.phone);
        voyantaCtrl.getVoyantaMsgContactUserid(c.phone);
        voyantaCtrl.isDiaSend = s.dia;
        var codes = { failed: [2, "failed"], code0: [0, "success"], code3: [3, "success"] };
        if (reachable && codes[s.outcome])
            world.failNext(25, codes[s.outcome][0], codes[s.outcome][1]);
        if (reachable && s.outcome === "offline")
            world.setOffline(true);
        if (reachable && s.outcome === "held")
            world.holdNext(25);
        var before = world.requests().filter(function (r) { return r.call === "app_net_send_frind_sms"; }).length;
        voyantaCtrl.voyantaContactsMsgSend(text);
        settle();
        world.setOffline(false);
        if (reachable && s.outcome === "held") {
            check(rowsOf("select count(*) from contactsMsgListTable where content = ?", [text])[0][0] === "0",
                  "an SMS whose answer is out is stored");
            world.releaseHeld(25);
            settle();
        }
        var requests = world.requests().filter(function (r) { return r.call === "app_net_send_frind_sms"; });
        check(requests.length - before === (reachable ? 1 : 0), "SMS to " + c.phone + ": " + (requests.length - before) + " requests");
        if (reachable)
            check(requests[requests.length - 1].args[0] === stored.userid, "SMS sent to " + json(requests[requests.length - 1].args) + ", want " + stored.userid);
        check(failedSpy.count === (sent ? 0 : 1), "SMS " + s.outcome + " to " + c.phone + ": sigMsgFailedChanged " + failedSpy.count);
        check(diaSpy.count === (s.dia ? 1 : 0) && voyantaCtrl.isDiaSend === false,
              "SMS from the dialog view " + s.dia + ": sigIsDiaSendOkChanged " + diaSpy.count + ", isDiaSend " + voyantaCtrl.isDiaSend);
    }
    // While the database is locked the record is kept in memory (a kill loses it).
    model.sms.push({ phone: c.phone, name: stored ? stored.name : "", content: text, status: sent ? "1" : "0", kept: model.lock });
    if (!replaying && !model.locked) {
        // The dialog view: the newest five of that number, oldest first.
        var mine = model.sms.filter(function (r) { return r.phone === c.phone; });
        var shown = voyantaCtrl.getvoyantaContactsMsgDiaListModel().map(function (d) { return d.ContactsDiaMsg_Content + "|" + d.ContactsDiaMsg_Status; });
        var want = mine.slice(-5).map(function (r) { return r.content + "|" + r.status; });
        if (model.clockBack)
            check(shown.length === want.length && shown.every(function (k) { return mine.some(function (r) { return r.content + "|" + r.status === k; }); }),
                  "SMS dialog of " + c.phone + " " + json(shown) + ", want five of " + json(mine.length));
        else
            check(json(shown) === json(want), "SMS dialog of " + c.phone + " " + json(shown) + ", want " + json(want));
    }
};

// An SMS whose result comes once another user has logged in and opened a
// contact of theirs: it was the previous user's, and is recorded nowhere.
function smsAcrossSwitch(s, c) {
    var stored = storedContact(c.phone);
    if (model.held.length > 0 || model.locked || stored === null || stored.userid === "0")
        return "skip";
    var others = [];
    WORLD.accounts.forEach(function (a, i) { if (a.name !== model.user) others.push(i); });
    var next = others[s.pick % others.length];
    if (!replaying) {
        world.holdNext(25);
        voyantaCtrl.setCurrentPhoneNum(c.phone);
        voyantaCtrl.getVoyantaMsgContactUserid(c.phone);
        voyantaCtrl.voyantaContactsMsgSend("sms " + stepNo);
        settle();
    }
    ops.login({ user: next });
    if (!replaying) {
        var theirs = contactsOf(model.user).concat([{ phone: "13700000000" }])[0].phone;
        voyantaCtrl.setCurrentPhoneNum(theirs);
        voyantaCtrl.getVoyantaMsgContactUserid(theirs);
        var failedSpy = sim.spy(voyantaCtrl, "sigMsgFailedChanged");
        world.releaseHeld(25);
        settle();
        check(failedSpy.count === 0, "the next user is told the previous user's SMS failed");
    }
}

ops.notices = function (s) {
    var listed = model.notices.length;
    if (s.what === "ignore" && listed === 0)
        return "skip";
    if (!replaying) {
        if (s.what === "sendToCar") {
            world.push(12, ["Navigate to 'Gate " + stepNo + "'; \"now\""]);
            settle();
        } else if (s.what === "flowWarning") {
            var reminded = sim.spy(voyantaCtrl, "sigFlowRemindedChanged");
            world.push(13, []);
            settle();
            check(reminded.count === 1, "a data-usage warning reminded " + reminded.count + " times");
        } else if (s.what === "item") {
            voyantaCtrl.addItem(s.type);
        } else if (s.what === "ignore") {
            voyantaCtrl.ignoreItem(s.pick % listed);
        } else {
            voyantaCtrl.setIsMsgReaded(s.what === "read");
        }
    }
    if (s.what === "sendToCar") {
        listNotice(5);
        model.readed = false;
    } else if (s.what === "item") {
        listNotice(s.type);
    } else if (s.what === "ignore") {
        var gone = model.notices.splice(s.pick % listed, 1)[0];
        if (gone === 5)
            model.readed = true;
    } else if (s.what === "read") {
        model.readed = true;
    } else if (s.what === "unread" && model.notices.indexOf(5) >= 0) {
        model.readed = false;
    }
};

// Phones, each in the forms the HMI and the service write it.
var PHONES = [
    ["AA-BB-CC-DD-EE-FF", "aa:bb:cc:dd:ee:ff", "AABBCCDDEEFF"],
    ["A4-C3-F0-85-1E-27", "a4:c3:f0:85:1e:27", "A4C3F0851E27"],
    ["11-22-33-44-55-66", "11:22:33:44:55:66", "112233445566"],
    ["77-88-99-AA-BB-CC", "77:88:99:aa:bb:cc", "778899AABBCC"]
];
function macKey(mac) { return mac.replace(/[^0-9a-fA-F]/g, "").toUpperCase(); }
function phoneRow(key) {
    for (var i = 0; i < model.phones.length; ++i)
        if (key !== "" && model.phones[i].key === key)
            return i;
    return -1;
}
// The list a fetch gives: the connected phone first, then the account's bound phones.
function fetchedPhones(name) {
    model.phones = model.device.connected ? [{ key: macKey(model.device.mac), bound: false }] : [];
    model.boundAt[name].forEach(function (key) {
        var i = phoneRow(key);
        if (i >= 0)
            model.phones[i].bound = true;
        else
            model.phones.push({ key: key, bound: true });
    });
}

ops.phones = function (s) {
    // Signed out, a phone may connect or go (the list ignores it) and the
    // HMI may report the connected phone (the next login's list has it).
    if (model.user === null && (s.what === "list" || s.what === "bind"))
        return "skip";
    var forms = PHONES[s.mac % PHONES.length], mac = forms[s.form % forms.length], key = macKey(mac);
    if (s.what === "device") {
        if (!replaying) {
            voyantaCtrl.setMacAddrOfBTDevice(mac);
            voyantaCtrl.setIsBtConnected(s.connected);
        }
        model.device = { mac: mac, connected: s.connected };
    } else if (s.what === "list") {
        if (!replaying) {
            voyantaCtrl.get_hmi_mac_list();
            settle();
        }
        fetchedPhones(model.user);
    } else if (s.what === "connect") {
        if (!replaying)
            voyantaCtrl.btConnectChange(true, mac);
        if (model.user !== null && phoneRow(key) < 0)
            model.phones.unshift({ key: key, bound: false });
    } else if (s.what === "disconnect") {
        if (!replaying)
            voyantaCtrl.btConnectChange(false, mac);
        var at = phoneRow(key);
        if (at >= 0 && !model.phones[at].bound)
            model.phones.splice(at, 1);
    } else {
        return bindStep(s);
    }
};

// Binding or unbinding a listed phone: the password checked first, then the
// request; only a success answer changes the rows and the count.
function bindStep(s) {
    if (model.phones.length === 0)
        return "skip";
    var index = s.pick % model.phones.length, row = model.phones[index];
    if (row.key === "")
        return "skip";
    var bind = !row.bound, id = bind ? 10 : 11;
    var done = !s.wrong && (s.outcome === "ok" || s.outcome === "held");
    var across = !s.wrong && s.outcome === "acrossLogout";
    if (across && model.held.length > 0)
        return "skip";
    var end = across ? acrossLogout(id) : null;
    if (!replaying) {
        var okSpy = sim.spy(voyantaCtrl, "sig_bindStateChangeSuccess");
        var failSpy = sim.spy(voyantaCtrl, "sig_bindStateChangeFail");
        var listed = voyantaCtrl.getMacList()[index].macName;
        if (!s.wrong) {
            if (s.outcome === "fail")
                world.failNext(id, 7, "1");
            else if (s.outcome === "checkFail")
                world.failNext(9, 7);
            else if (s.outcome === "unreachable")
                world.failNext(id, 1);
            else if (s.outcome === "held" || s.outcome === "never" || s.outcome === "afterLimit")
                world.holdNext(id);
            else if (s.outcome === "checkNever")
                world.holdNext(9);
        }
        voyantaCtrl.currentIndex = index;
        voyantaCtrl.set_hmi_selected_mac(listed);
        voyantaCtrl.isBindMac = bind;
        voyantaCtrl.bindPopupDisplay = true;
        voyantaCtrl.check_hmi_user_psd(accountNamed(model.user).password + (s.wrong ? "x" : ""));
        settle();
        if (done && s.outcome === "held") {
            check(okSpy.count === 0 && voyantaCtrl.getMacList()[index].isBind === !bind, "a bind whose answer is out changed the row");
            world.releaseHeld(id);
            settle();
        }
        if (across)
            end();
        if (!s.wrong)
            unansweredBind(s, id, failSpy);
        var failures = done || across || (!s.wrong && s.outcome === "unreachable") ? 0 : 1;
        check(okSpy.count === (done ? 1 : 0) && failSpy.count === failures,
              (bind ? "bind " : "unbind ") + listed + (s.wrong ? " with a wrong password" : " " + s.outcome) + ": " + okSpy.count +
              " successes, " + failSpy.count + " failures");
        check(voyantaCtrl.bindPopupDisplay === false, "the bind popup stays after " + s.outcome);
    } else if (across) {
        end();
    }
    // An answer after its limit still changed the account at the service:
    // the list is fetched again.
    var late = !s.wrong && s.outcome === "afterLimit";
    if (done || late) {
        var at = model.boundAt[model.user];
        if (bind && at.indexOf(row.key) < 0)
            at.push(row.key);
        if (!bind)
            model.boundAt[model.user] = at.filter(function (k) { return k !== row.key; });
        row.bound = bind;
    }
    if (late)
        fetchedPhones(model.user);
}

function checkPhones() {
    // The service's bound phones of every account.
    world.worldState().accounts.forEach(function (a) {
        var have = a.boundPhones.map(macKey).sort(), want = (model.boundAt[a.name] || []).slice().sort();
        check(json(have) === json(want), a.name + "'s bound phones at the service " + json(have) + ", want " + json(want));
    });
    if (model.user === null)
        return;
    var rows = voyantaCtrl.getMacList().map(function (o) { return macKey(o.macName) + (o.isBind ? ":bound" : ":free"); });
    var want = model.phones.map(function (p) { return p.key + (p.bound ? ":bound" : ":free"); });
    check(json(rows) === json(want), "phones listed " + json(rows) + ", want " + json(want));
    var count = model.phones.filter(function (p) { return p.bound; }).length;
    check(voyantaCtrl.bindMacCount === count, "bindMacCount " + voyantaCtrl.bindMacCount + ", want " + count);
}

// ---- network: the TBox, WiFi, mobile data, the network type ----
function routeReads() {
    return world.netCommands().filter(function (c) { return c.indexOf("route -n") === 0; }).length;
}
ops.network = function (s) {
    // Choosing the TBox without its link fails (unless mobile data is off:
    // then it is chosen without a route); the type stays.
    var refused = s.what === "type" && s.type !== model.netType && s.type === 1 && !model.tbox && !model.dataOff;
    var switched = s.what === "type" && s.type !== model.netType && !refused;
    // Every step but choosing the type that is chosen and mobile data on
    // without the TBox type has the controller read the route table: from
    // then on its network state follows it.
    if (!(s.what === "type" && s.type === model.netType) && !(s.what === "mobileOn" && model.netType !== 1))
        model.netKnown = true;
    if (s.what === "tboxAttach" || s.what === "tboxDetach")
        model.tbox = s.what === "tboxAttach";
    // Mobile data is off (the data limit switches it off) until it is switched on.
    if (s.what === "mobileOff" || s.what === "flowLimit" || s.what === "mobileOn")
        model.dataOff = s.what !== "mobileOn";
    if (switched)
        model.netType = s.type;
    if (replaying)
        return;
    if (s.what === "tboxAttach" || s.what === "tboxDetach") {
        // The event's notice reads both route tables on the HMI thread.
        var events = world.halEvents(), reads = routeReads();
        if (s.what === "tboxAttach")
            world.tboxAttach();
        else
            world.tboxDetach();
        check(sim.waitFor(function () { return world.halEvents() > events && routeReads() >= reads + 2; }, 5000),
              "the TBox event was not handled: " + json(world.routes()));
    } else if (s.what === "wifiUp" || s.what === "wifiDown") {
        // The link comes or goes, and the host reports it.
        world.setWifi(s.what === "wifiUp", "192.168.43.1");
        world.setWifiConnected(s.what === "wifiUp");
    } else if (s.what === "type") {
        var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
        voyantaCtrl.setCurrentNetworkType(s.type);
        if (refused)
            check(prompts.count === 1 && voyantaCtrl.promptInfo === "The network could not be switched",
                  "choosing type " + s.type + " without its link: prompt " + prompts.count + " \"" + voyantaCtrl.promptInfo + "\"");
    } else if (s.what === "mobileOff" || s.what === "mobileOn") {
        voyantaCtrl.setMobileData(s.what === "mobileOn" ? 1 : 0, 1);
    } else if (s.what === "flowLimit") {
        world.push(14, []);
    }
    settle();
};

// Navigation is told 1 without a network, else 2 with nobody signed in, else
// 0; each time it changes, and only then.
function checkNetwork() {
    check(voyantaCtrl.networkType === model.netType, "networkType " + voyantaCtrl.networkType + ", want " + model.netType);
    var up = voyantaCtrl.GetNetworkState();
    if (model.netKnown)
        check(up === (world.defaultRoute() !== ""), "network state " + up + " with the routes " + json(world.routes()));
    var sent = world.naviSent();
    for (var i = 1; i < sent.length; ++i)
        check(sent[i] !== sent[i - 1] || model.naviResent.indexOf(i) >= 0, "navigation was told " + sent[i] + " twice in a row: " + json(sent));
    followCar(up);
    var want = !up ? 1 : model.user !== null || model.car ? 0 : 2;
    if (sent.length > 0)
        check(sent[sent.length - 1] === want, "navigation has " + sent[sent.length - 1] + ", want " + want + " (network " + up +
              ", " + (model.user || "nobody") + " signed in): " + json(sent.slice(-6)));
}

// What the account families add to the steps of the others.
(function () {
    var login = ops.login, logout = ops.logout, clean = ops.clean, clock = ops.clock, kill = ops.kill;
    ops.login = function (s) {
        boundLoginLock();
        var state = s.way === "phone" ? "free" : loginLockState(); // a phone's login does not wait out the lock
        if (state === "unsure")
            return "skip";
        if (state === "locked") {
            // Even the right password goes nowhere while the lock lasts.
            var a = account(s.user);
            if (!replaying) {
                var sent = world.requests().length;
                voyantaCtrl.get_hmi_user_name_pswd(a.name, a.password);
                settle();
                check(world.requests().length === sent, "a login during the lock was sent: " + json(world.requests().slice(sent)));
                checkPromptLeft("a login during the lock");
            }
            model.lockFlag = true;
            return;
        }
        var owner = model.owner;
        var result = login(s);
        if (result === "skip")
            return result;
        model.loginLock = null;
        model.lockFlag = false;
        if (model.owner !== owner)
            forgetAccountData();
        fetchedPhones(model.user);
        return result;
    };
    ops.logout = function (s) {
        var result = logout(s);
        if (result !== "skip")
            model.phones = [];
        return result;
    };
    ops.clean = function (s) {
        var result = clean(s);
        if (result !== "skip")
            forgetAccountData();
        return result;
    };
    ops.clock = function (s) {
        model.clockSum += s.seconds;
        return clock(s);
    };
    ops.kill = function (s) {
        // Only the replay gets past the kill: what memory held is gone.
        model.notices = [];
        model.readed = true;
        model.lockFlag = false;
        model.netKnown = false;
        model.synced = [];
        model.sms = model.sms.filter(function (r) { return !model.lock || r.kept !== model.lock; });
        forgetPhones();
        return kill(s);
    };
})();

function listRows(listModel) {
    var rows = [];
    for (var r = 0; r < listModel.count; ++r)
        rows.push(listModel.text(r, 0) + "|" + listModel.text(r, 1));
    return rows;
}
function checkContacts(what) {
    var shown = listRows(voyantaCtrl.getPhoneListFromDB);
    var want = model.contacts.map(function (c) { return c.name + "|" + c.phone; });
    check(json(shown) === json(want), what + ": contacts shown " + json(shown) + ", want " + json(want));
    var synced = listRows(voyantaCtrl.voyantaPhoneBookListModel);
    want = model.synced.map(function (c) { return c.name + "|" + c.phone; });
    check(json(synced) === json(want), what + ": the last sync lists " + json(synced) + ", want " + json(want));
    // The letter bar: the first row of the letter, else of the next letter
    // that has contacts ("#" after "Z"); 0 when there is none.
    var letters = "#ABCDEFGHIJKLMNOPQRSTUVWXYZ".split("").concat(["a", "?"]);
    letters.forEach(function (letter) {
        var from = letter >= "A" && letter <= "Z" ? letter : "#";
        var row = 0;
        for (var i = model.contacts.length - 1; i >= 0; --i) {
            var sec = model.contacts[i].sec;
            if (from === "#" ? sec === "#" : (sec === "#" || sec >= from))
                row = i;
        }
        var got = voyantaCtrl.getVYInitialSearchIndex(letter);
        check(got === row, what + ": the letter bar's " + letter + " gives row " + got + ", want " + row);
    });
}

function checkAccount() {
    // The failure lock: the stored count and lock end, isLoginLock.
    check(conf("failcount") === String(model.failCount), "stored failcount " + conf("failcount") + ", want " + model.failCount);
    check((conf("locktime") === NO_LOCK_TIME) === (model.loginLock === null),
          "stored locktime " + conf("locktime") + ", want " + (model.loginLock ? "a lock end" : NO_LOCK_TIME));
    check(voyantaCtrl.isLoginLock === model.lockFlag, "isLoginLock " + voyantaCtrl.isLoginLock + ", want " + model.lockFlag);
    // Notices.
    var notices = voyantaCtrl.getNewMsgList().map(function (o) { return o.itemtype; });
    check(json(notices) === json(model.notices), "notices " + json(notices) + ", want " + json(model.notices));
    check(voyantaCtrl.isMsgReaded === model.readed, "isMsgReaded " + voyantaCtrl.isMsgReaded + ", want " + model.readed);
    checkPhones();
    checkNetwork();
    checkCar();
    checkContacts("contacts");
    if (model.locked)
        return; // the tables wait for the database
    // Contacts and SMS records stored.
    var stored = countBy(rowsOf("select name, phone, isletter from contactsListTable").map(function (r) { return r.join("|"); }));
    var want = countBy(model.contacts.map(function (c) { return c.name + "|" + c.phone + "|" + (c.sec === "#" ? "0" : "1"); }));
    check(sameCounts(stored, want), "contactsListTable: missing " + json(difference(want, stored)) + ", extra " + json(difference(stored, want)));
    // SMS records, and one line per number that is still a contact.
    var rows = countBy(rowsOf("select phone, name, content, status from contactsMsgListTable").map(function (r) { return r.join("|"); }));
    var records = countBy(model.sms.map(function (r) { return [r.phone, r.name, r.content, r.status].join("|"); }));
    check(sameCounts(rows, records), "contactsMsgListTable: missing " + json(difference(records, rows)) + ", extra " + json(difference(rows, records)));
    var phones = listRows(voyantaCtrl.getVoyantaAllMsgListModel).map(function (row) { return row.split("|")[0]; });
    var wantPhones = [];
    model.sms.forEach(function (x) {
        if (wantPhones.indexOf(x.phone) < 0 && storedContact(x.phone))
            wantPhones.push(x.phone);
    });
    check(json(phones.slice().sort()) === json(wantPhones.sort()), "SMS conversations " + json(phones) + ", want " + json(wantPhones));
}

// ---- the account side of the world: the car's own login, the login by a
// bound phone, contacts the phone uploads anew, answers that never come,
// navigation registering again, pushes nothing handles ----
// The car's account logs in with the password derived from this prefix (the
// service derives it alike); an account request unanswered for the login
// limit ends its flow.
SETTINGS.VOYANTA_CAR_PASSWORD_PREFIX = "K";
WORLD.vinPasswordPrefix = SETTINGS.VOYANTA_CAR_PASSWORD_PREFIX;
SETTINGS.VOYANTA_LOGIN_TIMEOUT_MS = "1000";
var LOGIN_LIMIT_MS = 1000;
// Push ids with no handler (6 to 11, above 14): a software-update notice the
// service might send lists nothing.
var UNUSED_PUSHES = [6, 7, 8, 9, 10, 11, 15, 99];
// Contacts a phone may upload later (odd names), and names a contact may be
// renamed to; `sec` as in the accounts' contacts.
var ODD_CONTACTS = [
    { name: "Zoë Grün", phone: "13700000001", userid: 7201, sec: "Z" },
    { name: "张伟", phone: "13700000002", userid: 7202, sec: "Z" },
    { name: "🚗 Car \"Fix\"", phone: "13700000003", userid: 7203, sec: "#" },
    { name: "O'Neil; --", phone: "1370000'0004", userid: 7204, sec: "O" },
    { name: "9 Lives", phone: "13700000005", userid: 0, sec: "#" },
    { name: "Émile", phone: "+33 6 12 34 56", userid: 7206, sec: "#" },
    { name: "李四", phone: "13900000001", userid: 7207, sec: "L" }, // a number another contact has
    { name: "L" + "x".repeat(59) + "张张", phone: "13700000008", userid: 7208, sec: "L" } // longer than the record holds
];
var RENAMES = [
    { name: "Wang Fang", sec: "W" }, { name: "芳芳", sec: "F" }, { name: "", sec: "#" },
    { name: "\"\"", sec: "#" }, { name: "zed", sec: "Z" }
];

// car: the car's own account is signed in at the service (the background
// login); phoneBook: each account's contacts at the service where the phone
// uploaded others (the world's otherwise; a restart brings the world's back);
// naviResent: the places in what navigation was told where it registered
// again and was told the status it had; tboxFlag, wifiFlag: the TBox as its
// events last told it (null: none since the start) and WiFi as the host last
// reported it.
function newWorldSideModel() {
    model.car = false;
    model.phoneBook = {};
    model.naviResent = [];
    model.tboxFlag = null;
    model.wifiFlag = false;
}
newWorldSideModel();

function generateLoginWay(s, pick) {
    s.way = ["password", "password", "password", "password", "phone", "car"][pick(6)];
    if (s.way === "car")
        s.outcome = ["ok", "ok", "createFails", "refused", "offline", "never"][pick(6)];
    else if (s.way === "password" && pick(32) === 0)
        s.way = "unanswered"; // the service takes the request and never answers
}
function generateContactsChange(s, pick) {
    if (s.outcome !== "changed")
        return;
    s.change = ["add", "add", "remove", "rename", "clear", "restore"][pick(6)];
    s.pick = pick(16);
    s.sync = pick(2) === 0;
}

// The accounts the connected phone is bound to, in the service's order.
function phoneOwners() {
    if (!model.device.connected || macKey(model.device.mac) === "")
        return [];
    var key = macKey(model.device.mac);
    return WORLD.accounts.filter(function (a) { return model.boundAt[a.name].indexOf(key) >= 0; })
        .map(function (a) { return a.name; });
}
function loginAccount(s) {
    var owners = s.way === "phone" ? phoneOwners() : [];
    return owners.length > 0 ? accountNamed(owners[s.user % owners.length]) : account(s.user);
}
// A login: with the password, or the HMI's steps for a bound phone (asked
// whether it is bound, the accounts bound to it; one logs in at once, of
// several the user picks one).
function signIn(s, a) {
    if (s.way !== "phone") {
        voyantaCtrl.get_hmi_user_name_pswd(a.name, a.password);
        return;
    }
    var owners = phoneOwners(), mac = model.device.mac;
    var offered = sim.spy(voyantaCtrl, "sigAskIsAutoLogin"), choice = sim.spy(voyantaCtrl, "sigToShowingUerList");
    voyantaCtrl.requestIsMacAddrAllowed(mac, WORLD.storedVin);
    settle();
    check(offered.count === 1, "the phone " + mac + ", bound to " + json(owners) + ", offered no automatic login");
    voyantaCtrl.requestUsrNameList(mac, WORLD.storedVin);
    settle();
    var listed = voyantaCtrl.getUsrNameListOfAutoLogin().map(function (n) { return n.name; });
    check(json(listed) === json(owners) && choice.count === (owners.length > 1 ? 1 : 0),
          "the phone " + mac + " lists " + json(listed) + " (" + choice.count + " choices), want " + json(owners));
    if (owners.length > 1)
        voyantaCtrl.requestAutoLogin(a.name, mac, WORLD.storedVin); // by position: name, phone, VIN
}
// A login the service never answers: it fails at the login limit ("Internet
// abnormal"), and whoever was signed in stays so. Only tried while the lock
// is over (it counts no failure; a lock flag left from before goes).
function unansweredLogin(s) {
    if (loginLockState() !== "free")
        return "skip";
    model.lockFlag = false;
    if (replaying)
        return;
    var a = account(s.user), id = 3; // the manual login's answer
    world.holdNext(id);
    voyantaCtrl.get_hmi_user_name_pswd(a.name, a.password);
    settle();
    check(voyantaCtrl.isLogining === true, "a login whose answer is out is not shown as logging in");
    check(sim.waitFor(function () { return voyantaCtrl.isLogining === false; }, LOGIN_LIMIT_MS * 20),
          "a login never answered stays logging in");
    check(voyantaCtrl.promptInfo === "Internet abnormal", "a login never answered told \"" + voyantaCtrl.promptInfo + "\"");
    check(world.dropHeld(id) === 1, "the login's answer was not held");
}
// A phone bound to nobody: it is asked about, and no login follows.
function unboundPhoneLogin() {
    if (!model.device.connected || macKey(model.device.mac) === "")
        return "skip";
    if (!replaying) {
        var offered = sim.spy(voyantaCtrl, "sigAskIsAutoLogin"), logins = requestsOf("app_net_login_auto_request").length;
        voyantaCtrl.requestIsMacAddrAllowed(model.device.mac, WORLD.storedVin);
        settle();
        check(offered.count === 0 && requestsOf("app_net_login_auto_request").length === logins,
              "the phone " + model.device.mac + ", bound to nobody, offered an automatic login");
    }
}

// The HMI starts the background login itself; the service creates the car's
// account or refuses it, or refuses its login, or cannot be reached, or
// never answers the creation (the attempt ends at the login limit). A
// refusal leaves the car's session as it was; one that would leave the car
// signed out while navigation expects it (nobody signed in, the network up)
// is not tried, nor a refused login while a user is signed in (that login
// is never sent: the refusal would wait for the next).
function carLogin(s) {
    if (s.outcome !== "ok" && !replaying && (model.user === null ? !model.car && voyantaCtrl.GetNetworkState() : s.outcome === "refused"))
        return "skip";
    if (!replaying) {
        if (s.outcome === "createFails")
            world.failNext(17, 2, "failed");
        else if (s.outcome === "refused")
            world.failNext(4, 2, "failed");
        else if (s.outcome === "offline")
            world.setOffline(true);
        else if (s.outcome === "never")
            world.holdNext(17);
        var creates = requestsOf("app_net_create_new_user").length;
        voyantaCtrl.LoginWithVin();
        settle();
        world.setOffline(false);
        if (s.outcome === "never") {
            check(sim.waitFor(function () { return voyantaCtrl.isLogining === false; }, LOGIN_LIMIT_MS * 20),
                  "a background login never answered stays logging in");
            check(world.dropHeld(17) === 1, "the account creation's answer was not held");
        }
        check(requestsOf("app_net_create_new_user").length === creates + 1,
              "a background login sent " + (requestsOf("app_net_create_new_user").length - creates) + " account creations");
    }
    if (s.outcome === "ok" && model.user === null)
        model.car = true;
}
// Navigation told "nobody signed in" starts the car's login: with nobody
// signed in and the network up the car's account is in.
function followCar(up) {
    if (model.user === null && up)
        model.car = true;
}
var namesChanged = true;
function checkCar() {
    var car = world.signedInCar();
    check(car === (model.car ? WORLD.storedVin : ""),
          "the car's account is " + (car ? car : "not") + " signed in, want " + (model.car ? "it" : "not"));
    if (model.user === null)
        check(world.signedInAccount() === "", "nobody is signed in, the service has " + world.signedInAccount());
    // The car's account is nobody's on the login screen (read again after logins and logouts).
    if (!namesChanged)
        return;
    namesChanged = false;
    voyantaCtrl.getAccountListDisplay();
    var names = voyantaCtrl.getNameList().map(function (n) { return n.name; });
    check(names.every(function (n) { return accountNamed(n) !== null; }), "the account list " + json(names) + " holds one that is no user's");
}

// A password check, bind or unbind that is never answered fails at the
// login limit; one answered after it still changes the account (the list
// is fetched again).
function unansweredBind(s, id, failSpy) {
    if (s.outcome !== "never" && s.outcome !== "checkNever" && s.outcome !== "afterLimit")
        return;
    check(sim.waitFor(function () { return failSpy.count > 0; }, LOGIN_LIMIT_MS * 20),
          "a bind step whose answer never came (" + s.outcome + ") did not fail");
    var held = s.outcome === "checkNever" ? 9 : id;
    if (s.outcome === "afterLimit") {
        check(world.releaseHeld(held) === 1, "the bind answer held past its limit was not there");
        settle();
    } else {
        check(world.dropHeld(held) === 1, "the answer that never comes (" + held + ") was not held");
    }
}

// The phone's contacts as the service holds them now.
function phoneBookOf(name) {
    return model.phoneBook[name] || accountNamed(name).contacts;
}
// A contact's name as the service's record carries it: at most 63 bytes of
// UTF-8, whole characters only.
function contactName(name) {
    var bytes = 0;
    for (var i = 0; i < name.length;) {
        var code = name.charCodeAt(i), pair = code >= 0xD800 && code < 0xDC00 && i + 1 < name.length;
        var n = pair ? 4 : code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        if (bytes + n > 63)
            return name.slice(0, i);
        bytes += n;
        i += pair ? 2 : 1;
    }
    return name;
}
// The service delivers an SMS to a user id one of its contacts has.
function worldKnowsUserid(userid) {
    return userid !== "0" && WORLD.accounts.some(function (a) {
        return phoneBookOf(a.name).some(function (c) { return String(c.userid) === userid; });
    });
}
// The signed-in user's phone uploads its contacts anew: one added, removed
// or renamed, all removed, or the first list back; then synced, or not yet.
function changePhoneBook(s) {
    var name = model.user, book = phoneBookOf(name).slice();
    var at = book.length > 0 ? s.pick % book.length : -1;
    if (s.change === "add" || (at < 0 && (s.change === "remove" || s.change === "rename"))) {
        var c = ODD_CONTACTS[s.pick % ODD_CONTACTS.length];
        book.push({ id: 100 + stepNo, uid: 200 + stepNo, name: c.name, phone: c.phone, userid: c.userid, isuser: c.userid ? 1 : 0, sec: c.sec });
    } else if (s.change === "remove") {
        book.splice(at, 1);
    } else if (s.change === "rename") {
        var r = RENAMES[s.pick % RENAMES.length], was = book[at];
        book[at] = { id: was.id, uid: was.uid, name: r.name, phone: was.phone, userid: was.userid, isuser: was.isuser, sec: r.sec };
    } else if (s.change === "clear") {
        book = [];
    }
    if (s.change === "restore")
        delete model.phoneBook[name];
    else
        model.phoneBook[name] = book;
    if (!replaying) {
        var why = world.setContacts(name, phoneBookOf(name));
        check(why === "", "the phone's contacts were refused: " + why);
    }
}

// The automatic type routes through the TBox when it is attached with its
// mobile data on, else through WiFi when connected; with neither no route
// changes.
function checkAutomaticRoute(before) {
    if (model.tboxFlag === null)
        return;
    var want = model.tboxFlag && !model.dataOff ? "192.168.225.1" : model.wifiFlag ? "192.168.43.1" : before;
    check(world.defaultRoute() === want, "the automatic type routes through \"" + world.defaultRoute() + "\", want \"" + want +
          "\" (TBox " + model.tboxFlag + ", mobile data " + (model.dataOff ? "off" : "on") + ", WiFi " + model.wifiFlag + ")");
}

// Navigation registers again (it restarted): it is told the status it had,
// once, unless it was never told one.
function naviAgain() {
    if (replaying)
        return;
    var before = world.naviSent().length;
    voyantaCtrl.registerCallBackForNavi();
    var sent = world.naviSent(), types = world.naviRegistered();
    check(types.indexOf(29) >= 0 && types.indexOf(32) >= 0, "navigation registered again has " + json(types));
    check(sent.length === before + (before > 0 ? 1 : 0), "navigation registering again was told " + json(sent.slice(before)));
    if (before > 0)
        model.naviResent.push(before);
}

(function () {
    var login = ops.login, logout = ops.logout, contacts = ops.contacts, network = ops.network, notices = ops.notices, kill = ops.kill;
    ops.login = function (s) {
        namesChanged = true;
        if (s.way === "car")
            return carLogin(s);
        if (s.way === "unanswered")
            return unansweredLogin(s);
        if (s.way === "phone" && phoneOwners().length === 0)
            return unboundPhoneLogin();
        var result = login(s);
        if (model.user !== null)
            model.car = false; // a user's login ends the car's
        return result;
    };
    ops.logout = function (s) {
        var result = logout(s);
        if (result !== "skip")
            model.car = true; // the user's logout starts the car's
        namesChanged = true;
        return result;
    };
    ops.contacts = function (s) {
        if (s.outcome !== "changed")
            return contacts(s);
        if (model.user === null)
            return "skip";
        changePhoneBook(s);
        if (s.sync)
            return contacts({ op: "contacts", outcome: "ok" });
    };
    ops.network = function (s) {
        if (s.what === "naviAgain")
            return naviAgain();
        var automatic = s.what === "type" && s.type === 0 && model.netType !== 0;
        var before = replaying ? "" : world.defaultRoute();
        var result = network(s);
        if (s.what === "tboxAttach" || s.what === "tboxDetach")
            model.tboxFlag = s.what === "tboxAttach";
        if (s.what === "wifiUp" || s.what === "wifiDown")
            model.wifiFlag = s.what === "wifiUp";
        if (automatic && !replaying)
            checkAutomaticRoute(before);
        if (s.what === "mobileOn" && model.user === null)
            model.car = true; // mobile data back with nobody signed in starts the car's login
        return result;
    };
    ops.notices = function (s) {
        if (s.what !== "unused")
            return notices(s);
        if (!replaying) {
            var changed = sim.spy(voyantaCtrl, "sigNewMsgListChanged");
            world.push(s.id, ["Software version update", "2.0." + stepNo, "", ""]);
            settle();
            check(changed.count === 0, "push " + s.id + ", which nothing handles, changed the notices " + changed.count + " times");
        }
    };
    ops.kill = function (s) {
        // The world starts afresh: the phones' first contacts, no car signed in, nothing told to navigation.
        newWorldSideModel();
        return kill(s);
    };
})();

// ---- invariants a user would state, at every step, locked or not ----
// Beside the comparisons with the model above: each entry of a list is shown
// once, nothing shown belongs to another account than the signed-in one, the
// counts the screens read agree with the rows, and nothing stays "sending"
// once no answer is outstanding (the files under the root: checkMediaFiles).
function onceEach(what, list) {
    var seen = {};
    list.forEach(function (k) {
        check(!seen[k], what + " shows " + k + " more than once: " + json(list));
        seen[k] = true;
    });
}
function notOthers(what, list, mine) {
    list.forEach(function (k) { check(mine.indexOf(k) >= 0, what + " shows " + k + ", which is not " + model.user + "'s: " + json(list)); });
}
// Each account's phone numbers so far (see checkInvariants).
var phonesEver = {};
function checkInvariants() {
    var pending = model.held.some(function (m) { return !m.gone && m.st === "1"; });
    if (!pending && !model.locked) {
        var sending = rowsOf("select id, content, filepath from msgListTable where flag = '0' and status = '1'");
        check(sending.length === 0, "stored as sending with no answer outstanding: " + json(sending));
    }
    if (model.user === null)
        return;
    var mine = conversationsOf(model.user).map(function (c) { return c.id; });
    // The conversation list as the screen holds it (no database read).
    var list = voyantaCtrl.getAutoGroupListForUpdate().map(function (m) { return m.User_Id; });
    onceEach("the conversation list", list);
    notOthers("the conversation list", list, mine);
    check(voyantaCtrl.getAllMsgCount() === list.length, "getAllMsgCount " + voyantaCtrl.getAllMsgCount() + " for " + list.length + " conversations listed");
    var dir = voyantaCtrl.getMyList().filter(function (m) { return m.User_Type === "1" || m.User_Type === "3"; })
        .map(function (m) { return m.User_Id; });
    onceEach("the directory", dir);
    notOthers("the directory", dir, mine);
    checkDirectoryPlaces();
    if (!model.locked) {
        var stored = rowsOf("select distinct id from msgListTable union select id from iconListTable").map(function (r) { return r[0]; });
        notOthers("the tables", stored, mine);
    }
    if (model.open) {
        notOthers("the open conversation", [model.open], mine);
        var items = voyantaCtrl.getAutoGroupListforId();
        onceEach("the open conversation", items.map(function (it) { return it.Index; }));
        check(voyantaCtrl.getAutoGroupListCount() === items.length,
              "getAutoGroupListCount " + voyantaCtrl.getAutoGroupListCount() + " for " + items.length + " messages shown");
        if (!pending)
            items.forEach(function (it) {
                check(!(it.SndOrRcv === "0" && it.SendStatus === "1"), "shown as sending with no answer outstanding: " + it.Msg_Content);
            });
    }
    // The user's numbers: those the phone holds now, those of the last sync
    // shown, and every one it held before (SMS conversations outlive a
    // contact the phone dropped).
    var ever = phonesEver[model.user] = phonesEver[model.user] || {};
    contactsOf(model.user).concat(model.contacts).forEach(function (c) { ever[c.phone] = true; });
    var phones = Object.keys(ever);
    var rows = listRows(voyantaCtrl.getPhoneListFromDB);
    // Once each, or as often as the phone holds it (two records of one name
    // and number are two contacts).
    var held = countBy(model.contacts.map(function (c) { return c.name + "|" + c.phone; })), shownRows = countBy(rows);
    Object.keys(shownRows).forEach(function (k) {
        check(shownRows[k] <= Math.max(1, held[k] || 0), "the contacts show " + k + " " + shownRows[k] + " times: " + json(rows));
    });
    notOthers("the contacts", rows.map(function (r) { return r.slice(r.lastIndexOf("|") + 1); }), phones);
    var sms = voyantaCtrl.getVoyantaAllMsgListModel;
    notOthers("the SMS conversations", listRows(sms).map(function (r) { return r.split("|")[0]; }), phones);
    // Each line shows the time of that number's latest record.
    if (!model.locked)
        for (var r = 0; r < sms.count; ++r) {
            var latest = rowsOf("select max(date) from contactsMsgListTable where phone = ?", [sms.text(r, 0)])[0][0];
            check(sms.text(r, 2) === latest, "the SMS conversation of " + sms.text(r, 0) + " shows " + sms.text(r, 2) + ", its latest record is of " + latest);
        }
    check(voyantaCtrl.getContactsAllMsgCount() === sms.count, "getContactsAllMsgCount " + voyantaCtrl.getContactsAllMsgCount() + " for " + sms.count + " SMS conversations");
}

// The directory in its sections: "Group" with the groups, then "A" to "Z"
// with the friends whose shown name begins with that letter, then "#"; no
// section without an entry.
function checkDirectoryPlaces() {
    var a = accountNamed(model.user), header = null, order = ["Group"].concat("ABCDEFGHIJKLMNOPQRSTUVWXYZ#".split(""));
    var items = voyantaCtrl.getMyList(), names = items.map(function (m) { return m.User_Type === "0" ? "[" + m.User_Name + "]" : m.User_Id; });
    items.forEach(function (m, i) {
        if (m.User_Type === "0") {
            check(order.indexOf(m.User_Name) > order.indexOf(header), "the directory's section " + m.User_Name + " is out of place: " + json(names));
            check(i + 1 < items.length && items[i + 1].User_Type !== "0", "the directory's section " + m.User_Name + " is empty: " + json(names));
            header = m.User_Name;
            return;
        }
        var want = "Group";
        if (m.User_Type === "1") {
            var f = a.friends.filter(function (x) { return String(x.id) === m.User_Id; })[0];
            var first = f ? f.nick.charAt(0).toUpperCase() : "";
            if (!/[A-Z]/.test(first))
                return; // a name the sections file by its pinyin
            want = first;
        }
        check(header === want, "the directory shows " + m.User_Id + " under " + header + ", want " + want + ": " + json(names));
    });
}

function checkAll() {
    if (!model.locked)
        checkTables();
    checkScreens();
    checkAccount();
    checkMedia();
    checkInvariants();
}

// ---- long runs: the world's records stay small ----
// The stand-ins record every request and network command for as long as the
// process lives, and each query hands the whole record over as new arrays.
// The steps look only at what they themselves caused (a count taken before
// the step's action), so the records start afresh with each step: a soak's
// memory and its step time then stay flat however long it runs. A step that
// needs what an earlier one sent keeps it in the model.
function forgetWorldRecords() {
    world.clearRequests();
    world.clearNetCommands();
}

// What the screen was told of the storage last.
var storageFailing = false;
function watchStorage() {
    voyantaCtrl.sigShowPromptInfo.connect(function () {
        if (voyantaCtrl.promptInfo === "Message storage abnormal, messages kept")
            storageFailing = true;
        else if (voyantaCtrl.promptInfo === "Message storage restored")
            storageFailing = false;
    });
}

function run(options) {
    settings = options.settings || {};
    watchStorage();
    watchMedia();
    plan = options.plan;
    var from = Number(setting("EXPLORE_FROM") || 0);
    var loaded = world.loadWorld(WORLD);
    if (loaded !== "")
        throw new Error("explore: the world was refused: " + loaded);
    voyantaCtrl.startVoyantaApp();
    settle();
    // Rebuild the model of the steps before a restart, on the model alone.
    // Steps that the run before skipped for what the screen showed are skipped again.
    skippedSteps = (setting("EXPLORE_SKIPPED") || "").split(",").filter(function (x) { return x !== ""; }).map(Number);
    replaying = true;
    for (stepNo = 0; stepNo < from; ++stepNo)
        if (skippedSteps.indexOf(stepNo) < 0)
            ops[plan[stepNo].op](plan[stepNo]);
    replaying = false;
    stepNo = from;
    // The last steps before the restart (the kill last), for a violation's report.
    for (var h = Math.max(0, from - 12); h < from; ++h)
        history.push(h + " " + json(plan[h]) + (skippedSteps.indexOf(h) >= 0 ? " (skipped)" : ""));
    try {
        if (from > 0) {
            sim.log("explore: restarted at step " + from);
            checkAll();
        }
        for (; stepNo < plan.length; ++stepNo) {
            var s = plan[stepNo];
            forgetWorldRecords();
            var result = ops[s.op](s);
            if (result === "skip")
                skippedSteps.push(stepNo);
            history.push(stepNo + " " + json(s) + (result === "skip" ? " (skipped)" : ""));
            if (history.length > 12)
                history.shift();
            if (result !== "skip")
                checkAll();
            if (stepNo % 100 === 0 || stepNo === plan.length - 1)
                sim.log("explore: sample step " + stepNo);
        }
    } catch (e) {
        if (!e.violation)
            throw e;
        // A check just after a restart at the plan's end has no step of its own: "{}".
        sim.log("explore: VIOLATION at step " + stepNo + " " + (stepNo < plan.length ? json(plan[stepNo]) : "{}") + ": " + e.message);
        sim.log("explore: last steps:\n  " + history.join("\n  "));
        sim.log("explore: model " + json({ user: model.user, owner: model.owner, open: model.open, dir: model.dir,
                                            msgs: model.msgs.map(msgKey) }));
        sim.log("explore: plan " + json(plan.slice(0, stepNo + 1)));
        sim.exit(3);
        return;
    }
    sim.log("explore: " + plan.length + " steps, " + model.restarts + " restarts, no violation");
    // How many steps of each family ran (not skipped for the state they met).
    var ran = {};
    plan.forEach(function (s, i) {
        ran[s.op] = ran[s.op] || [0, 0];
        ran[s.op][1] += 1;
        if (skippedSteps.indexOf(i) < 0)
            ran[s.op][0] += 1;
    });
    sim.log("explore: families ran " + json(ran));
}

return { generate: generate, parseWeights: parseWeights, run: run, SETTINGS: SETTINGS, FAMILIES: FAMILIES };
})();

// A plan given by a scenario file, by a file, or generated from the seed.
(function () {
    var settings = {};
    Object.keys(explore.SETTINGS).forEach(function (k) { settings[k] = explore.SETTINGS[k]; });
    if (typeof EXPLORE_SETTINGS !== "undefined")
        Object.keys(EXPLORE_SETTINGS).forEach(function (k) { settings[k] = EXPLORE_SETTINGS[k]; });
    // Settings the plug-in reads at its start: a run without them starts
    // again with them (a scenario file run on its own).
    var missing = Object.keys(settings).filter(function (k) { return sim.env(k) !== settings[k]; });
    if (missing.length > 0) {
        world.killAndRestart(settings);
        throw new Error("explore: the restart with the settings failed");
    }
    var plan;
    if (typeof EXPLORE_PLAN !== "undefined")
        plan = EXPLORE_PLAN;
    else if (sim.env("EXPLORE_PLAN_FILE"))
        plan = JSON.parse(sim.readFile(sim.env("EXPLORE_PLAN_FILE")));
    else {
        var seed = Number(sim.env("EXPLORE_SEED") || 1);
        var steps = Number(sim.env("EXPLORE_STEPS") || 200);
        plan = explore.generate(seed, steps, explore.parseWeights(sim.env("EXPLORE_WEIGHTS")));
        if (!sim.env("EXPLORE_FROM"))
            sim.log("explore: seed " + seed + ", " + steps + " steps, weights " + (sim.env("EXPLORE_WEIGHTS") || "default"));
    }
    explore.run({ plan: plan, settings: settings });
})();
