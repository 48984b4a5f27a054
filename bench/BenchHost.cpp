/*
 * Brings the controller up inside a child process and offers two small measuring helpers. The
 * engine is created first, then the factory function puts the controller into the engine's root
 * context, and it is looked up there by name and kept as a plain pointer. The engine belongs to
 * the Host, the controller does not.
 */
#include "BenchHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>

#include <cstdio>

#include "CAppControl.h"
#include "CVoyantaCtrl.h"
#include "sim/qor_sim.h"

extern "C" void CreateAppControl(void* context, QString objName, CALLBACK_APP_STATUS callback, void* userData);

namespace Bench {

namespace {

void statusCallback(void*, int) {}

const char kObjectName[] = "voyantaCtrl";

} // namespace

Host::Host() = default;
Host::~Host() = default; // the controller lives for the process

void Host::prepare()
{
    // start() calls this too, so an earlier prepare() must not lead to a second engine.
    if (m_engine)
        return;
    m_engine.reset(new QQmlEngine);
    // The account client process counts as running: the start-up then ends
    // within startVoyantaApp, without the supervisor's simulated start delay.
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
}

bool Host::start()
{
    prepare();
    QQmlContext* context = m_engine->rootContext();
    CreateAppControl(context, QString::fromLatin1(kObjectName), &statusCallback, nullptr);
    // A missing property or an object of another type both end up as a null pointer here.
    m_ctrl = qobject_cast<CVoyantaCtrl*>(qvariant_cast<QObject*>(context->contextProperty(kObjectName)));
    if (!m_ctrl)
        std::fprintf(stderr, "bench: CreateAppControl gave no controller\n");
    return m_ctrl != nullptr;
}

void flushDeletes()
{
    // Naming the event type matters: processEvents alone leaves deferred deletions pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   5120 kB" is cut after the colon and trimmed, and its first word
    // gives 5120. Without such a line the result is -1.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace Bench
