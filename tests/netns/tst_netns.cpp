// The real network tools (Debian net-tools) and the kernel's routing table,
// inside a private network namespace of this process with usb0 and wlan0
// veth links of its own. The machine's own network is never touched: the
// process enters the namespace before its first thread and refuses to run a
// command unless it is in a namespace other than the one it started in.
//
// Needs root (the namespace); skipped with a message otherwise.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../nettools/NetToolCases.h"
#include "NetFixture.h"
#include "VoyantaNetCommand.h"
#include "VoyantaControllerSuite.h"

using VoyantaTestHost::spinUntil;

namespace {

struct Namespace {
    bool entered = false;
    QString whyNot;
    ino_t original = 0;
    QByteArray hostRoutesBefore; // the starting namespace's table, as PID 1 sees it
};
Namespace g_ns;

ino_t netNamespaceInode(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? st.st_ino : 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs before QCoreApplication and before any thread exists, so that every
// thread and child of the process lives in the private namespace.
void enterPrivateNetNamespace()
{
    g_ns.original = netNamespaceInode("/proc/self/ns/net");
    g_ns.hostRoutesBefore = readAll(QStringLiteral("/proc/1/net/route"))
                            + readAll(QStringLiteral("/proc/1/net/ipv6_route"));
    if (geteuid() != 0) {
        g_ns.whyNot = QStringLiteral(
            "needs root for a private network namespace (unshare --net); "
            "run as root to check the real ifconfig/route");
        return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        g_ns.whyNot = QStringLiteral("unshare(CLONE_NEWNET) failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    const ino_t now = netNamespaceInode("/proc/self/ns/net");
    g_ns.entered = now != 0 && g_ns.original != 0 && now != g_ns.original;
    if (!g_ns.entered)
        g_ns.whyNot = QStringLiteral("the network namespace did not change; refusing to touch the network");
}

bool inPrivateNamespace()
{
    const ino_t now = netNamespaceInode("/proc/self/ns/net");
    return g_ns.entered && now != 0 && now != g_ns.original;
}

QString hex4ToIPv4(const QByteArray& hex)
{
    bool ok = false;
    const quint32 v = hex.toUInt(&ok, 16); // little-endian in /proc/net/route
    return QStringLiteral("%1.%2.%3.%4").arg(v & 0xff).arg((v >> 8) & 0xff).arg((v >> 16) & 0xff).arg((v >> 24) & 0xff);
}

int maskLength(const QByteArray& hex)
{
    bool ok = false;
    quint32 v = hex.toUInt(&ok, 16);
    int n = 0;
    while (v) {
        n += v & 1;
        v >>= 1;
    }
    return n;
}

// The kernel's IPv4 main table in the stand-ins' row form, in its order.
QStringList realIPv4Routes()
{
    QStringList rows;
    const QList<QByteArray> lines = readAll(QStringLiteral("/proc/net/route")).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).simplified().split(' ');
        if (f.size() < 8)
            continue;
        const QByteArray iface = f.at(0), dest = f.at(1), gw = f.at(2), mask = f.at(7);
        if (dest == "00000000" && mask == "00000000")
            rows << QStringLiteral("default via %1 dev %2").arg(hex4ToIPv4(gw), QString::fromLatin1(iface));
        else
            rows << QStringLiteral("%1/%2 dev %3")
                        .arg(hex4ToIPv4(dest))
                        .arg(maskLength(mask))
                        .arg(QString::fromLatin1(iface));
    }
    return rows;
}

// IPv6 default routes as "default via G dev IF", the gateway in its shortest
// form, in the kernel's order.
QStringList realIPv6Defaults()
{
    QStringList rows;
    for (const QByteArray& line : readAll(QStringLiteral("/proc/net/ipv6_route")).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10 || f.at(0) != QByteArray(32, '0') || f.at(1) != "00" || f.at(4) == QByteArray(32, '0'))
            continue;
        const QByteArray raw = QByteArray::fromHex(f.at(4));
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, raw.constData(), text, sizeof text);
        rows << QStringLiteral("default via %1 dev %2").arg(QString::fromLatin1(text), QString::fromLatin1(f.at(9)));
    }
    return rows;
}

// Every default route in the row form, IPv4 first.
QStringList realDefaults()
{
    return realIPv4Routes().filter(QRegularExpression(QStringLiteral("^default "))) + realIPv6Defaults();
}

} // namespace

class TstNetNs : public VoyantaControllerSuite
{
    Q_OBJECT

private:
    // argv only; and only inside the private namespace.
    int run(const QString& program, const QStringList& args, QByteArray* err = nullptr)
    {
        if (!inPrivateNamespace())
            qFatal("not in the private network namespace: refusing to run %s", qPrintable(program));
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(10000))
            return -1000;
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1001;
    }
    int runLine(const QString& line)
    {
        QStringList args = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString tool = args.takeFirst();
        return run(tool, args);
    }
    bool ip(const QString& line)
    {
        QByteArray err;
        const int rc = run(QStringLiteral("ip"), line.split(QLatin1Char(' ')), &err);
        if (rc != 0)
            qWarning() << "ip" << line << "failed:" << err;
        return rc == 0;
    }
    // The start of every step: usb0 as a fresh veth, down, without address.
    bool freshUsb0()
    {
        run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("usb0")});
        return ip(QStringLiteral("link add usb0 type veth peer name usb0p"));
    }
    // WiFi as a veth of its own in 192.168.1.0/24 and 2001:db8::/64.
    bool wifiLink()
    {
        run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("wlan0")});
        return ip(QStringLiteral("link add wlan0 type veth peer name wlan0p"))
               && ip(QStringLiteral("addr add 192.168.1.100/24 dev wlan0"))
               && ip(QStringLiteral("-6 addr add 2001:db8::100/64 dev wlan0 nodad"))
               && ip(QStringLiteral("link set wlan0p up")) && ip(QStringLiteral("link set wlan0 up"));
    }

private slots:
    void initTestCase()
    {
        if (!g_ns.entered)
            QSKIP(qPrintable(g_ns.whyNot));
        QVERIFY(m_root.isValid());
        // The real tools, from the search path, for the shell commands and
        // for the route started with an argument vector alike.
        qunsetenv("VOYANTA_NET_TOOLS");
        qputenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
        for (const char* tool : {"ifconfig", "route", "ip"}) {
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing (packages net-tools, iproute2: scripts/setup)")
                                    .arg(QLatin1String(tool))));
        }
        QCOMPARE(realIPv4Routes(), QStringList{}); // a namespace of our own starts empty
    }

    void commandSequences_data()
    {
        NetToolCases::addColumns();
        NetToolCases::addRows();
    }
    void commandSequences()
    {
        QFETCH(QStringList, commands);
        QFETCH(QList<int>, exitCodes);
        QFETCH(QStringList, routes);
        QVERIFY(freshUsb0());
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(runLine(commands.at(i)), exitCodes.at(i));
        QCOMPARE(realIPv4Routes(), routes);
    }

    void ipv6Sequences_data()
    {
        NetToolCases::addIpv6Columns();
        NetToolCases::addIpv6Rows();
    }
    void ipv6Sequences()
    {
        QFETCH(QStringList, commands);
        QFETCH(QList<int>, exitCodes);
        QFETCH(QStringList, ipv6Defaults);
        QVERIFY(freshUsb0());
        QVERIFY(wifiLink());
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(runLine(commands.at(i)), exitCodes.at(i));
        QCOMPARE(realIPv6Defaults(), ipv6Defaults);
        run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("wlan0")});
    }

    // The plug-in reads the real tools' listings as the kernel holds them.
    void listingReadsTheKernelTable()
    {
        QVERIFY(freshUsb0());
        QVERIFY(wifiLink());
        for (const char* line :
             {"ifconfig usb0 192.168.225.3", "route add default gw 192.168.225.1", "route add default gw 192.168.1.1",
              "route -A inet6 add default gw 2001:db8::1", "route -A inet6 add default gw 2001:db8::2"})
            QCOMPARE(runLine(QString::fromLatin1(line)), 0);
        QStringList read;
        for (const VoyantaNetCommand::DefaultRoute& r : VoyantaNetCommand::defaultRoutes())
            read << QStringLiteral("default via %1 dev %2").arg(r.gateway, r.iface);
        QCOMPARE(read, realDefaults());
        QCOMPARE(read.size(), 4);
        run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("wlan0")});
    }

    // The plug-in against the real tools: the real table after each step.
    void pluginSteps()
    {
        QVERIFY(freshUsb0());
        QVERIFY(wifiLink());
        m_log.reset(new VoyantaLogCapture);
        m_engine = new QQmlEngine(this);
        // Not NetFixture::startController: it would choose the stand-ins.
        qputenv("VOYANTA_CAR_PASSWORD_PREFIX", "V");
        VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
        QVERIFY(publishController());
        m_ctrl->setVincodeToCfg(QString::fromLatin1(NetFixture::vin()));
        m_ctrl->setIsLogining(true); // navigation and the background login are other suites' business
        const QString tboxDefault = QStringLiteral("default via 192.168.225.1 dev usb0");
        const QString tboxNet = QStringLiteral("192.168.225.0/24 dev usb0");
        const QString wifiNet = QStringLiteral("192.168.1.0/24 dev wlan0");
        const QString viaWifi = QStringLiteral("default via 192.168.1.1 dev wlan0");

        // 1. Start: the TBox link comes up with the default route through it.
        m_ctrl->startVoyantaApp();
        QCOMPARE(realIPv4Routes(), (QStringList{tboxDefault, wifiNet, tboxNet}));
        QVERIFY(m_log->contains(
            QStringLiteral("~~~~~~~~~~~~~~~ctrl~~~~~~~~~~~~~~~~~gw success~~~~~oh yeah~~~~~~~~~~~~~~~~")));

        // 2. WiFi connected and chosen: the route goes through its gateway.
        VoyantaSim::Qor::setGateway(QStringLiteral("192.168.1.1"));
        m_ctrl->setWifiConnectedValue(true);
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_TBOX);
        QCOMPARE(realIPv4Routes(), (QStringList{tboxDefault, wifiNet, tboxNet}));
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_WIFI);
        QCOMPARE(realIPv4Routes(), (QStringList{viaWifi, wifiNet, tboxNet}));

        // 3. A gateway text that would be a command in a shell: refused, the
        //    switch fails and says so, the route through WiFi stays and
        //    nothing else happens to the links.
        VoyantaSim::Qor::setGateway(QStringLiteral("192.168.1.1;ip link del usb0"));
        m_ctrl->setTboxConnectedValue(false);
        QSignalSpy prompt(m_ctrl, SIGNAL(sigShowPromptInfo()));
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_AUTO);
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_WIFI));
        QCOMPARE(realIPv4Routes(), (QStringList{viaWifi, wifiNet, tboxNet}));
        QCOMPARE(prompt.count(), 1);
        QVERIFY(m_ctrl->GetNetworkState());
        QCOMPARE(run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("show"), QStringLiteral("usb0")}),
                 0);

        // 4. The TBox attaches: the link commands run again on the event thread.
        VoyantaSim::Qor::setGateway(QStringLiteral("192.168.1.1"));
        QSignalSpy tboxSpy(m_ctrl, SIGNAL(sigTBoxConnectChanged()));
        VoyantaSim::Hal::tboxAttach(5);
        QVERIFY(tboxSpy.wait(5000));
        QVERIFY(m_ctrl->getTboxConnectedValue());
        QCOMPARE(realIPv4Routes(), (QStringList{tboxDefault, viaWifi, wifiNet, tboxNet}));

        // 5. Mobile data off under the TBox: the route goes when the usage answer arrives.
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_TBOX);
        QCOMPARE(realIPv4Routes(), (QStringList{tboxDefault, wifiNet, tboxNet}));
        QSignalSpy offSpy(m_ctrl, SIGNAL(sigNetworkOffChanged()));
        m_ctrl->setMobileData(0, 1);
        QCOMPARE(realIPv4Routes(), (QStringList{tboxDefault, wifiNet, tboxNet}));
        QVERIFY(offSpy.wait(5000));
        QCOMPARE(realIPv4Routes(), (QStringList{wifiNet, tboxNet}));

        // 6. While mobile data is off, neither a TBox event nor a new start
        //    brings the route back; switching it on does.
        VoyantaSim::Hal::tboxDetach(6);
        QVERIFY(tboxSpy.wait(5000));
        QVERIFY(!m_ctrl->getTboxConnectedValue());
        QCOMPARE(realIPv4Routes(), (QStringList{wifiNet, tboxNet}));
        m_ctrl->startVoyantaApp();
        QCOMPARE(realIPv4Routes(), (QStringList{wifiNet, tboxNet}));
        m_ctrl->setMobileData(1, 1);
        QCOMPARE(realIPv4Routes(), (QStringList{tboxDefault, wifiNet, tboxNet}));

        // 7. An IPv6 WiFi gateway reaches the kernel as an inet6 default route
        //    and replaces the TBox's.
        VoyantaSim::Qor::setGateway(QStringLiteral("2001:db8::1"));
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_WIFI);
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_WIFI));
        QCOMPARE(realIPv4Routes(), (QStringList{wifiNet, tboxNet}));
        QCOMPARE(realIPv6Defaults(), QStringList{QStringLiteral("default via 2001:db8::1 dev wlan0")});

        // 8. Back and forth: each switch replaces the other path's route, the
        //    second one through the IPv6 gateway included.
        for (int round = 0; round < 2; ++round) {
            m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_TBOX);
            QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_TBOX));
            QCOMPARE(realDefaults(), QStringList{tboxDefault});
            m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_WIFI);
            QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_WIFI));
            QCOMPARE(realDefaults(), QStringList{QStringLiteral("default via 2001:db8::1 dev wlan0")});
        }

        // 9. WiFi chosen without a connection: no default route is left.
        m_ctrl->setWifiConnectedValue(false);
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_TBOX);
        QCOMPARE(realDefaults(), QStringList{tboxDefault});
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_WIFI);
        QCOMPARE(realDefaults(), QStringList{});
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_WIFI));

        // 10. WiFi to TBox with the TBox gone: refused, the WiFi route and
        //     the type stay, the state says there is a network.
        VoyantaSim::Qor::setGateway(QStringLiteral("192.168.1.1"));
        m_ctrl->setWifiConnectedValue(true);
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_AUTO);
        QCOMPARE(realDefaults(), QStringList{viaWifi});
        QVERIFY(ip(QStringLiteral("link del usb0")));
        prompt.clear();
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_TBOX);
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_AUTO));
        QCOMPARE(realDefaults(), QStringList{viaWifi});
        QVERIFY(m_ctrl->GetNetworkState());
        QCOMPARE(prompt.count(), 1);
        m_ctrl->setIsLogining(false);
    }

    // voyanta-sim, which loads the plug-in as the host does, with the real
    // tools: the kernel's routes, the controller's state and what navigation
    // received after each step of tests/netns/sim_probe.js.
    void simProbe()
    {
        QVERIFY(freshUsb0());
        QVERIFY(wifiLink());
        const QString root = m_root.filePath(QStringLiteral("/probe"));
        QVERIFY(QDir().mkpath(root));
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOYANTA_NET_TOOLS"), QStringLiteral("/usr/sbin")); // the real tools
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
        // The probe's world names its own car password prefix and VIN.
        env.remove(QStringLiteral("VOYANTA_CAR_PASSWORD_PREFIX"));
        env.remove(QStringLiteral("VOYANTA_WORLD"));
        sim.setProcessEnvironment(env);
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(VOYANTA_SIM_PATH), {QStringLiteral("--headless"), QStringLiteral("--root"), root,
                                                     QStringLiteral("--world"), QStringLiteral(VOYANTA_PROBE_WORLD),
                                                     QStringLiteral("--script"), QStringLiteral(VOYANTA_PROBE_SCRIPT)});
        QVERIFY(sim.waitForStarted());
        const QString tboxDefault = QStringLiteral("default via 192.168.225.1 dev usb0");
        const QString viaWifi = QStringLiteral("default via 192.168.1.1 dev wlan0");
        // Expected after each step: the default routes, then the probe's line.
        const QList<QPair<QStringList, QString>> steps = {
            {{tboxDefault}, QStringLiteral("type=2 state=false prompts=0 navi=[]")},
            {{tboxDefault}, QStringLiteral("type=1 state=true prompts=0 navi=[2,0]")},
            {{viaWifi}, QStringLiteral("type=2 state=true prompts=0 navi=[2,0]")},
            {{viaWifi}, QStringLiteral("type=2 state=true prompts=1 navi=[2,0]")},
            {{viaWifi}, QStringLiteral("type=2 state=true prompts=1 navi=[2,0]")},
        };
        QByteArray out;
        for (int n = 1; n <= steps.size(); ++n) {
            const QByteArray marker = "probe: step " + QByteArray::number(n) + ' ';
            while (!out.contains(marker) && sim.state() == QProcess::Running) {
                sim.waitForReadyRead(200);
                out += sim.readAllStandardOutput();
            }
            const int at = out.indexOf(marker);
            QVERIFY2(at >= 0, out.constData());
            const QString line = QString::fromUtf8(
                out.mid(at + marker.size(), out.indexOf('\n', at) - at - marker.size()));
            QCOMPARE(realDefaults(), steps.at(n - 1).first);
            QCOMPARE(line, steps.at(n - 1).second);
            if (n == 3)
                QVERIFY(ip(QStringLiteral("link del usb0"))); // the TBox is gone
            if (n == 4)
                QVERIFY(freshUsb0()); // and back, down and without address
            QFile go(QDir(root).filePath(QStringLiteral("go%1").arg(n)));
            QVERIFY(go.open(QIODevice::WriteOnly));
        }
        QVERIFY(sim.waitForFinished(20000));
        out += sim.readAllStandardOutput();
        QCOMPARE(sim.exitCode(), 0);
    }

    void cleanupTestCase()
    {
        if (!g_ns.entered)
            return;
        // The namespace this process started in kept its routes.
        QCOMPARE(readAll(QStringLiteral("/proc/1/net/route")) + readAll(QStringLiteral("/proc/1/net/ipv6_route")),
                 g_ns.hostRoutesBefore);
    }
};

int main(int argc, char** argv)
{
    enterPrivateNetNamespace();
    QCoreApplication app(argc, argv);
    TstNetNs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns.moc"
