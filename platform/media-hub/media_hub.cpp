// Media index stand-in. A storage device is a real directory tree; its items
// are handles the service keeps for the device's lifetime, so the same entry
// always has the same handle. Device events are delivered on the service's
// own thread, as the head unit's media index does. Control: sim/media_sim.h.
#include "media_hub.h"
#include "sim/media_sim.h"

#include "DeliveryHooks.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <glib.h>

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Presents directory trees as attached storage devices and hands out raw pointers to devices,
// items, listings and filters as opaque handles. These handles are registered in Hub::live and
// looked up there under Hub::mutex, which also guards device state and reference counts.
// Attaching, detaching and registering a devices listener queue tasks on one event thread, which
// calls the client without the mutex, so a callback may call back into the service. A client takes
// a device's base item, lists that folder through an optional filter and iterates over the listing
// on its own thread. A device's items and listings go with its last reference.
Q_LOGGING_CATEGORY(lcMediaHub, "voyanta.platform.media", QtWarningMsg)

struct MHIPCConnection {
    // Never read: the address of the single instance in Hub is the handle, and
    // mh_ipc_media_client_init compares that address.
    int unused;
};
struct MHCore {
    int unused;
};

namespace {

// Tag that Hub::lookup compares before it casts, so a handle of the wrong kind is refused instead
// of being read as another type.
enum class Kind { Device, Item, Children, Filter };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

struct Device;
struct Children;

struct Item : Object {
    Item(Device* d, Item* p, std::string fsPath) : Object(Kind::Item), dev(d), parent(p), path(std::move(fsPath)) {}
    Device* dev;
    Item* parent; // null for the device root
    std::string path;
    // Owning this keeps the listing's handle valid after mh_folder_get_children returns, until the
    // folder is listed again or the device is freed.
    std::shared_ptr<Children> listing; // the latest listing of this folder
};

struct Device : Object {
    Device() : Object(Kind::Device) {}
    int refs = 1; // the service's own reference while attached
    bool attached = true;
    std::string type;
    std::string root; // empty: a device without storage
    Item* base = nullptr;
    std::map<std::string, std::unique_ptr<Item>> items; // by file-system path
    // Borrowed from the client and read on the event thread, so it must stay valid until the
    // detach has been delivered.
    MHDevDetachListener* detachListener = nullptr;
};

// One row of a listing, fixed when the folder was read: later changes on disk or to the display
// names show up in the next listing.
struct Entry {
    Item* item = nullptr;
    bool readable = false;
    int type = MH_ITEM_TYPE_UNKNOWN;
    std::string uri;
    std::string name;
};

// Shared ownership lets mh_item_foreach finish its walk while a new listing takes this one's
// place. The device pointer is plain, so whoever walks the entries must hold a device reference.
struct Children : Object, std::enable_shared_from_this<Children> {
    Children() : Object(Kind::Children) {}
    Device* dev = nullptr;
    std::vector<Entry> entries;
};

struct Filter : Object {
    Filter() : Object(Kind::Filter) {}
    std::set<std::string> extensions; // lower case, no dot; empty: everything
};

struct Hub {
    std::mutex mutex;
    // An entry must leave this map before its object is freed, since lookup reads the kind through
    // the stored pointer.
    std::unordered_map<const void*, Object*> live; // every handle handed out
    std::vector<Device*> attached;
    // Borrowed pointers that stay here for the life of the process; there is no call to remove
    // one.
    std::vector<MHDevicesListener*> listeners;
    std::map<std::string, std::unique_ptr<Filter>> filters; // interned by text
    std::map<std::string, std::string> displayNames;        // path -> name
    int liveDevices = 0;
    std::atomic<quint64> delivered{0};
    VoyantaPlatform::DeliveryHooks hooks;

    // Event thread: tasks run one after the other, never under `mutex`.
    std::mutex queueMutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool threadStarted = false;
    std::atomic<Qt::HANDLE> threadHandle{nullptr};

    MHIPCConnection connection = {0};
    MHCore core = {0};

    // Needs `mutex` held. Gives null for an unknown address as well as for a handle of another
    // kind.
    template <typename T>
    T* lookup(const void* handle, Kind kind)
    {
        auto it = live.find(handle);
        if (it == live.end() || it->second->kind != kind)
            return nullptr;
        return static_cast<T*>(it->second);
    }

    // Needs `mutex` held. The same path on the same device gives the same Item, so repeated
    // listings hand out equal handles; the parent is the one given at first creation. Items are
    // not removed while the device lives, even when the file is gone from disk.
    Item* itemFor(Device* dev, Item* parent, const std::string& path)
    {
        auto it = dev->items.find(path);
        if (it != dev->items.end())
            return it->second.get();
        auto item = std::make_unique<Item>(dev, parent, path);
        Item* raw = item.get();
        live[raw] = raw;
        dev->items.emplace(path, std::move(item));
        return raw;
    }

    // Called with `mutex` held.
    void unrefLocked(Device* dev)
    {
        // A typical life: attach makes 1 and the queued report raises it to 2, back to 1 once
        // delivered; a client reference makes 2, the detach task drops the service's own to 1, and
        // the client's release brings 0 and frees the device.
        if (--dev->refs > 0)
            return;
        // The handles of the items and their listings must be unregistered before the delete,
        // which destroys those objects along with the device.
        for (auto& entry : dev->items) {
            if (entry.second->listing)
                live.erase(entry.second->listing.get());
            live.erase(entry.second.get());
        }
        live.erase(dev);
        --liveDevices;
        delete dev;
    }

    void post(std::function<void()> task)
    {
        // Callers may already hold `mutex`, so the lock order is `mutex` first, then `queueMutex`.
        // run() lets go of `queueMutex` before a task takes `mutex`, which keeps the two from
        // deadlocking.
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(std::move(task));
        if (!threadStarted) {
            threadStarted = true;
            std::thread([this] { run(); }).detach(); // lives for the process, like the service
        }
        wake.notify_one();
    }

    void run()
    {
        threadHandle = reinterpret_cast<Qt::HANDLE>(pthread_self());
        for (;;) {
            // Declared inside the loop so that a finished task and what it captured are destroyed
            // before the thread waits again.
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                // The predicate is tested before sleeping, so a task queued before this thread got
                // going is not missed.
                wake.wait(lock, [this] { return !queue.empty(); });
                task = std::move(queue.front());
                queue.pop_front();
            }
            // Runs with `queueMutex` released, so the task, or a client callback inside it, can
            // post further tasks.
            task();
        }
    }

    // Reports `dev` to the given listeners on the event thread. The task keeps
    // a reference so the device outlives the delivery.
    void postAttached(Device* dev, std::vector<MHDevicesListener*> to)
    {
        // Needs `mutex` held for the count. The listener list was copied by value, so later
        // registrations do not alter this delivery.
        ++dev->refs;
        post([this, dev, to] {
            for (MHDevicesListener* l : to) {
                MHDevicesCallback cb = l->callback;
                void* data = l->user_data;
                if (cb)
                    hooks.around(VoyantaSim::Media::Attached, 0,
                                 [&] { cb(&core, reinterpret_cast<MHDev*>(dev), MH_DEV_ATTACHED, data); });
                // Counts one per listener, even one without a callback, and moves only after the
                // callback returned. The task's own reference is dropped later still, so
                // liveDevices() can lag behind this count.
                ++delivered;
            }
            std::lock_guard<std::mutex> lock(mutex);
            unrefLocked(dev);
        });
    }
};

Hub& hub()
{
    static Hub* h = new Hub; // never destroyed: its thread runs until the process ends
    return *h;
}

// Takes the text after the last dot: "Song.MP3" gives "mp3" and "a.tar.gz" gives "gz". A name
// without a dot, or ending in one, gives an empty text. The ASCII lowering does not depend on the
// locale.
std::string lowerExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size())
        return std::string();
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(g_ascii_tolower(c)); });
    return ext;
}

// Goes by the extension alone, not the content; an unlisted or missing extension gives the plain
// file type.
int typeForFile(const std::string& name)
{
    static const std::set<std::string> pictures = {"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "webp"};
    static const std::set<std::string> music = {"mp3", "wav", "aac", "flac", "ogg", "wma", "m4a"};
    static const std::set<std::string> video = {"mp4", "avi", "mkv", "mov", "wmv", "3gp", "ts"};
    const std::string ext = lowerExtension(name);
    if (pictures.count(ext))
        return MH_ITEM_TYPE_PICTURE;
    if (music.count(ext))
        return MH_ITEM_TYPE_MUSIC;
    if (video.count(ext))
        return MH_ITEM_TYPE_VIDEO;
    return MH_ITEM_TYPE_FILE;
}

std::string uriFor(const std::string& path)
{
    // GLib returns null for a path that is not absolute or cannot be converted; that becomes an
    // empty text, and g_free accepts the null.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : std::string();
    g_free(uri);
    return out;
}

std::string displayNameFor(const std::string& fileName)
{
    gchar* name = g_filename_display_name(fileName.c_str()); // invalid bytes become U+FFFD
    std::string out = name;
    g_free(name);
    return out;
}

// The part after the last slash: "/media/usb1" gives "usb1".
std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct RawEntry {
    std::string name;
    std::string path;
    bool readable;
    bool folder;
};

// Reads one directory level without any lock held.
std::vector<RawEntry> readFolder(const std::string& dir)
{
    std::vector<RawEntry> out;
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be opened reads like an empty one; the caller gets no error.
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') // ".", ".." and hidden entries
            continue;
        RawEntry raw;
        raw.name = e->d_name;
        raw.path = dir == "/" ? "/" + raw.name : dir + "/" + raw.name;
        struct stat st;
        raw.readable = ::stat(raw.path.c_str(), &st) == 0; // follows links; a broken one cannot be read
        // The order of the test matters: `st` holds nothing usable when stat failed, so a broken
        // link counts as an unreadable non-folder and stays in the list.
        raw.folder = raw.readable && S_ISDIR(st.st_mode);
        if (raw.readable && !raw.folder && !S_ISREG(st.st_mode))
            continue; // devices, sockets and pipes are no media
        out.push_back(std::move(raw));
    }
    closedir(d);
    // readdir gives no defined order. Sorting by bytes makes listings repeatable; upper case comes
    // before lower case, so "B" precedes "a".
    std::sort(out.begin(), out.end(), [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    return out;
}

} // namespace

extern "C" MHIPCConnection* mh_ipc_connection_create(void)
{
    return &hub().connection;
}

extern "C" int mh_ipc_media_client_init(MHIPCConnection* connection)
{
    return connection == &hub().connection ? 0 : -1;
}

extern "C" int mh_core_start(void)
{
    // The empty task is enough, because post() creates the thread on first use; calling this again
    // adds no second thread.
    hub().post([] {}); // starts the event thread
    return 0;
}

extern "C" int mh_core_register_devices_listener(MHDevicesListener* listener)
{
    Hub& h = hub();
    if (!listener)
        return -1;
    std::lock_guard<std::mutex> lock(h.mutex);
    // Registering the same listener twice stores it once, but each call reports the currently
    // attached devices to it again.
    if (std::find(h.listeners.begin(), h.listeners.end(), listener) == h.listeners.end())
        h.listeners.push_back(listener);
    // Still under the mutex that attach() takes, so for a new listener a device attached at the
    // same moment is reported either here or by attach(), not by both.
    for (Device* dev : h.attached)
        h.postAttached(dev, {listener});
    return 0;
}

// The arguments are pairs of a property name and a result pointer, closed by a null name. Texts
// are fresh copies the caller must release with g_free; "base" and "parent" are handles that carry
// no added reference.
extern "C" int mh_object_get_properties(void* object, const char* first_name, ...)
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.live.find(object);
    Object* obj = it == h.live.end() ? nullptr : it->second;
    if (!obj)
        qCWarning(lcMediaHub) << "mh_object_get_properties: unknown object" << object;

    va_list args;
    va_start(args, first_name);
    // The loop runs for an unknown object too, so that its results are set to null. A property the
    // object does not have also reads as null, without changing the return value.
    for (const char* name = first_name; name; name = va_arg(args, const char*)) {
        void** result = va_arg(args, void**);
        if (!result)
            continue;
        *result = nullptr;
        if (!obj)
            continue;
        const std::string prop = name;
        if (obj->kind == Kind::Device) {
            auto* dev = static_cast<Device*>(obj);
            if (prop == "type")
                *result = g_strdup(dev->type.c_str());
            else if (prop == "base")
                *result = dev->base;
            else if (prop == "uri" && !dev->root.empty())
                *result = g_strdup(uriFor(dev->root).c_str());
            else if (prop == "name")
                *result = g_strdup(dev->root.empty() ? dev->type.c_str() : displayNameFor(baseName(dev->root)).c_str());
        } else if (obj->kind == Kind::Item) {
            auto* item = static_cast<Item*>(obj);
            if (prop == "parent")
                *result = item->parent;
            else if (prop == "uri")
                *result = g_strdup(uriFor(item->path).c_str());
            else if (prop == "name")
                *result = g_strdup(displayNameFor(baseName(item->path)).c_str());
        }
    }
    va_end(args);
    return obj ? 0 : -1;
}

// Needs the mutex held. Items have no count of their own: a reference on an item is a reference on
// its whole device. Listings and filters give null here.
static Device* deviceOf(Hub& h, void* object)
{
    if (Device* dev = h.lookup<Device>(object, Kind::Device))
        return dev;
    if (Item* item = h.lookup<Item>(object, Kind::Item))
        return item->dev;
    return nullptr;
}

extern "C" void mh_object_ref(void* object)
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (Device* dev = deviceOf(h, object))
        ++dev->refs;
    else
        qCWarning(lcMediaHub) << "mh_object_ref: unknown object" << object;
}

extern "C" void mh_object_unref(void* object)
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (Device* dev = deviceOf(h, object))
        h.unrefLocked(dev);
    else
        qCWarning(lcMediaHub) << "mh_object_unref: unknown object" << object;
}

extern "C" int mh_dev_register_detach_listener(MHDev* dev, MHDevDetachListener* listener)
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    Device* d = h.lookup<Device>(dev, Kind::Device);
    if (!d)
        return -1;
    // One slot per device: a later call replaces the listener and null clears it. The detach task
    // reads the slot when it runs, so a listener set before then is still heard.
    d->detachListener = listener;
    return 0;
}

extern "C" MHFilter* mh_filter_create(const char* extensions)
{
    Hub& h = hub();
    const std::string text = extensions ? extensions : "";
    std::lock_guard<std::mutex> lock(h.mutex);
    // Filters live as long as the process and are keyed by the exact text, so the same extensions
    // written differently make separate objects.
    auto& slot = h.filters[text]; // one object per text: callers create one per listing
    if (!slot) {
        slot = std::make_unique<Filter>();
        // For example ".JPG; png;" splits into ".JPG", " png" and an empty part, and leaves the
        // set "jpg", "png". A null or empty text leaves an empty set, which lets everything
        // through.
        gchar** parts = g_strsplit(text.c_str(), ";", -1);
        for (gchar** p = parts; *p; ++p) {
            // Strips in place and returns the same pointer, so g_strfreev still frees the right
            // memory.
            std::string ext = g_strstrip(*p);
            if (!ext.empty() && ext[0] == '.')
                ext.erase(0, 1);
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return char(g_ascii_tolower(c)); });
            if (!ext.empty())
                slot->extensions.insert(ext);
        }
        g_strfreev(parts);
        h.live[slot.get()] = slot.get();
    }
    return reinterpret_cast<MHFilter*>(slot.get());
}

// Works in three steps: copy the path and filter under the mutex, read the disk without it so that
// other calls are not held up, then lock again to build and publish the listing.
extern "C" MHChildren* mh_folder_get_children(MHItem* folder, MHFilter* filter, int /*reserved*/, int* count,
                                              int /*flags*/)
{
    Hub& h = hub();
    if (count)
        *count = 0;
    std::string dir;
    std::set<std::string> extensions;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        Item* item = h.lookup<Item>(folder, Kind::Item);
        if (!item) {
            qCWarning(lcMediaHub) << "mh_folder_get_children: unknown folder" << folder;
            return nullptr;
        }
        if (filter) {
            Filter* f = h.lookup<Filter>(filter, Kind::Filter);
            if (!f) {
                qCWarning(lcMediaHub) << "mh_folder_get_children: unknown filter" << filter;
                return nullptr;
            }
            extensions = f->extensions;
        }
        dir = item->path;
        ++item->dev->refs; // keeps the folder alive while the directory is read
    }

    std::vector<RawEntry> raw = readFolder(dir);

    std::lock_guard<std::mutex> lock(h.mutex);
    // Cannot miss: the reference taken above keeps the device, and so this folder's entry in the
    // map, alive.
    Item* item = static_cast<Item*>(h.live.at(folder));
    auto children = std::make_shared<Children>();
    children->dev = item->dev;
    for (const RawEntry& r : raw) {
        // Folders pass any filter, so a client can still descend into them. A file without an
        // extension fails every non-empty filter.
        if (!r.folder && !extensions.empty() && !extensions.count(lowerExtension(r.name)))
            continue;
        Entry e;
        e.item = h.itemFor(item->dev, item, r.path);
        e.readable = r.readable;
        e.type = r.folder ? MH_ITEM_TYPE_FOLDER : typeForFile(r.name);
        e.uri = uriFor(r.path);
        auto named = h.displayNames.find(r.path);
        e.name = named != h.displayNames.end() ? named->second : displayNameFor(r.name);
        children->entries.push_back(std::move(e));
    }
    // The previous listing's handle becomes unknown from here on. It must leave the map before the
    // assignment below, which may free it.
    if (item->listing)
        h.live.erase(item->listing.get());
    item->listing = children;
    h.live[children.get()] = children.get();
    if (count)
        *count = int(children->entries.size());
    MHChildren* handle = reinterpret_cast<MHChildren*>(children.get());
    // Comes last because it may free the device if the client let go during the read; the folder
    // and the new listing would go with it.
    h.unrefLocked(item->dev);
    return handle;
}

extern "C" int mh_item_foreach(MHChildren* children, int count, MHItemCallback callback, void* user_data)
{
    Hub& h = hub();
    std::shared_ptr<Children> list;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        Children* c = h.lookup<Children>(children, Kind::Children);
        if (!c) {
            qCWarning(lcMediaHub) << "mh_item_foreach: unknown children" << children;
            return -1;
        }
        list = c->shared_from_this(); // a new listing of the folder may replace it meanwhile
        ++list->dev->refs;            // and the client may let the device go inside a callback
    }
    if (callback) {
        // A count above the listing's size is cut to it; zero or a negative count calls nothing.
        const int n = std::min<int>(count, int(list->entries.size()));
        for (int i = 0; i < n; ++i) {
            // Read without the mutex: entries do not change once the listing is published, and the
            // device reference keeps their items alive.
            const Entry& e = list->entries[size_t(i)];
            // Copies that die with the callback, so a client that keeps a
            // pointer into the item data is caught (AddressSanitizer).
            auto* data = new MHItemData{g_strdup(e.uri.c_str()), e.type, g_strdup(e.name.c_str())};
            // An entry that could not be read is passed with null data, which the callback must
            // expect. A non-zero result ends the walk, yet the function still returns 0.
            const int rc = callback(reinterpret_cast<MHItem*>(e.item), e.readable ? data : nullptr, user_data);
            g_free(const_cast<char*>(data->uri));
            g_free(const_cast<char*>(data->name));
            delete data;
            if (rc != 0)
                break;
        }
    }
    std::lock_guard<std::mutex> lock(h.mutex);
    h.unrefLocked(list->dev);
    return 0;
}

namespace VoyantaSim {
namespace Media {

void setDeliveryObserver(DeliveryHook before, DeliveryHook after)
{
    hub().hooks.set(std::move(before), std::move(after));
}

static void attach(const std::string& type, const std::string& root)
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto* dev = new Device;
    dev->type = type;
    dev->root = root;
    h.live[dev] = dev;
    ++h.liveDevices;
    // A device without a root keeps a null base, so a client has no folder to list.
    if (!root.empty())
        dev->base = h.itemFor(dev, nullptr, root);
    h.attached.push_back(dev);
    h.postAttached(dev, h.listeners);
}

bool usbAttach(const QString& dir)
{
    const QFileInfo info(dir);
    if (!info.isDir()) {
        qCWarning(lcMediaHub).noquote() << "usbAttach: not a directory:" << dir;
        return false;
    }
    // The canonical path drops links and trailing slashes, so the last part is the device name and
    // child paths are built from one form.
    attach("storage", QFile::encodeName(info.canonicalFilePath()).toStdString());
    return true;
}

void usbAttachDevice(const QString& type)
{
    attach(type.toStdString(), std::string());
}

int usbDetach()
{
    Hub& h = hub();
    std::vector<Device*> gone;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        // Emptying the list under the lock hands each service reference to exactly one detach
        // task; a second call finds nothing and returns 0.
        gone.swap(h.attached);
        for (Device* dev : gone)
            dev->attached = false;
    }
    // The queue is first in, first out, so a listener hears of the attach before the detach. The
    // return value counts devices queued for detach, not yet delivered.
    for (Device* dev : gone) {
        // The service's own reference travels with the task and is dropped
        // after the listener has heard of the detach.
        h.post([&h, dev] {
            MHDetachCallback cb = nullptr;
            void* data = nullptr;
            {
                std::lock_guard<std::mutex> lock(h.mutex);
                if (dev->detachListener) {
                    cb = dev->detachListener->callback;
                    data = dev->detachListener->user_data;
                }
            }
            if (cb)
                h.hooks.around(VoyantaSim::Media::Detached, 0, [&] { cb(reinterpret_cast<MHDev*>(dev), data); });
            ++h.delivered;
            std::lock_guard<std::mutex> lock(h.mutex);
            h.unrefLocked(dev);
        });
    }
    return int(gone.size());
}

void usbSetEntryName(const QString& filePath, const QString& displayName)
{
    Hub& h = hub();
    const QFileInfo info(filePath);
    // canonicalFilePath() is empty for a missing file, so the absolute path serves as the key
    // then. Overrides are kept by path, not by device, so they survive a detach and apply at the
    // next listing.
    const std::string path =
        QFile::encodeName(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath()).toStdString();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (displayName.isEmpty())
        h.displayNames.erase(path);
    else
        h.displayNames[path] = displayName.toStdString();
}

int attachedDevices()
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    return int(h.attached.size());
}

int liveDevices()
{
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.liveDevices;
}

quint64 deliveredEvents()
{
    return hub().delivered.load();
}

Qt::HANDLE serviceThread()
{
    // Null until the event thread has begun to run, which the first queued task brings about.
    return hub().threadHandle.load();
}

} // namespace Media
} // namespace VoyantaSim
