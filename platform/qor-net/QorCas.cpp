// Process supervisor stand-in: a table of simulated processes. A start
// completes after a short delay on a supervisor thread of its own, like the
// real service, and reports there.
#include "qor.h"

#include "QorLog.h"
#include "sim/qor_sim.h"

#include "DeliveryHooks.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Callers pass it around by pointer. The functions below test that pointer for null and read
// nothing from it.
struct qor_cas_info {
    int reserved;
};

namespace {

constexpr int kDefaultStartDelayMs = 20;

// An entry appears the first time a start or a setter names the process; the defaults describe one
// that is stopped and will start successfully.
struct Process {
    bool running = false;
    bool failStart = false;
    // Counts requests, raised when the call is made, so failed and unfinished starts are included.
    int starts = 0;
};

// `mutex` guards the process table and the delay. The hooks are used without holding it.
struct Supervisor {
    std::mutex mutex;
    std::map<std::string, Process> processes;
    int startDelayMs = kDefaultStartDelayMs;
    VoyantaPlatform::DeliveryHooks hooks;
};

Supervisor& supervisor()
{
    static Supervisor* s = new Supervisor; // outlives detached start threads
    return *s;
}

qor_cas_info_t g_infoObject{0};

} // namespace

extern "C" {

qor_cas_info_t* g_info = &g_infoObject;

// Returns 0 for running, 1 for stopped or unknown, -1 for a null argument. It looks up with
// find(), so asking about a name adds no entry.
int qor_cas_get_proc_state(qor_cas_info_t* info, const char* proc_name)
{
    if (!info || !proc_name)
        return -1;
    Supervisor& s = supervisor();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.processes.find(proc_name);
    return it != s.processes.end() && it->second.running ? 0 : 1;
}

int qor_cas_start_proc_async(qor_cas_info_t* info, const char* proc_name, qor_cas_start_callback callback)
{
    if (!info || !proc_name || !*proc_name) {
        qCWarning(lcQorCas) << "qor_cas_start_proc_async: no supervisor context or process name";
        return -1;
    }
    // The thread outlives this call, and the caller's buffer may not, so it needs its own copy.
    const std::string name = proc_name;
    int delayMs;
    {
        Supervisor& s = supervisor();
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.processes[name].starts;
        // Read once per request: a later setStartDelayMs() affects only later starts.
        delayMs = s.startDelayMs;
    }
    qCDebug(lcQorCas).noquote() << "qor_cas_start_proc_async: starting" << proc_name;
    std::thread([name, delayMs, callback] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        int result = 0;
        {
            Supervisor& s = supervisor();
            std::lock_guard<std::mutex> lock(s.mutex);
            // Looked up after the delay, so a setStartFails() made while the start is pending
            // still decides its outcome. A failure leaves `running` as it was.
            Process& p = s.processes[name];
            if (p.failStart)
                result = -1;
            else
                p.running = true;
        }
        // Called without the lock held: the callback may ask for the state.
        if (callback)
            supervisor().hooks.around(result, 0, [&] { callback(result); });
    }).detach();
    // Means only that the start was accepted; its outcome goes to the callback.
    return 0;
}

} // extern "C"

namespace VoyantaSim {
namespace Qor {

// The hooks surround the callback, so a start requested without a callback does not trigger them.
void setDeliveryObserver(DeliveryHook before, DeliveryHook after)
{
    supervisor().hooks.set(std::move(before), std::move(after));
}

void setProcRunning(const QString& name, bool running)
{
    Supervisor& s = supervisor();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.processes[name.toStdString()].running = running;
}

int procState(const QString& name)
{
    // Takes the supervisor's lock itself, so it must not be called with that lock held: the mutex
    // is not recursive.
    return qor_cas_get_proc_state(g_info, name.toUtf8().constData());
}

int startCount(const QString& name)
{
    Supervisor& s = supervisor();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.processes.find(name.toStdString());
    return it == s.processes.end() ? 0 : it->second.starts;
}

void setStartDelayMs(int ms)
{
    Supervisor& s = supervisor();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.startDelayMs = ms < 0 ? 0 : ms;
}

void setStartFails(const QString& name, bool fail)
{
    Supervisor& s = supervisor();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.processes[name.toStdString()].failStart = fail;
}

// Restores the table and the delay but keeps the delivery hooks.
void resetProcesses()
{
    Supervisor& s = supervisor();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.processes.clear();
    s.startDelayMs = kDefaultStartDelayMs;
}

} // namespace Qor
} // namespace VoyantaSim
