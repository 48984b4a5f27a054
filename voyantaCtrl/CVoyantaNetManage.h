// Network manager: TBox link state, WiFi state, the current network type and
// the default route. One instance per process, created by the controller's
// constructor. Hardware events arrive on the hardware-event service's thread
// and are handled there; everything else runs on the HMI thread.
#pragma once

#include <atomic>

#include <QObject>
#include <QString>

#include "core_hal.h"

// The callback handed to the hardware-event service; runs on its thread.
void usb_set_hal_monitor_callback(hal_device_status_t status, void* data);

class CVoyantaNetManage : public QObject
{
    Q_OBJECT
public:
    // Network types, stored in voyanta.cfg [NetWorkType] type.
    enum NetworkType {
        TYPE_AUTO = 0, // the TBox when attached, else WiFi when connected
        TYPE_TBOX = 1, // always through the TBox gateway
        TYPE_WIFI = 2, // through the WiFi gateway when WiFi is connected
    };
    Q_ENUM(NetworkType)

    static CVoyantaNetManage* instance();
    static void destroyInstance();

    // Attaches to the hardware-event service and monitors device events.
    void registerCoreHalCallBack();
    // A device added or removed; runs on the service's thread.
    void GetDeviceInformationCallBack(hal_device_status_t status, void* data);

    // Each setter stores the value and always emits its signal.
    void setTboxConnectedValue(bool connected);
    bool getToxConnectedValue() const;
    void setWifiConnectedValue(bool connected);
    bool getWifiConnectedValue() const;
    void setNetWorkTypeValue(int type);
    int getNetWorkTypeValue() const;

    // Mobile data switched off by the user: no default route through the
    // TBox is added (start, TBox events, type switches) until it is on again.
    // Set on the HMI thread, read on the hardware-event thread too.
    void setMobileDataOff(bool off);
    bool mobileDataOff() const;
    // The current type routes through the TBox: TYPE_TBOX, or TYPE_AUTO
    // with the TBox attached.
    bool routesThroughTBox() const;

    // The WiFi gateway as the platform reports it now.
    QString getDefaultGateway();
    // Default route through the TBox (0) or the WiFi gateway (1): 0 when it
    // is in place, else -1. The new route is added before the other default
    // routes are removed, so a refused one leaves the routing as it was.
    int setDefaultGateway(int which);
    // Routing for a network type: 0 a route was set, 1 no route, negative
    // failure (the routing is left as it was).
    int switchInternetSerachType(int type);

    // Removes the default route through the TBox gateway, no other.
    void removeTBoxRoute();
    // Some default route (either family) is in place now.
    bool hasDefaultRoute();

signals:
    void sigNetworkTypeChanged();
    void sigWifiConnectChanged();
    void sigTBoxConnectChanged();
    // A TBox event re-ran the link commands: the default routes may have
    // changed. Emitted on the hardware-event thread.
    void sigTBoxLinkChanged();

private:
    CVoyantaNetManage();
    ~CVoyantaNetManage() override;

    friend void usb_set_hal_monitor_callback(hal_device_status_t status, void* data);
    friend int tboxLinkCommandsNow();

    // The default route through `gateway` in place, then the others removed.
    int replaceDefaultRoute(const QString& gateway);
    // Removes every default route (both families).
    void removeDefaultRoutes();

    static CVoyantaNetManage* s_instance;

    // Written on the hardware-event thread, read on the HMI thread.
    std::atomic<bool> m_tboxConnected{false};
    // Written on the HMI thread, read on the hardware-event thread too.
    std::atomic<bool> m_mobileDataOff{false};
    bool m_wifiConnected = false;
    int m_networkType = 0;
};

// The commands that bring the TBox link up, in this order: the link, the head
// unit's fixed address 192.168.225.3, the default route through the TBox
// gateway 192.168.225.1.
extern const char* const kTBoxLinkCommands[3];
// How many of them run now: all three, or only the link and the address while
// mobile data is switched off (a line says so).
int tboxLinkCommandsNow();

// Brings the TBox link up again after a hardware event: the exit status of
// the last command run (the route is left out while mobile data is off).
int setTBoxup_net();
