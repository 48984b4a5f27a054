// The notification centre: one entry per kind, the newest first; the
// "Send to Car" entry stays unread until navigation has read the notice or
// the driver dismisses it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: root
    property Item hu: null
    property var items: []
    readonly property int contentCount: items.length

    function shown() {
        reload();
    }
    function reload() {
        var list = voyantaCtrl.getNewMsgList();
        var out = [];
        for (var i = 0; i < list.length; ++i)
            out.push({ text: list[i].itemtext, type: list[i].itemtype });
        items = out;
    }
    function glyph(type) {
        return ["", "✉", "☎", "ℹ", "⟳", "➤"][type] || "•";
    }
    function detail(type) {
        switch (type) {
        case 1: return "New chat messages";
        case 2: return "The phone's contacts were synchronised";
        case 3: return "A notice of the service";
        case 4: return "A new software version is available";
        case 5: return voyantaCtrl.isMsgReaded ? "A destination from the phone; navigation has read it"
                                               : "A destination from the phone, not yet read by navigation";
        }
        return "";
    }
    function open(index) {
        var item = items[index];
        if (!item)
            return;
        if (item.type === 1)
            hu.showScreen("chat");
        else if (item.type === 2)
            hu.showScreen("contacts");
    }
    function dismiss(index) {
        voyantaCtrl.ignoreItem(index);
    }

    Connections {
        target: voyantaCtrl
        function onSigNewMsgListChanged() { root.reload(); }
        function onNewSendtoCarChanged() { root.reload(); }
    }

    Item {
        id: header
        width: parent.width
        height: 72
        Label {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Notifications"
            font.pixelSize: Theme.fontLarge
            font.bold: true
        }
        Badge {
            x: 240
            anchors.verticalCenter: parent.verticalCenter
            text: voyantaCtrl.isMsgReaded ? "Send to Car: read" : "Send to Car: unread"
            active: !voyantaCtrl.isMsgReaded
            activeColor: Theme.warn
        }
    }

    Column {
        x: 24
        y: header.height
        width: parent.width - 48
        spacing: 12

        Repeater {
            model: root.items
            delegate: Rectangle {
                width: parent.width
                height: 96
                radius: 12
                color: Theme.card
                border.color: modelData.type === 5 && !voyantaCtrl.isMsgReaded ? Theme.warn : Theme.line
                Rectangle {
                    id: icon
                    x: 18
                    width: 60
                    height: 60
                    radius: 30
                    anchors.verticalCenter: parent.verticalCenter
                    color: modelData.type === 5 ? Theme.warn : Theme.accentDim
                    Text {
                        anchors.centerIn: parent
                        text: root.glyph(modelData.type)
                        color: "white"
                        font.pixelSize: 28
                    }
                }
                Column {
                    x: icon.x + icon.width + 20
                    anchors.verticalCenter: parent.verticalCenter
                    Label { text: modelData.text; font.pixelSize: Theme.fontLarge }
                    Label { text: root.detail(modelData.type); color: Theme.subtext; font.pixelSize: Theme.fontSmall }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Button {
                        text: "Open"
                        visible: modelData.type === 1 || modelData.type === 2
                        onClicked: root.open(index)
                    }
                    Button {
                        text: "Dismiss"
                        flat: true
                        onClicked: root.dismiss(index)
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 96
            radius: 12
            visible: root.hu && (root.hu.flowState === "reminded" || root.hu.flowState === "off")
            color: "#33FFB547"
            border.color: Theme.warn
            Column {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    text: root.hu && root.hu.flowState === "off" ? "Mobile data switched off" : "Mobile data used up"
                    font.pixelSize: Theme.fontLarge
                }
                Label {
                    // Re-read whenever the announced state changes.
                    text: (root.hu ? root.hu.flowState : "") && "Used " + voyantaCtrl.getConfValue(1) + " of " + voyantaCtrl.getConfValue(0)
                          + " — see Settings › Mobile data"
                    color: Theme.subtext
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: root.items.length === 0
        text: "No notifications"
        color: Theme.subtext
    }
}
