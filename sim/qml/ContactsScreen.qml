// Phone contacts uploaded from the phone: synchronisation with its popups,
// the list from the head unit's database in initial-letter order, the
// letter bar and a search field; a contact opens its SMS conversation.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Item {
    id: root
    property Item hu: null
    // [{name, phone}] in the order of the controller's database model.
    property var contacts: []
    property string search: ""
    readonly property var shownContacts: {
        var s = search.toLowerCase();
        if (s === "")
            return contacts;
        var out = [];
        for (var i = 0; i < contacts.length; ++i)
            if (contacts[i].name.toLowerCase().indexOf(s) >= 0 || contacts[i].phone.indexOf(s) >= 0)
                out.push(contacts[i]);
        return out;
    }
    readonly property bool available: typeof voyantaCtrl.selectPhoneBookList === "function"
    readonly property int contentCount: shownContacts.length
    readonly property var letters: ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "#"]

    function shown() {
        reload();
    }
    function reload() {
        var model = voyantaCtrl.getPhoneListFromDB;
        var out = [];
        if (model) {
            for (var r = 0; r < model.count; ++r)
                out.push({ name: model.text(r, 0), phone: model.text(r, 1) });
        }
        contacts = out;
    }
    function synchronise() {
        if (!available) {
            voyantaCtrl.showPromptInfo("Contacts are not available in this build", true);
            return;
        }
        voyantaCtrl.setIsSynchroPopupDisplay(true);
        voyantaCtrl.selectPhoneBookList();
    }
    function setSearch(text) {
        searchField.text = text;
    }
    // The letter bar asks the controller for the row at which a letter begins.
    function jumpTo(letter) {
        if (typeof voyantaCtrl.getVYInitialSearchIndex !== "function")
            return;
        searchField.text = "";
        var row = voyantaCtrl.getVYInitialSearchIndex(letter);
        if (row >= 0 && row < shownContacts.length)
            view.positionViewAtIndex(row, ListView.Beginning);
    }
    function smsTo(index) {
        var c = shownContacts[index];
        if (c)
            hu.openSms(c.phone, c.name);
    }

    Connections {
        target: voyantaCtrl
        function onSigUpdateDBChanged() { root.reload(); }
        function onSigSynchroSuccessChanged() {
            voyantaCtrl.showPromptInfo("Contacts synchronised", true);
            voyantaCtrl.addItem(2); // "Contacts" in the notification centre
        }
        function onSigSynchroFaildChanged() {
            voyantaCtrl.showPromptInfo("Contact synchronisation failed", true);
        }
        function onSigContactsNotuploadChanged() {
            voyantaCtrl.showPromptInfo("No contacts have been uploaded from the phone", false);
        }
    }

    Item {
        id: header
        width: parent.width
        height: 72
        Label {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Contacts"
            font.pixelSize: Theme.fontLarge
            font.bold: true
        }
        TextField {
            id: searchField
            x: 200
            width: 420
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "Search name or number"
            font.pixelSize: Theme.fontNormal
            onTextChanged: root.search = text
        }
        Label {
            x: searchField.x + searchField.width + 20
            anchors.verticalCenter: parent.verticalCenter
            text: root.search === "" ? root.contacts.length + " contacts"
                                     : root.shownContacts.length + " of " + root.contacts.length
            color: Theme.subtext
        }
        Button {
            anchors.right: parent.right
            anchors.rightMargin: 80
            anchors.verticalCenter: parent.verticalCenter
            text: "Sync from phone"
            highlighted: true
            onClicked: root.synchronise()
        }
    }

    ListView {
        id: view
        x: 16
        y: header.height
        width: parent.width - 100
        height: parent.height - header.height
        clip: true
        model: root.shownContacts
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            width: view.width
            height: 72
            onClicked: root.smsTo(index)
            contentItem: Item {
                Avatar {
                    id: av
                    size: 48
                    name: modelData.name
                    key: modelData.phone
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    x: av.width + 18
                    anchors.verticalCenter: parent.verticalCenter
                    Label { text: modelData.name; font.pixelSize: Theme.fontNormal }
                    Label { text: modelData.phone; color: Theme.subtext; font.pixelSize: Theme.fontSmall }
                }
                Button {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "SMS"
                    flat: true
                    onClicked: root.smsTo(index)
                }
            }
        }
        Label {
            anchors.centerIn: parent
            visible: root.shownContacts.length === 0
            text: !root.available ? "Contacts are not available in this build"
                : root.contacts.length === 0 ? "No contacts on the head unit. Tap “Sync from phone”." : "No match"
            color: Theme.subtext
        }
    }

    // Letter bar.
    Column {
        anchors.right: parent.right
        anchors.rightMargin: 20
        // Starts a little into the header so that "#" keeps clear of the screen's bottom edge.
        y: header.height - 10
        Repeater {
            model: root.letters
            delegate: Text {
                width: 44
                height: 22
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData
                color: letterArea.pressed ? Theme.accent : Theme.subtext
                font.pixelSize: 15
                font.bold: true
                MouseArea {
                    id: letterArea
                    anchors.fill: parent
                    onClicked: root.jumpTo(modelData)
                }
            }
        }
    }

    HuPopup {
        hu: root.hu
        objectName: "synchroBusy"
        visible: voyantaCtrl.isSynchroPopupDisplay && root.visible
        closePolicy: Popup.NoAutoClose
        Row {
            spacing: 18
            BusyIndicator { running: true }
            Label {
                text: "Synchronising the contacts of the phone…"
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: Theme.fontNormal
            }
        }
    }
}
