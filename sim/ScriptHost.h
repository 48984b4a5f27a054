// Runs a script against the loaded controller and is its `sim` object.
//
// The script is evaluated in the host's QML engine as the body of a function
// of (voyantaCtrl, sim, world, gui): top-level code runs in order and `return`
// ends it early. See sim/README.md for the script interface.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class PluginHost;
class QQmlEngine;

class ScriptHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString root READ root CONSTANT)
    Q_PROPERTY(QVariantList statuses READ statuses)
public:
    ScriptHost(QQmlEngine* engine, PluginHost* plugin, const QString& root, QObject* parent = nullptr);

    // Exit code: 0 when the script ends, the code given to sim.exit(), 1 on an
    // uncaught error (printed with its file and line), 2 when the script
    // cannot be read.
    // `gui` is the host of the developer's screens (--qml), else undefined.
    int run(const QString& scriptPath, const QJSValue& controller, const QJSValue& world,
            const QJSValue& gui = QJSValue());

    QString root() const { return m_root; }
    QVariantList statuses() const;

    Q_INVOKABLE bool wait(QObject* object, const QString& signal, int timeoutMs = 5000);
    Q_INVOKABLE QObject* spy(QObject* object, const QString& signal);
    Q_INVOKABLE bool waitFor(QJSValue condition, int timeoutMs = 5000);
    // Waits until the account client has answered every request and the
    // answers have been handled; fails the script (a check) when it has not
    // within the time.
    Q_INVOKABLE void settle(int timeoutMs = 3000);
    Q_INVOKABLE void sleep(int ms);
    Q_INVOKABLE void log(const QJSValue& text);
    Q_INVOKABLE void exit(int code = 0);
    Q_INVOKABLE QString readFile(const QString& path);
    Q_INVOKABLE bool fileExists(const QString& path);
    Q_INVOKABLE QJSValue listDir(const QString& path);
    Q_INVOKABLE QJSValue sql(const QString& statement, const QJSValue& params = QJSValue());
    Q_INVOKABLE QJSValue rows(QObject* model);
    Q_INVOKABLE QStringList logs(const QString& category = QString());
    Q_INVOKABLE QJSValue logEntries(const QString& category = QString());
    Q_INVOKABLE void check(const QJSValue& condition, const QString& message = QString());
    Q_INVOKABLE QString env(const QString& name);

private:
    // After sim.exit() every further call throws again, so a script that
    // catches the first throw still cannot go on.
    bool stopped();
    void fail(const QString& message);
    void reportError(const QJSValue& error, const QString& scriptPath);

    QQmlEngine* m_engine;
    PluginHost* m_plugin;
    QString m_root;
    bool m_exitRequested = false;
    int m_exitCode = 0;
};
