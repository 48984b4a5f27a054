// Control of the simulated network kept by the stand-in ifconfig/route.
#include "sim/nettools_sim.h"
#include "sim/qor_sim.h"

#include "NetState.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <arpa/inet.h>

#include <cstring>

using namespace voyanta_nettools;

namespace VoyantaSim {
namespace NetTools {

namespace {

QString journalPath()
{
    // The name must match the journal file that appendJournal() writes.
    return QDir(stateDir()).filePath(QStringLiteral("journal"));
}

// The host address that a simulated WiFi link gets in its gateway's subnet.
std::string wifiAddressFor(unsigned gateway)
{
    const unsigned net = gateway & 0xffffff00u;
    unsigned host = (gateway & 0xffu) == 100u ? 101u : 100u;
    return formatIPv4(net | host);
}

} // namespace

QString toolsDir()
{
    const QByteArray overridden = qgetenv("VOYANTA_NETTOOLS_STANDINS");
    // The environment variable wins over the folder fixed at build time; an empty value counts as
    // unset.
    return overridden.isEmpty() ? QStringLiteral(VOYANTA_NETTOOLS_DIR) : QString::fromLocal8Bit(overridden);
}

void useStandIns()
{
    const QByteArray dir = QFile::encodeName(toolsDir());
    qputenv("VOYANTA_NET_TOOLS", dir);
    const QByteArray path = qgetenv("PATH");
    // The prefix test keeps PATH from growing when this is called again. An empty PATH becomes the
    // folder alone, because a trailing colon would add the current directory to the search.
    if (!path.startsWith(dir + ':'))
        qputenv("PATH", path.isEmpty() ? dir : dir + ':' + path);
}

QString stateDir()
{
    return QString::fromStdString(voyanta_nettools::stateDir());
}

void reset()
{
    // The session lives to the end of the function, so the journal is removed while the state is
    // still locked.
    Session session;
    session.state() = initialState();
    session.save();
    QFile::remove(journalPath());
}

QStringList routes()
{
    // Reading takes the lock too, so it waits for a tool that is in the middle of a change. The
    // caller must not hold a Session itself.
    Session session;
    QStringList out;
    for (const std::string& row : describeRoutes(session.state()))
        out << QString::fromStdString(row);
    return out;
}

QString defaultRoute()
{
    Session session;
    // Takes the first IPv4 route in table order and skips IPv6 ones.
    for (const Route& r : session.state().routes) {
        if (r.family == "inet")
            return QString::fromStdString(r.gateway);
    }
    return QString();
}

// A new interface starts down and without an address, and one that already exists is left as it
// is. Removal also drops the routes through it, so none names a missing interface.
void setInterfacePresent(const QString& name, bool present)
{
    Session session;
    State& st = session.state();
    const std::string n = name.toStdString();
    if (present) {
        if (!findInterface(st, n)) {
            Interface i;
            i.name = n;
            st.interfaces.push_back(i);
        }
    } else {
        dropRoutesThrough(st, n);
        std::vector<Interface> kept;
        for (const Interface& i : st.interfaces) {
            if (i.name != n)
                kept.push_back(i);
        }
        st.interfaces.swap(kept);
    }
    session.save();
}

bool interfacePresent(const QString& name)
{
    Session session;
    return findInterface(session.state(), name.toStdString()) != nullptr;
}

bool interfaceUp(const QString& name)
{
    Session session;
    const Interface* i = findInterface(session.state(), name.toStdString());
    return i && i->up;
}

QString interfaceAddress(const QString& name)
{
    Session session;
    const Interface* i = findInterface(session.state(), name.toStdString());
    return i ? QString::fromStdString(i->inet) : QString();
}

void setWifi(bool connected, const QString& gateway)
{
    // Runs before the session opens, so the state lock is not held during this call.
    VoyantaSim::Qor::setGateway(connected ? gateway : QString());
    Session session;
    State& st = session.state();
    // wlan0 is rebuilt on every call, so its old address and routes go even when WiFi stays
    // connected.
    dropRoutesThrough(st, "wlan0");
    std::vector<Interface> kept;
    for (const Interface& i : st.interfaces) {
        if (i.name != "wlan0")
            kept.push_back(i);
    }
    st.interfaces.swap(kept);
    if (connected) {
        Interface wlan;
        wlan.name = "wlan0";
        wlan.up = true;
        const std::string gw = gateway.trimmed().toStdString();
        unsigned v4 = 0;
        unsigned char v6[16];
        // A gateway that parses as neither IPv4 nor IPv6 leaves wlan0 up without an address.
        if (parseIPv4(gw, v4)) {
            wlan.inet = wifiAddressFor(v4);
            wlan.mask = "255.255.255.0";
        } else if (parseIPv6(gw, v6)) {
            // Changing only the last byte keeps the address in the gateway's /64: 2001:db8::1
            // gives 2001:db8::64, and a gateway ending in 0x64 gives 0x65.
            v6[15] = v6[15] == 0x64 ? 0x65 : 0x64;
            char buf[INET6_ADDRSTRLEN] = {};
            inet_ntop(AF_INET6, v6, buf, sizeof buf);
            wlan.inet6 = buf;
        }
        st.interfaces.push_back(wlan);
    }
    session.save();
}

QStringList commands()
{
    QFile f(journalPath());
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Each journal line ends with a newline, so the split leaves an empty last piece to skip.
        if (!line.isEmpty())
            out << QString::fromLocal8Bit(line);
    }
    return out;
}

void clearCommands()
{
    // The next tool call creates the journal again.
    QFile::remove(journalPath());
}

} // namespace NetTools
} // namespace VoyantaSim
