// The account's friends and groups, in the sections the controller builds:
// groups first, then friends by the first letter of the pinyin of their
// name, "#" for the rest.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: root
    property Item hu: null
    property var entries: []
    readonly property var sections: {
        var out = [];
        for (var i = 0; i < entries.length; ++i)
            if (entries[i].User_Type === "0")
                out.push({ name: entries[i].User_Name, row: i });
        return out;
    }
    readonly property int contentCount: entries.length - sections.length

    function shown() {
        reload();
    }
    // Copies: the controller deletes its items when it rebuilds the list.
    function reload() {
        var list = voyantaCtrl.getMyList();
        var out = [];
        for (var i = 0; i < list.length; ++i)
            out.push({ User_Id: list[i].User_Id, User_Name: list[i].User_Name, User_Type: list[i].User_Type,
                       Icon_Path: list[i].Icon_Path, Nicksx: list[i].Nicksx });
        entries = out;
    }
    function refresh() {
        voyantaCtrl.appOrganization_Request();
    }
    function openAt(index) {
        var e = entries[index];
        if (e && e.User_Type !== "0")
            hu.openConversation(e.User_Id, e.User_Name, e.User_Type);
    }
    function jumpTo(section) {
        for (var i = 0; i < sections.length; ++i)
            if (sections[i].name === section)
                view.positionViewAtIndex(sections[i].row, ListView.Beginning);
    }

    Connections {
        target: voyantaCtrl
        function onSigMyListChanged() { root.reload(); }
    }

    Item {
        id: header
        width: parent.width
        height: 64
        Label {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Friends and groups"
            font.pixelSize: Theme.fontLarge
            font.bold: true
        }
        Label {
            x: 300
            anchors.verticalCenter: parent.verticalCenter
            text: root.contentCount + " entries"
            color: Theme.subtext
        }
        Button {
            anchors.right: parent.right
            anchors.rightMargin: 80
            anchors.verticalCenter: parent.verticalCenter
            text: "Refresh"
            onClicked: root.refresh()
        }
    }

    ListView {
        id: view
        x: 16
        y: header.height
        width: parent.width - 100
        height: parent.height - header.height
        clip: true
        model: root.entries
        ScrollBar.vertical: ScrollBar {}
        delegate: Loader {
            width: view.width
            sourceComponent: modelData.User_Type === "0" ? sectionRow : entryRow
            property var entry: modelData
            property int row: index
        }
    }

    Component {
        id: sectionRow
        Rectangle {
            height: 40
            color: Theme.background
            Label {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: entry.User_Name
                color: Theme.accent
                font.pixelSize: Theme.fontNormal
                font.bold: true
            }
        }
    }
    Component {
        id: entryRow
        ItemDelegate {
            height: 76
            onClicked: root.openAt(row)
            contentItem: Item {
                Avatar {
                    id: av
                    size: 52
                    name: entry.User_Name || entry.User_Id
                    key: entry.User_Id
                    iconPath: entry.Icon_Path
                    group: entry.User_Type === "3"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    x: av.width + 18
                    anchors.verticalCenter: parent.verticalCenter
                    Label { text: entry.User_Name || ("(" + entry.User_Id + ")"); font.pixelSize: Theme.fontNormal }
                    Label {
                        text: entry.User_Type === "3" ? "Group " + entry.User_Id
                                                       : (entry.Nicksx ? entry.Nicksx + " · " : "") + entry.User_Id
                        color: Theme.subtext
                        font.pixelSize: Theme.fontSmall
                    }
                }
                Label {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Chat ›"
                    color: Theme.accent
                }
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: root.entries.length === 0
        text: voyantaCtrl.isMylistpopShow ? "" : "The directory is empty. Tap Refresh."
        color: Theme.subtext
    }

    // Section bar.
    Column {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: header.height + 8
        spacing: 2
        Repeater {
            model: root.sections
            delegate: Rectangle {
                width: 56
                height: 30
                radius: 6
                color: sectionArea.pressed ? Theme.accentDim : Theme.card
                Text {
                    anchors.centerIn: parent
                    text: modelData.name === "Group" ? "▣" : modelData.name
                    color: Theme.text
                    font.pixelSize: Theme.fontSmall
                }
                MouseArea {
                    id: sectionArea
                    anchors.fill: parent
                    onClicked: root.jumpTo(modelData.name)
                }
            }
        }
    }

    HuPopup {
        hu: root.hu
        objectName: "directoryBusy"
        visible: voyantaCtrl.isMylistpopShow && root.visible
        closePolicy: Popup.NoAutoClose
        Row {
            spacing: 18
            BusyIndicator { running: true }
            Label { text: "Loading the directory…"; anchors.verticalCenter: parent.verticalCenter; font.pixelSize: Theme.fontNormal }
        }
    }
}
