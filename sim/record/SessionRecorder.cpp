#include "SessionRecorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>

SessionRecorder::SessionRecorder(QObject* parent)
    : QObject(parent)
    , m_platform([this](const QJsonObject& output) { write(output); })
{
    // Network tools run as processes of their own; their log grows meanwhile.
    m_pollTimer.setInterval(25);
    connect(&m_pollTimer, &QTimer::timeout, this, &SessionRecorder::pollPlatform);
}

SessionRecorder::~SessionRecorder()
{
    finish();
}

bool SessionRecorder::open(const QString& path, const QJsonObject& header, QString* error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = QStringLiteral("cannot write the record %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_salt.resize(16);
    for (char& c : m_salt)
        c = char(QRandomGenerator::system()->bounded(256));
    QJsonObject session = header;
    session.insert(QStringLiteral("kind"), QStringLiteral("session"));
    session.insert(QStringLiteral("version"), SessionLog::kVersion);
    session.insert(QStringLiteral("salt"), QString::fromLatin1(m_salt.toHex()));
    session.insert(QStringLiteral("started"), QDateTime::currentDateTime().toString(Qt::ISODate));
    m_file.write(QJsonDocument(session).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
    m_clock.start();
    watchPlatform();
    m_pollTimer.start();
    return true;
}

void SessionRecorder::attach(ControllerProxy* proxy, WorldBridge* world)
{
    m_controllerClass = proxy->metaObject();
    proxy->setObserver(this);
    world->setCallObserver(this);
}

// Qt's hook into every signal emission (exported by QtCore, declared in its
// private qobject_p.h): the recorder watches the platform link's signals to
// see the HMI thread take up what a platform thread handed to it.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalIndex);
    BeginCallback signalBegin;
    BeginCallback slotBegin;
    EndCallback signalEnd;
    EndCallback slotEnd;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace {

std::atomic<SessionRecorder*> s_recording{nullptr};

// The index Qt passes counts the signals of the class and its bases only.
QMetaMethod signalAt(const QMetaObject* mo, int signalIndex)
{
    int n = 0;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal && n++ == signalIndex)
            return m;
    }
    return QMetaMethod();
}

// The delivery whose handling on the HMI thread begins with this signal of
// the platform link (CVoyantaLib), or an empty object.
QJsonObject deliveryOf(const QMetaMethod& signal, void** argv)
{
    const QByteArray name = signal.name();
    // These three carry an enum or int first (a signal without arguments
    // comes with argv[0] alone).
    if (name != "callBackMsg" && name != "callBackMsgForMqtt" && name != "callBackMsgforNavi")
        return {};
    const int first = argv[1] ? *static_cast<const int*>(argv[1]) : 0;
    if (name == "callBackMsg")
        return {{QStringLiteral("kind"), QStringLiteral("answer")}, {QStringLiteral("id"), first}};
    if (name == "callBackMsgForMqtt")
        return {{QStringLiteral("kind"), QStringLiteral("push")}, {QStringLiteral("id"), first}};
    return {{QStringLiteral("kind"), QStringLiteral("event")},
            {QStringLiteral("source"), QStringLiteral("navi")},
            {QStringLiteral("args"), QJsonArray{first, 0}}};
}

} // namespace

void SessionRecorder::signalBegins(QObject* caller, int signalIndex, void** argv)
{
    SessionRecorder* self = s_recording.load(std::memory_order_acquire);
    if (!self || !caller)
        return;
    const QMetaObject* mo = caller->metaObject();
    if (qstrcmp(mo->className(), "CVoyantaLib") != 0 || QThread::currentThread() != self->thread())
        return;
    const QJsonObject record = deliveryOf(signalAt(mo, signalIndex), argv);
    if (record.isEmpty())
        return;
    self->pollPlatform(); // what came before belongs before it
    self->write(record);
}

void SessionRecorder::watchPlatform()
{
    s_recording.store(this, std::memory_order_release);
    static QSignalSpyCallbackSet spy{&SessionRecorder::signalBegins, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&spy);
    // What a callback asked of the platform is in the logs once it returned.
    SessionLog::observeDeliveries([this](const QString& source) {
        const auto poll = [this] { QMetaObject::invokeMethod(this, "pollPlatform", Qt::QueuedConnection); };
        // Handed to the HMI thread: written there by signalBegins.
        if (source == QLatin1String("net") || source == QLatin1String("navi"))
            return SessionLog::DeliveryHooks{[this](int, int) { takeGate(); },
                                             [this, poll](int, int) {
                                                 releaseGate();
                                                 poll();
                                             }};
        return SessionLog::DeliveryHooks{[this, source](int a, int b) { holdHmiThread(source, a, b); },
                                         [this, poll](int, int) {
                                             releaseHmiThread();
                                             poll();
                                         }};
    });
}

namespace {
// The held delivery of this platform thread, from its before hook to its after hook (0: none).
thread_local quint64 t_held = 0;
// This platform thread passed the gate and lets it go after its callback.
thread_local bool t_gate = false;
} // namespace

void SessionRecorder::takeGate()
{
    t_gate = false;
    // A callback on the HMI thread itself goes through at once: whoever holds
    // the gate waits for this thread.
    if (QThread::currentThread() == thread())
        return;
    std::unique_lock<std::mutex> lock(m_holdMutex);
    m_holdChanged.wait(lock, [&] { return m_stopping || !m_gateTaken; });
    if (!m_stopping)
        m_gateTaken = t_gate = true;
}

void SessionRecorder::releaseGate()
{
    if (!t_gate)
        return;
    t_gate = false;
    {
        const std::lock_guard<std::mutex> lock(m_holdMutex);
        m_gateTaken = false;
    }
    m_holdChanged.notify_all();
}

void SessionRecorder::holdHmiThread(const QString& source, int a, int b)
{
    const QJsonObject record{{QStringLiteral("kind"), QStringLiteral("event")},
                             {QStringLiteral("source"), source},
                             {QStringLiteral("args"), QJsonArray{a, b}}};
    t_held = 0;
    if (QThread::currentThread() == thread()) {
        pollPlatform();
        write(record);
        return;
    }
    takeGate();
    quint64 mine = 0;
    {
        const std::lock_guard<std::mutex> lock(m_holdMutex);
        if (!t_gate)
            return;     // stopping
        t_gate = false; // the HMI thread lets it go once the delivery is written down whole
        mine = ++m_holdCount;
        m_holdRecords.insert(mine, record);
    }
    QMetaObject::invokeMethod(this, "writeAndHold", Qt::QueuedConnection, Q_ARG(quint64, mine));
    std::unique_lock<std::mutex> lock(m_holdMutex);
    m_holdChanged.wait(lock, [&] { return m_stopping || m_holdWritten.contains(mine); });
    t_held = mine;
}

void SessionRecorder::releaseHmiThread()
{
    if (!t_held)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_holdMutex);
        m_holdDone.insert(t_held);
    }
    t_held = 0;
    m_holdChanged.notify_all();
}

void SessionRecorder::writeAndHold(quint64 delivery)
{
    QJsonObject record;
    {
        const std::lock_guard<std::mutex> lock(m_holdMutex);
        record = m_holdRecords.take(delivery);
    }
    pollPlatform();
    write(record);
    std::unique_lock<std::mutex> lock(m_holdMutex);
    m_holdWritten.insert(delivery);
    m_holdChanged.notify_all();
    // The plug-in handles these on the platform's thread and never waits
    // for this one meanwhile.
    m_holdChanged.wait(lock, [&] { return m_stopping || m_holdDone.contains(delivery); });
    m_holdWritten.remove(delivery);
    m_holdDone.remove(delivery);
    lock.unlock();
    // What the callback handed to this thread (the controller's signals, a
    // queued call) is part of the delivery: it comes before the next input
    // and the next delivery.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    {
        const std::lock_guard<std::mutex> gate(m_holdMutex);
        m_gateTaken = false;
    }
    m_holdChanged.notify_all();
}

void SessionRecorder::finish()
{
    if (!m_file.isOpen())
        return;
    s_recording.store(nullptr, std::memory_order_release);
    qt_register_signal_spy_callbacks(nullptr);
    SessionLog::observeDeliveries({});
    {
        const std::lock_guard<std::mutex> lock(m_holdMutex);
        m_stopping = true;
    }
    m_holdChanged.notify_all();
    m_pollTimer.stop();
    pollPlatform();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_file.close();
}

void SessionRecorder::pollPlatform()
{
    if (m_file.isOpen())
        m_platform.poll();
}

// Numbering and writing share one lock, so the lines stand in the file in the order of "n". A
// closed file gives 0, a number no record has.
int SessionRecorder::write(QJsonObject record)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file.isOpen())
        return 0;
    record.insert(QStringLiteral("n"), ++m_lines);
    record.insert(QStringLiteral("t"), double(m_clock.elapsed()));
    m_file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush(); // a session that crashes keeps what led to it
    return m_lines;
}

bool SessionRecorder::placeInput(QJsonObject* record) const
{
    if (!m_signals.isEmpty() && m_signals.last().inputDepth == m_inputDepth) {
        record->insert(QStringLiteral("in"), m_signals.last().line);
        return true;
    }
    return m_inputDepth == 0;
}

void SessionRecorder::calling(const QMetaMethod& method, void** argv)
{
    QJsonObject record{{QStringLiteral("kind"), QStringLiteral("call")},
                       {QStringLiteral("method"), QString::fromLatin1(method.methodSignature())}};
    if (placeInput(&record)) {
        pollPlatform(); // what came before belongs before it
        QJsonArray args;
        const QList<QByteArray> types = method.parameterTypes();
        const QList<QByteArray> names = method.parameterNames();
        for (int i = 0; i < types.size(); ++i) {
            const QJsonValue value = SessionLog::argumentToJson(types.at(i), argv[i + 1], m_controllerClass);
            args.append(SessionLog::isSecretName(QString::fromLatin1(names.value(i))) && value.isString()
                            ? SessionLog::maskSecret(m_salt, value.toString())
                            : value);
        }
        record.insert(QStringLiteral("args"), args);
        m_calls.append(write(record));
    } else {
        // The 0 keeps m_calls in step with called(), which takes one entry for each call, recorded
        // or not.
        m_calls.append(0);
    }
    ++m_inputDepth;
}

void SessionRecorder::called(const QMetaMethod& method, void** argv)
{
    --m_inputDepth;
    const int line = m_calls.isEmpty() ? 0 : m_calls.takeLast();
    // The identifiers the items carry, for a replay to map onto its own.
    if (line > 0 && argv[0] && method.returnType() == qMetaTypeId<QObjectList>()) {
        const QStringList ids = SessionLog::itemIdentifiers(*static_cast<const QObjectList*>(argv[0]));
        if (!ids.isEmpty())
            write(QJsonObject{{QStringLiteral("kind"), QStringLiteral("returned")},
                              {QStringLiteral("of"), line},
                              {QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    }
    // Back at the top, what the input has asked of the platform so far is written at once and
    // lands before the next input.
    if (m_inputDepth == 0)
        pollPlatform();
}

void SessionRecorder::writing(const QMetaProperty& property, void* value)
{
    QJsonObject record{{QStringLiteral("kind"), QStringLiteral("set")},
                       {QStringLiteral("property"), QString::fromLatin1(property.name())}};
    if (!placeInput(&record))
        return;
    pollPlatform();
    record.insert(QStringLiteral("value"), SessionLog::argumentToJson(property.typeName(), value, m_controllerClass));
    write(record);
}

void SessionRecorder::emitting(const QMetaMethod& signal, bool fromPlatform)
{
    pollPlatform();
    const int line = write(SessionLog::signalRecord(signal, fromPlatform));
    m_signals.append({line, m_inputDepth});
}

void SessionRecorder::emitted()
{
    if (!m_signals.isEmpty())
        m_signals.removeLast();
}

void SessionRecorder::worldCalling(const QString& control, const QVariantList& args)
{
    QJsonObject record{{QStringLiteral("kind"), QStringLiteral("world")}, {QStringLiteral("control"), control}};
    if (placeInput(&record)) {
        pollPlatform();
        record.insert(QStringLiteral("args"), SessionLog::maskSecrets(m_salt, QJsonArray::fromVariantList(args)));
        write(record);
    }
    ++m_inputDepth;
}

void SessionRecorder::worldCalled()
{
    --m_inputDepth;
    if (m_inputDepth == 0)
        pollPlatform();
}
