// The message line that showPromptInfo() asks the HMI to show: it closes by
// itself after a few seconds when isAutoDisappear is true, else it stays
// until the driver closes it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Rectangle {
    id: line
    property Item hu: null
    property string text: ""
    property bool sticky: false

    visible: false
    anchors.horizontalCenter: parent.horizontalCenter
    // Above the 84 px input rows of the chat and SMS screens, so that it never hides them.
    y: parent.height - height - 96
    width: Math.min(parent.width - 2 * Theme.railWidth, label.implicitWidth + (sticky ? 170 : 64))
    height: 60
    radius: 30
    color: "#F0263445"
    border.color: sticky ? Theme.warn : Theme.accent
    z: 10

    Label {
        id: label
        x: 32
        width: line.width - (line.sticky ? 160 : 64)
        anchors.verticalCenter: parent.verticalCenter
        text: line.text
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: Theme.fontNormal
    }
    Button {
        visible: line.sticky
        text: "OK"
        flat: true
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        onClicked: line.visible = false
    }
    Timer {
        id: hideTimer
        interval: 3500
        onTriggered: line.visible = false
    }

    function show(text, autoDisappear) {
        line.text = text;
        line.sticky = !autoDisappear;
        line.visible = text !== "";
        if (autoDisappear)
            hideTimer.restart();
        else
            hideTimer.stop();
    }

    Connections {
        target: voyantaCtrl
        function onSigShowPromptInfo() {
            line.show(voyantaCtrl.promptInfo, voyantaCtrl.isAutoDisappear);
        }
    }
}
