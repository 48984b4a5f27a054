// voyanta-sim: loads libvoyantaCtrl.so as the head unit's HMI host does and
// drives it against the simulated world.
//
//   voyanta-sim --headless --script FILE.js [--world FILE.json] [--root DIR] [--verbose]
//   voyanta-sim [--qml DIR] [--record FILE] ...     (see --help)
//   voyanta-sim --headless --replay FILE [--speed full]

#include "LogCapture.h"
#include "PluginHost.h"
#include "ScriptHost.h"
#include "SimDatabase.h"
#include "SimEnvironment.h"
#include "SimOptions.h"
#include "WorldBridge.h"
#include "record/ControllerProxy.h"
#include "record/SessionRecorder.h"
#include "record/SessionReplay.h"
// ---- gui: window and demo modes ----
#include "gui/GuiHost.h"
// ---- end of gui ----

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QGuiApplication>
#include <QLocale>
#include <QTranslator>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>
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

// SHA-256 of a file (the world a session ran against), "" when unreadable.
QString fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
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
    QString error;
    // A folder of screens that is not there, or a record that cannot be
    // replayed, stops the run before anything is loaded.
    if (!options.qmlDir.isEmpty() && !QmlScreens::checkDir(options.qmlDir, &error)) {
        std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
        return 2;
    }
    SessionReplay replay;
    QString worldPath = options.worldPath;
    if (!options.replayPath.isEmpty()) {
        if (!replay.load(options.replayPath, &error)) {
            std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
            return 2;
        }
        const QString recordedWorld = replay.header().value(QStringLiteral("world")).toString();
        if (worldPath.isEmpty() && !recordedWorld.isEmpty()) {
            if (!QFileInfo(recordedWorld).isFile()) {
                std::fprintf(stderr, "voyanta-sim: the recorded world %s is missing; name one with --world\n",
                             qPrintable(recordedWorld));
                return 2;
            }
            if (fileDigest(recordedWorld) != replay.header().value(QStringLiteral("worldSha256")).toString())
                std::fprintf(stderr, "voyanta-sim: the world %s changed since the recording\n",
                             qPrintable(recordedWorld));
            worldPath = recordedWorld;
        }
    }
    const bool screens = !options.qmlDir.isEmpty();
    // ---- gui: the window (no --headless) and the demo (--demo) ----
    const bool guiMode = options.demo || !options.headless;
    if (options.demo || (options.headless && screens)) {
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
    if (!environment.prepare(options.rootPath, worldPath, &error)) {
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
    // The database as the world says the plug-in finds it.
    if (!SimDatabase::prepare(environment.world(), &error)) {
        std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
        environment.cleanup();
        return 2;
    }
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

    // Recording and replaying see the controller through a proxy of the same
    // surface; the screens and the script get the proxy in its place.
    ControllerProxy* proxy = nullptr;
    if (!options.recordPath.isEmpty() || !options.replayPath.isEmpty()) {
        proxy = new ControllerProxy(controller, &app);
        QQmlEngine::setObjectOwnership(proxy, QQmlEngine::CppOwnership);
        engine.rootContext()->setContextProperty(QString::fromLatin1(kContextName), proxy);
    }
    QObject* published = proxy ? static_cast<QObject*>(proxy) : controller;

    WorldBridge world;
    // The host's own reports (WiFi) go to the controller itself, not a proxy.
    world.setController(controller);
    SessionRecorder recorder;
    if (!options.recordPath.isEmpty()) {
        const QString worldFile = QFileInfo(environment.worldSource()).isFile()
                                      ? QFileInfo(environment.worldSource()).absoluteFilePath()
                                      : QString();
        const QJsonObject header{{QStringLiteral("world"), worldFile},
                                 {QStringLiteral("worldSha256"), worldFile.isEmpty() ? QString() : fileDigest(worldFile)},
                                 {QStringLiteral("plugin"), QFileInfo(pluginPath).absoluteFilePath()},
                                 {QStringLiteral("root"), environment.root()},
                                 {QStringLiteral("qml"), screens ? QDir(options.qmlDir).absolutePath() : QString()}};
        if (!recorder.open(options.recordPath, header, &error)) {
            std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
            environment.cleanup();
            finish(2);
        }
        recorder.attach(proxy, &world);
    }
    const auto end = [&](int code) {
        recorder.finish();
        plugin.unload();
        environment.cleanup();
        finish(code);
    };
    if (!options.replayPath.isEmpty()) {
        int code = 0;
        GuiHost files(&engine, environment.root(), false); // makes the files the tour made
        QQmlEngine::setObjectOwnership(&files, QQmlEngine::CppOwnership);
        QTimer::singleShot(0, &app, [&] {
            code = replay.run(proxy, &engine, world.scriptObject(&engine), engine.newQObject(&files),
                              environment.root(), options.fullSpeed);
            QCoreApplication::exit(code);
        });
        QCoreApplication::exec();
        end(code);
    }

    ScriptHost script(&engine, &plugin, environment.root());
    int code = 0;
    // The developer's screens: each of their engines gets the controller and the world.
    const QmlScreens::ContextSetup screensContext = [&](QQmlEngine* screensEngine) {
        screensEngine->rootContext()->setContextProperty(QString::fromLatin1(kContextName), published);
        screensEngine->rootContext()->setContextProperty(QStringLiteral("world"),
                                                         QVariant::fromValue(world.scriptObject(screensEngine)));
    };
    // ---- gui: the window and the demo tour ----
    if (guiMode) {
        if (!GuiHost::chooseStandInNetTools(&error)) {
            std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
            environment.cleanup();
            finish(2);
        }
        GuiHost gui(&engine, environment.root(), options.demo);
        if (!options.recordPath.isEmpty())
            gui.setCallObserver(&recorder);
        const QJSValue worldObject = world.scriptObject(&engine);
        if (!(screens ? gui.createWindow(options.qmlDir, screensContext) : gui.createWindow(worldObject)))
            end(2);
        if (options.demo) {
            const QString shots = guiOptions.shotsDir.isEmpty()
                                      ? QCoreApplication::applicationDirPath() + QStringLiteral("/../demo")
                                      : guiOptions.shotsDir;
            // The developer's screens bring their own tour, or get one that
            // acts through the controller alone.
            QString tour = QStringLiteral(":/demo/tour.js");
            if (screens) {
                const QString own = QDir(options.qmlDir).filePath(QStringLiteral("tour.js"));
                tour = QFileInfo(own).isFile() ? own : QStringLiteral(":/demo/screens-tour.js");
            }
            code = gui.runDemo(tour, shots, engine.newQObject(published), &script, worldObject);
        } else {
            code = gui.runWindow();
        }
        end(code);
    }
    std::unique_ptr<GuiHost> gui;
    QJSValue guiObject;
    if (screens) {
        // The screens run offscreen beside the script, which reaches them as `gui`.
        gui.reset(new GuiHost(&engine, environment.root(), false));
        if (!options.recordPath.isEmpty())
            gui->setCallObserver(&recorder);
        if (!gui->createWindow(options.qmlDir, screensContext))
            end(2);
        gui->window()->show();
        QQmlEngine::setObjectOwnership(gui.get(), QQmlEngine::CppOwnership);
        guiObject = engine.newQObject(gui.get());
    }
    // ---- end of gui ----
    // Run inside the application's event loop, as the HMI's QML would.
    QTimer::singleShot(0, &app, [&] {
        code = script.run(options.scriptPath, engine.newQObject(published), world.scriptObject(&engine), guiObject);
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    end(code);
}
