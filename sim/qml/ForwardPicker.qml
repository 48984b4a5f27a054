// Forwarding a message to a friend or a group of the directory.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

HuPopup {
    id: picker
    title: "Forward to…"
    width: 640
    height: 600

    property var targets: []
    // A copy of what is forwarded: the list item itself may be rebuilt meanwhile.
    property var pending: null

    function startForward(message) {
        if (!message)
            return;
        pending = { type: message.Msg_Type, content: message.Msg_Content, file: message.File_Path };
        var list = voyantaCtrl.getMyList();
        var out = [];
        for (var i = 0; i < list.length; ++i)
            if (list[i].User_Type !== "0")
                out.push({ id: list[i].User_Id, name: list[i].User_Name, type: list[i].User_Type, icon: list[i].Icon_Path });
        targets = out;
        open();
    }
    function forwardTo(index) {
        var t = targets[index];
        if (!t || !pending)
            return;
        voyantaCtrl.setForwardMsg(pending.type === "1" ? pending.content : pending.file);
        voyantaCtrl.setForwardType(pending.type);
        if (pending.type === "2")
            voyantaCtrl.setForwardPlayTime(pending.content);
        voyantaCtrl.appSendMsgRequest_Forward(t.id, t.type);
        close();
        voyantaCtrl.showPromptInfo("Forwarded to " + t.name, true);
    }

    Label {
        visible: picker.pending !== null
        width: 580
        elide: Text.ElideRight
        color: Theme.subtext
        text: !picker.pending ? "" : picker.pending.type === "1" ? "“" + picker.pending.content + "”"
            : picker.pending.type === "2" ? "Voice clip, " + picker.pending.content + "″" : "Picture"
    }
    ListView {
        id: list
        width: 580
        height: 380
        clip: true
        model: picker.targets
        delegate: ItemDelegate {
            width: list.width
            height: 64
            onClicked: picker.forwardTo(index)
            contentItem: Row {
                spacing: 14
                Avatar {
                    size: 40
                    name: modelData.name
                    key: modelData.id
                    iconPath: modelData.icon
                    group: modelData.type === "3"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: modelData.name + (modelData.type === "3" ? "  (group)" : "")
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    Button { text: "Cancel"; flat: true; onClicked: picker.close() }
}
