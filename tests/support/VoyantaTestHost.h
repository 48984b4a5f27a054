// Starting the controller the way the HMI host does, and waiting for things.
#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QObject>
#include <QString>

#include "CAppControl.h"

class QQmlContext;

namespace VoyantaTestHost {

// The host's status callback: records every status it is given.
class StatusRecorder
{
public:
    static void callback(void* userData, int status);
    QList<int> statuses;
};

// The plug-in opened with dlopen from VOYANTA_PLUGIN, as the host opens it.
class Plugin
{
public:
    Plugin() = default;
    ~Plugin(); // never dlclose: the controller lives for the process
    // False with `error` filled when the library or a symbol is missing.
    bool load(QString* error = nullptr);
    CreateAppControlFn create = nullptr;
    DestroyAppControlFn destroy = nullptr;

private:
    void* m_handle = nullptr;
};

// Calls `create` (CreateAppControl) with `context` and `name`; returns the
// object QML sees under `name` (null without a context).
QObject* createController(CreateAppControlFn create, QQmlContext* context, const QString& name,
                          StatusRecorder* recorder);

// How many times slower than a plain build on the host this build runs
// (VOYANTA_TEST_TIME_SCALE, set by tests/CMakeLists.txt for sanitizer and
// emulated cross builds; 1 otherwise), and a wall-clock bound of a suite
// scaled by it.
int timeScale();
qint64 scaledMs(qint64 ms);

// Spins the event loop until `condition` holds or `timeoutMs` passed (a
// limit scaled by timeScale()).
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs `work` on a thread of its own, as a platform thread would, spinning
// the HMI event loop (this thread's) until it is done: the blocking delivery
// needs the HMI thread to run the handler it hands over. A std::thread and
// its join, so that ThreadSanitizer sees the hand-over. False when `work`
// had not finished after `timeoutMs` (the thread is still joined).
bool runOnPlatformThread(const std::function<void()>& work, int timeoutMs = 5000);

// The one wait of the C++ suites for the account client: spins until every
// request has been answered and every answer and push handled (the stand-in
// has nothing pending), then handles what the answers posted. False after
// `timeoutMs`.
bool settle(int timeoutMs = 5000);

// The one filter of the account client's request log: the argument lists of
// the calls named `call`, oldest first, and the names of all calls.
QList<QStringList> requestsOf(const QString& call);
QStringList requestCalls();

} // namespace VoyantaTestHost
