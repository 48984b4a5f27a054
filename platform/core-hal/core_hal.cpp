// Hardware-event service stand-in. A client attaches, registers one monitor
// callback and receives every device event on the service's own thread, as on
// the head unit. Events come from the control header (sim/hal_sim.h).
#include "core_hal.h"
#include "sim/hal_sim.h"

#include "DeliveryHooks.h"

#include <QDebug>
#include <QLoggingCategory>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

Q_LOGGING_CATEGORY(lcHal, "voyanta.platform.hal", QtWarningMsg)

namespace {

struct HalService {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    Qt::HANDLE workerHandle = nullptr;
    bool running = false;
    quint64 generation = 0; // a worker serves one attach only
    hal_device_callback callback = nullptr;
    void* userData = nullptr;
    std::deque<hal_device_status_t> queue;
    std::atomic<quint64> delivered{0};
    std::atomic<quint64> dropped{0};
    VoyantaPlatform::DeliveryHooks hooks;

    void run(quint64 mine)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (generation == mine)
            workerHandle = reinterpret_cast<Qt::HANDLE>(pthread_self());
        for (;;) {
            wake.wait(lock, [this, mine] { return !running || generation != mine || !queue.empty(); });
            if (!running || generation != mine)
                return;
            hal_device_status_t status = queue.front();
            queue.pop_front();
            hal_device_callback cb = callback;
            void* data = userData;
            if (!cb) {
                ++dropped;
                continue;
            }
            // Never call into the client while holding our lock: the client may
            // be calling us (monitor, detach) at the same moment.
            lock.unlock();
            hooks.around(status.event, status.kind, [&] { cb(status, data); });
            ++delivered;
            lock.lock();
        }
    }
};

HalService& service()
{
    static HalService* s = new HalService; // lives for the process, like the service
    return *s;
}

void enqueue(int event, int kind)
{
    HalService& s = service();
    hal_device_status_t status = {};
    status.event = event;
    status.kind = kind;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running || !s.callback) {
            ++s.dropped;
            qCDebug(lcHal).noquote() << "hal: no monitor, event dropped" << event << kind;
            return;
        }
        s.queue.push_back(status);
    }
    s.wake.notify_one();
}

} // namespace

extern "C" int hal_attach(void)
{
    HalService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running)
        return 0;
    s.running = true;
    const quint64 mine = ++s.generation;
    s.worker = std::thread([&s, mine] { s.run(mine); });
    return 0;
}

extern "C" int hal_device_monitor(hal_device_callback callback, void* user_data)
{
    HalService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.running || !callback)
        return -1;
    // One monitor per client: registering again replaces the callback, so a
    // client that re-registers does not get every event twice.
    s.callback = callback;
    s.userData = user_data;
    return 0;
}

extern "C" void hal_dettach(void)
{
    HalService& s = service();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running)
            return;
        s.running = false;
        s.callback = nullptr;
        s.userData = nullptr;
        s.dropped += s.queue.size();
        s.queue.clear();
        s.workerHandle = nullptr;
        worker = std::move(s.worker);
    }
    s.wake.notify_all();
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach(); // detached from inside a callback: the loop ends on return
        return;
    }
    // Wait for a callback in flight, so none runs after the client let go. The
    // callback never waits for the caller's thread, so this is bounded.
    worker.join();
}

namespace VoyantaSim {
namespace Hal {

void tboxAttach(int kind)
{
    enqueue(0, kind);
}
void tboxDetach(int kind)
{
    enqueue(1, kind);
}
void deviceEvent(int event, int kind)
{
    enqueue(event, kind);
}

void setDeliveryObserver(DeliveryHook before, DeliveryHook after)
{
    service().hooks.set(std::move(before), std::move(after));
}

bool isMonitoring()
{
    HalService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running && s.callback;
}

quint64 deliveredEvents()
{
    return service().delivered.load();
}
quint64 droppedEvents()
{
    return service().dropped.load();
}

Qt::HANDLE serviceThread()
{
    HalService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.workerHandle;
}

} // namespace Hal
} // namespace VoyantaSim
