// Navigation-interaction channel stand-in. It records what the plug-in
// registers and sends, and delivers the read notice of navigation to the
// plug-in's exported hmiNaviCallBack, found by name at run time so that the
// channel does not link the plug-in (as on the head unit).
#include "XXXAndNaviIntercation.h"

#include "DeliveryHooks.h"

#include "sim/navi_sim.h"

#include <QLoggingCategory>

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcNaviChannel, "voyanta.platform.navi", QtWarningMsg)

namespace {

using NaviCallback = int (*)(int, void*, int);
// Mangled name of int hmiNaviCallBack(int, void*, int).
constexpr char kCallbackSymbol[] = "_Z15hmiNaviCallBackiPvi";

struct Channel {
    std::mutex mutex;
    std::vector<int> registered;
    std::map<int, int> attempts;
    std::set<int> failing;
    std::vector<int> statuses;
    VoyantaPlatform::DeliveryHooks hooks;
};

Channel& channel()
{
    static Channel* c = new Channel; // outlives detached delivery threads
    return *c;
}

int findInObject(struct dl_phdr_info* info, size_t, void* data)
{
    auto* found = static_cast<NaviCallback*>(data);
    // The main program has an empty name; dlopen(nullptr) names it.
    const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : nullptr;
    void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return 0;
    *found = reinterpret_cast<NaviCallback>(dlsym(handle, kCallbackSymbol));
    dlclose(handle);
    return *found ? 1 : 0;
}

// The plug-in is usually loaded with RTLD_LOCAL, outside the global scope,
// so every loaded object is searched when the global lookup finds nothing.
NaviCallback findCallback()
{
    auto fn = reinterpret_cast<NaviCallback>(dlsym(RTLD_DEFAULT, kCallbackSymbol));
    if (!fn)
        dl_iterate_phdr(findInObject, &fn);
    return fn;
}

bool readNoticeRegistered()
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (int type : c.registered) {
        if (type == MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY)
            return true;
    }
    return false;
}

struct Delivery {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = -1;
};

// Starts the delivery on a channel thread; null when it cannot be delivered.
std::shared_ptr<Delivery> deliverRead()
{
    if (!readNoticeRegistered()) {
        qCWarning(lcNaviChannel) << "read notice not delivered: type 32 is not registered";
        return nullptr;
    }
    NaviCallback fn = findCallback();
    if (!fn) {
        qCWarning(lcNaviChannel) << "read notice not delivered: no hmiNaviCallBack in this process";
        return nullptr;
    }
    auto delivery = std::make_shared<Delivery>();
    std::thread([fn, delivery] {
        int body = 1; // read
        int result = -1;
        channel().hooks.around(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, 0, [&] {
            result = fn(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, &body, static_cast<int>(sizeof body));
        });
        std::lock_guard<std::mutex> lock(delivery->mutex);
        delivery->result = result;
        delivery->finished = true;
        delivery->done.notify_all();
    }).detach();
    return delivery;
}

} // namespace

extern "C" int XXX_RegisterInteractionMsg(int msg_type, int mode)
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.attempts[msg_type];
    if (c.failing.count(msg_type)) {
        qCDebug(lcNaviChannel) << "registration of type" << msg_type << "refused (injected)";
        return -1;
    }
    qCDebug(lcNaviChannel) << "registered type" << msg_type << "mode" << mode;
    // Registering a type again (the HMI may ask for it) keeps one entry.
    if (std::find(c.registered.begin(), c.registered.end(), msg_type) == c.registered.end())
        c.registered.push_back(msg_type);
    return 0;
}

extern "C" int XXX_SEND_MSG_TO_NAVI(int msg_type, const void* body, int size)
{
    if (!body || size < 0) {
        qCWarning(lcNaviChannel) << "message of type" << msg_type << "without a body refused";
        return -1;
    }
    if (msg_type != MSG_TYPE_TELEMATICS_STATUS) {
        qCDebug(lcNaviChannel) << "message of type" << msg_type << "has no receiver; dropped";
        return 0;
    }
    if (size != static_cast<int>(sizeof(int))) {
        qCWarning(lcNaviChannel) << "telematics status of" << size << "bytes refused; it is a 4-byte int";
        return -1;
    }
    int status;
    std::memcpy(&status, body, sizeof status);
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.statuses.push_back(status);
    return 0;
}

namespace VoyantaSim {
namespace Navi {

void setDeliveryObserver(DeliveryHook before, DeliveryHook after)
{
    channel().hooks.set(std::move(before), std::move(after));
}

QList<int> sentStatuses()
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    return QList<int>(c.statuses.begin(), c.statuses.end());
}

void clear()
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.statuses.clear();
    c.registered.clear();
    c.attempts.clear();
}

QList<int> registeredTypes()
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    return QList<int>(c.registered.begin(), c.registered.end());
}

int registrationAttempts(int type)
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.attempts.find(type);
    return it == c.attempts.end() ? 0 : it->second;
}

void failRegistration(int type, bool fail)
{
    Channel& c = channel();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (fail)
        c.failing.insert(type);
    else
        c.failing.erase(type);
}

bool sendRead()
{
    return deliverRead() != nullptr;
}

int sendReadAndWait(int timeoutMs)
{
    std::shared_ptr<Delivery> delivery = deliverRead();
    if (!delivery)
        return -1;
    std::unique_lock<std::mutex> lock(delivery->mutex);
    if (!delivery->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return delivery->finished; }))
        return -2;
    return delivery->result;
}

} // namespace Navi
} // namespace VoyantaSim
