// Counting a QObject's signal by name, for scripts: sim.spy() and sim.wait().
#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

class ScriptSpy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString signalName READ signalName CONSTANT)
public:
    // Finds the signal `name` of `object`: a bare name ("voyantaAppReady") or a
    // signature ("callBackMsg(int)"). Returns an invalid method when there is none.
    static QMetaMethod findSignal(const QObject* object, const QString& name);
    // A script's time-out in ms, times VOYANTA_TEST_TIME_SCALE where a
    // slower build (sanitizers, an emulated processor) sets it: every wait of
    // the script host takes its limit through here.
    static int scaledTimeout(int timeoutMs);
    // The HMI's QML returns to the application's event loop after each thing
    // it does, and what the plug-in released with deleteLater() goes then. A
    // script runs inside one event of that loop and reaches it only through
    // nested loops, which never run the deletions posted by the script's own
    // calls: over a long run they would pile up. Every wait of the script host
    // runs them first, as the HMI's loop would.
    static void runDeferredDeletes();

    ScriptSpy(QObject* object, const QMetaMethod& signal, QObject* parent = nullptr);

    int count() const { return m_count; }
    QString signalName() const;

    // Spins the event loop until the next emission or `timeoutMs`; true when
    // the signal came. Emissions from other threads arrive queued, so they
    // are counted while the loop runs.
    Q_INVOKABLE bool wait(int timeoutMs = 5000);

signals:
    void countChanged();

private slots:
    void onSignal();

private:
    QPointer<QObject> m_object;
    QMetaMethod m_signal;
    int m_count = 0;
};
