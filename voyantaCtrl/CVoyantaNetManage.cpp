#include "CVoyantaNetManage.h"

#include "CVoyantaCtrl.h"

#include <cstring>

#include "VoyantaLog.h"
#include "VoyantaNetCommand.h"
#include "qor.h"

namespace {

const char kTBoxGateway[] = "192.168.225.1";
// Deletes the default route whatever it goes through; its outcome is not examined.
const char kRouteDelDefault[] = "route del default ";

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

CVoyantaNetManage* CVoyantaNetManage::instance()
{
    if (!s_instance)
        s_instance = new CVoyantaNetManage();
    return s_instance;
}

void CVoyantaNetManage::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaNetManage::CVoyantaNetManage()
    : QObject(nullptr)
{
}

CVoyantaNetManage::~CVoyantaNetManage()
{
    // Returns once no event callback is running any more, so none can reach
    // this object after it is gone.
    hal_dettach();
}

void CVoyantaNetManage::registerCoreHalCallBack()
{
    qCDebug(lcNet).noquote() << "-------------------CVoyantaNetManage::registerCoreHalCallBack-----------start----------";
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
}

int setTBoxup_net()
{
    qCDebug(lcNet).noquote() << "-----------------CVoyantaNetManage-----setTBoxup_net----------------";
    int status = 0;
    for (const char* command : kTBoxLinkCommands)
        status = VoyantaNetCommand::runShell(command);
    return status;
}

void CVoyantaNetManage::setTboxConnectedValue(bool connected)
{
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
    m_networkType = type;
    emit sigNetworkTypeChanged();
}

int CVoyantaNetManage::getNetWorkTypeValue() const
{
    return m_networkType;
}

QString CVoyantaNetManage::getDefaultGateway()
{
    char buffer[1024];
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
        qCDebug(lcNet).noquote() << "---------------setDefaultGateway---------------------TBOXGW------------------------------";
        gateway = QString::fromLatin1(kTBoxGateway);
    } else if (which == 1) {
        gateway = getDefaultGateway();
    }

    VoyantaNetCommand::runShell(kRouteDelDefault);

    int result = -1;
    // The gateway comes from outside: only a numeric address reaches the route
    // tool, and as one argument of its own, never through a shell.
    const QString address = gateway.trimmed();
    if (!VoyantaNetCommand::isIpAddress(address)) {
        qCDebug(lcNet).noquote() << "---------------setDefaultGateway---------------------gateway is not an IP address, route not added:"
                                 << QStringLiteral("\"%1\"").arg(address.left(64)) << "fail";
    } else {
        QByteArrayList args;
        // net-tools takes an IPv6 gateway only in the inet6 family.
        if (VoyantaNetCommand::isIpv6Address(address))
            args << "-A" << "inet6";
        args << "add" << "default" << "gw" << address.toLatin1();
        result = VoyantaNetCommand::runTool("route", args) == 0 ? 0 : -1;
    }
    qCDebug(lcNet).noquote() << "---------------setDefaultGateway---------------------finish------------------------------" << result;
    return result;
}

int CVoyantaNetManage::switchInternetSerachType(int type)
{
    int result = 0;
    switch (type) {
    case TYPE_AUTO:
        if (getToxConnectedValue()) {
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
        // The TBox route counts as set whatever the route tool says.
        setDefaultGateway(0);
        result = 0;
        break;
    case TYPE_WIFI:
        if (getWifiConnectedValue()) {
            result = setDefaultGateway(1);
        } else {
            VoyantaNetCommand::runShell(kRouteDelDefault);
            result = 1;
        }
        if (result < 0)
            qCDebug(lcNet).noquote() << "-----TYPE_WIFI-------switch---error";
        break;
    default:
        result = 0;
        break;
    }
    return result;
}
