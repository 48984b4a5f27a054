// Control of the platform-services stand-in (libqor-net) for tests and
// voyanta-sim. Never included by the plug-in.
#pragma once

#include "qor.h"

#include <QString>

#include <functional>

namespace VoyantaSim {
namespace Qor {

// --- process supervisor ---
// A simulated process is not running until it is started or set running.
void setProcRunning(const QString& name, bool running);
// What qor_cas_get_proc_state reports: 0 running, 1 not running.
int procState(const QString& name);
// How many times qor_cas_start_proc_async was asked to start `name`.
int startCount(const QString& name);
// Delay between a start request and its completion (default 20 ms).
void setStartDelayMs(int ms);
// A failing start leaves the process stopped and hands a non-zero result
// to the completion callback.
void setStartFails(const QString& name, bool fail);
// Forgets every process, count and injected failure; delay back to default.
void resetProcesses();
// Called on the starting thread right before a start's completion callback
// runs and right after it returned. Pass empty functions to remove them.
using DeliveryHook = std::function<void(int result, int reserved)>;
void setDeliveryObserver(DeliveryHook before, DeliveryHook after);

// --- network ---
// The WiFi gateway that qor_net_get_gw_by_file reports (default
// "192.168.1.1"); an empty text means no WiFi gateway.
void setGateway(const QString& gateway);
QString gateway();

// --- files ---
// `absolutePath` resolved under the root setting (VOYANTA_ROOT).
QString rootPath(const QString& absolutePath);
// Full path of a configuration file named by its bare name.
QString confFilePath(const QString& fileName);

// --- database ---
struct StatementStats {
    int prepared = 0; // statements compiled
    int reused = 0;   // executions served from the cache
    int cached = 0;   // statements held now
};
StatementStats statementStats(qor_db_t* handle);
// While held, the service's background checkpointers take no request: what
// was asked for runs once they are let go (every handle, default let go).
void holdCheckpointer(bool held);
// The file system of the service's databases, as the writes of the service's
// own connections meet it: Full refuses every write of a database file, its
// log or its journal as a full disk does ("database or disk is full"),
// ReadOnly fails them as a file system remounted read-only does (a disk I/O
// error; no file can be made), None writes again. Reads go on throughout;
// other processes' connections are not affected (default None).
enum class StorageFault { None, Full, ReadOnly };
void setStorageFault(StorageFault fault);
StorageFault storageFault();

} // namespace Qor
} // namespace VoyantaSim
