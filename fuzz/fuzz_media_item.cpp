// Media-hub item data as the listing callbacks receive it (location, entry
// type, name; or no data for an entry that can no longer be read), and the
// browsing steps that use what the items left behind: folder identifiers
// handed back from QML, the parent folder, the image list, the path text.
// Item and device handles are made up: the media index refuses handles it
// does not know.
//
// Input: callback selector, handle, entry type, flags, location, name, then
// a folder identifier text.
#include "CVoyantaCtrl.h"
#include "CVoyantaImage.h"
#include "CVoyantaLib.h"
#include "FuzzHost.h"

// Exported by the plug-in for media-hub (registered in its listener record).
void ConnectCallbackforVY(MHCore* core, MHDev* dev, MHDevEvents events, void* data);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CVoyantaCtrl* ctrl = FuzzHost::controller();
    CVoyantaLib* link = CVoyantaLib::instance();
    FuzzHost::Reader in(data, size);
    FuzzHost::Arena arena;

    const uint8_t which = in.byte();
    auto* item = reinterpret_cast<MHItem*>(uintptr_t(uint32_t(in.int32())) << 4);
    auto* itemData = arena.make<MHItemData>();
    itemData->type = in.int32();
    const uint8_t flags = in.byte();
    const QByteArray uri = in.text();
    const QByteArray name = in.text();
    itemData->uri = flags & 1 ? nullptr : arena.text(uri);
    itemData->name = flags & 2 ? nullptr : arena.text(name);
    MHItemData* passed = flags & 4 ? nullptr : itemData;

    switch (which % 4) {
    case 0: link->GetListFolderEachItem(item, passed); break;
    case 1: link->GetListFolderEachItem_Image(item, passed); break;
    case 2: link->GetListFolderEachItem_All(item, passed); break;
    default:
        // A device event (of the two kinds media-hub declares) for an
        // object the index does not know.
        ConnectCallbackforVY(nullptr, reinterpret_cast<MHDev*>(item), MHDevEvents(which >> 7), nullptr);
        break;
    }

    // What QML does next with the lists.
    const QList<QObject*> folders = ctrl->getFolderList();
    if (flags & 8 && !folders.isEmpty())
        ctrl->get_Folder_All(qobject_cast<CVoyantaImage*>(folders.last())->getItem_ID());
    else if (flags & 16)
        ctrl->get_Folder_All(QString::fromUtf8(in.rest()));
    if (flags & 32)
        ctrl->getFatherFolder();
    if (flags & 64)
        ctrl->setUsbPath(QString::fromUtf8(uri));
    ctrl->setIndexOfImgList(int(which) - 128);
    ctrl->getImageList();
    ctrl->getUsbPath();
    ctrl->cleanListValue();
    FuzzHost::settle();
    return 0;
}
