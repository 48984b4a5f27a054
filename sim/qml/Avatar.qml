// A round portrait: the icon file when the head unit has it, else the
// first letter of the name on a colour of its own.
import QtQuick 2.15
import "."

Rectangle {
    id: avatar
    property string name: ""
    property string key: name
    property string iconPath: ""
    property bool group: false
    property int size: 52

    width: size
    height: size
    radius: group ? size / 4 : size / 2
    color: Theme.tint(key)

    readonly property string iconUrl: iconPath ? gui.fileUrl(iconPath) : ""

    Text {
        anchors.centerIn: parent
        visible: avatar.iconUrl === ""
        text: avatar.name ? avatar.name.charAt(0).toUpperCase() : "?"
        color: "white"
        font.pixelSize: avatar.size * 0.45
        font.bold: true
    }
    Image {
        anchors.fill: parent
        anchors.margins: 2
        visible: avatar.iconUrl !== ""
        source: avatar.iconUrl
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size * 2
    }
}
