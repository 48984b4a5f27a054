// Platform link: attaches to the account client and the common service,
// registers the callback trampolines, and turns every platform callback into
// a Qt signal, emitted on the link's thread (the HMI thread): a callback from
// a platform thread waits there until the controller has handled it (a
// blocking queued call), one made on the HMI thread itself is handled at once.
// The controller's slots are connected directly. The USB media side lives in
// CVoyantaLibUsb.cpp.
#pragma once

#include <atomic>
#include <functional>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "app_common.h"
#include "app_net.h"
#include "media_hub.h"

class CVoyantaImage;

// Argument types of the queued deliveries.
Q_DECLARE_METATYPE(app_net_login_callback_message_id)
Q_DECLARE_METATYPE(app_net_http_response_code)
Q_DECLARE_METATYPE(app_net_mqtt_callback_message_id)

class CVoyantaLib : public QObject
{
    Q_OBJECT
public:
    static CVoyantaLib* instance();
    static void destroyInstance();
    // The link if it is fully constructed, else null; never creates it. The
    // trampolines use this so that a callback never constructs the link.
    static CVoyantaLib* existingInstance();

    app_net_t* appNet() const { return m_appNet; }
    app_common_t* appCommon() const { return m_appCommon; }

    void registerCallBack();
    void registerCallBackForNavi();

    void voyantaCallBack(app_net_login_callback_message_id message_id, app_net_http_response_code response_code,
                         void* pData);
    void voyantaCallBackForMqtt(app_net_mqtt_callback_message_id message_id, void* pData);
    void voyantaCallBackforNavi(int iMsgType, void* pBuf, int iBufSize);

    bool getIsUsbConnected() const { return m_isUsbConnected; }
    QString getCurrentPath() const { return m_currentPath; }
    QString getCurrentItemId() const { return m_currentItemId; }

    // ---- USB media (CVoyantaLibUsb.cpp) ----
    // Registers with the media index; only the first call does anything.
    void registerCallBackForUsb();
    // Device events, on a media-hub thread: the state change itself is
    // posted to the link's (HMI) thread.
    void ConnectCallback(MHCore* core, MHDev* dev, MHDevEvents events, void* data);
    void DisconnectCallback(MHDev* dev, void* data);
    // Item callbacks, inside mh_item_foreach on the listing thread.
    int GetListFolderEachItem(MHItem* item, MHItemData* data);
    int GetListFolderEachItem_Image(MHItem* item, MHItemData* data);
    int GetListFolderEachItem_All(MHItem* item, MHItemData* data);

    void get_rootFolder();
    void get_Folder_Image();
    void get_Folder_All(QString _folderID);
    void get_Folder_Browse();
    void getFatherFolder();
    void cleanListValue();
    QList<QObject*> getImageList();
    QList<QObject*> getFolderList();
    void setIndexOfImgList(int index);
    // The image at the selected index, or null when the index is outside
    // the image view. Stays owned by the link.
    CVoyantaImage* selectedImage() const;
    // Location of the attached storage's root folder as media-hub gives it;
    // empty without a device.
    QString storageRootUri() const;
    // The current path rule: the part of `path` after its third "/".
    void setCurrentPath(QString path);
    // ---- end of USB media ----

signals:
    void callBackMsg(app_net_login_callback_message_id message_id, app_net_http_response_code response_code,
                     void* pData);
    void callBackMsgforNavi(int iMsgType, void* pBuf, int iBufSize);
    void callBackMsgForMqtt(app_net_mqtt_callback_message_id message_id, void* pData);
    void sig_imageListChangedEvent();
    void sig_folderListChangedEvent();
    void isUsbConnectedChanged();
    void sig_currentPathChanged();

private:
    CVoyantaLib();
    ~CVoyantaLib() override;

    // Runs `emitSignal` on the link's thread: at once when called there, else
    // as a blocking queued call, so that the caller's record stays valid
    // until the handler has returned. A blocking call into the calling
    // thread itself would never run.
    void onLinkThread(const std::function<void()>& emitSignal);
    // The link-thread side of onLinkThread: `emitSignal` is the caller's
    // std::function<void()>.
    Q_INVOKABLE void runOnLinkThread(void* emitSignal);

    // Atomic: the trampolines read it on platform threads.
    static std::atomic<CVoyantaLib*> m_instance;

    app_net_t* m_appNet = nullptr;
    app_common_t* m_appCommon = nullptr;

    // ---- USB media state ----
    MHDevicesListener m_devicesListener = {nullptr, nullptr};
    MHDevDetachListener m_detachListener = {nullptr, nullptr};
    MHDev* m_usbDevice = nullptr;
    QList<CVoyantaImage*> m_imageList;
    QList<CVoyantaImage*> m_folderList;
    bool m_isUsbConnected = false;
    int m_imageIndex = 0;
    QString m_currentPath;
    QString m_currentItemId;
    MHItem* m_currentFolder = nullptr;
    bool m_usbRegistered = false;
    // Folder identifiers handed out in the folder view of the attached
    // device: the only texts get_Folder_All turns back into handles.
    QHash<QString, MHItem*> m_folderViewHandles;

    // Entries added to each view by the listing under way.
    int m_imagesListed = 0;
    int m_foldersListed = 0;

    void listFolder(MHItem* folder, MHItemCallback callback);
    void announceListed();
    void clearImageList();
    void clearFolderList();
    CVoyantaImage* newImage(MHItem* item, const MHItemData* data) const;
    MHItem* handedOutFolder(const QString& folderId) const;
    void attachStorage(MHDev* dev);
    void detachStorage(MHDev* dev);
    void releaseUsbMedia();
    // Declared last: its destructor releases the views and the device while
    // the other members still exist.
    struct UsbRelease {
        CVoyantaLib* link;
        ~UsbRelease() { link->releaseUsbMedia(); }
    } m_usbRelease{this};
    // ---- end of USB media state ----
};

// Trampolines the platform calls on its own threads (ordinary C++ names).
void hmiVoyantaCallBack(app_net_login_callback_message_id message_id, app_net_http_response_code response_code,
                        void* pData);
void hmiVoyantaCallBackForMqtt(app_net_mqtt_callback_message_id message_id, void* pData);
