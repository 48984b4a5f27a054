// One entry of the head unit's navigation rail.
import QtQuick 2.15
import "."

Item {
    id: nav
    property string glyph: ""
    property string label: ""
    property bool selected: false
    property bool dot: false
    property int count: 0
    signal clicked()

    width: Theme.railWidth
    height: 86
    opacity: enabled ? 1 : 0.35

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 12
        color: nav.selected ? Theme.accentDim : (area.pressed ? Theme.cardHigh : "transparent")
    }
    Rectangle {
        visible: nav.selected
        width: 4
        height: 44
        radius: 2
        color: Theme.accent
        anchors.verticalCenter: parent.verticalCenter
        x: 2
    }
    Column {
        anchors.centerIn: parent
        spacing: 4
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: nav.glyph
            color: nav.selected ? "white" : Theme.text
            font.pixelSize: 28
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: nav.label
            color: nav.selected ? "white" : Theme.subtext
            font.pixelSize: Theme.fontSmall
        }
    }
    Rectangle {
        visible: nav.dot || nav.count > 0
        x: parent.width / 2 + 12
        y: 14
        width: Math.max(16, countText.implicitWidth + 10)
        height: 18
        radius: 9
        color: Theme.danger
        Text {
            id: countText
            anchors.centerIn: parent
            text: nav.count > 0 ? String(nav.count) : ""
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: nav.clicked()
    }
}
