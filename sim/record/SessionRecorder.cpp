#include "SessionRecorder.h"

#include "VoyantaHandoff.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThread>

#include <sim/app_net_sim.h>

SessionRecorder::SessionRecorder(QObject* parent)
    : QObject(parent), m_platform([this](const QJsonObject& output) { write(output); })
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
    return true;
}

void SessionRecorder::attach(ControllerProxy* proxy, WorldBridge* world)
{
    m_controllerClass = proxy->metaObject();
    proxy->setObserver(this);
    world->setCallObserver(this);
    // Before the callback runs, on the client thread. The line is written on
    // this thread, between what it did before and the callback that comes
    // next: where a replay lets the answer through. After the callback
    // returned, what it asked of the platform is in the logs.
    VoyantaSim::Net::setDeliveryObserver(
        [this](int kind, int id) {
            const QJsonObject record{
                {QStringLiteral("kind"), kind == VoyantaSim::Net::Push ? QStringLiteral("push") : QStringLiteral("answer")},
                {QStringLiteral("id"), id}};
            if (QThread::currentThread() == thread())
                write(record);
            else {
                // Only the record's address crosses: it stays on this stack
                // until the blocking call returns.
                const VoyantaHandoff::PlatformSide handoff;
                QMetaObject::invokeMethod(this, "writeHandedOver", Qt::BlockingQueuedConnection,
                                          Q_ARG(void*, const_cast<QJsonObject*>(&record)));
            }
        },
        [this](int, int) { QMetaObject::invokeMethod(this, "pollPlatform", Qt::QueuedConnection); });
    m_pollTimer.start();
}

void SessionRecorder::writeHandedOver(void* record)
{
    const VoyantaHandoff::HmiSide handoff;
    write(*static_cast<const QJsonObject*>(record));
}

void SessionRecorder::finish()
{
    if (!m_file.isOpen())
        return;
    VoyantaSim::Net::setDeliveryObserver({}, {});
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
    record.insert(QStringLiteral("value"),
                  SessionLog::argumentToJson(property.typeName(), value, m_controllerClass));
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
