// A titled block of a screen.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Rectangle {
    id: card
    property string title: ""
    property string subtitle: ""
    default property alias content: body.data
    property alias bodyItem: body

    color: Theme.card
    radius: 12
    border.color: Theme.line
    implicitHeight: header.height + body.implicitHeight + 44

    Column {
        id: header
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 2
        Label {
            text: card.title
            font.pixelSize: Theme.fontNormal + 2
            font.bold: true
            color: Theme.text
        }
        Label {
            text: card.subtitle
            visible: text !== ""
            font.pixelSize: Theme.fontSmall
            color: Theme.subtext
            width: parent.width
            elide: Text.ElideRight
        }
    }
    Column {
        id: body
        x: 20
        y: header.y + header.height + 12
        width: parent.width - 40
        spacing: 10
    }
}
