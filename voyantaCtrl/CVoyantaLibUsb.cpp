// USB media side of the platform link: registration with the media index,
// storage attach and detach, and the folder and image views the picture
// browser shows.
//
// Device events come from a media-hub thread. The attached device, the
// current folder and the connected flag belong to the HMI thread, so the
// callbacks only take what they need from media-hub and post the change to
// the link's thread. The listings run on the HMI thread: their item
// callbacks are called inside mh_item_foreach before it returns.
#include "CVoyantaLib.h"

#include "VoyantaExport.h"

#include <QMetaObject>

#include <glib.h>

#include "CVoyantaImage.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"

namespace {

// The only files the picture browser shows.
const char* const kPictureFilter = "jpg;png;bmp;gif;tif";
constexpr int kPictureType = MH_ITEM_TYPE_PICTURE;
// A folder identifier longer than this is not one the link handed out; the
// log shows only its start.
constexpr int kLoggedIdLength = 64;

QString handleText(const void* handle)
{
    return QString::number(reinterpret_cast<quintptr>(handle));
}

QString takeText(char* text)
{
    const QString value = QString::fromUtf8(text);
    g_free(text);
    return value;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path as the driver reads it: the percent escapes of a location decoded
// (UTF-8). A text with blanks or non-ASCII characters is no encoded location
// (the HMI handed back one it had shown) and stays as it is; a "%" without
// two hex digits stays a "%".
QString decodedPath(const QString& path)
{
    for (const QChar c : path) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return path;
    }
    const QByteArray in = path.toLatin1();
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        const int hi = in.at(i) == '%' && i + 2 < in.size() ? hexValue(in.at(i + 1)) : -1;
        const int lo = hi >= 0 ? hexValue(in.at(i + 2)) : -1;
        if (lo >= 0) {
            out.append(char(hi * 16 + lo));
            i += 2;
        } else {
            out.append(in.at(i));
        }
    }
    return QString::fromUtf8(out);
}

// Registered by address only; each forwards to the link of the same role.
void DisconnectCallbackforVY(MHDev* dev, void* data)
{
    qCDebug(lcUsb).noquote() << "+++++++++++++++++++DisconnectCallbackforVY++++++++++++++start+++++++";
    if (CVoyantaLib* link = CVoyantaLib::existingInstance())
        link->DisconnectCallback(dev, data);
}

int GetListFolderEachItem(MHItem* item, MHItemData* data, void* userData)
{
    Q_UNUSED(userData);
    return CVoyantaLib::instance()->GetListFolderEachItem(item, data);
}

int GetListFolderEachItem_Image(MHItem* item, MHItemData* data, void* userData)
{
    Q_UNUSED(userData);
    return CVoyantaLib::instance()->GetListFolderEachItem_Image(item, data);
}

int GetListFolderEachItem_All(MHItem* item, MHItemData* data, void* userData)
{
    Q_UNUSED(userData);
    return CVoyantaLib::instance()->GetListFolderEachItem_All(item, data);
}

} // namespace

// Exported: media-hub calls it for every device event, on its own thread.
VOYANTA_CTRL_EXPORT void ConnectCallbackforVY(MHCore* core, MHDev* dev, MHDevEvents events, void* data)
{
    qCDebug(lcUsb).noquote() << "+++++++++++++++++++ConnectCallbackforVY++++++++++++++start+++++++";
    if (!dev) {
        qCDebug(lcUsb).noquote() << "*** Waring Dev Point is Null";
        return;
    }
    // Never creates the link on a platform thread.
    if (CVoyantaLib* link = CVoyantaLib::existingInstance())
        link->ConnectCallback(core, dev, events, data);
}

// ---- registration and device events -------------------------------------------------

void CVoyantaLib::registerCallBackForUsb()
{
    // The listener records are registered once and live as long as the link.
    if (m_usbRegistered)
        return;
    m_usbRegistered = true;
    MHIPCConnection* connection = mh_ipc_connection_create();
    mh_ipc_media_client_init(connection);
    mh_core_start();
    m_devicesListener = {ConnectCallbackforVY, nullptr};
    m_detachListener = {DisconnectCallbackforVY, nullptr};
    if (mh_core_register_devices_listener(&m_devicesListener) != 0)
        qCDebug(lcUsb).noquote() << "CVoyantaLib::registerCallBackForUsb-->>mh_core_register_devices_listener fail";
}

void CVoyantaLib::ConnectCallback(MHCore* core, MHDev* dev, MHDevEvents events, void* data)
{
    Q_UNUSED(core);
    Q_UNUSED(events);
    Q_UNUSED(data);
    char* type = nullptr;
    mh_object_get_properties(dev, "type", &type, nullptr);
    if (!type) {
        qCDebug(lcUsb).noquote() << "------------------dev_type------NULL-----------";
        return;
    }
    const bool storage = g_strcmp0(type, "storage") == 0;
    const QString typeText = takeText(type);
    if (!storage)
        return;
    qCDebug(lcUsb).noquote() << QStringLiteral("--------------------------------") + typeText;
    // Referenced and listened to here, on the media-hub thread, so that a
    // detach that follows at once is not missed; the state itself changes on
    // the link's thread.
    mh_object_ref(dev);
    mh_dev_register_detach_listener(dev, &m_detachListener);
    QMetaObject::invokeMethod(
        this, [this, dev] { attachStorage(dev); }, Qt::QueuedConnection);
}

void CVoyantaLib::DisconnectCallback(MHDev* dev, void* data)
{
    Q_UNUSED(data);
    QMetaObject::invokeMethod(
        this, [this, dev] { detachStorage(dev); }, Qt::QueuedConnection);
}

void CVoyantaLib::attachStorage(MHDev* dev)
{
    // A later storage device replaces the stored one; the replaced one's
    // reference is released.
    if (m_usbDevice)
        mh_object_unref(m_usbDevice);
    m_usbDevice = dev;
    m_currentFolder = nullptr;
    m_folderViewHandles.clear();
    m_isUsbConnected = true;
    emit isUsbConnectedChanged();
}

void CVoyantaLib::detachStorage(MHDev* dev)
{
    if (dev != m_usbDevice) {
        // A device that was replaced by a later one: the attached one stays.
        qCDebug(lcUsb).noquote() << "CVoyantaLib::DisconnectCallback-->>not the attached device, state kept";
        return;
    }
    mh_object_unref(m_usbDevice);
    m_usbDevice = nullptr;
    m_currentFolder = nullptr;
    // Its handles die with the device; the views stay until the HMI empties them.
    m_folderViewHandles.clear();
    m_isUsbConnected = false;
    emit isUsbConnectedChanged();
}

void CVoyantaLib::releaseUsbMedia()
{
    clearImageList();
    clearFolderList();
    if (m_usbDevice)
        mh_object_unref(m_usbDevice);
    m_usbDevice = nullptr;
    m_currentFolder = nullptr;
}

// ---- listings -------------------------------------------------------------------------

void CVoyantaLib::listFolder(MHItem* folder, MHItemCallback callback)
{
    MHFilter* filter = mh_filter_create(kPictureFilter);
    int count = -1;
    MHChildren* children = mh_folder_get_children(folder, filter, 0, &count, 1);
    if (!children || count <= 0)
        return;
    mh_item_foreach(children, count, callback, nullptr);
}

void CVoyantaLib::announceListed()
{
    // One signal per listing, not per entry: a screen that re-reads its view
    // on each signal would otherwise read a long folder once per entry.
    const bool images = m_imagesListed > 0;
    const bool folders = m_foldersListed > 0;
    m_imagesListed = 0;
    m_foldersListed = 0;
    if (images)
        emit sig_imageListChangedEvent();
    if (folders)
        emit sig_folderListChangedEvent();
}

void CVoyantaLib::clearImageList()
{
    releaseListItems(m_imageList);
}

void CVoyantaLib::clearFolderList()
{
    releaseListItems(m_folderList);
    m_folderViewHandles.clear();
}

CVoyantaImage* CVoyantaLib::newImage(MHItem* item, const MHItemData* data) const
{
    auto* image = new CVoyantaImage();
    image->setImgName(QString::fromUtf8(data->name));
    image->setImgUri(QString::fromUtf8(data->uri));
    image->setItem_ID(handleText(item));
    image->setType(QString::number(data->type));
    return image;
}

int CVoyantaLib::GetListFolderEachItem(MHItem* item, MHItemData* data)
{
    if (!data)
        return 0;
    setCurrentPath(QString::fromUtf8(data->uri));
    clearImageList();
    m_currentFolder = item;
    listFolder(item, ::GetListFolderEachItem_Image);
    return 0;
}

int CVoyantaLib::GetListFolderEachItem_Image(MHItem* item, MHItemData* data)
{
    if (!data || data->type != kPictureType)
        return 0;
    m_imageList.append(newImage(item, data));
    ++m_imagesListed;
    return 0;
}

int CVoyantaLib::GetListFolderEachItem_All(MHItem* item, MHItemData* data)
{
    if (!data)
        return 0;
    CVoyantaImage* image = newImage(item, data);
    m_folderList.append(image);
    m_folderViewHandles.insert(image->getItem_ID(), item);
    ++m_foldersListed;
    return 0;
}

void CVoyantaLib::get_rootFolder()
{
    if (!m_usbDevice) {
        qCDebug(lcUsb).noquote() << "CVoyantaLib::get_rootFolder-->>no USB device";
        return;
    }
    MHItem* base = nullptr;
    mh_object_get_properties(m_usbDevice, "base", &base, nullptr);
    if (!base)
        return;
    listFolder(base, ::GetListFolderEachItem);
    announceListed();
}

void CVoyantaLib::get_Folder_Image()
{
    if (!m_usbDevice || !m_currentFolder)
        return;
    clearImageList();
    listFolder(m_currentFolder, ::GetListFolderEachItem_Image);
    announceListed();
}

MHItem* CVoyantaLib::handedOutFolder(const QString& folderId) const
{
    if (!m_usbDevice)
        return nullptr;
    if (MHItem* item = m_folderViewHandles.value(folderId, nullptr))
        return item;
    // The current folder and its parents were handed out by earlier listings.
    for (MHItem* folder = m_currentFolder; folder;) {
        if (handleText(folder) == folderId)
            return folder;
        MHItem* parent = nullptr;
        mh_object_get_properties(folder, "parent", &parent, nullptr);
        folder = parent;
    }
    return nullptr;
}

void CVoyantaLib::get_Folder_All(QString _folderID)
{
    // QML gives the identifier as text: it is looked up among the handles
    // handed out, never turned into a pointer.
    MHItem* folder = handedOutFolder(_folderID);
    if (!folder) {
        qCDebug(lcUsb).noquote() << "CVoyantaLib::get_Folder_All-->>unknown _folderID (length" << _folderID.size()
                                 << ")" << _folderID.left(kLoggedIdLength) << "ignored, false!!!";
        return;
    }
    m_currentFolder = folder;
    clearFolderList();
    listFolder(folder, ::GetListFolderEachItem_All);
    announceListed();
}

void CVoyantaLib::get_Folder_Browse()
{
    if (!m_usbDevice || !m_currentFolder)
        return;
    clearFolderList();
    listFolder(m_currentFolder, ::GetListFolderEachItem_All);
    announceListed();
}

void CVoyantaLib::getFatherFolder()
{
    if (m_currentFolder) {
        MHItem* parent = nullptr;
        mh_object_get_properties(m_currentFolder, "parent", &parent, nullptr);
        m_currentFolder = parent;
    } else {
        qCDebug(lcUsb).noquote() << "---getFatherFolder-------m_currentFolder = NULL ";
    }
    if (!m_usbDevice)
        return;
    if (!m_currentFolder) {
        MHItem* base = nullptr;
        mh_object_get_properties(m_usbDevice, "base", &base, nullptr);
        m_currentFolder = base;
    }
    if (m_currentFolder) {
        clearFolderList();
        listFolder(m_currentFolder, ::GetListFolderEachItem_All);
        announceListed();
        char* uri = nullptr;
        mh_object_get_properties(m_currentFolder, "uri", &uri, nullptr);
        if (uri)
            setCurrentPath(takeText(uri));
    }
}

void CVoyantaLib::cleanListValue()
{
    clearFolderList();
    clearImageList();
    emit sig_folderListChangedEvent();
    emit sig_imageListChangedEvent();
}

QList<QObject*> CVoyantaLib::getImageList()
{
    QList<QObject*> copy;
    copy.reserve(m_imageList.size());
    for (CVoyantaImage* image : qAsConst(m_imageList))
        copy.append(image);
    return copy;
}

QList<QObject*> CVoyantaLib::getFolderList()
{
    QList<QObject*> copy;
    copy.reserve(m_folderList.size());
    for (CVoyantaImage* image : qAsConst(m_folderList))
        copy.append(image);
    return copy;
}

void CVoyantaLib::setIndexOfImgList(int index)
{
    m_imageIndex = index;
}

CVoyantaImage* CVoyantaLib::selectedImage() const
{
    if (m_imageIndex < 0 || m_imageIndex >= m_imageList.size())
        return nullptr;
    return m_imageList.at(m_imageIndex);
}

QString CVoyantaLib::storageRootUri() const
{
    if (!m_usbDevice)
        return QString();
    MHItem* base = nullptr;
    mh_object_get_properties(m_usbDevice, "base", &base, nullptr);
    char* uri = nullptr;
    if (base)
        mh_object_get_properties(base, "uri", &uri, nullptr);
    return uri ? takeText(uri) : QString();
}

void CVoyantaLib::setCurrentPath(QString path)
{
    // Shown to the driver: real names, not the location's escapes.
    m_currentPath = decodedPath(path.section(QLatin1Char('/'), 3));
    emit sig_currentPathChanged();
}
