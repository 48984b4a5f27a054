// world.* controls of the platform services: process supervisor and gateway.
#include "WorldBridge.h"

#include <sim/qor_sim.h>

#include <QObject>

class WorldQor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "procState startCount gateway")
public:
    using QObject::QObject;

    // A simulated process is not running until it is started or set running.
    Q_INVOKABLE void setProcRunning(const QString& name, bool running)
    {
        VoyantaSim::Qor::setProcRunning(name, running);
    }
    // 0 running, 1 not running (what the supervisor reports).
    Q_INVOKABLE int procState(const QString& name) { return VoyantaSim::Qor::procState(name); }
    Q_INVOKABLE int startCount(const QString& name) { return VoyantaSim::Qor::startCount(name); }
    Q_INVOKABLE void setStartDelayMs(int ms) { VoyantaSim::Qor::setStartDelayMs(ms); }
    Q_INVOKABLE void setStartFails(const QString& name, bool fail) { VoyantaSim::Qor::setStartFails(name, fail); }

    // The WiFi gateway the network settings report; empty: no WiFi gateway.
    Q_INVOKABLE void setGateway(const QString& gateway) { VoyantaSim::Qor::setGateway(gateway); }
    Q_INVOKABLE QString gateway() { return VoyantaSim::Qor::gateway(); }
};

VOYANTA_WORLD_AREA("qor", WorldQor)

#include "WorldQor.moc"
