// A small state label of the status bar.
import QtQuick 2.15
import "."

Rectangle {
    id: badge
    property string text: ""
    property bool active: true
    property color activeColor: Theme.ok

    height: 30
    width: label.implicitWidth + 30
    radius: 15
    color: active ? Qt.rgba(activeColor.r, activeColor.g, activeColor.b, 0.18) : "transparent"
    border.color: active ? activeColor : Theme.line

    Rectangle {
        width: 8
        height: 8
        radius: 4
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        color: badge.active ? badge.activeColor : Theme.subtext
    }
    Text {
        id: label
        x: 22
        anchors.verticalCenter: parent.verticalCenter
        text: badge.text
        color: badge.active ? Theme.text : Theme.subtext
        font.pixelSize: Theme.fontSmall
    }
}
