// Keeps every log line of the process (the plug-in's and the stand-ins', debug
// lines included) for the script, and prints only what the user asked for:
// everything with --verbose, otherwise what QT_LOGGING_RULES enables (debug
// and info lines are off by default).
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

class LogCapture
{
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    // Installs the category filter and the message handler. Call once, first
    // thing in main, before any library logs or creates a category.
    static void install(bool verbose);

    // Lines whose category equals `category` or lies below it
    // ("voyanta" matches "voyanta.ctrl"); every line for an empty one.
    static QVector<Line> lines(const QString& category = QString());
    static int count();

    // Sees every line as it is logged, on the thread that logs it; returns
    // true when it has shown the line itself (then it is captured, not printed).
    using Observer = std::function<bool(QtMsgType, const QMessageLogContext&, const QString&)>;
    static void setObserver(Observer observer);
};
