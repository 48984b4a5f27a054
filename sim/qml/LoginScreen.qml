// Sign-in: remembered account names, password, the failure lock with its
// remaining time, and the automatic login offered for a bound phone with
// its account picker.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "."

Item {
    id: root
    property Item hu: null
    property var names: []
    property bool locked: voyantaCtrl.isLoginLock
    property var autoAccounts: []
    readonly property bool offering: autoOffer.opened
    readonly property bool picking: picker.opened
    readonly property int contentCount: 1 + names.length + (autoOffer.visible ? 1 : 0)
                                        + (picker.visible ? autoAccounts.length : 0)

    function shown() {
        reloadNames();
        voyantaCtrl.judgeRemainingTime();
        if (voyantaCtrl.isLoginLock)
            voyantaCtrl.setLogfailRemainingTimeText();
        offerAutoLogin();
    }
    function reloadNames() {
        voyantaCtrl.getAccountListDisplay();
    }
    // The user taps "Log in".
    function login(name, password) {
        if (name !== undefined)
            nameField.text = name;
        if (password !== undefined)
            passwordField.text = password;
        if (nameField.text === "") {
            voyantaCtrl.showPromptInfo("Please enter the account name", true);
            return;
        }
        voyantaCtrl.get_hmi_user_name_pswd(nameField.text, passwordField.text);
        passwordField.text = "";
    }
    function pickName(index) {
        voyantaCtrl.setNameindex(index);
        nameField.text = voyantaCtrl.getUserName();
        passwordField.forceActiveFocus();
    }
    // With a phone connected and the automatic login switched on, ask the
    // service whether the phone is bound to an account of this car.
    function offerAutoLogin() {
        if (voyantaCtrl.isAlreadyLogin || !voyantaCtrl.isBtConnected || voyantaCtrl.macAddrOfBTDevice === "")
            return false;
        if (!voyantaCtrl.get_hmi_autologin_setting())
            return false;
        voyantaCtrl.requestIsMacAddrAllowed(voyantaCtrl.macAddrOfBTDevice, hu.vin);
        return true;
    }
    function acceptAutoLogin() {
        autoOffer.close();
        voyantaCtrl.requestUsrNameList(voyantaCtrl.macAddrOfBTDevice, hu.vin);
    }
    function chooseAccount(index) {
        var account = autoAccounts[index];
        picker.close();
        if (account)
            voyantaCtrl.requestAutoLogin(account, voyantaCtrl.macAddrOfBTDevice, hu.vin);
    }

    Connections {
        target: voyantaCtrl
        function onNameListChanged() {
            var list = voyantaCtrl.getNameList();
            var out = [];
            for (var i = 0; i < list.length; ++i)
                out.push(list[i].name);
            root.names = out;
            if (nameField.text === "" && out.length > 0)
                nameField.text = out[0];
        }
        function onSigAskIsAutoLogin() {
            if (!voyantaCtrl.isAlreadyLogin)
                autoOffer.open();
        }
        function onSigToShowingUerList() {
            var list = voyantaCtrl.getUsrNameListOfAutoLogin();
            var out = [];
            for (var i = 0; i < list.length; ++i)
                out.push(list[i].name);
            root.autoAccounts = out;
            picker.open();
        }
        function onSigToShowLoginAgain() {
            // One or two failures: the controller leaves the message to the HMI.
            voyantaCtrl.showPromptInfo("The account name or the password is not correct", true);
            passwordField.forceActiveFocus();
        }
        function onSigBTConStateChanged() {
            // Name, address and state arrive one by one: ask once.
            if (root.visible && voyantaCtrl.isBtConnected)
                Qt.callLater(root.offerAutoLogin);
        }
    }
    Timer {
        // The lock runs out while the page is open.
        interval: 5000
        repeat: true
        running: root.visible && root.locked
        onTriggered: voyantaCtrl.judgeRemainingTime()
    }

    Rectangle {
        id: hero
        width: 520
        height: parent.height
        gradient: Gradient {
            GradientStop { position: 0; color: "#17324D" }
            GradientStop { position: 1; color: "#0F1720" }
        }
        Column {
            x: 48
            y: 80
            spacing: 18
            width: parent.width - 96
            Text { text: "Voyanta"; color: "white"; font.pixelSize: 56; font.bold: true }
            Text {
                text: "Connected car service"
                color: Theme.subtext
                font.pixelSize: Theme.fontLarge
            }
            Item { width: 1; height: 40 }
            Text { text: "Vehicle"; color: Theme.subtext; font.pixelSize: Theme.fontSmall }
            Text {
                text: root.hu && root.hu.vin ? root.hu.vin : "no VIN stored"
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.family: "monospace"
            }
            Text { text: "Phone"; color: Theme.subtext; font.pixelSize: Theme.fontSmall }
            Text {
                text: voyantaCtrl.isBtConnected
                      ? (voyantaCtrl.nameOfBTDevice || "Phone") + "  (" + voyantaCtrl.macAddrOfBTDevice + ")"
                      : "No phone connected"
                color: Theme.text
                font.pixelSize: Theme.fontNormal
                width: parent.width
                wrapMode: Text.Wrap
            }
            Text { text: "Service"; color: Theme.subtext; font.pixelSize: Theme.fontSmall }
            Text {
                text: root.hu && root.hu.appReady ? "Ready" : "Starting…"
                color: root.hu && root.hu.appReady ? Theme.ok : Theme.warn
                font.pixelSize: Theme.fontNormal
            }
        }
    }

    Column {
        x: hero.width + 64
        y: 56
        width: parent.width - hero.width - 128
        spacing: 18

        Label {
            text: voyantaCtrl.isAlreadyLogin ? "Signed in as " + (root.hu ? root.hu.userName : "") : "Sign in"
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }

        Label { text: "Remembered accounts"; color: Theme.subtext; font.pixelSize: Theme.fontSmall; visible: root.names.length > 0 }
        Flow {
            width: parent.width
            spacing: 10
            visible: root.names.length > 0
            Repeater {
                model: root.names
                delegate: Rectangle {
                    height: 44
                    width: chipText.implicitWidth + 36
                    radius: 22
                    color: nameField.text === modelData ? Theme.accentDim : Theme.card
                    border.color: nameField.text === modelData ? Theme.accent : Theme.line
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: modelData
                        color: Theme.text
                        font.pixelSize: Theme.fontNormal
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.pickName(index)
                    }
                }
            }
        }

        TextField {
            id: nameField
            width: parent.width
            placeholderText: "Account name"
            font.pixelSize: Theme.fontNormal
            enabled: !voyantaCtrl.isLogining
        }
        TextField {
            id: passwordField
            width: parent.width
            placeholderText: "Password"
            echoMode: TextInput.Password
            font.pixelSize: Theme.fontNormal
            enabled: !voyantaCtrl.isLogining && !root.locked
            onAccepted: root.login()
        }

        Rectangle {
            width: parent.width
            height: lockText.implicitHeight + 28
            radius: 10
            visible: root.locked
            color: "#33FF5A5F"
            border.color: Theme.danger
            Text {
                id: lockText
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: Theme.fontNormal
                text: "Sign-in is locked after repeated wrong passwords.\n"
                      + (voyantaCtrl.promptInfo.indexOf("Password is incorrect") === 0 ? voyantaCtrl.promptInfo : "")
            }
        }

        Row {
            spacing: 16
            Button {
                id: loginButton
                text: voyantaCtrl.isLogining ? "Signing in…" : "Log in"
                highlighted: true
                enabled: !voyantaCtrl.isLogining && (root.hu && root.hu.appReady)
                font.pixelSize: Theme.fontNormal
                width: 200
                height: 60
                onClicked: root.login()
            }
            BusyIndicator {
                running: voyantaCtrl.isLogining
                visible: running
                height: 60
            }
            Button {
                text: "Phone login"
                flat: true
                font.pixelSize: Theme.fontNormal
                height: 60
                enabled: voyantaCtrl.isBtConnected && !voyantaCtrl.isAlreadyLogin
                onClicked: {
                    if (!root.offerAutoLogin())
                        voyantaCtrl.showPromptInfo("Automatic login is switched off in the settings", true);
                }
            }
        }
    }

    HuPopup {
        id: autoOffer
        objectName: "autoLoginOffer"
        hu: root.hu
        title: "Log in automatically?"
        width: 620
        Label {
            width: 560
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontNormal
            text: "The phone " + (voyantaCtrl.nameOfBTDevice || voyantaCtrl.macAddrOfBTDevice)
                  + " is bound to your account. Log in with it, without a password?"
        }
        Row {
            spacing: 16
            Button { text: "Log in"; highlighted: true; onClicked: root.acceptAutoLogin() }
            Button { text: "Not now"; flat: true; onClicked: autoOffer.close() }
        }
    }

    HuPopup {
        id: picker
        objectName: "accountPicker"
        hu: root.hu
        title: "Choose the account"
        width: 620
        Label {
            text: "Several accounts are bound to " + (voyantaCtrl.nameOfBTDevice || voyantaCtrl.macAddrOfBTDevice) + "."
            font.pixelSize: Theme.fontNormal
            color: Theme.subtext
            width: 560
            wrapMode: Text.Wrap
        }
        Repeater {
            model: root.autoAccounts
            delegate: ItemDelegate {
                width: 560
                height: 72
                contentItem: Row {
                    spacing: 16
                    Avatar { name: modelData; size: 48; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: modelData; font.pixelSize: Theme.fontLarge; anchors.verticalCenter: parent.verticalCenter }
                }
                onClicked: root.chooseAccount(index)
            }
        }
        Button { text: "Cancel"; flat: true; onClicked: picker.close() }
    }
}
