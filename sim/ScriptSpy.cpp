/*
 * Looks up a signal by name at run time, connects it to a counter and lets a script wait for the
 * next emission. onSignal() raises the count and emits countChanged(), which ends the loop in
 * wait().
 */
#include "ScriptSpy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <limits>

QMetaMethod ScriptSpy::findSignal(const QObject* object, const QString& name)
{
    if (!object)
        return {};
    const QMetaObject* mo = object->metaObject();
    const QByteArray wanted = name.toLatin1();
    // With a bracket the parameters must match too, after normalizing: "callBackMsg( int )" finds
    // callBackMsg(int). A bare name takes the overload with the lowest method index.
    const bool bySignature = wanted.contains('(');
    const QByteArray normalized = bySignature ? QMetaObject::normalizedSignature(wanted.constData()) : wanted;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal)
            continue;
        if (bySignature ? m.methodSignature() == normalized : m.name() == normalized)
            return m;
    }
    return {};
}

ScriptSpy::ScriptSpy(QObject* object, const QMetaMethod& signal, QObject* parent)
    : QObject(parent)
    , m_object(object)
    , m_signal(signal)
{
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("onSignal()"));
    // onSignal() takes no arguments, so it can be connected to a signal with any parameter list.
    connect(object, signal, this, slot, Qt::AutoConnection);
}

QString ScriptSpy::signalName() const
{
    return QString::fromLatin1(m_signal.name());
}

int ScriptSpy::scaledTimeout(int timeoutMs)
{
    static const int scale = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VOYANTA_TEST_TIME_SCALE", &ok);
        return ok && value > 0 ? value : 1;
    }();
    // Multiplied in 64 bits, then bounded: 3000000 ms at scale 1000 gives 2147483647, not an
    // overflow, and a negative time gives 0.
    return int(qBound<qint64>(0, qint64(timeoutMs) * scale, std::numeric_limits<int>::max()));
}

void ScriptSpy::runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ScriptSpy::wait(int timeoutMs)
{
    runDeferredDeletes();
    const int before = m_count;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ScriptSpy::countChanged, &loop, &QEventLoop::quit);
    timer.start(scaledTimeout(timeoutMs));
    loop.exec();
    // Compares counts because the timer ends the loop as well; emissions from before the call do
    // not matter.
    return m_count > before;
}

void ScriptSpy::onSignal()
{
    ++m_count;
    emit countChanged();
}
