// A sent text shows SendStatus "1" until its result: "0" after a success,
// "2" and the prompt "Internet abnormal" after a failure.
sim.check(world.signIn("zhangwei"), "signed in");
world.setLatencyMs(20);

voyantaCtrl.setCurrentUseId("10002");
voyantaCtrl.currentDialogType = "1";
voyantaCtrl.setCurrentDialogId("10002");
voyantaCtrl.selAutoGroupListforId("10002");

var listChanged = sim.spy(voyantaCtrl, "sigAutoGroupMsgListChanged");
voyantaCtrl.appSendMsgText_Request("on my way");
var list = voyantaCtrl.getAutoGroupListforId();
sim.check(list.length === 1, "the text is shown at once");
var item = list[0];
sim.check(item.SendStatus === "1", "sending: " + item.SendStatus);
sim.check(item.SndOrRcv === "0", "shown as sent");
var call = world.requests()[0];
sim.check(call.call === "app_net_send_text_message" && call.args[0] === "1" && call.args[1] === "10002" &&
          call.args[3] === item.Index, "the request names the friend and the key: " + JSON.stringify(call));
sim.check(listChanged.wait(3000), "the success result re-announces the conversation list");
sim.check(item.SendStatus === "0", "delivered: " + item.SendStatus);
sim.check(sim.sql("select status from msgListTable where index_msg = ?", [item.Index])[0][0] === "0",
          "stored as delivered");

// The service fails the next text.
world.failNext(22, 3);
var prompt = sim.spy(voyantaCtrl, "sigShowPromptInfo");
voyantaCtrl.appSendMsgText_Request("this one fails");
list = voyantaCtrl.getAutoGroupListforId();
var failed = list[list.length - 1];
sim.check(failed.SendStatus === "1", "sending: " + failed.SendStatus);
sim.check(prompt.wait(3000), "a prompt follows the failure");
sim.check(failed.SendStatus === "2", "failed: " + failed.SendStatus);
sim.check(voyantaCtrl.promptInfo === "Internet abnormal", "prompt: " + voyantaCtrl.promptInfo);
sim.check(sim.sql("select status from msgListTable where content = ?", ["this one fails"])[0][0] === "2",
          "stored as failed");

// The service is unreachable.
world.setOffline(true);
voyantaCtrl.appSendMsgText_Request("while offline");
list = voyantaCtrl.getAutoGroupListforId();
var offline = list[list.length - 1];
sim.check(prompt.wait(3000), "a prompt follows");
sim.check(offline.SendStatus === "2", "failed while offline: " + offline.SendStatus);
world.setOffline(false);
