// world: login_world.json
// Cleaning the user data with the account list [A, B] leaves [B] and empties
// the chats, the directory and the lists shown, and deletes the copies of
// pictures sent from USB; the user stays logged in.
function count(table) { return Number(sim.sql("select count(*) from " + table)[0][0]); }

voyantaCtrl.get_hmi_user_name_pswd("zhangwei", "Zw-2024-road");
sim.settle();
voyantaCtrl.get_hmi_user_name_pswd("anna.schmidt", "Anna!Berlin9");
sim.settle();
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "anna.schmidt" &&
          world.confValue("voyanta.cfg", "AccountList", "name1") === "zhangwei", "list [A, B]");
voyantaCtrl.appOrganization_Request();
sim.settle();
world.push(0, ["10001", "hallo"]);
sim.settle();
sim.check(count("msgListTable") === 1 && count("iconListTable") > 0, "chats and directory stored");
sim.check(voyantaCtrl.getAutoGroupList().length === 1 && voyantaCtrl.getMyList().length > 0, "and shown");

// A picture sent from USB leaves its copy in the picture folder.
voyantaCtrl.startVoyantaApp();
sim.check(world.usbWriteFile("stick/beach.jpg", "sand"), "a picture on the stick");
var attached = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
sim.check(world.usbAttach("stick") && attached.wait(3000), "the stick is attached");
voyantaCtrl.getFatherFolder();
voyantaCtrl.get_Folder_Image();
voyantaCtrl.setCurrentUseId("10001");
voyantaCtrl.setCurrentDialogtype("1");
voyantaCtrl.setIndexOfImgList(0);
voyantaCtrl.appSendMsgImage_Request();
sim.settle();
sim.check(sim.readFile("var/voyanta/beach.jpg") === "sand", "the copy is there");

voyantaCtrl.isCleanPopupDisplay = true;
var finished = sim.spy(voyantaCtrl, "sig_cleanDataFinishChanged");
voyantaCtrl.hmi_clean_user_data();
sim.check(finished.count === 1, "cleaning finished");
sim.check(world.confValue("voyanta.cfg", "AccountList", "name0") === "zhangwei" &&
          world.confValue("voyanta.cfg", "AccountList", "name1") === "", "list [B]");
sim.check(voyantaCtrl.isCleanCurName === true, "isCleanCurName");
sim.check(voyantaCtrl.isCleanPopupDisplay === false, "popup closed");
sim.check(count("msgListTable") === 0, "chats gone");
sim.check(count("iconListTable") === 0, "directory gone");
sim.check(!sim.fileExists("var/voyanta/beach.jpg"), "the picture copy is gone");
sim.check(voyantaCtrl.getMyList().length === 0 && voyantaCtrl.getAutoGroupListForUpdate().length === 0,
          "the lists shown are empty");
sim.check(voyantaCtrl.isAlreadyLogin === true, "still logged in");
voyantaCtrl.getAccountListDisplay();
sim.check(voyantaCtrl.getNameList().length === 1 && voyantaCtrl.getNameList()[0].name === "zhangwei", "shown list [B]");
