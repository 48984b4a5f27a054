// The window and the demo tour of voyanta-sim: the head unit's screens
// (sim/qml/) on a 1280x720 area, the world's control panel beside them, and
// the `gui` object that the screens and the tour script use.
//
// The screens reach the controller only through its QML context property
// `voyantaCtrl`, as the head unit's own screens do. `gui` gives them what
// the head unit's file system would (files under the root folder) and, for
// the tour, screen switching, screenshots and the transcript.
#pragma once

#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "QmlScreens.h"
#include "WorldBridge.h"

class QQmlEngine;
class QQuickWindow;
class WorldBridge;

class GuiHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString root READ root CONSTANT)
    Q_PROPERTY(bool demo READ isDemo CONSTANT)
    // --qml DIR: the developer's screens on show (null with ours), how often
    // they were reloaded, and their QML errors and warnings.
    Q_PROPERTY(QObject* screens READ screens NOTIFY reloaded)
    Q_PROPERTY(int reloads READ reloads NOTIFY reloaded)
    Q_PROPERTY(QStringList problems READ problems NOTIFY problemsChanged)
public:
    // Options of the window and demo modes, taken out of the command line
    // before the host's own parser sees it.
    struct Options {
        QString shotsDir; // --shots DIR
        bool ok = true;
        QString error;
    };
    static Options takeOptions(QStringList* arguments);
    static QString usage();

    // The plug-in runs `ifconfig` and `route`; a desktop run must reach our
    // stand-ins, never the machine's own tools. Keeps a folder that holds
    // them, else takes the installed stand-ins beside the program; false
    // (with the reason) when neither is there.
    static bool chooseStandInNetTools(QString* error);

    GuiHost(QQmlEngine* engine, const QString& root, bool demo, QObject* parent = nullptr);

    // Creates the window from qrc:/gui/Main.qml with `world` in the QML
    // context. False (reason printed) when QML could not be loaded.
    bool createWindow(const QJSValue& world);
    // The same with the screens of `dir` (--qml); `setup` fills each of their
    // engines' root context. False (reason printed) when they do not load.
    bool createWindow(const QString& dir, QmlScreens::ContextSetup setup);
    QQuickWindow* window() const { return m_window; }

    // Window mode: shows the window and runs the event loop.
    int runWindow();
    // Demo mode: plays the tour script with (voyantaCtrl, sim, world, gui),
    // writes the screenshots and their manifest into `shotsDir` and prints
    // the transcript. 0 when the tour ran to its end without a QML warning.
    int runDemo(const QString& tourPath, const QString& shotsDir, const QJSValue& controller, QObject* sim,
                const QJSValue& world);

    QString root() const { return m_root; }
    bool isDemo() const { return m_demo; }

    // ---- for the screens ----
    // A file URL for a path as the plug-in names it: an absolute path that
    // exists, else the same path under the root folder; "" when neither exists
    // (so that no image is asked to load a missing file).
    Q_INVOKABLE QString fileUrl(const QString& path) const;
    // Writes a picture (PNG or JPEG by the suffix) of `width`x`height` with a
    // coloured background and a caption to `path` inside the root folder and
    // returns its absolute path, "" on failure.
    Q_INVOKABLE QString makePicture(const QString& path, const QString& caption, const QString& color, int width = 640,
                                    int height = 480);
    // Writes a mono 16 kHz PCM WAV file of a tone lasting `seconds` into the
    // root folder and returns its absolute path, "" on failure.
    Q_INVOKABLE QString makeVoiceClip(const QString& path, double seconds, int hz = 440);
    // The two above make files the world then serves (a USB stick's
    // pictures, a voice clip): a recording sees them as world controls
    // "gui.makePicture" and "gui.makeVoiceClip".
    void setCallObserver(WorldBridge::CallObserver* observer) { m_observer = observer; }
    // One transcript line (printed in the demo, logged in the window).
    Q_INVOKABLE void say(const QString& text);

    // ---- for the tour ----
    Q_INVOKABLE void show(const QString& screen);
    Q_INVOKABLE QObject* screen(const QString& name) const;
    // The world's control panel beside the screens.
    Q_INVOKABLE QObject* panel() const;
    // Renders the window, saves the head unit's area as NN-name.png (and the
    // whole window when `wholeWindow`), records it in the manifest.
    Q_INVOKABLE bool shot(const QString& name, const QString& caption, bool wholeWindow = false);
    // Spins the event loop until the account client has answered everything
    // and the screens have settled, at most `timeoutMs`.
    Q_INVOKABLE bool settle(int timeoutMs = 5000);

    QObject* screens() const;
    int reloads() const { return m_screens ? m_screens->reloads() : 0; }
    QStringList problems() const { return m_screens ? m_screens->problems() : QStringList(); }
    // Loads the developer's screens again, as a saved file does.
    Q_INVOKABLE bool reload();

    QStringList qmlWarnings() const { return m_qmlWarnings; }

signals:
    void reloaded();
    void problemsChanged();

private:
    QString insideRoot(const QString& path) const;
    QObject* headUnit() const;
    QImage renderFrame();

    QQmlEngine* m_engine;
    QString m_root;
    bool m_demo;
    QQuickWindow* m_window = nullptr;
    QmlScreens* m_screens = nullptr;
    WorldBridge::CallObserver* m_observer = nullptr;
    QString m_shotsDir;
    QJsonArray m_manifest;
    QStringList m_shots;
    QStringList m_qmlWarnings;
};
