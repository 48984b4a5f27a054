// voyanta-sim: loads libvoyantaCtrl.so as the head unit's HMI host does and
// drives it against the simulated world.
//
//   voyanta-sim --headless --script FILE.js [--world FILE.json] [--root DIR] [--verbose]

#include "LogCapture.h"
#include "PluginHost.h"
#include "ScriptHost.h"
#include "SimEnvironment.h"
#include "SimOptions.h"
#include "WorldBridge.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const char kContextName[] = "voyantaCtrl";

// Ends the process without static destructors: the plug-in and the platform
// libraries keep their singletons and threads for the life of the process,
// as on the head unit, and are not built to be torn down under a running
// client thread.
[[noreturn]] void finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const SimOptions options = SimOptions::parse(arguments);
    if (options.helpShown) {
        std::fprintf(stdout, "%s", qPrintable(SimOptions::usage()));
        return 0;
    }
    if (!options.ok) {
        std::fprintf(stderr, "voyanta-sim: %s\n\n%s", qPrintable(options.error), qPrintable(SimOptions::usage()));
        return 2;
    }
    if (options.demo) {
        std::fprintf(stderr, "voyanta-sim: the demo tour is not built yet; run a script with "
                             "--headless --script FILE.js\n");
        return 2;
    }
    if (!options.headless) {
        std::fprintf(stderr, "voyanta-sim: the window mode is not built yet; run a script with "
                             "--headless --script FILE.js\n");
        return 2;
    }

    LogCapture::install(options.verbose);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Everything the plug-in and the stand-ins read from the environment is
    // set before the plug-in is loaded.
    SimEnvironment environment;
    QString error;
    if (!environment.prepare(options.rootPath, options.worldPath, &error)) {
        std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
        return 2;
    }

    // Qt wants a private runtime folder; without a session give it one under
    // the root rather than a shared one in /tmp.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = environment.root() + QStringLiteral("/run/user");
        if (QDir().mkpath(runtime)) {
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("voyanta-sim"));
    environment.seedStoredIdentifier();
    if (options.verbose) {
        std::fprintf(stdout, "voyanta-sim: root %s, world %s\n", qPrintable(environment.root()),
                     qPrintable(environment.worldSource()));
        std::fflush(stdout);
    }

    QQmlEngine engine;
    PluginHost plugin(options.verbose);
    const QString pluginPath = PluginHost::defaultPluginPath(options.pluginPath);
    if (!plugin.load(pluginPath, engine.rootContext(), QString::fromLatin1(kContextName))) {
        std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(plugin.errorString()));
        environment.cleanup();
        finish(2);
    }
    auto* controller = engine.rootContext()->contextProperty(QString::fromLatin1(kContextName)).value<QObject*>();
    if (!controller) {
        std::fprintf(stderr, "voyanta-sim: %s published no \"%s\" in the QML context\n", qPrintable(pluginPath),
                     kContextName);
        environment.cleanup();
        finish(2);
    }
    // The controller has no parent; keep the script's garbage collector off it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);

    WorldBridge world;
    ScriptHost script(&engine, &plugin, environment.root());
    int code = 0;
    // Run inside the application's event loop, as the HMI's QML would.
    QTimer::singleShot(0, &app, [&] {
        code = script.run(options.scriptPath, engine.newQObject(controller), world.scriptObject(&engine));
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();

    plugin.unload();
    environment.cleanup();
    finish(code);
}
