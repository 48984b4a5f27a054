/*
 * Opens a shared library, hands its entry point the QML root context and collects the status
 * numbers it sends back. When load() returns false, errorString() holds the reason. onAppStatus()
 * finds its object through the user data that load() passed, so the PluginHost must live as long
 * as the plug-in may report.
 */
#include "PluginHost.h"

#include <CAppControl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>

#include <cstdio>
#include <dlfcn.h>

PluginHost::PluginHost(bool verbose, QObject* parent) : QObject(parent), m_verbose(verbose) {}

QString PluginHost::defaultPluginPath(const QString& option)
{
    if (!option.isEmpty())
        return option;
    const QString fromEnv = qEnvironmentVariable("VOYANTA_PLUGIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libvoyantaCtrl.so"));
}

bool PluginHost::load(const QString& path, QQmlContext* context, const QString& name)
{
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("no plug-in at %1").arg(path);
        return false;
    }
    // RTLD_GLOBAL: the platform libraries find the callbacks the plug-in
    // exports under their own names (hmiNaviCallBack, ...) in the global scope.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
    // RTLD_NOW binds the library's functions at once, so an unresolved one fails here and not at
    // its first call. dlerror() has to be read before another dl call replaces its text.
    if (!m_handle) {
        m_error = QStringLiteral("cannot load %1: %2").arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    auto create = reinterpret_cast<CreateAppControlFn>(dlsym(m_handle, "CreateAppControl"));
    if (!create) {
        m_error = QStringLiteral("%1 exports no CreateAppControl").arg(path);
        return false;
    }
    create(static_cast<void*>(context), name, &PluginHost::onAppStatus, this);
    return true;
}

void PluginHost::unload()
{
    if (!m_handle)
        return;
    // DestroyAppControl is optional here: a library without it is left as it is.
    if (auto destroy = reinterpret_cast<DestroyAppControlFn>(dlsym(m_handle, "DestroyAppControl")))
        destroy();
    // No dlclose: the plug-in's singletons live until the process ends.
}

void PluginHost::onAppStatus(void* userData, int status)
{
    auto* host = static_cast<PluginHost*>(userData);
    if (!host)
        return;
    // Stored before the signal goes out, so a slot that reads statuses() already finds this one.
    host->m_statuses.append(status);
    if (host->m_verbose) {
        std::fprintf(stdout, "voyanta-sim: status %d from the plug-in\n", status);
        std::fflush(stdout);
    }
    emit host->statusReported(status);
}
