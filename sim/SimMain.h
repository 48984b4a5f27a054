// The start of voyanta-sim in named phases, called in this order by main():
//
//   readOptions        the command line (and --help)
//   checkInputs        what must be there before anything is loaded: the
//                      developer's screens, the record to replay and its world
//   choosePlatform     Qt's platform plug-in and scene graph for the mode
//   setupLogging       the capture of every log line of the process
//   prepareRoot        the root folder, the world and the settings the plug-in
//                      reads, the files a record carries
//   startApplication   the runtime folder and the application object
//   prepareStoredData  the stored identifier and the database as the world says
//   preparePluginHost  the QML engine, the plug-in's loader and its path
//   startSession       the record or replay, which sees the platform from
//                      before the plug-in is loaded
//   loadPlugin         the plug-in, its controller and its translations
//   publishController  the controller (or its proxy) and the world bridge
//   runMode            the replay, the window or demo tour, or the script
//
// The phases up to prepareStoredData return false to stop, with exitCode();
// main() returns it. From preparePluginHost on the platform libraries may
// hold threads of their own: a phase that fails, and the mode when it ends,
// end the process without static destructors (finish()).
#pragma once

#include "SimEnvironment.h"
#include "SimOptions.h"
#include "record/SessionReplay.h"
// ---- gui: window and demo modes ----
#include "gui/GuiHost.h"
// ---- end of gui ----

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <memory>

class ControllerProxy;
class PluginHost;
class QGuiApplication;
class QQmlEngine;
class QTranslator;
class ScriptHost;
class SessionRecorder;
class WorldBridge;

class SimMain
{
public:
    SimMain(int& argc, char** argv);
    ~SimMain();

    bool readOptions();
    bool checkInputs();
    void choosePlatform();
    void setupLogging();
    bool prepareRoot();
    void startApplication();
    bool prepareStoredData();
    void preparePluginHost();
    void startSession();
    void loadPlugin();
    void publishController();
    [[noreturn]] void runMode();

    // The code main() returns when a phase stopped the start.
    int exitCode() const { return m_exitCode; }

private:
    bool screens() const { return !m_options.qmlDir.isEmpty(); }
    bool guiMode() const { return m_options.demo || !m_options.headless; } // gui
    bool recording() const { return !m_options.recordPath.isEmpty(); }
    bool replaying() const { return !m_options.replayPath.isEmpty(); }

    // Loads the record to replay and takes its world unless --world names one.
    bool loadReplay();
    QJsonObject recordHeader() const;

    [[noreturn]] void runReplay();
    [[noreturn]] void runGui(); // gui
    [[noreturn]] void runScript();
    // Each engine of the developer's screens gets the controller and the world.
    QmlScreens::ContextSetup screensContext();

    // Before the plug-in is loaded: "voyanta-sim: <error>", exit code 2.
    bool stop(const QString& error);
    // The same once the root is prepared: a temporary root is removed.
    bool stopWithRoot(const QString& error);
    // From preparePluginHost on: the same, and the process ends.
    [[noreturn]] void fail(const QString& error);
    // The end of a mode: the record closed, the plug-in dropped, the root cleaned.
    [[noreturn]] void quit(int code);
    // Ends the process without static destructors: the plug-in and the
    // platform libraries keep their singletons and threads for the life of
    // the process, as on the head unit, and are not built to be torn down
    // under a running client thread.
    [[noreturn]] static void finish(int code);

    int& m_argc;
    char** m_argv;
    int m_exitCode = 0;

    SimOptions m_options;
    GuiHost::Options m_guiOptions; // gui
    SessionReplay m_replay;
    QString m_worldPath;

    QStringList m_heldBefore; // what the root held before this run
    QJsonArray m_usedRootFiles;
    QString m_usedRootError;
    SimEnvironment m_environment;
    std::unique_ptr<QGuiApplication> m_app;

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PluginHost> m_plugin;
    QString m_pluginPath;
    std::unique_ptr<SessionRecorder> m_recorder;
    std::unique_ptr<QTranslator> m_translator;
    QObject* m_controller = nullptr;
    ControllerProxy* m_proxy = nullptr;
    QObject* m_published = nullptr; // the proxy when there is one, else the controller
    std::unique_ptr<WorldBridge> m_world;
    std::unique_ptr<ScriptHost> m_script;
};
