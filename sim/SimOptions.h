// Command line of voyanta-sim.
#pragma once

#include <QString>
#include <QStringList>

struct SimOptions {
    bool headless = false;
    bool verbose = false;
    bool demo = false;
    QString scriptPath;
    QString worldPath;
    QString rootPath;
    QString pluginPath;
    QString qmlDir;         // --qml: the developer's own screens instead of ours
    QString recordPath;     // --record: the session as JSON lines
    QString replayPath;     // --replay: a recorded session played back
    bool fullSpeed = false; // --speed full: replay without the recorded pauses

    bool ok = true;         // false: the command line was not understood
    bool helpShown = false; // --help or --version was handled
    QString error;

    // Parsed without a QCoreApplication: the platform plug-in of the GUI
    // application depends on what the command line says.
    static SimOptions parse(const QStringList& arguments);
    static QString usage();
};
