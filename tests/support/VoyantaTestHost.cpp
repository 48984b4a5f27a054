/*
 * Loads the plug-in, creates its controller in a QML context and waits for asynchronous work while
 * the calling thread keeps handling events. The waits all go through spinUntil, which stretches
 * timeouts by a factor from the environment. The simulated network supplies both the pending count
 * that ends a settle and the recorded requests.
 */
#include "VoyantaTestHost.h"

#include <dlfcn.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QQmlContext>
#include <QThread>

#include "sim/app_net_sim.h"

namespace VoyantaTestHost {

void StatusRecorder::callback(void* userData, int status)
{
    if (userData)
        static_cast<StatusRecorder*>(userData)->statuses.append(status);
}

Plugin::~Plugin() = default;

bool Plugin::load(QString* error)
{
    const QByteArray path = qgetenv("VOYANTA_PLUGIN");
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("VOYANTA_PLUGIN is not set");
        return false;
    }
    // RTLD_NOW resolves undefined functions at once, so a missing one fails here with a dlerror
    // text rather than at its first call.
    m_handle = dlopen(path.constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!m_handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    create = reinterpret_cast<CreateAppControlFn>(dlsym(m_handle, "CreateAppControl"));
    destroy = reinterpret_cast<DestroyAppControlFn>(dlsym(m_handle, "DestroyAppControl"));
    if (!create || !destroy) {
        if (error)
            *error = QStringLiteral("CreateAppControl/DestroyAppControl not exported");
        return false;
    }
    return true;
}

QObject* createController(CreateAppControlFn create, QQmlContext* context, const QString& name,
                          StatusRecorder* recorder)
{
    // The recorder goes in as the callback's userData, so it must outlive any status call.
    create(context, name, &StatusRecorder::callback, recorder);
    if (!context)
        return nullptr;
    return qvariant_cast<QObject*>(context->contextProperty(name));
}

int timeScale()
{
    // Read once per process; unset, non-numeric, zero or negative values give 1.
    static const int scale = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VOYANTA_TEST_TIME_SCALE", &ok);
        return ok && value > 0 ? value : 1;
    }();
    return scale;
}

qint64 scaledMs(qint64 ms)
{
    return ms * timeScale();
}

bool spinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(scaledMs(timeoutMs));
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool runOnPlatformThread(const std::function<void()>& work, int timeoutMs)
{
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        work();
        finished = true;
    });
    const bool done = spinUntil([&] { return finished.load(); }, timeoutMs);
    // Joined even after a timeout: the thread uses locals of this frame, and destroying a joinable
    // std::thread terminates the process.
    thread.join();
    return done;
}

bool settle(int timeoutMs)
{
    const bool done = spinUntil([] { return VoyantaSim::Net::pendingCount() == 0; }, timeoutMs);
    // One more pass handles events still queued when the pending count reached zero.
    QCoreApplication::processEvents();
    return done;
}

QList<QStringList> requestsOf(const QString& call)
{
    QList<QStringList> out;
    for (const QVariant& request : VoyantaSim::Net::requests()) {
        const QVariantMap fields = request.toMap();
        if (fields.value(QStringLiteral("call")).toString() == call)
            out.append(fields.value(QStringLiteral("args")).toStringList());
    }
    return out;
}

QStringList requestCalls()
{
    QStringList out;
    for (const QVariant& request : VoyantaSim::Net::requests())
        out.append(request.toMap().value(QStringLiteral("call")).toString());
    return out;
}

} // namespace VoyantaTestHost
