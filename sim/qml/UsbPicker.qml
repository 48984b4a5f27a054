// Picture from USB storage: folders to browse, the pictures of the current
// folder, and sending the chosen one into the open conversation.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

HuPopup {
    id: picker
    title: "Picture from USB"
    width: 1000
    height: 600
    signal pictureSent()

    property var folders: []
    property var images: []
    // Folder names from the stick's root down to the current folder.
    property var trail: []

    function reload() {
        var all = voyantaCtrl.getFolderList();
        var out = [];
        for (var i = 0; i < all.length; ++i)
            if (all[i].Type === "1")
                out.push({ name: all[i].ImgName, id: all[i].Item_ID });
        folders = out;
        var pics = voyantaCtrl.getImageList();
        var imgs = [];
        for (var k = 0; k < pics.length; ++k)
            imgs.push({ name: pics[k].ImgName, uri: pics[k].ImgUri });
        images = imgs;
    }
    function openPicker() {
        if (!voyantaCtrl.isUsbConnected) {
            voyantaCtrl.showPromptInfo("No USB storage connected", true);
            return;
        }
        voyantaCtrl.getFatherFolder();
        voyantaCtrl.get_Folder_Image();
        trail = [];
        reload();
        open();
    }
    function openFolder(index) {
        var f = folders[index];
        if (!f)
            return;
        voyantaCtrl.get_Folder_All(f.id);
        voyantaCtrl.get_Folder_Image();
        trail = trail.concat([f.name]);
        reload();
    }
    function up() {
        trail = trail.slice(0, Math.max(0, trail.length - 1));
        voyantaCtrl.getFatherFolder();
        voyantaCtrl.get_Folder_Image();
        reload();
    }
    function send(index) {
        if (!images[index])
            return;
        voyantaCtrl.setIndexOfImgList(index);
        voyantaCtrl.appSendMsgImage_Request();
        close();
        pictureSent();
    }

    Connections {
        target: voyantaCtrl
        function onIsUsbConnectedChanged() {
            if (!voyantaCtrl.isUsbConnected && picker.opened)
                picker.close();
        }
    }

    Row {
        spacing: 12
        Button { text: "▲ Up"; onClicked: picker.up() }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: ["USB"].concat(picker.trail).join("  ›  ")
            color: Theme.subtext
            font.pixelSize: Theme.fontNormal
        }
    }
    Flow {
        width: 940
        spacing: 10
        Repeater {
            model: picker.folders
            delegate: Button {
                text: "▸ " + modelData.name
                onClicked: picker.openFolder(index)
            }
        }
    }
    GridView {
        id: grid
        width: 940
        height: 600 - 56 - 230 + (picker.folders.length === 0 ? 56 : 0)
        clip: true
        cellWidth: 188
        cellHeight: 170
        model: picker.images
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 6
                radius: 8
                color: Theme.card
                border.color: pickArea.pressed ? Theme.accent : Theme.line
                Image {
                    x: 6
                    y: 6
                    width: parent.width - 12
                    height: parent.height - 40
                    fillMode: Image.PreserveAspectCrop
                    source: modelData.uri
                    sourceSize.width: 320
                }
                Label {
                    x: 8
                    width: parent.width - 16
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    text: modelData.name
                    elide: Text.ElideMiddle
                    font.pixelSize: 14
                }
                MouseArea {
                    id: pickArea
                    anchors.fill: parent
                    onClicked: picker.send(index)
                }
            }
        }
        Label {
            anchors.centerIn: parent
            visible: picker.images.length === 0
            text: "No pictures in this folder"
            color: Theme.subtext
        }
    }
    Button { text: "Cancel"; flat: true; onClicked: picker.close() }
}
