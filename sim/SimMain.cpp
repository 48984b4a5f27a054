#include "SimMain.h"

#include "LogCapture.h"
#include "PluginHost.h"
#include "ScriptHost.h"
#include "SimDatabase.h"
#include "WorldBridge.h"
#include "record/ControllerProxy.h"
#include "record/SessionLog.h"
#include "record/SessionRecorder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

namespace {

const char kContextName[] = "voyantaCtrl";

// SHA-256 of a file (the world a session ran against), "" when unreadable.
QString fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

} // namespace

SimMain::SimMain(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

SimMain::~SimMain() = default;

bool SimMain::readOptions()
{
    QStringList arguments;
    for (int i = 0; i < m_argc; ++i)
        arguments.append(QString::fromLocal8Bit(m_argv[i]));
    // ---- gui: options of the window and demo modes ----
    m_guiOptions = GuiHost::takeOptions(&arguments);
    if (!m_guiOptions.ok)
        return stop(m_guiOptions.error);
    // ---- end of gui ----
    m_options = SimOptions::parse(arguments);
    if (m_options.helpShown) {
        std::fprintf(stdout, "%s", qPrintable(SimOptions::usage()));
        std::fprintf(stdout, "\n%s", qPrintable(GuiHost::usage())); // gui
        m_exitCode = 0;
        return false;
    }
    if (!m_options.ok) {
        std::fprintf(stderr, "voyanta-sim: %s\n\n%s", qPrintable(m_options.error), qPrintable(SimOptions::usage()));
        m_exitCode = 2;
        return false;
    }
    return true;
}

bool SimMain::checkInputs()
{
    // A folder of screens that is not there, or a record that cannot be
    // replayed, stops the run before anything is loaded.
    QString error;
    if (screens() && !QmlScreens::checkDir(m_options.qmlDir, &error))
        return stop(error);
    m_worldPath = m_options.worldPath;
    return !replaying() || loadReplay();
}

bool SimMain::loadReplay()
{
    QString error;
    if (!m_replay.load(m_options.replayPath, &error))
        return stop(error);
    const QString recordedWorld = m_replay.header().value(QStringLiteral("world")).toString();
    if (!m_worldPath.isEmpty() || recordedWorld.isEmpty())
        return true;
    if (!QFileInfo(recordedWorld).isFile()) {
        std::fprintf(stderr, "voyanta-sim: the recorded world %s is missing; name one with --world\n",
                     qPrintable(recordedWorld));
        m_exitCode = 2;
        return false;
    }
    if (fileDigest(recordedWorld) != m_replay.header().value(QStringLiteral("worldSha256")).toString())
        std::fprintf(stderr, "voyanta-sim: the world %s changed since the recording\n", qPrintable(recordedWorld));
    m_worldPath = recordedWorld;
    return true;
}

void SimMain::choosePlatform()
{
    // ---- gui: the window (no --headless) and the demo (--demo) ----
    if (m_options.demo || (m_options.headless && screens())) {
        // The tour renders offscreen with the software scene graph, so it
        // needs neither a display nor OpenGL.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    // ---- end of gui ----
    if (!guiMode() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // gui: the window wants a display
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void SimMain::setupLogging()
{
    LogCapture::install(m_options.verbose);
}

bool SimMain::prepareRoot()
{
    // A session recorded on a root that earlier runs used starts from what they
    // left there (messages, settings, routes): its record carries those files
    // and its replay puts them into its fresh root.
    if (!m_options.rootPath.isEmpty())
        m_heldBefore = QDir(m_options.rootPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Everything the plug-in and the stand-ins read from the environment is
    // set before the plug-in is loaded.
    QString error;
    if (!m_environment.prepare(m_options.rootPath, m_worldPath, &error))
        return stop(error);
    if (recording() && !m_heldBefore.isEmpty())
        m_usedRootFiles = SessionLog::rootFiles(m_environment.root(), &m_usedRootError);
    if (replaying()
        && !SessionLog::restoreRootFiles(m_environment.root(),
                                         m_replay.header().value(QStringLiteral("rootFiles")).toArray(), &error))
        return stopWithRoot(error);
    return true;
}

void SimMain::startApplication()
{
    // Qt wants a private runtime folder; without a session give it one under
    // the root rather than a shared one in /tmp.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = m_environment.root() + QStringLiteral("/run/user");
        if (QDir().mkpath(runtime)) {
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }
    m_app.reset(new QGuiApplication(m_argc, m_argv));
    QGuiApplication::setApplicationName(QStringLiteral("voyanta-sim"));
}

bool SimMain::prepareStoredData()
{
    m_environment.seedStoredIdentifier();
    // The database as the world says the plug-in finds it.
    QString error;
    if (!SimDatabase::prepare(m_environment.world(), &error))
        return stopWithRoot(error);
    if (m_options.verbose) {
        std::fprintf(stdout, "voyanta-sim: root %s, world %s\n", qPrintable(m_environment.root()),
                     qPrintable(m_environment.worldSource()));
        std::fflush(stdout);
    }
    return true;
}

void SimMain::preparePluginHost()
{
    m_engine.reset(new QQmlEngine);
    m_plugin.reset(new PluginHost(m_options.verbose));
    m_pluginPath = PluginHost::defaultPluginPath(m_options.pluginPath);
}

void SimMain::startSession()
{
    // A record and a replay see the platform from before the plug-in is loaded:
    // its first deliveries (the account client's start) are part of the session.
    SessionLog::PlatformLogs::markSessionStart();
    if (replaying())
        m_replay.holdPlatform();
    m_recorder.reset(new SessionRecorder);
    QString error;
    if (recording() && !m_recorder->open(m_options.recordPath, recordHeader(), &error))
        fail(error);
}

QJsonObject SimMain::recordHeader() const
{
    const QString worldFile = QFileInfo(m_environment.worldSource()).isFile()
                                  ? QFileInfo(m_environment.worldSource()).absoluteFilePath()
                                  : QString();
    QJsonObject header{{QStringLiteral("world"), worldFile},
                       {QStringLiteral("worldSha256"), worldFile.isEmpty() ? QString() : fileDigest(worldFile)},
                       {QStringLiteral("plugin"), QFileInfo(m_pluginPath).absoluteFilePath()},
                       {QStringLiteral("root"), m_environment.root()},
                       {QStringLiteral("qml"), screens() ? QDir(m_options.qmlDir).absolutePath() : QString()}};
    if (!m_heldBefore.isEmpty() && m_usedRootError.isEmpty()) {
        header.insert(QStringLiteral("rootFiles"), m_usedRootFiles);
    } else if (!m_heldBefore.isEmpty()) {
        header.insert(QStringLiteral("usedRoot"), QJsonArray::fromStringList(m_heldBefore));
        std::fprintf(stderr,
                     "voyanta-sim: the root %s holds files of earlier runs, which the record does not carry (%s): "
                     "this session starts from them, its replay from a fresh root, so what depends on them may "
                     "replay differently\n",
                     qPrintable(m_environment.root()), qPrintable(m_usedRootError));
    }
    return header;
}

void SimMain::loadPlugin()
{
    QQmlContext* context = m_engine->rootContext();
    if (!m_plugin->load(m_pluginPath, context, QString::fromLatin1(kContextName)))
        fail(m_plugin->errorString());
    m_controller = context->contextProperty(QString::fromLatin1(kContextName)).value<QObject*>();
    if (!m_controller)
        fail(QStringLiteral("%1 published no \"%2\" in the QML context")
                 .arg(m_pluginPath, QString::fromLatin1(kContextName)));
    // The controller has no parent; keep the script's garbage collector off it.
    QQmlEngine::setObjectOwnership(m_controller, QQmlEngine::CppOwnership);
    // The plug-in carries its translations as resources; they exist once it is loaded.
    m_translator.reset(new QTranslator);
    if (m_translator->load(QLocale(), QStringLiteral("voyantaCtrl"), QStringLiteral("_"),
                           QStringLiteral(":/voyanta/i18n")))
        QCoreApplication::installTranslator(m_translator.get());
}

void SimMain::publishController()
{
    // Recording and replaying see the controller through a proxy of the same
    // surface; the screens and the script get the proxy in its place.
    if (recording() || replaying()) {
        m_proxy = new ControllerProxy(m_controller, m_app.get());
        QQmlEngine::setObjectOwnership(m_proxy, QQmlEngine::CppOwnership);
        m_engine->rootContext()->setContextProperty(QString::fromLatin1(kContextName), m_proxy);
    }
    m_published = m_proxy ? static_cast<QObject*>(m_proxy) : m_controller;

    m_world.reset(new WorldBridge);
    // The host's own reports (WiFi) go to the controller itself, not a proxy.
    m_world->setController(m_controller);
    if (recording())
        m_recorder->attach(m_proxy, m_world.get());
}

void SimMain::runMode()
{
    if (replaying())
        runReplay();
    m_script.reset(new ScriptHost(m_engine.get(), m_plugin.get(), m_environment.root()));
    if (guiMode()) // gui
        runGui();
    runScript();
}

void SimMain::runReplay()
{
    int code = 0;
    GuiHost files(m_engine.get(), m_environment.root(), false); // makes the files the tour made
    QQmlEngine::setObjectOwnership(&files, QQmlEngine::CppOwnership);
    QTimer::singleShot(0, m_app.get(), [&] {
        code = m_replay.run(m_proxy, m_engine.get(), m_world->scriptObject(m_engine.get()),
                            m_engine->newQObject(&files), m_environment.root(), m_options.fullSpeed);
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    quit(code);
}

// ---- gui: the window and the demo tour ----
void SimMain::runGui()
{
    QString error;
    if (!GuiHost::chooseStandInNetTools(&error))
        fail(error);
    GuiHost gui(m_engine.get(), m_environment.root(), m_options.demo);
    if (recording())
        gui.setCallObserver(m_recorder.get());
    const QJSValue worldObject = m_world->scriptObject(m_engine.get());
    if (!(screens() ? gui.createWindow(m_options.qmlDir, screensContext()) : gui.createWindow(worldObject)))
        quit(2);
    if (!m_options.demo)
        quit(gui.runWindow());
    const QString shots = m_guiOptions.shotsDir.isEmpty()
                              ? QCoreApplication::applicationDirPath() + QStringLiteral("/../demo")
                              : m_guiOptions.shotsDir;
    // The developer's screens bring their own tour, or get one that
    // acts through the controller alone.
    QString tour = QStringLiteral(":/demo/tour.js");
    if (screens()) {
        const QString own = QDir(m_options.qmlDir).filePath(QStringLiteral("tour.js"));
        tour = QFileInfo(own).isFile() ? own : QStringLiteral(":/demo/screens-tour.js");
    }
    quit(gui.runDemo(tour, shots, m_engine->newQObject(m_published), m_script.get(), worldObject));
}

QmlScreens::ContextSetup SimMain::screensContext()
{
    return [this](QQmlEngine* screensEngine) {
        screensEngine->rootContext()->setContextProperty(QString::fromLatin1(kContextName), m_published);
        screensEngine->rootContext()->setContextProperty(QStringLiteral("world"),
                                                         QVariant::fromValue(m_world->scriptObject(screensEngine)));
    };
}
// ---- end of gui ----

void SimMain::runScript()
{
    // ---- gui: the screens run offscreen beside the script, which reaches them as `gui` ----
    std::unique_ptr<GuiHost> gui;
    QJSValue guiObject;
    if (screens()) {
        gui.reset(new GuiHost(m_engine.get(), m_environment.root(), false));
        if (recording())
            gui->setCallObserver(m_recorder.get());
        if (!gui->createWindow(m_options.qmlDir, screensContext()))
            quit(2);
        gui->window()->show();
        QQmlEngine::setObjectOwnership(gui.get(), QQmlEngine::CppOwnership);
        guiObject = m_engine->newQObject(gui.get());
    }
    // ---- end of gui ----
    // Run inside the application's event loop, as the HMI's QML would.
    int code = 0;
    QTimer::singleShot(0, m_app.get(), [&] {
        code = m_script->run(m_options.scriptPath, m_engine->newQObject(m_published),
                             m_world->scriptObject(m_engine.get()), guiObject);
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    quit(code);
}

bool SimMain::stop(const QString& error)
{
    std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(error));
    m_exitCode = 2;
    return false;
}

bool SimMain::stopWithRoot(const QString& error)
{
    stop(error);
    m_environment.cleanup();
    return false;
}

void SimMain::fail(const QString& error)
{
    stopWithRoot(error);
    finish(m_exitCode);
}

void SimMain::quit(int code)
{
    m_recorder->finish();
    m_plugin->unload();
    m_environment.cleanup();
    finish(code);
}

void SimMain::finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}
