// --record FILE: writes the session as JSON lines (see SessionLog.h) while
// the screens, a script or the demo tour drive the controller through its
// proxy and the world through the world bridge.
#pragma once

#include "ControllerProxy.h"
#include "SessionLog.h"
#include "WorldBridge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <mutex>

class SessionRecorder : public QObject, public ControllerProxy::Observer, public WorldBridge::CallObserver
{
    Q_OBJECT
public:
    explicit SessionRecorder(QObject* parent = nullptr);
    ~SessionRecorder() override;

    // Creates the file and writes the session line; `header` adds to it.
    bool open(const QString& path, const QJsonObject& header, QString* error);
    // Watches `proxy` and `world`, and the account client's deliveries.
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
    // A delivery seen on the client thread, written on this one.
    void writeHandedOver(void* record);

private:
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
    struct Delivery
    {
        int line;       // of the signal record
        int inputDepth; // inputs in progress when it came
    };
    QVector<Delivery> m_signals; // signals being delivered, innermost last
};
