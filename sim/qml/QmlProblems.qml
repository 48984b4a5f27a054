// Over the HMI developer's screens (--qml DIR): the QML errors and warnings
// of the screens on show, each with its file and line. Empty: nothing shown.
import QtQuick 2.15

Item {
    id: problemsView
    property var problems: []
    visible: problems.length > 0

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(parent.height, list.contentHeight + 24)
        color: "#E6200A0A"
        border.color: "#FF5A4A"

        ListView {
            id: list
            anchors.fill: parent
            anchors.margins: 12
            clip: true
            model: problemsView.problems
            delegate: Text {
                width: list.width
                text: modelData
                color: "#FFD6D0"
                font.family: "monospace"
                font.pixelSize: 15
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
