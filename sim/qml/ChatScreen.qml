// Chat: the conversation list (newest first, unread marks, time stamps) and
// the open conversation (paging, text, voice clips, pictures from USB,
// forwarding, send state).
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: root
    property Item hu: null
    property var conversations: []
    property var messages: []
    property string openId: ""
    property string openName: ""
    property string openType: "1"
    property bool recording: false
    // Bumped when the client reports a downloaded picture.
    property int pictureRevision: 0
    property alias usb: usbPicker
    property alias forwarder: forwardPicker
    readonly property int unreadCount: {
        var n = 0;
        for (var i = 0; i < conversations.length; ++i)
            if (conversations[i].Unread === "1")
                ++n;
        return n;
    }
    readonly property int contentCount: conversations.length + messages.length

    function shown() {
        if (openId === "")
            showList();
        else
            reloadMessages(false);
    }
    // The conversation list is on screen: received messages go to it.
    function showList() {
        voyantaCtrl.setCurrentDialogId("ChatInteraction");
        setConversations(voyantaCtrl.getAutoGroupList());
    }
    // Copies: the controller deletes its items when it rebuilds the list.
    function setConversations(list) {
        var out = [];
        for (var i = 0; i < list.length; ++i)
            out.push({ User_Id: list[i].User_Id, User_Name: list[i].User_Name, User_Type: list[i].User_Type,
                       Icon_Path: list[i].Icon_Path, Msg_Type: list[i].Msg_Type, Msg_Content: list[i].Msg_Content,
                       Msg_Date: list[i].Msg_Date, Unread: list[i].Unread });
        conversations = out;
    }
    function openConversation(id, name, type) {
        openId = String(id);
        openName = name || "";
        openType = type === "3" ? "3" : "1";
        voyantaCtrl.setCurrentUseId(openId);
        voyantaCtrl.currentDialogType = openType;
        voyantaCtrl.currentDialogName = openName;
        voyantaCtrl.setCurrentDialogId(openId);
        if (openType === "3")
            voyantaCtrl.selAutoGroupListforGroup(openId);
        else
            voyantaCtrl.selAutoGroupListforId(openId);
        voyantaCtrl.updateMsgTblforReaded(openId);
        reloadMessages(false);
        setConversations(voyantaCtrl.getAutoGroupList());
    }
    function openConversationAt(index) {
        var c = conversations[index];
        if (c)
            openConversation(c.User_Id, c.User_Name, c.User_Type);
    }
    function closeConversation() {
        voyantaCtrl.cleanMsgListOfUserId();
        openId = "";
        messages = [];
        showList();
    }
    function reloadMessages(keepTop) {
        messages = voyantaCtrl.getAutoGroupListforId();
        if (keepTop)
            messageView.positionViewAtBeginning();
        else
            messageView.positionViewAtEnd();
    }
    function loadEarlier() {
        if (openType === "3")
            voyantaCtrl.loadMoreMsgforGroup();
        else
            voyantaCtrl.loadMoreMsgforId();
        reloadMessages(true);
    }
    function sendText(text) {
        if (text === undefined)
            text = input.text;
        if (openId === "" || text === "")
            return;
        voyantaCtrl.appSendMsgText_Request(text);
        input.text = "";
        reloadMessages(false);
    }
    // Press and hold the microphone: the clip is sent when it is released.
    function startRecording() {
        if (openId === "" || recording)
            return;
        recording = true;
        voyantaCtrl.getTimeForSpeechStart();
        voyantaCtrl.startSpeech();
    }
    function stopRecording() {
        if (!recording)
            return;
        recording = false;
        voyantaCtrl.getTimeForSpeechStop();
        voyantaCtrl.stopSpeech();
        reloadMessages(false);
    }
    function play(index) {
        var m = messages[index];
        if (m && m.Msg_Type === "2")
            voyantaCtrl.playSpeech(m.File_Path);
    }
    function openUsbPicker() {
        usbPicker.openPicker();
    }
    function forward(index) {
        forwardPicker.startForward(messages[index]);
    }
    function deleteMessage(index) {
        var m = messages[index];
        if (!m)
            return;
        voyantaCtrl.setAutoGrpMsgIndex(m.Index, index);
        voyantaCtrl.deleteMsgforOne();
    }
    function deleteConversation(index) {
        var c = conversations[index];
        if (!c)
            return;
        if (c.User_Id === openId)
            closeConversation();
        voyantaCtrl.deleteMsgforId(index, c.User_Id);
    }
    function summary(m) {
        if (m.Msg_Type === "2")
            return "[Voice " + m.Msg_Content + "″]";
        if (m.Msg_Type === "3")
            return "[Picture]";
        return m.Msg_Content;
    }

    Connections {
        target: voyantaCtrl
        function onSigAutoGroupMsgListChanged() {
            root.setConversations(voyantaCtrl.getAutoGroupList());
        }
        function onSigAutoGroupMsgListReceiveUpdate() {
            root.setConversations(voyantaCtrl.getAutoGroupListForUpdate());
            if (!root.visible)
                voyantaCtrl.addItem(1); // "AutoGroup" in the notification centre
        }
        function onSigAutoGrpMsgListForIdChanged() {
            if (root.openId !== "")
                root.reloadMessages(false);
        }
        function onSigImageFileDownLoadSuccess() {
            root.pictureRevision += 1;
        }
        function onIsAlreadyLoginChanged() {
            if (!voyantaCtrl.isAlreadyLogin) {
                root.openId = "";
                root.messages = [];
                root.conversations = [];
            }
        }
        function onSig_cleanDataFinishChanged() {
            root.openId = "";
            root.messages = [];
            root.conversations = [];
        }
    }

    // ---- conversation list ----
    Rectangle {
        id: listPane
        width: 420
        height: parent.height
        color: Theme.panel

        Item {
            id: listHeader
            width: parent.width
            height: 64
            Label {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "Chats"
                font.pixelSize: Theme.fontLarge
                font.bold: true
            }
            Button {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Delete all"
                flat: true
                enabled: root.conversations.length > 0
                onClicked: {
                    root.closeConversation();
                    voyantaCtrl.deleteAllMsg();
                }
            }
        }
        ListView {
            id: conversationView
            y: listHeader.height
            width: parent.width
            height: parent.height - listHeader.height
            clip: true
            model: root.conversations
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                width: conversationView.width
                height: 88
                highlighted: modelData.User_Id === root.openId
                onClicked: root.openConversationAt(index)
                onPressAndHold: root.deleteConversation(index)
                contentItem: Item {
                    Avatar {
                        id: av
                        name: modelData.User_Name || modelData.User_Id
                        key: modelData.User_Id
                        iconPath: modelData.Icon_Path
                        group: modelData.User_Type === "3"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        id: nameLabel
                        x: av.width + 16
                        y: 8
                        width: parent.width - x - dateLabel.width - 10
                        text: (modelData.User_Type === "3" ? "▣ " : "") + (modelData.User_Name || modelData.User_Id)
                        font.pixelSize: Theme.fontNormal
                        font.bold: modelData.Unread === "1"
                        elide: Text.ElideRight
                    }
                    Label {
                        id: dateLabel
                        anchors.right: parent.right
                        anchors.baseline: nameLabel.baseline
                        // The date part of "hh:mm:ss/dd.MM.yyyy" is enough here.
                        text: modelData.Msg_Date.indexOf("/") > 0 ? modelData.Msg_Date.split("/")[1] : modelData.Msg_Date
                        color: Theme.subtext
                        font.pixelSize: 14
                    }
                    Label {
                        x: nameLabel.x
                        y: nameLabel.y + nameLabel.height + 4
                        width: parent.width - x - 30
                        text: root.summary(modelData)
                        color: Theme.subtext
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        anchors.right: parent.right
                        y: nameLabel.y + nameLabel.height + 8
                        visible: modelData.Unread === "1"
                        width: 14
                        height: 14
                        radius: 7
                        color: Theme.danger
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: root.conversations.length === 0
                text: "No conversations yet"
                color: Theme.subtext
            }
        }
    }

    // ---- open conversation ----
    Item {
        id: dialogPane
        x: listPane.width
        width: parent.width - listPane.width
        height: parent.height

        Label {
            anchors.centerIn: parent
            visible: root.openId === ""
            text: "Choose a conversation, or a friend in the directory"
            color: Theme.subtext
        }

        Rectangle {
            id: dialogHeader
            visible: root.openId !== ""
            width: parent.width
            height: 64
            color: Theme.card
            Avatar {
                id: headerAvatar
                x: 16
                size: 44
                name: root.openName || root.openId
                key: root.openId
                group: root.openType === "3"
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                x: headerAvatar.x + headerAvatar.width + 14
                anchors.verticalCenter: parent.verticalCenter
                text: (root.openName || root.openId) + (root.openType === "3" ? "  (group)" : "")
                font.pixelSize: Theme.fontLarge
            }
            Button {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Close"
                flat: true
                onClicked: root.closeConversation()
            }
        }

        ListView {
            id: messageView
            visible: root.openId !== ""
            y: dialogHeader.height
            width: parent.width
            height: parent.height - dialogHeader.height - inputBar.height
            clip: true
            spacing: 10
            model: root.messages
            ScrollBar.vertical: ScrollBar {}
            header: Item {
                width: messageView.width
                height: 56
                Button {
                    anchors.centerIn: parent
                    text: "Earlier messages"
                    flat: true
                    onClicked: root.loadEarlier()
                }
            }
            delegate: MessageBubble {
                width: messageView.width
                message: modelData
                pictureRevision: root.pictureRevision
                onPlayRequested: root.play(index)
                onResendRequested: voyantaCtrl.appResendMsg_Request(modelData.Index)
                onActionsRequested: {
                    messageMenu.index = index;
                    messageMenu.popup();
                }
            }
        }

        Rectangle {
            id: inputBar
            visible: root.openId !== ""
            y: parent.height - height
            width: parent.width
            height: 84
            color: Theme.card
            Row {
                x: 16
                spacing: 12
                anchors.verticalCenter: parent.verticalCenter
                Button {
                    id: micButton
                    width: 64
                    height: 60
                    contentItem: Text {
                        text: root.recording ? "● REC" : "Voice"
                        color: root.recording ? Theme.danger : Theme.text
                        font.pixelSize: Theme.fontSmall
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onPressed: root.startRecording()
                    onReleased: root.stopRecording()
                }
                TextField {
                    id: input
                    width: dialogPane.width - 16 - 64 - 110 - 120 - 4 * 12 - 16
                    placeholderText: "Message to " + (root.openName || root.openId)
                    font.pixelSize: Theme.fontNormal
                    onAccepted: root.sendText()
                }
                Button {
                    width: 110
                    height: 60
                    text: "Picture"
                    enabled: voyantaCtrl.isUsbConnected
                    onClicked: root.openUsbPicker()
                }
                Button {
                    width: 120
                    height: 60
                    text: "Send"
                    highlighted: true
                    enabled: input.text !== ""
                    onClicked: root.sendText()
                }
            }
        }
    }

    Menu {
        id: messageMenu
        property int index: -1
        MenuItem { text: "Forward…"; onTriggered: root.forward(messageMenu.index) }
        MenuItem { text: "Delete"; onTriggered: root.deleteMessage(messageMenu.index) }
    }

    UsbPicker {
        id: usbPicker
        objectName: "usbPicker"
        hu: root.hu
        onPictureSent: root.reloadMessages(false)
    }

    ForwardPicker {
        id: forwardPicker
        objectName: "forwardPicker"
        hu: root.hu
    }
}
