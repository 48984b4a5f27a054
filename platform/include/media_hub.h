// Media index (media-hub, libmedia-hub.so.0): storage devices and their files.
//
// Objects (devices, items, children listings) are opaque handles. A device is
// reference counted; its items, folders included, are stable handles that
// stay valid for as long as the device object lives: listing the same folder
// twice gives the same handle for the same entry. A call given a handle the
// service does not know returns -1 (or null) instead of touching it.
#pragma once

typedef struct MHIPCConnection MHIPCConnection;
typedef struct MHCore MHCore;
typedef struct MHObject MHObject;
typedef struct MHDev MHDev;   // an MHObject
typedef struct MHItem MHItem; // an MHObject; folders are items
typedef struct MHFilter MHFilter;
typedef struct MHChildren MHChildren;

typedef enum MHDevEvents {
    MH_DEV_ATTACHED = 0,
    MH_DEV_SCAN_FINISHED = 1,
} MHDevEvents;

// Entry types as the item data carries them.
enum {
    MH_ITEM_TYPE_UNKNOWN = 0,
    MH_ITEM_TYPE_FOLDER = 1,
    MH_ITEM_TYPE_MUSIC = 2,
    MH_ITEM_TYPE_PICTURE = 3,
    MH_ITEM_TYPE_VIDEO = 4,
    MH_ITEM_TYPE_FILE = 5,
};

// Item data handed to the listing callbacks, valid during the callback.
typedef struct MHItemData {
    const char* uri;  // UTF-8 location (a percent-encoded file:// URI)
    int type;         // entry type; 3 is a picture
    const char* name; // UTF-8 display name
} MHItemData;

typedef void (*MHDevicesCallback)(MHCore* core, MHDev* dev, MHDevEvents events, void* user_data);
typedef void (*MHDetachCallback)(MHDev* dev, void* user_data);
typedef int (*MHItemCallback)(MHItem* item, MHItemData* data, void* user_data);

// Listener records stay owned by the client and must outlive the registration.
typedef struct MHDevicesListener {
    MHDevicesCallback callback;
    void* user_data;
} MHDevicesListener;

typedef struct MHDevDetachListener {
    MHDetachCallback callback;
    void* user_data;
} MHDevDetachListener;

#ifdef __cplusplus
extern "C" {
#endif

MHIPCConnection* mh_ipc_connection_create(void);
int mh_ipc_media_client_init(MHIPCConnection* connection);
int mh_core_start(void);
// Device events arrive on the service's own thread, never on the caller's.
// Devices already attached are reported right after the registration.
int mh_core_register_devices_listener(MHDevicesListener* listener);
// Properties, by name, each followed by the address of its result, ended by a
// null name: "type" (char*, the device type such as "storage" or "phone"),
// "uri" (char*) and "name" (char*), all owned by the caller and freed with
// g_free; "base" (MHItem*, a device's root folder) and "parent" (MHItem*, an
// item's folder; null for the root), borrowed handles. A property the object
// does not have gives null.
int mh_object_get_properties(void* object, const char* first_name, ...);
// On an item these count for its device.
void mh_object_ref(void* object);
void mh_object_unref(void* object);
// One detach listener per device; registering again replaces it. It is called
// on the service's thread when the device goes.
int mh_dev_register_detach_listener(MHDev* dev, MHDevDetachListener* listener);
// Extensions separated by ';', compared without case. Folders always pass.
MHFilter* mh_filter_create(const char* extensions);
// Lists the folder's entries (hidden ones excluded) in name order. The result
// belongs to the service and stays valid until the next listing of the same
// folder or until the device object goes; `count` receives the number of
// entries (0 for an item that is not a folder). `reserved` and `flags` are
// accepted as 0 and 1.
MHChildren* mh_folder_get_children(MHItem* folder, MHFilter* filter, int reserved, int* count, int flags);
// Calls `callback` once per entry, at most `count` times, on the calling
// thread before it returns. An entry that can no longer be read gets null
// item data.
int mh_item_foreach(MHChildren* children, int count, MHItemCallback callback, void* user_data);

#ifdef __cplusplus
}
#endif
