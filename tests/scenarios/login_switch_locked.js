// world: login_world.json
// env: VOYANTA_STORAGE_RETRY_MS=100
// A user switch whose one transaction the database refuses (another process
// holds its write lock) is kept and finished from the retry timer, as an
// interrupted cleaning is; its marker beside the database has it finished at
// the next start should the run end first. Until then the tables read as
// empty: the next user sees nothing of the previous user's, and cannot send
// again the previous user's message. That message, still sending at the
// switch, is the previous user's: its late answer changes nothing in the next
// session, and it ends removed with the rest of that user's data.
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }
function calls(name) { return world.requests().filter(function (r) { return r.call === name; }); }
function login(name, password) {
    voyantaCtrl.get_hmi_user_name_pswd(name, password);
    sim.settle();
    sim.check(voyantaCtrl.isAlreadyLogin === true && world.signedInAccount() === name, name + " logged in");
}
function open(id) {
    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = "1";
    voyantaCtrl.setCurrentDialogId(id);
    voyantaCtrl.selAutoGroupListforId(id);
}

login("zhangwei", "Zw-2024-road");
voyantaCtrl.appOrganization_Request();
sim.settle();
world.push(0, ["10002", "hello from Li Na"]);
sim.settle();
world.failNext(22, 3); // a failed message, to send again
open("10002");
voyantaCtrl.appSendMsgText_Request("this one fails");
sim.settle();
world.holdNext(22);
voyantaCtrl.appSendMsgText_Request("on my way"); // still sending at the switch
sim.settle();
var failed = sim.sql("select index_msg from msgListTable where flag='0' and status='2'");
var sending = sim.sql("select index_msg from msgListTable where flag='0' and status='1'");
sim.check(failed.length === 1 && sending.length === 1, "one failed and one sending message of zhangwei's");
sim.check(voyantaCtrl.getAutoGroupList().length === 1 && voyantaCtrl.getAutoGroupListforId().length === 3,
          "zhangwei's conversation is listed");

sim.check(world.chatLockDatabase(), "another process holds the database");
voyantaCtrl.set_hmi_user_logout();
sim.settle();
login("anna.schmidt", "Anna!Berlin9");
sim.check(sim.fileExists("var/database/voyanta.cleaning"), "the switch's cleaning is marked until done");
sim.check(count("msgListTable") === 3 && count("iconListTable") > 0, "zhangwei's rows wait for the lock");

// What anna reads anew from the tables holds nothing of zhangwei's.
sim.check(voyantaCtrl.getAutoGroupList().length === 0, "no conversation of zhangwei's is listed");
open("10002");
sim.check(voyantaCtrl.getAutoGroupListforId().length === 0, "nor its messages");
world.clearRequests();
voyantaCtrl.appResendMsg_Request(failed[0][0]);
sim.settle();
sim.check(calls("app_net_send_text_message").length === 0, "zhangwei's message is not sent in anna's session");

// The answer to zhangwei's message still sending comes in anna's session.
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
sim.check(world.releaseHeld(22) === 1, "the late send answer comes");
sim.settle();
sim.check(prompts.count === 0, "anna is told nothing of it");
// anna's own message while the database is locked is kept.
world.push(0, ["10001", "hallo Anna"]);
sim.settle();

sim.check(world.chatUnlockDatabase(), "the database is free again");
sim.check(sim.waitFor(function () { return !sim.fileExists("var/database/voyanta.cleaning"); }, 10000),
          "the switch's cleaning is finished");
sim.check(sim.waitFor(function () { return count("msgListTable") === 1; }, 10000), "anna's message is stored");
var left = sim.sql("select id, content, status from msgListTable");
sim.check(JSON.stringify(left) === JSON.stringify([["10001", "hallo Anna", "0"]]),
          "only anna's message is left: " + JSON.stringify(left));
sim.check(count("iconListTable") === 0, "zhangwei's directory is gone");
voyantaCtrl.appOrganization_Request();
sim.settle();
var listed = voyantaCtrl.getAutoGroupList();
sim.check(listed.length === 1 && listed[0].User_Id === "10001", "anna's conversation alone is listed");
