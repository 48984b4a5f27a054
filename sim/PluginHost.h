// Loads the controller plug-in the way the head unit's HMI host does: dlopen,
// the plain-named entry point CreateAppControl, the QML root context as void*,
// a context-property name, a status callback and its user data.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QQmlContext;

class PluginHost : public QObject
{
    Q_OBJECT
public:
    explicit PluginHost(bool verbose, QObject* parent = nullptr);

    // --plugin, else $VOYANTA_PLUGIN, else ../lib/libvoyantaCtrl.so beside the program.
    static QString defaultPluginPath(const QString& option);

    // Loads the library and calls CreateAppControl(context, name, ...). The
    // library stays loaded for the life of the process, as on the head unit.
    bool load(const QString& path, QQmlContext* context, const QString& name);
    // Calls DestroyAppControl, as the host does when it drops the app.
    void unload();

    QString errorString() const { return m_error; }
    QList<int> statuses() const { return m_statuses; }

signals:
    void statusReported(int status);

private:
    static void onAppStatus(void* userData, int status);

    bool m_verbose;
    void* m_handle = nullptr;
    QString m_error;
    QList<int> m_statuses;
};
