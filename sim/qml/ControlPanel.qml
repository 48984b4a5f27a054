// The control panel of the simulated world, beside the head unit's screen:
// what arrives from the service (messages, notices, usage pushes), faults
// of the service, devices coming and going, and a live view of the
// requests the account client received and the statuses sent to navigation.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Rectangle {
    id: panel
    objectName: "controlPanel"
    property Item headUnit: null
    color: "#10161D"

    property var sources: []      // [{label, id, kind: "friend" | "group", sender}]
    property var requestLines: []
    property string naviLine: ""
    property int requestCount: -1
    property string signedIn: ""
    property int pictureCount: 0
    property int clipCount: 0
    readonly property var phones: [
        { name: "Zhang Wei's Mate", mac: "A4C3F0851E27" },
        { name: "Anna's Pixel", mac: "F8E079C2A310" },
        { name: "Guest phone", mac: "AABBCCDDEEFF" }
    ]
    readonly property var failures: [
        { id: 3, n: "3 manual login" }, { id: 9, n: "9 password check" }, { id: 18, n: "18 contacts" },
        { id: 19, n: "19 groups" }, { id: 20, n: "20 friends" }, { id: 22, n: "22 text sent" },
        { id: 23, n: "23 picture sent" },
        { id: 24, n: "24 voice sent" }, { id: 25, n: "25 SMS sent" }, { id: 14, n: "14 usage query" },
        { id: 7, n: "7 logout" }, { id: 2, n: "2 auto login" }, { id: 4, n: "4 car login" }
    ]

    // The friends and groups of the signed-in account (else the first one).
    function reloadSources() {
        var state = world.worldState();
        var signedIn = world.signedInAccount();
        var accounts = state.accounts || [];
        var account = null;
        for (var i = 0; i < accounts.length; ++i)
            if (accounts[i].name === signedIn)
                account = accounts[i];
        if (!account && accounts.length > 0)
            account = accounts[0];
        var out = [];
        if (account) {
            var friends = account.friends || [];
            var groups = account.groups || [];
            for (var f = 0; f < friends.length; ++f)
                out.push({ label: friends[f].nick || friends[f].name, id: String(friends[f].id), kind: "friend",
                           sender: String(friends[f].id) });
            for (var g = 0; g < groups.length; ++g)
                out.push({ label: groups[g].name + " (group)", id: String(groups[g].id), kind: "group",
                           sender: friends.length > 0 ? String(friends[0].id) : "0" });
        }
        sources = out;
    }
    function source(index) {
        return sources[index === undefined ? sourceBox.currentIndex : index];
    }
    function sourceIndex(id) {
        for (var i = 0; i < sources.length; ++i)
            if (sources[i].id === String(id))
                return i;
        return -1;
    }

    // ---- what the world sends ----
    function incomingText(index, text) {
        var s = source(index);
        if (!s)
            return;
        text = text === undefined ? messageField.text : text;
        if (s.kind === "group")
            world.push(1, [s.sender, text, "", s.id]);
        else
            world.push(0, [s.id, text]);
    }
    function incomingVoice(index, seconds) {
        var s = source(index);
        if (!s)
            return;
        seconds = seconds || 3;
        clipCount += 1;
        var clip = gui.makeVoiceClip("var/voyanta/received/clip-" + clipCount + ".wav", seconds);
        if (s.kind === "group")
            world.push(3, [s.sender, "", s.id, clip, String(seconds)]);
        else
            world.push(2, [s.id, "", clip, String(seconds)]);
    }
    function incomingPicture(index, caption) {
        var s = source(index);
        if (!s)
            return;
        pictureCount += 1;
        var colors = ["#E07A5F", "#3D9970", "#3A7BD5", "#8E44AD", "#F4A261"];
        var picture = gui.makePicture("var/voyanta/received/picture-" + pictureCount + ".jpg",
                                      caption || s.label, colors[pictureCount % colors.length]);
        if (s.kind === "group")
            world.push(5, [s.sender, "", s.id, picture]);
        else
            world.push(4, [s.id, "", picture]);
    }
    function sendToCar(text) {
        world.push(12, [text === undefined ? noticeField.text : text]);
    }
    function usageWarning() { world.push(13, ["1"]); }
    function usageLimit() { world.push(14, ["1"]); }
    function setUsage(usedMB, totalMB) {
        var state = world.worldState();
        state.flow = { usedMB: usedMB, totalMB: totalMB };
        var error = world.loadWorld(state);
        if (error !== "")
            console.log("usage not changed: " + error);
    }
    function naviRead() { world.naviRead(); }
    function setOffline(offline) {
        world.setOffline(offline);
        offlineSwitch.checked = world.isOffline();
    }
    function failNext(callbackId, code) { world.failNext(callbackId, code); }
    function holdNext(callbackId) { world.holdNext(callbackId); }
    function releaseHeld(callbackId) { world.releaseHeld(callbackId); }
    function moveClock(seconds) { world.moveClock(seconds); }
    function damageConfig() { world.replaceConfFile("voyanta.cfg", "[AccountList\n\u00ff damaged\n"); }

    // ---- devices ----
    function attachTBox() { world.tboxAttach(); }
    function detachTBox() { world.tboxDetach(); }
    // WiFi connects (wlan0 and its gateway) and the host tells the controller.
    function connectWifi(gateway) {
        world.setWifi(true, gateway === undefined ? wifiGatewayField.text : gateway);
        world.setWifiConnected(true);
    }
    function disconnectWifi() {
        world.setWifi(false);
        world.setWifiConnected(false);
    }
    // A USB stick with a few pictures, in a folder under the root.
    function attachUsb() {
        var pics = [["DCIM/西湖 West Lake.jpg", "西湖 West Lake", "#2E86AB"],
                    ["DCIM/Autobahn A9.jpg", "Autobahn A9", "#A23B72"],
                    ["DCIM/长城 Great Wall.png", "长城 Great Wall", "#F18F01"],
                    ["Urlaub 2019/Strand & Meer.jpg", "Strand & Meer", "#4CB944"],
                    ["Urlaub 2019/Hafen.png", "Hafen", "#3B1F2B"]];
        for (var i = 0; i < pics.length; ++i)
            gui.makePicture("media/usb-stick/" + pics[i][0], pics[i][1], pics[i][2]);
        world.usbWriteFile("media/usb-stick/readme.txt", "not a picture");
        return world.usbAttach("media/usb-stick");
    }
    function detachUsb() { world.usbDetach(); }
    // What the head unit's Bluetooth service tells the controller.
    function connectPhone(index) {
        var p = phones[index === undefined ? phoneBox.currentIndex : index];
        if (!p)
            return;
        if (voyantaCtrl.isBtConnected)
            disconnectPhone();
        voyantaCtrl.setNameOfBTDevice(p.name);
        voyantaCtrl.setMacAddrOfBTDevice(p.mac);
        voyantaCtrl.setIsBtConnected(true);
        voyantaCtrl.btConnectChange(true, p.mac);
    }
    function disconnectPhone() {
        var mac = voyantaCtrl.macAddrOfBTDevice;
        voyantaCtrl.setIsBtConnected(false);
        voyantaCtrl.btConnectChange(false, mac);
    }

    // ---- live view ----
    function refreshTraffic() {
        var requests = world.requests();
        if (requests.length !== requestCount) {
            requestCount = requests.length;
            var out = [];
            for (var i = Math.max(0, requests.length - 60); i < requests.length; ++i) {
                var r = requests[i];
                var args = r.args || [];
                var shown = [];
                for (var a = 0; a < args.length; ++a) {
                    var t = String(args[a]);
                    shown.push(t.length > 28 ? t.substr(0, 27) + "…" : t);
                }
                out.push(String(r.call).replace(/^app_net_/, "") + "(" + shown.join(", ") + ")");
            }
            requestLines = out;
            trafficView.positionViewAtEnd();
        }
        var sent = world.naviSent();
        naviLine = sent.length === 0 ? "none yet" : sent.slice(Math.max(0, sent.length - 12)).join("  ");
        offlineSwitch.checked = world.isOffline();
        var account = world.signedInAccount();
        if (account !== signedIn) {
            signedIn = account;
            reloadSources();
        }
    }

    Timer {
        interval: 400
        running: true
        repeat: true
        onTriggered: panel.refreshTraffic()
    }
    Connections {
        target: voyantaCtrl
        function onIsAlreadyLoginChanged() { panel.reloadSources(); }
    }
    Component.onCompleted: reloadSources()

    component Section: Label {
        font.pixelSize: 15
        font.bold: true
        color: Theme.accent
        topPadding: 4
    }
    component SmallButton: Button {
        font.pixelSize: 14
        implicitHeight: 36
        padding: 8
    }

    Flickable {
        id: controls
        x: 14
        width: parent.width - 28
        height: parent.height - traffic.height
        contentHeight: column.height + 16
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: 4

            Label {
                text: "Simulated world"
                font.pixelSize: 20
                font.bold: true
                topPadding: 10
            }
            Label {
                text: (panel.signedIn === "" ? "nobody signed in" : "signed in: " + panel.signedIn)
                      + (world.isOffline() || offlineSwitch.checked ? " · service offline" : "")
                color: Theme.subtext
                font.pixelSize: 14
            }

            Section { text: "Incoming message" }
            Row {
                spacing: 6
                ComboBox {
                    id: sourceBox
                    width: 220
                    font.pixelSize: 14
                    model: panel.sources
                    textRole: "label"
                }
                TextField {
                    id: messageField
                    width: column.width - sourceBox.width - 6
                    font.pixelSize: 14
                    text: "你好！Are you on the road?"
                }
            }
            Row {
                spacing: 6
                SmallButton { text: "Text"; onClicked: panel.incomingText() }
                SmallButton { text: "Voice clip"; onClicked: panel.incomingVoice() }
                SmallButton { text: "Picture"; onClicked: panel.incomingPicture() }
            }

            Section { text: "Notices and data usage" }
            TextField {
                id: noticeField
                width: column.width
                font.pixelSize: 14
                text: "导航到 上海虹桥站 / Navigate to Shanghai Hongqiao"
            }
            Row {
                spacing: 6
                SmallButton { text: "Send to car"; onClicked: panel.sendToCar() }
                SmallButton { text: "Navigation read it"; onClicked: panel.naviRead() }
            }
            Row {
                spacing: 6
                SmallButton { text: "Usage warning"; onClicked: panel.usageWarning() }
                SmallButton { text: "Usage limit"; onClicked: panel.usageLimit() }
                SpinBox { id: usedBox; from: 0; to: 100000; value: 512; editable: true; font.pixelSize: 14; width: 120 }
                SmallButton { text: "MB used"; onClicked: panel.setUsage(usedBox.value, 1024) }
            }

            Section { text: "Service" }
            Row {
                spacing: 6
                Switch {
                    id: offlineSwitch
                    text: "Offline"
                    font.pixelSize: 14
                    onToggled: panel.setOffline(checked)
                }
                ComboBox {
                    id: failBox
                    width: 170
                    font.pixelSize: 14
                    model: panel.failures
                    textRole: "n"
                }
                ComboBox {
                    id: codeBox
                    width: 70
                    font.pixelSize: 14
                    model: [3, 1]
                }
                SmallButton {
                    text: "Fail next"
                    onClicked: panel.failNext(panel.failures[failBox.currentIndex].id, codeBox.currentIndex === 0 ? 3 : 1)
                }
            }
            Row {
                spacing: 6
                SmallButton { text: "Hold next"; onClicked: panel.holdNext(panel.failures[failBox.currentIndex].id) }
                SmallButton { text: "Release"; onClicked: panel.releaseHeld(panel.failures[failBox.currentIndex].id) }
                SmallButton { text: "Clock +1 h"; onClicked: panel.moveClock(3600) }
                SmallButton { text: "Clock +1 day"; onClicked: panel.moveClock(86400) }
                SmallButton { text: "Damage voyanta.cfg"; onClicked: panel.damageConfig() }
            }

            Section { text: "Devices" }
            Row {
                spacing: 6
                SmallButton { text: "TBox in"; onClicked: panel.attachTBox() }
                SmallButton { text: "TBox out"; onClicked: panel.detachTBox() }
                SmallButton { text: "USB stick in"; onClicked: panel.attachUsb() }
                SmallButton { text: "USB out"; onClicked: panel.detachUsb() }
            }
            Row {
                spacing: 6
                TextField {
                    id: wifiGatewayField
                    width: 150
                    font.pixelSize: 14
                    text: "192.168.1.1"
                    placeholderText: "WiFi gateway"
                }
                SmallButton { text: "WiFi in"; onClicked: panel.connectWifi() }
                SmallButton { text: "WiFi out"; onClicked: panel.disconnectWifi() }
            }
            Row {
                spacing: 6
                ComboBox {
                    id: phoneBox
                    width: 200
                    font.pixelSize: 14
                    model: panel.phones
                    textRole: "name"
                }
                SmallButton { text: "Connect"; onClicked: panel.connectPhone() }
                SmallButton { text: "Disconnect"; enabled: voyantaCtrl.isBtConnected; onClicked: panel.disconnectPhone() }
            }
        }
    }

    Rectangle {
        id: traffic
        y: parent.height - height
        width: parent.width
        // Leaves the controls above room to show every row without scrolling.
        height: 176
        color: "#0B1015"
        border.color: Theme.line
        Label {
            id: trafficTitle
            x: 14
            y: 8
            text: "Requests to the service (" + Math.max(0, panel.requestCount) + ")"
            font.pixelSize: 15
            font.bold: true
            color: Theme.accent
        }
        ListView {
            id: trafficView
            x: 14
            y: trafficTitle.y + trafficTitle.height + 4
            width: parent.width - 28
            height: parent.height - y - naviLabel.height - 14
            clip: true
            model: panel.requestLines
            delegate: Text {
                width: trafficView.width
                text: modelData
                elide: Text.ElideRight
                color: "#B8C7D6"
                font.family: "monospace"
                font.pixelSize: 13
            }
        }
        Label {
            id: naviLabel
            x: 14
            y: parent.height - height - 8
            width: parent.width - 28
            elide: Text.ElideRight
            text: "To navigation: " + panel.naviLine
            font.pixelSize: 14
            color: Theme.text
        }
    }
}
