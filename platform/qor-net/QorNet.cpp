// Network settings stand-in: the WiFi gateway, set by the simulated world.
#include "qor.h"

#include "QorDb.h"
#include "QorFaultVfs.h"
#include "VoyantaRoot.h"
#include "sim/qor_sim.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// The C call below takes no length, so its caller must supply a buffer of at least this many
// bytes.
constexpr size_t kGatewayBufferSize = 1024;

struct Network {
    std::mutex mutex;
    std::string gateway = "192.168.1.1";
};

Network& network()
{
    // Never deleted, so a thread still running during static destruction finds a live mutex and
    // string.
    static Network* n = new Network;
    return *n;
}

} // namespace

extern "C" int qor_net_get_gw_by_file(char* buffer)
{
    if (!buffer)
        return -1;
    std::string gateway;
    {
        Network& n = network();
        std::lock_guard<std::mutex> lock(n.mutex);
        gateway = n.gateway;
    }
    // Works on the local copy, after the lock is released; an empty gateway still passes through
    // here before -1 is returned.
    VoyantaPlatform::copyUtf8Bounded(buffer, gateway.data(), gateway.size(), kGatewayBufferSize - 1);
    return gateway.empty() ? -1 : 0;
}

namespace VoyantaSim {
namespace Qor {

// An empty string makes later qor_net_get_gw_by_file calls return -1.
void setGateway(const QString& gateway)
{
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.gateway = gateway.toStdString();
}

QString gateway()
{
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.mutex);
    return QString::fromStdString(n.gateway);
}

QString rootPath(const QString& absolutePath)
{
    return QString::fromStdString(VoyantaPlatform::underRoot(absolutePath.toStdString()));
}

QString confFilePath(const QString& fileName)
{
    return QString::fromStdString(VoyantaPlatform::confDir()) + QLatin1Char('/') + fileName;
}

StatementStats statementStats(qor_db_t* handle)
{
    return qorDbStats(handle);
}

void holdCheckpointer(bool held)
{
    qorDbHoldCheckpointer(held);
}

void setStorageFault(StorageFault fault)
{
    // One process-wide value, read afresh at each write, so files already open through the fault
    // layer are affected too.
    qorSetStorageFault(fault);
}

StorageFault storageFault()
{
    return qorStorageFault();
}

} // namespace Qor
} // namespace VoyantaSim
