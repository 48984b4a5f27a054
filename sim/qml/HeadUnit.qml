// The head unit's screen: status bar, navigation rail, the screens, the
// prompt line and the popups. Everything it knows of the service comes from
// the controller `voyantaCtrl`, through its properties, methods and signals.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "."

Item {
    id: hu
    objectName: "headUnit"
    width: Theme.screenWidth
    height: Theme.screenHeight
    clip: true

    // Name of the screen on show: login, chat, directory, contacts, sms,
    // notices, settings.
    property string current: "login"
    property string userName: ""
    property string vin: ""
    property bool appReady: false
    property int popupCount: 0
    property bool loggedIn: voyantaCtrl.isAlreadyLogin
    // Bumped when a notification-centre signal arrives, so bindings re-read.
    property int noticeRevision: 0
    // The data-usage state the controller announced last.
    property string flowState: "unknown"

    readonly property Item currentItem: screenItem(current)
    // What the current screen shows (rows, items): 0 means an empty screen.
    readonly property int contentCount: currentItem ? currentItem.contentCount : 0

    function screenItem(name) {
        switch (name) {
        case "login": return loginScreen;
        case "chat": return chatScreen;
        case "directory": return directoryScreen;
        case "contacts": return contactsScreen;
        case "sms": return smsScreen;
        case "notices": return noticesScreen;
        case "settings": return settingsScreen;
        }
        return null;
    }
    function showScreen(name) {
        if (!screenItem(name))
            return;
        // A passing prompt belongs to the screen it was shown on.
        if (current !== name && !promptLine.sticky)
            promptLine.visible = false;
        if (current === name && currentItem)
            currentItem.shown();
        current = name;
    }
    onCurrentChanged: if (currentItem) currentItem.shown()

    function openConversation(id, name, type) {
        showScreen("chat");
        chatScreen.openConversation(id, name, type);
    }
    function openSms(phone, name) {
        showScreen("sms");
        smsScreen.openDialog(phone, name);
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    StatusBar {
        id: statusBar
        hu: hu
        width: parent.width
        height: Theme.statusHeight
    }

    Rectangle {
        id: rail
        y: Theme.statusHeight
        width: Theme.railWidth
        height: parent.height - Theme.statusHeight
        color: Theme.panel

        Column {
            y: 6
            NavButton {
                glyph: "☺"
                label: hu.loggedIn ? "Account" : "Login"
                selected: hu.current === "login"
                onClicked: hu.loggedIn ? hu.showScreen("settings") : hu.showScreen("login")
            }
            NavButton {
                glyph: "✉"
                label: "Chat"
                enabled: hu.loggedIn
                selected: hu.current === "chat"
                count: chatScreen.unreadCount
                onClicked: hu.showScreen("chat")
            }
            NavButton {
                glyph: "☷"
                label: "Directory"
                enabled: hu.loggedIn
                selected: hu.current === "directory"
                onClicked: hu.showScreen("directory")
            }
            NavButton {
                glyph: "☎"
                label: "Contacts"
                enabled: hu.loggedIn
                selected: hu.current === "contacts"
                onClicked: hu.showScreen("contacts")
            }
            NavButton {
                glyph: "✆"
                label: "SMS"
                enabled: hu.loggedIn
                selected: hu.current === "sms"
                onClicked: hu.showScreen("sms")
            }
            NavButton {
                glyph: "⚑"
                label: "Notices"
                selected: hu.current === "notices"
                dot: !voyantaCtrl.isMsgReaded
                count: noticesScreen.contentCount
                onClicked: hu.showScreen("notices")
            }
            NavButton {
                glyph: "⚙"
                label: "Settings"
                selected: hu.current === "settings"
                onClicked: hu.showScreen("settings")
            }
        }
    }

    Item {
        id: stage
        x: Theme.railWidth
        y: Theme.statusHeight
        width: parent.width - Theme.railWidth
        height: parent.height - Theme.statusHeight

        LoginScreen { id: loginScreen; objectName: "loginScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "login" }
        ChatScreen { id: chatScreen; objectName: "chatScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "chat" }
        DirectoryScreen { id: directoryScreen; objectName: "directoryScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "directory" }
        ContactsScreen { id: contactsScreen; objectName: "contactsScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "contacts" }
        SmsScreen { id: smsScreen; objectName: "smsScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "sms" }
        NoticesScreen { id: noticesScreen; objectName: "noticesScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "notices" }
        SettingsScreen { id: settingsScreen; objectName: "settingsScreen"; hu: hu; anchors.fill: parent; visible: hu.current === "settings" }
    }

    // Shade under the open popups: the screen is not usable meanwhile.
    Rectangle {
        anchors.fill: parent
        visible: hu.popupCount > 0
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
        }
    }

    PromptLine {
        id: promptLine
        hu: hu
        objectName: "promptLine"
    }

    // ---- the controller's life cycle and the signals that change screens ----
    Connections {
        target: voyantaCtrl
        function onVoyantaAppReady() {
            hu.appReady = true;
        }
        function onToShowMainPage() {
            promptLine.visible = false;
            voyantaCtrl.getAccountListDisplay();
            var names = voyantaCtrl.getNameList();
            hu.userName = names.length > 0 ? names[0].name : "";
            // The directory gives the chat partners their names.
            voyantaCtrl.appOrganization_Request();
            hu.showScreen("chat");
        }
        function onSig_isLogoutSuccess() {
            hu.userName = "";
            hu.showScreen("login");
        }
        function onSigFlowDefaultChanged() { hu.flowState = "default"; }
        function onSigFlowNormalChanged() { hu.flowState = "normal"; }
        function onSigFlowRemindedChanged() { hu.flowState = "reminded"; }
        function onSigAutoDisconnectChanged() { hu.flowState = "off"; }
        function onSigNetworkOffChanged() { hu.flowState = "off"; }
        function onSigNewMsgListChanged() { hu.noticeRevision += 1; }
        function onSigIsMsgReadedChanged() { hu.noticeRevision += 1; }
    }

    Component.onCompleted: {
        // What the head unit does when it opens the app.
        hu.vin = voyantaCtrl.getVincodeFromCfg();
        voyantaCtrl.setVinOfCar(hu.vin);
        voyantaCtrl.startVoyantaApp();
        showScreen("login");
    }
}
