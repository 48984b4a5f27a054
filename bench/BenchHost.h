// Starting the controller in a benchmark child the way the HMI host does:
// a QML engine, CreateAppControl with its root context, the object taken back
// from the context.
#pragma once

#include <QString>

#include <memory>

class CVoyantaCtrl;
class QQmlEngine;

namespace Bench {

class Host
{
public:
    Host();
    ~Host();
    // Creates the engine; separate from start() so that a start-up can be
    // timed without it.
    void prepare();
    // CreateAppControl; false (with a message) when no controller came back.
    bool start();
    CVoyantaCtrl* ctrl() const { return m_ctrl; }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    CVoyantaCtrl* m_ctrl = nullptr;
};

// Deletes the items that the plug-in released with deleteLater (list
// rebuilds), so that their cost is counted where it arises.
void flushDeletes();

// Resident set size of this process in kB (VmRSS).
long residentKb();

} // namespace Bench
