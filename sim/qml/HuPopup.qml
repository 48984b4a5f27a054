// A popup of the head unit: centred on its screen and shading only the
// screen, so that the world's control panel stays usable beside it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Popup {
    id: popup
    property Item hu: null
    property string title: ""
    default property alias content: body.data

    parent: hu
    x: hu ? Math.round((hu.width - width) / 2) : 0
    y: hu ? Math.round((hu.height - height) / 2) : 0
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 28
    // A head unit shows and hides its popups at once.
    enter: Transition {}
    exit: Transition {}

    onOpened: if (hu) hu.popupCount += 1
    onClosed: if (hu) hu.popupCount = Math.max(0, hu.popupCount - 1)

    background: Rectangle {
        color: Theme.cardHigh
        radius: 14
        border.color: Theme.line
    }

    contentItem: Column {
        spacing: 18
        Label {
            text: popup.title
            visible: text !== ""
            font.pixelSize: Theme.fontLarge
            font.bold: true
            color: Theme.text
        }
        Column {
            id: body
            spacing: 14
        }
    }
}
