// Records every log line of the process (plug-in and stand-ins) with its
// category and thread while the object lives. All "voyanta.*" debug
// categories are enabled for the capture whatever QT_LOGGING_RULES says; the
// captured voyanta lines are printed only when VOYANTA_TEST_VERBOSE is set.
//
// Every line it recorded is checked for secrets (VoyantaSecrets.h) when the
// capture is cleared or destroyed; a secret fails the running test.
//
// Create it from initTestCase() (or later): QtTest installs its own message
// handler when the run starts, which would replace one installed earlier.
// Lines the capture passes on still reach QtTest's handler.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>

struct VoyantaLogLine {
    QtMsgType type;
    QString category;
    QString message;
    QThread* thread;
};

class VoyantaLogCapture
{
public:
    VoyantaLogCapture();
    ~VoyantaLogCapture();

    VoyantaLogCapture(const VoyantaLogCapture&) = delete;
    VoyantaLogCapture& operator=(const VoyantaLogCapture&) = delete;

    QList<VoyantaLogLine> lines() const;
    // The messages, oldest first; with a category prefix ("voyanta.ctrl"),
    // only the lines of the categories that start with it.
    QStringList logs(const QString& categoryPrefix = QString()) const;
    // Messages recorded after position `mark` (see size()).
    QStringList logsSince(int mark) const;
    // True when a recorded message contains `text`.
    bool contains(const QString& text) const;
    int count(const QString& text) const;
    int size() const;
    void clear();

    // The capture created last of those alive (they may nest), or null.
    static VoyantaLogCapture* current();

private:
    friend struct VoyantaLogCaptureHooks;
    void record(QtMsgType type, const char* category, const QString& message);

    // A std::mutex rather than a QMutex: ThreadSanitizer sees it (the
    // system's Qt is not built for it), so the suites stay clean under it.
    mutable std::mutex m_mutex;
    QList<VoyantaLogLine> m_lines;
};
