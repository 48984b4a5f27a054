// world.* controls of connectivity: the TBox coming and going (hardware
// events), WiFi, and the routing table that the network tools now hold.
#include "WorldBridge.h"

#include <sim/hal_sim.h>
#include <sim/nettools_sim.h>

#include <QObject>
#include <QStringList>

namespace {

bool isTBoxKind(int kind)
{
    return kind == VoyantaSim::Hal::TBoxKind || kind == VoyantaSim::Hal::TBoxKindAlt;
}

// A desktop run must never change the machine's network: unless the network
// tools were named explicitly, the plug-in gets our stand-ins, both by
// VOYANTA_NET_TOOLS and first on the search path of its shell commands. Done
// before main(), while the process has a single thread.
const bool standInsChosen = [] {
    if (!qEnvironmentVariableIsSet("VOYANTA_NET_TOOLS"))
        VoyantaSim::NetTools::useStandIns();
    return true;
}();

} // namespace

class WorldConnectivity : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "halEvents routes defaultRoute netCommands")
public:
    using QObject::QObject;

    // The TBox is plugged in (kind 5 or 6: usb0 appears) or removed (usb0
    // goes, with its routes); the hardware-event service reports the event of
    // `kind` on its own thread. Other kinds only send the event.
    Q_INVOKABLE void tboxAttach(int kind = VoyantaSim::Hal::TBoxKind)
    {
        if (isTBoxKind(kind))
            VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), true);
        VoyantaSim::Hal::tboxAttach(kind);
    }
    Q_INVOKABLE void tboxDetach(int kind = VoyantaSim::Hal::TBoxKind)
    {
        if (isTBoxKind(kind))
            VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), false);
        VoyantaSim::Hal::tboxDetach(kind);
    }
    // Hardware events handed to the plug-in so far (poll it to know one arrived).
    Q_INVOKABLE double halEvents() { return double(VoyantaSim::Hal::deliveredEvents()); }

    // WiFi connects (or drops): the gateway text the platform's gateway read
    // returns, and a wlan0 link in its subnet. The controller's WiFi flag is
    // a control of its own (setWifiConnected).
    Q_INVOKABLE void setWifi(bool connected, const QString& gateway = QString())
    {
        VoyantaSim::NetTools::setWifi(connected, gateway);
    }
    // The host tells the controller that WiFi connected or dropped: its
    // WiFi flag (sigWifiConnectChanged). False when no controller takes it.
    Q_INVOKABLE bool setWifiConnected(bool connected)
    {
        auto* bridge = qobject_cast<WorldBridge*>(parent());
        QObject* controller = bridge ? bridge->controller() : nullptr;
        if (!controller
            || !QMetaObject::invokeMethod(controller, "wifiConnectionChanged", Qt::DirectConnection,
                                          Q_ARG(bool, connected))) {
            qWarning("voyanta-sim: world.setWifiConnected: the controller takes no WiFi report");
            return false;
        }
        return true;
    }

    // The routing table as the network tools hold it, IPv4 first:
    // "default via 192.168.225.1 dev usb0", "192.168.225.0/24 dev usb0".
    Q_INVOKABLE QStringList routes() { return VoyantaSim::NetTools::routes(); }
    // Gateway of the IPv4 default route, "" when there is none.
    Q_INVOKABLE QString defaultRoute() { return VoyantaSim::NetTools::defaultRoute(); }
    // Every call of the network tools, "ifconfig usb0 up", oldest first.
    Q_INVOKABLE QStringList netCommands() { return VoyantaSim::NetTools::commands(); }
    Q_INVOKABLE void clearNetCommands() { VoyantaSim::NetTools::clearCommands(); }
};

VOYANTA_WORLD_AREA("connectivity", WorldConnectivity)

#include "WorldConnectivity.moc"
