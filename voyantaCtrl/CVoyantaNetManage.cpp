#include "CVoyantaNetManage.h"

#include "VoyantaExport.h"

#include <algorithm>
#include <cstring>

#include "VoyantaLog.h"
#include "VoyantaNetCommand.h"
#include "qor.h"

namespace {

// The same address also stands in kRouteDelTBox and in kTBoxLinkCommands: change all of them
// together.
const char kTBoxGateway[] = "192.168.225.1";
// Deletes the default route through the TBox and no other.
const char kRouteDelTBox[] = "route del default gw 192.168.225.1";

using VoyantaNetCommand::DefaultRoute;

// route [-A inet6] add|del default gw G [dev IF], without a shell: the
// gateway was read from the platform or from the route tool's listing.
int routeCommand(const char* verb, const DefaultRoute& route)
{
    QByteArrayList args;
    // net-tools takes an IPv6 gateway only in the inet6 family.
    if (route.ipv6)
        args << "-A"
             << "inet6";
    args << verb << "default"
         << "gw" << route.gateway.toLatin1();
    if (!route.iface.isEmpty())
        args << "dev" << route.iface.toLatin1();
    return VoyantaNetCommand::runTool("route", args);
}

bool isSameRoute(const DefaultRoute& a, const DefaultRoute& b)
{
    // The interface is left out of the comparison, because the wanted route does not know its own
    // before it is in the table.
    return a.ipv6 == b.ipv6 && VoyantaNetCommand::sameAddress(a.gateway, b.gateway);
}

void removeRoute(const DefaultRoute& route)
{
    // A failed removal is only logged, so the loops that call this go on with the next route.
    if (routeCommand("del", route) != 0)
        qCDebug(lcNet).noquote() << "CVoyantaNetManage-->>route del default gw" << route.gateway << "dev" << route.iface
                                 << "fail";
}

bool isTBoxKind(int kind)
{
    return kind == 5 || kind == 6;
}

} // namespace

const char* const kTBoxLinkCommands[3] = {
    "ifconfig usb0 up",
    "ifconfig usb0 192.168.225.3",
    "route add default gw 192.168.225.1",
};

CVoyantaNetManage* CVoyantaNetManage::s_instance = nullptr;

// Creation takes no lock, so this belongs on the HMI thread; the event callback reads s_instance
// directly instead.
CVoyantaNetManage* CVoyantaNetManage::instance()
{
    if (!s_instance)
        s_instance = new CVoyantaNetManage();
    return s_instance;
}

void CVoyantaNetManage::destroyInstance()
{
    // The pointer is cleared only after the destructor has detached from the event service. A
    // manager made later gets no device events until registerCoreHalCallBack is called on it.
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaNetManage::CVoyantaNetManage() : QObject(nullptr) {}

CVoyantaNetManage::~CVoyantaNetManage()
{
    // Returns once no event callback is running any more, so none can reach
    // this object after it is gone.
    hal_dettach();
}

void CVoyantaNetManage::registerCoreHalCallBack()
{
    qCDebug(lcNet).noquote()
        << "-------------------CVoyantaNetManage::registerCoreHalCallBack-----------start----------";
    hal_attach();
    const int rc = hal_device_monitor(usb_set_hal_monitor_callback, nullptr);
    if (rc != 0)
        qCDebug(lcNet).noquote() << "CVoyantaNetManage::registerCoreHalCallBack-->>hal_device_monitor" << rc << "fail";
}

VOYANTA_CTRL_EXPORT void usb_set_hal_monitor_callback(hal_device_status_t status, void* data)
{
    // Only an existing manager: this runs on the service's thread, which must
    // never create the HMI-thread singleton.
    if (CVoyantaNetManage* manager = CVoyantaNetManage::s_instance)
        manager->GetDeviceInformationCallBack(status, data);
}

void CVoyantaNetManage::GetDeviceInformationCallBack(hal_device_status_t status, void* data)
{
    Q_UNUSED(data)
    qCDebug(lcNet).noquote() << "-----CVoyantaNetManage :: GetDeviceInformationCallBack----------------";
    if (!isTBoxKind(status.kind))
        return;
    // Attach and detach alike bring the link up again.
    setTBoxup_net();
    if (status.event == 0) {
        qCDebug(lcNet).noquote() << "----------t-box add-------------------";
        setTboxConnectedValue(true);
    } else if (status.event == 1) {
        qCDebug(lcNet).noquote() << "----------t-box remove-------------------";
        setTboxConnectedValue(false);
    }
    emit sigTBoxLinkChanged();
}

int tboxLinkCommandsNow()
{
    const CVoyantaNetManage* manager = CVoyantaNetManage::s_instance;
    if (manager && manager->mobileDataOff()) {
        qCDebug(lcNet).noquote()
            << "CVoyantaNetManage-->>mobile data is switched off: no default route through the TBox";
        return 2;
    }
    return 3;
}

int setTBoxup_net()
{
    qCDebug(lcNet).noquote() << "-----------------CVoyantaNetManage-----setTBoxup_net----------------";
    int status = 0;
    const int count = tboxLinkCommandsNow();
    // A command that fails does not stop the next one, and only the last status is kept: with
    // mobile data off that is the status of setting the address.
    for (int i = 0; i < count; ++i)
        status = VoyantaNetCommand::runShell(kTBoxLinkCommands[i]);
    return status;
}

void CVoyantaNetManage::setTboxConnectedValue(bool connected)
{
    // Stored before the signal, so receivers read the new state. On a device event this emits on
    // the service's thread; Qt's automatic connections queue the call for receivers living on
    // another thread.
    m_tboxConnected.store(connected);
    emit sigTBoxConnectChanged();
}

bool CVoyantaNetManage::getToxConnectedValue() const
{
    return m_tboxConnected.load();
}

void CVoyantaNetManage::setWifiConnectedValue(bool connected)
{
    m_wifiConnected = connected;
    emit sigWifiConnectChanged();
}

bool CVoyantaNetManage::getWifiConnectedValue() const
{
    return m_wifiConnected;
}

void CVoyantaNetManage::setNetWorkTypeValue(int type)
{
    // Storing the type changes no route; switchInternetSerachType does that, from its own
    // argument.
    m_networkType = type;
    emit sigNetworkTypeChanged();
}

int CVoyantaNetManage::getNetWorkTypeValue() const
{
    return m_networkType;
}

void CVoyantaNetManage::setMobileDataOff(bool off)
{
    // No signal and no route change here: the flag takes effect at the next type switch or TBox
    // event, and removeTBoxRoute takes away a route already in place.
    m_mobileDataOff.store(off);
}

bool CVoyantaNetManage::mobileDataOff() const
{
    return m_mobileDataOff.load();
}

bool CVoyantaNetManage::routesThroughTBox() const
{
    // Answers from the type and the attached state alone. Mobile data switched off does not count,
    // so this can be true while no TBox route exists.
    return m_networkType == TYPE_TBOX || (m_networkType == TYPE_AUTO && getToxConnectedValue());
}

QString CVoyantaNetManage::getDefaultGateway()
{
    char buffer[1024];
    // Cleared first, so the result is an empty text when the service writes nothing.
    std::memset(buffer, 0, sizeof buffer);
    qor_net_get_gw_by_file(buffer);
    buffer[sizeof buffer - 1] = '\0'; // at most 1023 bytes of text, whatever the service wrote
    const QString gateway = QString::fromUtf8(buffer);
    qCDebug(lcNet).noquote() << "--------CVoyantaNetManage :: getDefaultGateway----------------" << gateway;
    return gateway;
}

int CVoyantaNetManage::setDefaultGateway(int which)
{
    QString gateway;
    if (which == 0) {
        qCDebug(lcNet).noquote()
            << "---------------setDefaultGateway---------------------TBOXGW------------------------------";
        gateway = QString::fromLatin1(kTBoxGateway);
    } else if (which == 1) {
        gateway = getDefaultGateway();
    }

    int result = -1;
    // The gateway comes from outside: only a numeric address reaches the route
    // tool, and as one argument of its own, never through a shell.
    const QString address = gateway.trimmed();
    if (!VoyantaNetCommand::isIpAddress(address)) {
        qCDebug(lcNet).noquote()
            << "---------------setDefaultGateway---------------------gateway is not an IP address, route not added:"
            << QStringLiteral("\"%1\"").arg(address.left(64)) << "fail";
    } else {
        result = replaceDefaultRoute(address);
    }
    qCDebug(lcNet).noquote()
        << "---------------setDefaultGateway---------------------finish------------------------------" << result;
    return result;
}

int CVoyantaNetManage::replaceDefaultRoute(const QString& gateway)
{
    DefaultRoute wanted;
    wanted.ipv6 = VoyantaNetCommand::isIpv6Address(gateway);
    wanted.gateway = gateway;
    QList<DefaultRoute> routes = VoyantaNetCommand::defaultRoutes();
    auto isWanted = [&wanted](const DefaultRoute& r) { return isSameRoute(r, wanted); };
    // A route already in place is not added a second time; the call then only removes the others.
    if (std::none_of(routes.cbegin(), routes.cend(), isWanted)) {
        if (routeCommand("add", wanted) != 0) {
            // Nothing was removed yet: the connection that works stays.
            qCDebug(lcNet).noquote() << "---------------setDefaultGateway---------------------route add default gw"
                                     << gateway << "refused, the routes are kept fail";
            return -1;
        }
        // Read again because only the new listing shows which interface the added route got.
        routes = VoyantaNetCommand::defaultRoutes();
    }
    // The new link's route of the other family stays (a WiFi with both);
    // every other default route goes, in both families.
    const auto through = std::find_if(routes.cbegin(), routes.cend(), isWanted);
    const QString link = through != routes.cend() ? through->iface : QString();
    for (const DefaultRoute& r : qAsConst(routes)) {
        if (isWanted(r) || (!link.isEmpty() && r.iface == link && r.ipv6 != wanted.ipv6))
            continue;
        removeRoute(r);
    }
    return 0;
}

void CVoyantaNetManage::removeDefaultRoutes()
{
    // The listing is taken once, before the first deletion, so removing routes does not disturb
    // the loop.
    for (const DefaultRoute& r : VoyantaNetCommand::defaultRoutes())
        removeRoute(r);
}

void CVoyantaNetManage::removeTBoxRoute()
{
    // The result is not looked at, so a route that is already gone does no harm.
    VoyantaNetCommand::runShell(kRouteDelTBox);
}

bool CVoyantaNetManage::hasDefaultRoute()
{
    return !VoyantaNetCommand::defaultRoutes().isEmpty();
}

int CVoyantaNetManage::switchInternetSerachType(int type)
{
    int result = 0;
    switch (type) {
    case TYPE_AUTO:
        if (getToxConnectedValue() && !mobileDataOff()) {
            result = setDefaultGateway(0);
        } else if (getWifiConnectedValue()) {
            result = setDefaultGateway(1);
        } else {
            qCDebug(lcNet).noquote() << "no nerwork connection--------------";
            result = 1;
        }
        if (result < 0)
            qCDebug(lcNet).noquote() << "-----TYPE_AUTO-------switch---error";
        break;
    case TYPE_TBOX:
        qCDebug(lcNet).noquote() << "----switchInternetSerachType----TYPE_TBOX-------------";
        if (mobileDataOff()) {
            // The user switched the TBox's data off: chosen, but no route.
            qCDebug(lcNet).noquote()
                << "----switchInternetSerachType----TYPE_TBOX----mobile data is switched off, no route";
            removeDefaultRoutes();
            result = 1;
        } else {
            result = setDefaultGateway(0);
            if (result < 0)
                qCDebug(lcNet).noquote() << "-----TYPE_TBOX-------switch---error";
        }
        break;
    case TYPE_WIFI:
        if (getWifiConnectedValue()) {
            result = setDefaultGateway(1);
        } else {
            removeDefaultRoutes();
            result = 1;
        }
        if (result < 0)
            qCDebug(lcNet).noquote() << "-----TYPE_WIFI-------switch---error";
        break;
    default: result = 0; break;
    }
    return result;
}
