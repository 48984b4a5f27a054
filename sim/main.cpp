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
// ---- gui: window and demo modes ----
#include "gui/GuiHost.h"
// ---- end of gui ----

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTranslator>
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
    // ---- gui: options of the window and demo modes ----
    const GuiHost::Options guiOptions = GuiHost::takeOptions(&arguments);
    if (!guiOptions.ok) {
        std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(guiOptions.error));
        return 2;
    }
    // ---- end of gui ----
    const SimOptions options = SimOptions::parse(arguments);
    if (options.helpShown) {
        std::fprintf(stdout, "%s", qPrintable(SimOptions::usage()));
        std::fprintf(stdout, "\n%s", qPrintable(GuiHost::usage())); // gui
        return 0;
    }
    if (!options.ok) {
        std::fprintf(stderr, "voyanta-sim: %s\n\n%s", qPrintable(options.error), qPrintable(SimOptions::usage()));
        return 2;
    }
    // ---- gui: the window (no --headless) and the demo (--demo) ----
    const bool guiMode = options.demo || !options.headless;
    if (options.demo) {
        // The tour renders offscreen with the software scene graph, so it
        // needs neither a display nor OpenGL.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    // ---- end of gui ----

    LogCapture::install(options.verbose);
    if (!guiMode && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // gui: the window wants a display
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
    // The plug-in carries its translations as resources; they exist once it is loaded.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("voyantaCtrl"), QStringLiteral("_"),
                        QStringLiteral(":/voyanta/i18n")))
        app.installTranslator(&translator);

    WorldBridge world;
    ScriptHost script(&engine, &plugin, environment.root());
    int code = 0;
    // ---- gui: the window and the demo tour ----
    if (guiMode) {
        if (!GuiHost::chooseStandInNetTools(&error)) {
            std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
            environment.cleanup();
            finish(2);
        }
        GuiHost gui(&engine, environment.root(), options.demo);
        const QJSValue worldObject = world.scriptObject(&engine);
        if (!gui.createWindow(worldObject)) {
            environment.cleanup();
            finish(2);
        }
        if (options.demo) {
            const QString shots = guiOptions.shotsDir.isEmpty()
                                      ? QCoreApplication::applicationDirPath() + QStringLiteral("/../demo")
                                      : guiOptions.shotsDir;
            code = gui.runDemo(QStringLiteral(":/demo/tour.js"), shots, engine.newQObject(controller), &script,
                               worldObject);
        } else {
            code = gui.runWindow();
        }
        plugin.unload();
        environment.cleanup();
        finish(code);
    }
    // ---- end of gui ----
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
