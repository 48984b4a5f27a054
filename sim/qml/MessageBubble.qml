// One message of the open conversation: the time stamp when the message
// carries one, the bubble (text, voice clip or picture) and, for a sent
// message, its send state.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: bubble
    property var message: null
    property int pictureRevision: 0
    signal playRequested()
    signal actionsRequested()
    signal resendRequested()

    readonly property bool sent: message && message.SndOrRcv === "0"
    readonly property string kind: message ? message.Msg_Type : "1"
    readonly property string pictureUrl: message && kind === "3" ? gui.fileUrl(message.File_Path) : ""

    height: (stampLabel.visible ? stampLabel.height + 6 : 0) + Math.max(body.height, 48) + 4

    Label {
        id: stampLabel
        visible: bubble.message && bubble.message.Displaytime === "1"
        anchors.horizontalCenter: parent.horizontalCenter
        text: bubble.message ? bubble.message.Msg_Date : ""
        color: Theme.subtext
        font.pixelSize: 14
    }

    Avatar {
        id: partner
        visible: !bubble.sent
        x: 16
        y: body.y
        size: 44
        name: bubble.message ? (bubble.message.User_Name || bubble.message.User_Id) : ""
        key: bubble.message ? bubble.message.User_Id : ""
        iconPath: bubble.message ? bubble.message.Icon_Path : ""
    }

    Rectangle {
        id: body
        y: stampLabel.visible ? stampLabel.height + 6 : 0
        x: bubble.sent ? bubble.width - width - 70 : 72
        width: Math.min(bubble.width * 0.62, content.implicitWidth + 32)
        height: content.implicitHeight + 24
        radius: 14
        color: bubble.sent ? Theme.bubbleOut : Theme.bubbleIn

        Column {
            id: content
            x: 16
            y: 12
            width: body.width - 32
            Label {
                visible: bubble.kind === "1"
                width: Math.min(implicitWidth, bubble.width * 0.62 - 32)
                text: bubble.message ? bubble.message.Msg_Content : ""
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontNormal
                color: "white"
            }
            Row {
                visible: bubble.kind === "2"
                spacing: 10
                Text { text: "▶"; color: "white"; font.pixelSize: Theme.fontLarge }
                Rectangle {
                    width: 40 + 12 * Math.min(20, Number(bubble.message ? bubble.message.Msg_Content : 0) || 0)
                    height: 6
                    radius: 3
                    color: "#80FFFFFF"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: (bubble.message ? bubble.message.Msg_Content : "") + "″"
                    color: "white"
                    font.pixelSize: Theme.fontNormal
                }
            }
            Image {
                visible: bubble.kind === "3"
                width: 240
                height: bubble.kind === "3" ? 170 : 0
                fillMode: Image.PreserveAspectCrop
                source: bubble.pictureUrl !== "" ? bubble.pictureUrl + "#" + bubble.pictureRevision : ""
                sourceSize.width: 480
                Rectangle {
                    anchors.fill: parent
                    visible: bubble.pictureUrl === ""
                    color: "#40000000"
                    Label {
                        anchors.centerIn: parent
                        text: "Picture loading…"
                        color: Theme.subtext
                    }
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: bubble.kind === "2" ? bubble.playRequested() : bubble.actionsRequested()
            onPressAndHold: bubble.actionsRequested()
        }
    }

    // Send state of a sent message: "1" sending, "2" failed, "0" delivered.
    Label {
        visible: bubble.sent
        anchors.right: body.left
        anchors.rightMargin: 10
        anchors.bottom: body.bottom
        text: !bubble.message ? "" : bubble.message.SendStatus === "1" ? "sending…"
            : bubble.message.SendStatus === "2" ? "⚠ not sent" : "✓"
        color: bubble.message && bubble.message.SendStatus === "2" ? Theme.danger : Theme.subtext
        font.pixelSize: 14
        // A failed message goes again with a tap on its state.
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            enabled: bubble.message && bubble.message.SendStatus === "2"
            onClicked: bubble.resendRequested()
        }
    }
    Text {
        visible: !bubble.sent
        anchors.left: body.right
        anchors.leftMargin: 10
        anchors.bottom: body.bottom
        text: "⤷"
        color: Theme.subtext
        font.pixelSize: 18
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: bubble.actionsRequested()
        }
    }
}
