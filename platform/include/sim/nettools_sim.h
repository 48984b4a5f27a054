// Control of the stand-in network tools (platform/nettools): the simulated
// interfaces and routing table that our `ifconfig` and `route` programs keep
// under the root setting. Tests and voyanta-sim only.
#pragma once

#include <QString>
#include <QStringList>

namespace VoyantaSim {
namespace NetTools {

// Directory that holds this build's stand-in `ifconfig` and `route`.
QString toolsDir();
// Puts the stand-ins first: VOYANTA_NET_TOOLS names them and PATH starts with
// them, so the plug-in's shell commands reach them too. Call before any thread
// starts (it changes the process environment).
void useStandIns();
// <root>/var/lib/voyanta-platform/net, the simulated network's folder.
QString stateDir();

// Back to the start of a fresh head unit: loopback and usb0 (down, no
// address), no routes, empty command journal.
void reset();

// Route rows, IPv4 first, in the order `route -n` lists them:
// "default via 192.168.225.1 dev usb0", "192.168.225.0/24 dev usb0".
QStringList routes();
// Gateway of the first IPv4 default route, or "" when there is none.
QString defaultRoute();

// An interface appears or vanishes, as the TBox's usb0 does when the TBox is
// attached or detached. Routes through a vanished interface go with it.
void setInterfacePresent(const QString& name, bool present);
bool interfacePresent(const QString& name);
bool interfaceUp(const QString& name);
QString interfaceAddress(const QString& name);

// WiFi: the gateway text that qor_net_get_gw_by_file returns (empty when not
// connected) and, for an IPv4 or IPv6 gateway, a wlan0 interface up in its
// subnet so that a route through it can be added. Disconnecting removes
// wlan0 and its routes.
void setWifi(bool connected, const QString& gateway);

// Every call of the stand-in tools since the last reset, one line each with
// the program name and its arguments ("ifconfig usb0 up").
QStringList commands();
void clearCommands();

} // namespace NetTools
} // namespace VoyantaSim
