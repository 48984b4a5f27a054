// --replay FILE: plays the inputs of a recorded session back in their order
// and compares each output with the recorded one, channel by channel
// (signals, requests to the account client, statuses to navigation, network
// commands), as it comes.
//
// Before each input, the outputs and answers that came before it in the
// recording must have come (full speed), and its recorded time must have
// passed (recorded speed). The account client's answers and pushes are let
// through when the replay reaches their place in the record. An input that a QML handler made while a signal
// was delivered is made when that signal comes again.
#pragma once

#include "ControllerProxy.h"
#include "SessionLog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <condition_variable>
#include <mutex>

class QJSEngine;

class SessionReplay : public QObject, public ControllerProxy::Observer
{
    Q_OBJECT
public:
    explicit SessionReplay(QObject* parent = nullptr);

    // Reads the record. False (with the reason) when it cannot be replayed.
    bool load(const QString& path, QString* error);
    QJsonObject header() const { return m_header; }
    // Before the plug-in is loaded: from here on every platform thread's
    // deliveries wait for their place in the record.
    void holdPlatform();

    // Plays it against `proxy`'s controller and `world`. Exit code: 0 no
    // difference, 1 a difference (printed), 2 an input could not be played.
    // `root` is this run's root folder (the record names its own).
    // `gui` plays the recorded "gui." controls (files made for the world).
    int run(ControllerProxy* proxy, QJSEngine* engine, const QJSValue& world, const QJSValue& gui, const QString& root,
            bool fullSpeed);

    void calling(const QMetaMethod&, void**) override {}
    void called(const QMetaMethod&, void**) override {}
    void writing(const QMetaProperty&, void*) override {}
    void emitting(const QMetaMethod& signal, bool fromPlatform) override;
    void emitted() override {}

public slots:
    void pollPlatform();

private:
    struct Record {
        QJsonObject json;
        int line = 0;
    };
    void observe(const QJsonObject& output);
    bool play(const Record& input);
    bool playCall(const QJsonObject& r, QString* error);
    bool playSet(const QJsonObject& r, QString* error);
    bool playWorld(const QJsonObject& r, QString* error);
    // Spins until `ready` holds; false after the wait limit or a difference.
    bool waitUntil(const std::function<bool()>& ready, int limitMs);
    bool outputsBefore(int line) const;
    void differ(const QString& what, int recordedLine, const QString& replayed);
    QString inputBefore(int line) const;
    // A value the system made in the recorded run (a file named by the time
    // it was made, the root folder) stands for the one it made now: learnt
    // from outputs that match, used on the inputs that follow.
    void learn(const QJsonObject& recorded, const QJsonObject& replayed);
    QJsonValue translated(const QJsonValue& value) const;

    QJsonObject m_header;
    QByteArray m_salt;
    QVector<Record> m_records;
    QVector<Record> m_inputs;                   // top level, in order
    QHash<int, QVector<Record>> m_nested;       // by the line of their signal
    QHash<int, QStringList> m_returned;         // identifiers returned, by the line of their call
    QHash<QString, QVector<Record>> m_expected; // outputs by channel
    QHash<QString, int> m_seen;                 // outputs that came, by channel
    // Every platform thread's deliveries (the account client's answers and
    // pushes, device, USB, supervisor, navigation and audio-source events)
    // are held on their thread until the replay reaches them in the record,
    // so that they come between the same inputs.
    void holdDelivery(const QString& key);
    // std::mutex rather than QMutex: ThreadSanitizer sees its order (the
    // system's Qt is not built with it).
    std::mutex m_answersMutex; // the four below, and m_stopping
    std::condition_variable m_released;
    QHash<QString, int> m_answersRecorded; // delivery records, by SessionLog::deliveryKey
    QHash<QString, int> m_answersArrived;  // deliveries about to be made
    QHash<QString, int> m_answersPlayed;   // answer records passed (deliveries let go)
    QHash<QString, int> m_answersDone;     // deliveries that returned
    bool m_stopping = false;
    ControllerProxy* m_proxy = nullptr;
    QJSEngine* m_engine = nullptr;
    QJSValue m_world;
    QJSValue m_gui;
    QStringList m_passwords;
    QString m_root;
    QHash<QString, QString> m_learnt; // recorded text -> this run's
    SessionLog::PlatformLogs m_platform;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    bool m_failed = false;
    bool m_unplayable = false; // an input could not be made
    int m_waitMs = 5000;
};
