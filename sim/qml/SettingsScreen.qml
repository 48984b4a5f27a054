// Settings: bound phones (bind and unbind behind the account password), the
// automatic-login switch, the network type, mobile data and its usage,
// logout and cleaning of the user data.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: root
    property Item hu: null
    property var phones: []       // [{mac, bound}]
    property bool autoLogin: voyantaCtrl.get_hmi_autologin_setting()
    property bool mobileData: voyantaCtrl.getConfValue(5) === "1"
    property string used: voyantaCtrl.getConfValue(1)
    property string total: voyantaCtrl.getConfValue(0)
    property bool tbox: voyantaCtrl.getTboxConnectedValue()
    property bool wifi: voyantaCtrl.getWifiConnectedValue()
    property string selectedMac: ""
    property int boundCount: voyantaCtrl.bindMacCount
    property bool telematicsOnline: voyantaCtrl.GetNetworkState()
    readonly property int contentCount: phones.length + 4

    function shown() {
        reloadPhones();
        reloadUsage();
        autoLogin = voyantaCtrl.get_hmi_autologin_setting();
        telematicsOnline = voyantaCtrl.GetNetworkState();
    }
    function reloadPhones() {
        var list = voyantaCtrl.getMacList();
        var out = [];
        for (var i = 0; i < list.length; ++i)
            out.push({ mac: list[i].macName, bound: list[i].isBind });
        phones = out;
        boundCount = voyantaCtrl.bindMacCount; // announces no change itself
    }
    function reloadUsage() {
        mobileData = voyantaCtrl.getConfValue(5) === "1";
        used = voyantaCtrl.getConfValue(1);
        total = voyantaCtrl.getConfValue(0);
    }
    // The order the controller expects: row, MAC, bind or unbind, popup.
    function requestBindChange(row) {
        var p = phones[row];
        if (!p)
            return;
        voyantaCtrl.currentIndex = row;
        voyantaCtrl.set_hmi_selected_mac(p.mac);
        selectedMac = voyantaCtrl.get_hmi_selected_mac();
        voyantaCtrl.isBindMac = !p.bound;
        voyantaCtrl.bindPopupDisplay = true;
    }
    function confirmPassword(password) {
        if (password !== undefined)
            passwordField.text = password;
        voyantaCtrl.check_hmi_user_psd(passwordField.text);
        passwordField.text = "";
    }
    function setAutoLogin(on) {
        if (voyantaCtrl.set_hmi_autologin_CloseAndOpen(on ? 1 : 0) !== 0)
            voyantaCtrl.showPromptInfo("The setting could not be saved", true);
        autoLogin = voyantaCtrl.get_hmi_autologin_setting();
    }
    function setNetworkType(type) {
        voyantaCtrl.setCurrentNetworkType(type);
    }
    function setMobileData(on) {
        voyantaCtrl.setMobileData(on ? 1 : 0, 1);
        reloadUsage();
    }
    function checkUsage() {
        voyantaCtrl.setFlowIcon();
        reloadUsage();
    }
    function logout() {
        voyantaCtrl.set_hmi_user_logout();
    }
    function askClean() {
        voyantaCtrl.isCleanPopupDisplay = true;
    }
    function clean() {
        voyantaCtrl.hmi_clean_user_data();
    }
    function flowText() {
        if (!hu)
            return "";
        switch (hu.flowState) {
        case "default": return "No usage known yet";
        case "normal": return "Data remaining";
        case "reminded": return "Data used up";
        case "off": return "Mobile data switched off";
        }
        return "Tap “Check usage”";
    }

    Connections {
        target: voyantaCtrl
        function onSig_isMaclistChanged() { root.reloadPhones(); }
        function onSigBTConStateChanged() { root.reloadPhones(); }
        function onSig_bindStateChangeSuccess() {
            voyantaCtrl.showPromptInfo(voyantaCtrl.isBindMac ? "The phone is bound to your account"
                                                             : "The phone is no longer bound", true);
        }
        function onSig_bindStateChangeFail() {
            voyantaCtrl.showPromptInfo("The password is not correct; the phone binding is unchanged", true);
        }
        function onSig_cleanDataFinishChanged() {
            voyantaCtrl.showPromptInfo("The user data on this head unit has been cleaned", true);
        }
        function onSigTBoxConnectChanged() { root.tbox = voyantaCtrl.getTboxConnectedValue(); }
        function onSigWifiConnectChanged() { root.wifi = voyantaCtrl.getWifiConnectedValue(); }
        function onSigFlowNormalChanged() { root.reloadUsage(); }
        function onSigFlowRemindedChanged() { root.reloadUsage(); }
        function onSigFlowDefaultChanged() { root.reloadUsage(); }
        function onSigAutoDisconnectChanged() { root.reloadUsage(); }
        function onSigNetworkOffChanged() { root.reloadUsage(); }
        function onSigNetworkTypeChanged() { root.telematicsOnline = voyantaCtrl.GetNetworkState(); }
        function onIsAlreadyLoginChanged() { root.telematicsOnline = voyantaCtrl.GetNetworkState(); }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: Math.max(left.height, right.height)
        clip: true

        Column {
            id: left
            width: (parent.width - 20) / 2
            spacing: 16

            Card {
                width: parent.width
                title: "Bound phones"
                subtitle: root.boundCount + " bound to your account"
                          + (voyantaCtrl.isBtConnected ? " · connected: " + (voyantaCtrl.nameOfBTDevice || voyantaCtrl.macAddrOfBTDevice) : "")
                Repeater {
                    model: root.phones
                    delegate: Rectangle {
                        width: parent.width
                        height: 60
                        radius: 8
                        color: Theme.cardHigh
                        Column {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            Label { text: modelData.mac; font.family: "monospace"; font.pixelSize: Theme.fontNormal }
                            Label {
                                text: (modelData.mac === voyantaCtrl.macAddrOfBTDevice.replace(/-/g, "") && voyantaCtrl.isBtConnected
                                       ? "Connected now · " : "") + (modelData.bound ? "Bound" : "Not bound")
                                color: modelData.bound ? Theme.ok : Theme.subtext
                                font.pixelSize: 14
                            }
                        }
                        Switch {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            checked: modelData.bound
                            enabled: hu && hu.loggedIn
                            onToggled: {
                                checked = Qt.binding(function () { return modelData.bound; });
                                root.requestBindChange(index);
                            }
                        }
                    }
                }
                Label {
                    visible: root.phones.length === 0
                    text: hu && hu.loggedIn ? "No phone bound or connected" : "Log in to manage phones"
                    color: Theme.subtext
                }
            }

            Card {
                width: parent.width
                title: "Automatic login"
                subtitle: "Offer to log in with a bound phone when it connects"
                Switch {
                    text: root.autoLogin ? "On" : "Off"
                    checked: root.autoLogin
                    onToggled: root.setAutoLogin(checked)
                }
            }

            Card {
                width: parent.width
                title: "Account"
                subtitle: hu && hu.loggedIn ? "Signed in as " + hu.userName : "Nobody is signed in"
                Row {
                    spacing: 12
                    Button {
                        text: "Log out"
                        enabled: hu && hu.loggedIn
                        onClicked: root.logout()
                    }
                    Button {
                        text: "Clean user data…"
                        onClicked: root.askClean()
                    }
                }
            }
        }

        Column {
            id: right
            x: left.width + 20
            width: left.width
            spacing: 16

            Card {
                width: parent.width
                title: "Network"
                subtitle: "TBox " + (root.tbox ? "connected" : "not connected") + " · WiFi "
                          + (root.wifi ? "connected" : "not connected")
                Row {
                    spacing: 8
                    Repeater {
                        model: [{ t: 0, n: "Automatic" }, { t: 1, n: "TBox" }, { t: 2, n: "WiFi" }]
                        delegate: RadioButton {
                            text: modelData.n
                            checked: voyantaCtrl.networkType === modelData.t
                            onClicked: root.setNetworkType(modelData.t)
                        }
                    }
                }
            }

            Card {
                width: parent.width
                title: "Mobile data"
                subtitle: "Used " + root.used + " of " + root.total
                Row {
                    spacing: 16
                    Switch {
                        text: root.mobileData ? "On" : "Off"
                        checked: root.mobileData
                        onToggled: root.setMobileData(checked)
                    }
                    Button { text: "Check usage"; onClicked: root.checkUsage() }
                }
                Rectangle {
                    width: parent.width
                    height: 44
                    radius: 8
                    color: Theme.cardHigh
                    Rectangle {
                        width: 14
                        height: 14
                        radius: 7
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        color: hu && hu.flowState === "normal" ? Theme.ok
                             : hu && (hu.flowState === "reminded" || hu.flowState === "off") ? Theme.warn : Theme.subtext
                    }
                    Label {
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.flowText()
                        font.pixelSize: Theme.fontNormal
                    }
                }
            }

            Card {
                width: parent.width
                title: "Vehicle"
                subtitle: "VIN " + (hu ? hu.vin : "")
                Label {
                    text: "Telematics state reported to navigation: " + (root.telematicsOnline ? "online" : "offline")
                    color: Theme.subtext
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
    }

    HuPopup {
        id: bindPopup
        objectName: "bindPopup"
        hu: root.hu
        visible: voyantaCtrl.bindPopupDisplay
        closePolicy: Popup.NoAutoClose
        width: 600
        title: voyantaCtrl.isBindMac ? "Bind this phone" : "Unbind this phone"
        Label {
            text: "Phone " + root.selectedMac + " · enter the password of your account"
            width: 540
            wrapMode: Text.Wrap
            color: Theme.subtext
        }
        TextField {
            id: passwordField
            width: 540
            echoMode: TextInput.Password
            placeholderText: "Account password"
            font.pixelSize: Theme.fontNormal
            onAccepted: root.confirmPassword()
        }
        Row {
            spacing: 12
            Button { text: "Confirm"; highlighted: true; onClicked: root.confirmPassword() }
            Button { text: "Cancel"; flat: true; onClicked: voyantaCtrl.bindPopupDisplay = false }
        }
    }

    HuPopup {
        id: cleanPopup
        objectName: "cleanPopup"
        hu: root.hu
        visible: voyantaCtrl.isCleanPopupDisplay && root.visible
        closePolicy: Popup.NoAutoClose
        width: 640
        title: "Clean the user data?"
        Label {
            width: 580
            wrapMode: Text.Wrap
            text: "The chats, the directory, the contacts and their SMS are deleted from this head unit, "
                  + "and the latest account name is forgotten. You stay signed in."
            color: Theme.subtext
        }
        Row {
            spacing: 12
            Button { text: "Clean"; highlighted: true; onClicked: root.clean() }
            Button { text: "Cancel"; flat: true; onClicked: voyantaCtrl.isCleanPopupDisplay = false }
        }
    }
}
