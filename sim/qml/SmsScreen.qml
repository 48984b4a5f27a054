// SMS to phone contacts: one line per number with the latest message's
// time, and the dialog of one contact with its last five messages.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: root
    property Item hu: null
    property var threads: []      // [{phone, name, date}]
    property var dialog: []       // [{date, content, status}]
    property string phone: ""
    property string name: ""
    readonly property bool available: typeof voyantaCtrl.voyantaContactsMsgSend === "function"
    readonly property int contentCount: threads.length + dialog.length + (phone !== "" ? 1 : 0)

    function shown() {
        reloadThreads();
        if (phone !== "")
            reloadDialog();
    }
    function reloadThreads() {
        var model = voyantaCtrl.getVoyantaAllMsgListModel;
        var out = [];
        if (model) {
            for (var r = 0; r < model.count; ++r)
                out.push({ phone: model.text(r, 0), name: model.text(r, 1), date: model.text(r, 2) });
        }
        out.sort(function (a, b) { return a.date < b.date ? 1 : a.date > b.date ? -1 : 0; });
        threads = out;
    }
    function reloadDialog() {
        if (!available || phone === "") {
            dialog = [];
            return;
        }
        var list = voyantaCtrl.getvoyantaContactsMsgDiaListModel();
        var out = [];
        for (var i = 0; i < list.length; ++i)
            out.push({ date: list[i].ContactsDiaMsg_Date, content: list[i].ContactsDiaMsg_Content,
                       status: list[i].ContactsDiaMsg_Status });
        dialog = out;
        dialogView.positionViewAtEnd();
    }
    function openDialog(phoneNumber, contactName) {
        phone = phoneNumber;
        name = contactName || "";
        voyantaCtrl.setvoyantaselectContactsmsgname(name);
        voyantaCtrl.setvoyantaselectContactsmsgphone(phone);
        voyantaCtrl.setCurrentPhoneNum(phone);
        voyantaCtrl.setCurrentPhoneName(name);
        if (available)
            voyantaCtrl.getVoyantaMsgContactUserid(phone);
        reloadDialog();
    }
    function openAt(index) {
        var t = threads[index];
        if (t)
            openDialog(t.phone, t.name);
    }
    function send(text) {
        if (text === undefined)
            text = input.text;
        if (!available || phone === "" || text === "")
            return;
        voyantaCtrl.setDiaSend(true); // the result refreshes this dialog
        voyantaCtrl.voyantaContactsMsgSend(text);
        input.text = "";
    }
    function deleteThread(index) {
        var t = threads[index];
        if (!t || !available)
            return;
        voyantaCtrl.deleteContactsMsgForOne(t.phone);
        if (t.phone === phone)
            closeDialog();
    }
    function closeDialog() {
        phone = "";
        name = "";
        dialog = [];
        if (typeof voyantaCtrl.clearCurrentPhoneNum === "function") {
            voyantaCtrl.clearCurrentPhoneNum();
            voyantaCtrl.clearCurrentPhoneName();
        }
    }

    Connections {
        target: voyantaCtrl
        function onSigSelectMsgAllListChanged() { root.reloadThreads(); }
        function onSigIsDiaSendOkChanged() { root.reloadDialog(); }
        function onSigMsgFailedChanged() { voyantaCtrl.showPromptInfo("The SMS was not sent", true); }
        function onSigUpdateDBChanged() {
            root.reloadThreads();
            if (root.phone !== "")
                root.reloadDialog();
        }
    }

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
                text: "SMS"
                font.pixelSize: Theme.fontLarge
                font.bold: true
            }
            Button {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Clear all"
                flat: true
                enabled: root.available && root.threads.length > 0
                onClicked: {
                    root.closeDialog();
                    voyantaCtrl.clearAllMsgList();
                }
            }
        }
        ListView {
            id: threadView
            y: listHeader.height
            width: parent.width
            height: parent.height - listHeader.height
            clip: true
            model: root.threads
            delegate: ItemDelegate {
                width: threadView.width
                height: 84
                highlighted: modelData.phone === root.phone
                onClicked: root.openAt(index)
                onPressAndHold: root.deleteThread(index)
                contentItem: Item {
                    Avatar { id: av; name: modelData.name || modelData.phone; key: modelData.phone; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        x: av.width + 16
                        width: parent.width - x - 110
                        anchors.verticalCenter: parent.verticalCenter
                        Label { width: parent.width; text: modelData.name || modelData.phone; elide: Text.ElideRight; font.pixelSize: Theme.fontNormal }
                        Label { text: modelData.phone; color: Theme.subtext; font.pixelSize: Theme.fontSmall }
                    }
                    Label {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: Theme.stamp(modelData.date)
                        color: Theme.subtext
                        font.pixelSize: 14
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: root.threads.length === 0
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.available ? "No SMS yet. Choose a contact to write one." : "SMS is not available in this build"
                color: Theme.subtext
            }
        }
    }

    Item {
        id: dialogPane
        x: listPane.width
        width: parent.width - listPane.width
        height: parent.height

        Label {
            anchors.centerIn: parent
            visible: root.phone === ""
            text: "Choose a conversation, or a contact in Contacts"
            color: Theme.subtext
        }
        Rectangle {
            id: dialogHeader
            visible: root.phone !== ""
            width: parent.width
            height: 64
            color: Theme.card
            Label {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: (root.name || root.phone) + (root.name ? "   " + root.phone : "")
                font.pixelSize: Theme.fontLarge
            }
            Button {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Close"
                flat: true
                onClicked: root.closeDialog()
            }
        }
        ListView {
            id: dialogView
            visible: root.phone !== ""
            y: dialogHeader.height + 10
            width: parent.width
            height: parent.height - dialogHeader.height - inputBar.height - 10
            clip: true
            spacing: 12
            model: root.dialog
            header: Label {
                width: dialogView.width
                height: 36
                horizontalAlignment: Text.AlignHCenter
                text: "The last five messages"
                color: Theme.subtext
                font.pixelSize: 14
            }
            delegate: Item {
                width: dialogView.width
                height: smsBody.height
                Rectangle {
                    id: smsBody
                    x: parent.width - width - 24
                    width: Math.min(parent.width * 0.6, smsText.implicitWidth + 32)
                    height: smsText.implicitHeight + 44
                    radius: 14
                    color: modelData.status === "1" ? Theme.bubbleOut : "#5A2A2E"
                    Label {
                        id: smsText
                        x: 16
                        y: 10
                        width: Math.min(implicitWidth, dialogView.width * 0.6 - 32)
                        text: modelData.content
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: Theme.fontNormal
                    }
                    Label {
                        x: 16
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        text: Theme.stamp(modelData.date) + (modelData.status === "1" ? "  ✓ sent" : "  ⚠ not sent")
                        color: "#C0FFFFFF"
                        font.pixelSize: 13
                    }
                }
            }
        }
        Rectangle {
            id: inputBar
            visible: root.phone !== ""
            y: parent.height - height
            width: parent.width
            height: 84
            color: Theme.card
            Row {
                x: 16
                spacing: 12
                anchors.verticalCenter: parent.verticalCenter
                TextField {
                    id: input
                    width: dialogPane.width - 16 - 120 - 12 - 16
                    placeholderText: "SMS to " + (root.name || root.phone)
                    font.pixelSize: Theme.fontNormal
                    onAccepted: root.send()
                }
                Button {
                    width: 120
                    height: 60
                    text: "Send"
                    highlighted: true
                    enabled: root.available && input.text !== ""
                    onClicked: root.send()
                }
            }
        }
    }
}
