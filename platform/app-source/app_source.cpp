// Audio-source manager stand-in. A client attaches, registers its
// interruption callback and answers each request; the requests come from the
// manager's own thread, as on the head unit. Control: sim/source_sim.h.
#include "app_source.h"
#include "sim/source_sim.h"

#include "DeliveryHooks.h"

#include <QLoggingCategory>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// Queues interrupt requests and hands them to a client callback on one detached thread, then
// records what the client answers. sourceInterrupt pushes a source and action pair and wakes
// Manager::run, which pops it and calls the callback stored in the single app_source connection;
// the client replies through app_source_interrupt_action_result, which appends to the list that
// sourceAnswers copies out. One mutex guards the queue, the connection and the answers, while the
// counters and the thread handle are atomics. A client has to attach before it registers or
// answers, since both calls compare its handle with the stored connection.
Q_LOGGING_CATEGORY(lcSource, "voyanta.platform.source", QtWarningMsg)

struct app_source {
    app_source_interrupt_callback callback = nullptr;
};

namespace {

struct Manager {
    std::mutex mutex;
    std::condition_variable wake;
    app_source* connection = nullptr; // one per process, created on first attach
    bool attachFails = false;
    bool threadStarted = false;
    std::deque<std::pair<int, int>> queue;
    QList<VoyantaSim::Source::Answer> answers;
    std::atomic<quint64> delivered{0};
    std::atomic<quint64> dropped{0};
    std::atomic<Qt::HANDLE> threadHandle{nullptr};
    VoyantaPlatform::DeliveryHooks hooks;

    void run()
    {
        threadHandle = reinterpret_cast<Qt::HANDLE>(pthread_self());
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !queue.empty(); });
            const auto request = queue.front();
            queue.pop_front();
            app_source_interrupt_callback cb = connection ? connection->callback : nullptr;
            if (!cb) {
                ++dropped;
                continue;
            }
            // The client answers from inside its callback: never hold our lock there.
            lock.unlock();
            hooks.around(request.first, request.second, [&] { cb(request.first, request.second); });
            ++delivered;
            lock.lock();
        }
    }
};

Manager& manager()
{
    static Manager* m = new Manager; // never destroyed: its thread runs until the process ends
    return *m;
}

} // namespace

extern "C" int app_source_attach(app_source_t** handle)
{
    if (!handle)
        return -1;
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    // Tested before the connection, so it also refuses a client that attached earlier; the handle
    // it already holds stays valid.
    if (m.attachFails) {
        *handle = nullptr;
        return -1;
    }
    if (!m.connection)
        m.connection = new app_source;
    *handle = m.connection;
    return 0;
}

extern "C" int app_source_register_callback_for_interrupt_source(app_source_t* handle,
                                                                 app_source_interrupt_callback callback)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!handle || handle != m.connection) {
        qCWarning(lcSource) << "app_source_register_callback_for_interrupt_source: unknown handle" << handle;
        return -1;
    }
    handle->callback = callback;
    return 0;
}

extern "C" int app_source_interrupt_action_result(app_source_t* handle, source_specific_t source, int answer,
                                                  int reserved)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!handle || handle != m.connection) {
        qCWarning(lcSource) << "app_source_interrupt_action_result: unknown handle" << handle;
        return -1;
    }
    m.answers.append({source, answer, reserved});
    return 0;
}

namespace VoyantaSim {
namespace Source {

void sourceInterrupt(int source, int action)
{
    Manager& m = manager();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.queue.emplace_back(source, action);
        // Checked under the lock, so two callers cannot start two threads. The new thread waits
        // for the mutex in run until this scope ends.
        if (!m.threadStarted) {
            m.threadStarted = true;
            std::thread([&m] { m.run(); }).detach();
        }
    }
    m.wake.notify_one();
}

QList<Answer> sourceAnswers()
{
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.answers;
}

void clearAnswers()
{
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.answers.clear();
}

quint64 deliveredRequests()
{
    return manager().delivered.load();
}
quint64 droppedRequests()
{
    return manager().dropped.load();
}

void setAttachFails(bool fails)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.attachFails = fails;
}

bool isRegistered()
{
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.connection && m.connection->callback;
}

Qt::HANDLE serviceThread()
{
    return manager().threadHandle.load();
}

void setDeliveryObserver(DeliveryHook before, DeliveryHook after)
{
    manager().hooks.set(std::move(before), std::move(after));
}

} // namespace Source
} // namespace VoyantaSim
