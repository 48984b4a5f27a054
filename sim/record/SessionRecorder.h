// --record FILE: writes the session as JSON lines (see SessionLog.h) while
// the screens, a script or the demo tour drive the controller through its
// proxy and the world through the world bridge.
#pragma once

#include "ControllerProxy.h"
#include "SessionLog.h"
#include "WorldBridge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <condition_variable>
#include <mutex>

class SessionRecorder : public QObject, public ControllerProxy::Observer, public WorldBridge::CallObserver
{
    Q_OBJECT
public:
    explicit SessionRecorder(QObject* parent = nullptr);
    ~SessionRecorder() override;

    // Creates the file and writes the session line; `header` adds to it.
    // Before the plug-in is loaded: from here on every delivery of a platform
    // thread is written down.
    bool open(const QString& path, const QJsonObject& header, QString* error);
    // Watches `proxy` and `world`.
    void attach(ControllerProxy* proxy, WorldBridge* world);
    // Writes what the platform logs still hold and stops.
    void finish();

    void calling(const QMetaMethod& method, void** argv) override;
    void called(const QMetaMethod& method, void** argv) override;
    void writing(const QMetaProperty& property, void* value) override;
    void emitting(const QMetaMethod& signal, bool fromPlatform) override;
    void emitted() override;
    void worldCalling(const QString& control, const QVariantList& args) override;
    void worldCalled() override;

public slots:
    void pollPlatform();
    // A delivery that the plug-in handles on its platform thread: written on
    // this one, which waits until the callback returned (see holdHmiThread).
    void writeAndHold(quint64 delivery);

private:
    // The platform hooks. One delivery at a time goes through (the gate), so
    // that what one platform thread hands to the HMI thread does not pass what
    // another did. Deliveries that the plug-in hands to the HMI thread
    // (answers, pushes, navigation messages) are written when the HMI thread
    // takes them up; the others while the HMI thread waits for their callback,
    // so that no input runs beside it.
    void watchPlatform();
    void takeGate();
    void releaseGate();
    void holdHmiThread(const QString& source, int a, int b);
    void releaseHmiThread();
    static void signalBegins(QObject* caller, int signalIndex, void** argv);
    // An input at top level, or made while a signal is delivered; inputs
    // inside another input (a control that calls the controller) are part of it.
    // False when it is part of another input.
    bool placeInput(QJsonObject* record) const;
    int write(QJsonObject record); // its line number

    QFile m_file;
    std::mutex m_mutex; // the file and the line count: answers are seen on the client thread
    int m_lines = 0;
    QByteArray m_salt;
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
    SessionLog::PlatformLogs m_platform;
    const QMetaObject* m_controllerClass = nullptr;
    int m_inputDepth = 0;
    QVector<int> m_calls; // lines of the calls in progress (0: not recorded)
    struct Delivery {
        int line;       // of the signal record
        int inputDepth; // inputs in progress when it came
    };
    QVector<Delivery> m_signals; // signals being delivered, innermost last
    std::mutex m_holdMutex;      // the five below
    bool m_gateTaken = false;
    std::condition_variable m_holdChanged;
    quint64 m_holdCount = 0;
    QHash<quint64, QJsonObject> m_holdRecords; // posted, not yet written
    QSet<quint64> m_holdWritten;               // written; the HMI thread waits
    QSet<quint64> m_holdDone;                  // their callback returned
    bool m_stopping = false;
};
