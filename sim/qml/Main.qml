// voyanta-sim's window: the head unit's screen (1280x720) and, beside it,
// the control panel of the simulated world.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

ApplicationWindow {
    id: window
    width: Theme.screenWidth + panel.width
    height: Theme.screenHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    title: "voyanta-sim — head unit " + Theme.screenWidth + "x" + Theme.screenHeight
    color: Theme.background
    visible: false

    HeadUnit {
        id: headUnit
        x: 0
        y: 0
    }

    ControlPanel {
        id: panel
        x: Theme.screenWidth
        width: 460
        height: Theme.screenHeight
        headUnit: headUnit
    }
}
