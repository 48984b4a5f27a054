// The head unit's status bar: clock, user, network and devices.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Rectangle {
    id: bar
    property Item hu: null
    color: Theme.panel

    property date now: new Date()
    property bool tbox: voyantaCtrl.getTboxConnectedValue()
    property bool wifi: voyantaCtrl.getWifiConnectedValue()

    Timer {
        interval: 1000
        running: true
        repeat: true
        onTriggered: bar.now = new Date()
    }
    Connections {
        target: voyantaCtrl
        function onSigTBoxConnectChanged() { bar.tbox = voyantaCtrl.getTboxConnectedValue(); }
        function onSigWifiConnectChanged() { bar.wifi = voyantaCtrl.getWifiConnectedValue(); }
    }

    Text {
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        text: Qt.formatTime(bar.now, "hh:mm")
        color: Theme.text
        font.pixelSize: Theme.fontLarge
        font.bold: true
    }
    Text {
        x: Theme.railWidth + 16
        anchors.verticalCenter: parent.verticalCenter
        text: "Voyanta" + (bar.hu && bar.hu.userName ? "  ·  " + bar.hu.userName : "")
        color: Theme.subtext
        font.pixelSize: Theme.fontNormal
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Badge {
            text: "Net: " + (["Auto", "TBox", "WiFi"][voyantaCtrl.networkType] || voyantaCtrl.networkType)
            activeColor: Theme.accent
        }
        Badge { text: "TBox"; active: bar.tbox }
        Badge { text: "WiFi"; active: bar.wifi }
        Badge {
            text: bar.hu && bar.hu.flowState === "reminded" ? "Data used up"
                : bar.hu && bar.hu.flowState === "off" ? "Mobile data off" : "Mobile data"
            active: bar.hu && bar.hu.flowState !== "off"
            activeColor: bar.hu && bar.hu.flowState === "reminded" ? Theme.warn : Theme.ok
        }
        Badge { text: "USB"; active: voyantaCtrl.isUsbConnected }
        Badge {
            text: voyantaCtrl.isBtConnected ? "BT " + (voyantaCtrl.nameOfBTDevice || voyantaCtrl.macAddrOfBTDevice) : "BT"
            active: voyantaCtrl.isBtConnected
            activeColor: Theme.accent
        }
    }
}
