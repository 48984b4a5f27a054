// USB browsing from QML: a phone is no storage; a folder with two pictures
// and a subfolder gives two image items and three folder items, each view
// announced once per listing; identifiers
// QML makes up are refused; the path rule; cleaning both views.
voyantaCtrl.startVoyantaApp();
sim.check(world.usbWriteFile("stick/DCIM/a.jpg", "A") && world.usbWriteFile("stick/DCIM/b.png", "B")
          && world.usbWriteFile("stick/DCIM/trip/c.gif", "C") && world.usbWriteFile("stick/notes.txt", "N"),
          "the stick's files are written");

var connected = sim.spy(voyantaCtrl, "isUsbConnectedChanged");
var events = world.usbEvents();
world.usbAttachDevice("phone");
sim.check(sim.waitFor(function () { return world.usbEvents() > events; }, 3000), "the phone is reported");
sim.sleep(50);
sim.check(voyantaCtrl.isUsbConnected === false && connected.count === 0, "a phone leaves isUsbConnected false");
world.usbDetach();

sim.check(world.usbAttach("stick"), "the stick is attached");
sim.check(connected.wait(3000) && voyantaCtrl.isUsbConnected === true, "storage sets isUsbConnected");

voyantaCtrl.getFatherFolder(); // no current folder yet: the root is listed
var root = voyantaCtrl.getFolderList();
sim.check(root.length === 1 && root[0].ImgName === "DCIM", "the root shows DCIM only: " + root.length);
sim.check(sim.logs("voyanta.usb").indexOf("---getFatherFolder-------m_currentFolder = NULL ") >= 0,
          "the missing current folder is logged");

var images = sim.spy(voyantaCtrl, "sigimageListChanged");
voyantaCtrl.get_Folder_All(root[0].Item_ID);
voyantaCtrl.get_Folder_Image();
var pictures = voyantaCtrl.getImageList();
sim.check(pictures.length === 2 && images.count === 1, "two image items, one signal for the listing: " + images.count);
sim.check(pictures[0].ImgName === "a.jpg" && pictures[1].ImgName === "b.png" && pictures[0].Type === "3",
          "the pictures in name order");

var folders = sim.spy(voyantaCtrl, "sig_folderListChanged");
voyantaCtrl.get_Folder_Browse();
var all = voyantaCtrl.getFolderList();
var types = all.map(function (i) { return i.Type; });
sim.check(all.length === 3 && folders.count === 1, "three folder items, one signal for the listing: " + folders.count);
sim.check(types[0] === "3" && types[1] === "3" && types[2] !== "3" && all[2].ImgName === "trip",
          "types 3, 3 and the folder's: " + types);
var folderType = types[2];

// Numbers QML makes up never become handles.
["12345", "0", "-1", "abc'; drop table msgListTable; --", ""].forEach(function (id) {
    voyantaCtrl.get_Folder_All(id);
    var now = voyantaCtrl.getFolderList();
    sim.check(now.length === 3 && now[2].Type === folderType, "unknown id " + JSON.stringify(id) + " changes nothing");
});
sim.check(sim.logs("voyanta.usb").filter(function (l) {
    return l.indexOf("CVoyantaLib::get_Folder_All-->>unknown _folderID") === 0;
}).length === 5, "each refused id is logged");

var pathChanged = sim.spy(voyantaCtrl, "sigUsbPathChanged");
voyantaCtrl.setUsbPath("file:///media/usb0/DCIM/2019");
sim.check(voyantaCtrl.usb_Path === "media/usb0/DCIM/2019" && pathChanged.count === 1, "the current path rule");
sim.check(voyantaCtrl.getUsbItemId() === "", "the item identifier stays empty");

voyantaCtrl.cleanListValue();
sim.check(voyantaCtrl.getFolderList().length === 0 && voyantaCtrl.getImageList().length === 0, "both views emptied");

world.usbDetach();
sim.check(connected.wait(3000) && voyantaCtrl.isUsbConnected === false, "the detach clears isUsbConnected");
sim.check(sim.waitFor(function () { return world.usbLiveDevices() === 0; }, 3000), "the plug-in released the device");
