// TBox link, hardware events and the routing of the three network types, as
// the stand-in network tools see them.
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <QQmlExpression>
#include <QThread>

#include "CVoyantaCtrlNet_p.h"
#include "NetFixture.h"
#include "VoyantaControllerSuite.h"

using VoyantaTestHost::spinUntil;

namespace {

const QString kTBoxDefault = QStringLiteral("default via 192.168.225.1 dev usb0");
const QString kTBoxNet = QStringLiteral("192.168.225.0/24 dev usb0");
const QString kWifiNet = QStringLiteral("192.168.1.0/24 dev wlan0");
const QString kAddTBox = QStringLiteral("route add default gw 192.168.225.1");
const QString kDelTBox = QStringLiteral("route del default gw 192.168.225.1 dev usb0");

// The calls of one TBox link start in their exact order: interface up, address, default gateway.
// The tests compare whole lists, so the order counts. The gateway step has to stay last because
// hardwareEvents_data cuts it off with mid(0, 2).
QStringList linkCommands()
{
    return {QStringLiteral("ifconfig usb0 up"), QStringLiteral("ifconfig usb0 192.168.225.3"), kAddTBox};
}

// The plug-in reading the default routes of both families.
QStringList routeListings()
{
    // IPv4 is listed before IPv6. Both texts start with "route -n", the prefix by which
    // NetFixture::changingCommands() drops them, so they matter just where a test compares the
    // unfiltered commands().
    return {QStringLiteral("route -n"), QStringLiteral("route -n -A inet6")};
}

} // namespace

// Drives one controller through start, type switches, hardware events and QML, and compares the
// tool calls, routing table, stored type, log and navigation statuses that result. QtTest runs the
// slots in the order they are declared, and they share the controller and the CVoyantaNetManage
// singleton. startBringsTheLinkUp has to come first: it expects an untouched command list, and its
// startVoyantaApp() call turns on the monitoring that hardwareEvents requires. Tests that change
// the type, the flags or the simulated network set up their own starting point, because earlier
// tests leave theirs behind.
class TstNet : public VoyantaControllerSuite
{
    Q_OBJECT

private:
    // Runs the script in the root context, where startController() published the controller as
    // voyantaCtrl. After a script error the result is an invalid QVariant, which toInt() turns
    // into 0 and toBool() into false, so the warning in the log is what tells an error from a real
    // 0 or false.
    QVariant evaluate(const QString& js)
    {
        QQmlExpression expr(m_engine->rootContext(), nullptr, js);
        const QVariant v = expr.evaluate();
        if (expr.hasError())
            qWarning() << expr.error().toString();
        return v;
    }

private slots:
    // QtTest calls this once before the other slots and skips them when it fails, so none of them
    // runs with a null m_ctrl.
    void initTestCase()
    {
        QVERIFY(prepareSuite());
        m_ctrl = NetFixture::startController(m_engine, &m_status);
        QVERIFY(m_ctrl);
    }

    void startBringsTheLinkUp()
    {
        // Construction read the stored type and touched no route.
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), 2);
        QCOMPARE(m_ctrl->property("networkType").toInt(), 2);
        QCOMPARE(VoyantaSim::NetTools::commands(), QStringList{});
        QVERIFY(!m_ctrl->GetNetworkState());
        QVERIFY(!VoyantaSim::Hal::isMonitoring());

        m_ctrl->startVoyantaApp();
        QCOMPARE(VoyantaSim::NetTools::commands(), linkCommands());
        QCOMPARE(VoyantaSim::NetTools::routes(), (QStringList{kTBoxDefault, kTBoxNet}));
        QVERIFY(VoyantaSim::Hal::isMonitoring());
        QCOMPARE(m_log->count(QStringLiteral("up success~~~~~oh yeah")), 1);
        QCOMPARE(m_log->count(QStringLiteral("ip success~~~~~oh yeah")), 1);
        QCOMPARE(m_log->count(QStringLiteral("gw success~~~~~oh yeah")), 1);

        // Every start runs the link commands again; the route that is there
        // already is refused and only that step is not logged as a success.
        m_ctrl->startVoyantaApp();
        // The command list was not cleared between the two starts, so it holds both rounds, six
        // calls. The refused third step shows in the counts 2, 2 and 1, and in a table that still
        // has a single TBox default.
        QCOMPARE(VoyantaSim::NetTools::commands(), linkCommands() + linkCommands());
        QCOMPARE(m_log->count(QStringLiteral("up success~~~~~oh yeah")), 2);
        QCOMPARE(m_log->count(QStringLiteral("ip success~~~~~oh yeah")), 2);
        QCOMPARE(m_log->count(QStringLiteral("gw success~~~~~oh yeah")), 1);
        QCOMPARE(VoyantaSim::NetTools::routes(), (QStringList{kTBoxDefault, kTBoxNet}));
    }

    // Asking for the current type has to end before any work is done. The unfiltered commands() is
    // checked, so even reading the routes would fail here. The stored type is compared with its
    // value before the call, which keeps the test independent of what the configuration holds.
    void sameTypeAgainDoesNothing()
    {
        VoyantaSim::NetTools::clearCommands();
        VoyantaSim::Navi::clear();
        const QString stored = NetFixture::storedType(m_root);
        QSignalSpy typeSpy(m_ctrl, SIGNAL(sigNetworkTypeChanged()));
        m_ctrl->setCurrentNetworkType(m_ctrl->getNetWorkTypeValue());
        QCOMPARE(VoyantaSim::NetTools::commands(), QStringList{});
        QCOMPARE(VoyantaSim::Navi::sentStatuses(), QList<int>{});
        QCOMPARE(typeSpy.count(), 0);
        QCOMPARE(NetFixture::storedType(m_root), stored);
    }

    // The first five columns describe the starting point, and the controller's flags are kept
    // apart from what the tools see: a row can have usb0 present with the TBox flag off. "state"
    // and "stored" are separate too, because a refused switch may leave a working route. When a
    // switch replaces a route, the new one is added before the old one is deleted, so a refused
    // add costs nothing.
    void switchRouting_data()
    {
        QTest::addColumn<bool>("tbox");       // the controller's TBox flag
        QTest::addColumn<bool>("usbPresent"); // usb0 exists
        QTest::addColumn<bool>("wifi");       // the controller's WiFi flag
        QTest::addColumn<QString>("gateway"); // WiFi link with this gateway; null: none
        QTest::addColumn<bool>("wifiRouted"); // a default route through that gateway is there already
        QTest::addColumn<bool>("dataOff");    // mobile data switched off
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("commands"); // the calls that change something
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<int>("state"); // network state after: 1 or 0
        QTest::addColumn<bool>("stored");

        const QString wifiGw = QStringLiteral("192.168.1.1");
        const QString wifiGw6 = QStringLiteral("2001:db8::1");
        const QString viaWifi = QStringLiteral("default via 192.168.1.1 dev wlan0");
        const QString viaWifi6 = QStringLiteral("default via 2001:db8::1 dev wlan0");
        const QString wifiNet6 = QStringLiteral("2001:db8::/64 dev wlan0");
        const QString addWifi = QStringLiteral("route add default gw 192.168.1.1");
        const QString delWifi = QStringLiteral("route del default gw 192.168.1.1 dev wlan0");
        // Address text followed by a shell separator and a second command. The row that uses it
        // expects no changing call at all and usb0's routes still in place, so the text must be
        // rejected before a command line is built from it.
        const QString hostile = QStringLiteral("192.168.1.1;ip link del usb0");
        const int AUTO = CVoyantaNetManage::TYPE_AUTO, TBOX = CVoyantaNetManage::TYPE_TBOX,
                  WIFI = CVoyantaNetManage::TYPE_WIFI;
        // switchRouting() passes !gateway.isNull() as the link state, so a null string means there
        // is no WiFi link, not a link whose gateway is blank.
        const QString null;

        //                                                   tbox   usb0   wifi   gateway  routed dataOff type
        QTest::newRow("auto: TBox attached, its route is there")
            << true << true << false << null << false << false << AUTO << QStringList{}
            << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
        // With both links available, auto settles on the TBox. Its default route is already in the
        // table, so nothing is called and WiFi keeps just its own network route.
        QTest::newRow("auto: TBox before WiFi")
            << true << true << true << wifiGw << false << false << AUTO << QStringList{}
            << QStringList{kTBoxDefault, kTBoxNet, kWifiNet} << 1 << true;
        QTest::newRow("auto: WiFi only, added before the TBox route goes")
            << false << true << true << wifiGw << false << false << AUTO << QStringList{addWifi, kDelTBox}
            << QStringList{viaWifi, kTBoxNet, kWifiNet} << 1 << true;
        QTest::newRow("auto: TBox with mobile data off takes WiFi")
            << true << true << true << wifiGw << false << true << AUTO << QStringList{addWifi, kDelTBox}
            << QStringList{viaWifi, kTBoxNet, kWifiNet} << 1 << true;
        // No link known, but the TBox route from the start works: the network is there.
        QTest::newRow("auto: nothing known connected keeps the routes, and the network")
            << false << true << false << null << false << false << AUTO << QStringList{}
            << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
        QTest::newRow("auto: nothing connected and no route: no network")
            << false << false << false << null << false << false << AUTO << QStringList{} << QStringList{} << 0 << true;
        QTest::newRow("auto: WiFi gateway text is no address, TBox route kept")
            << false << true << true << hostile << false << false << AUTO << QStringList{}
            << QStringList{kTBoxDefault, kTBoxNet} << 1 << false;
        // The TBox flag is off here and the switch still succeeds: an explicit TBox choice goes by
        // the route, not by the flag. The default through usb0 exists already, so it is not added
        // again.
        QTest::newRow("TBox") << false << true << false << null << false << false << TBOX << QStringList{}
                              << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
        QTest::newRow("TBox replaces the WiFi route")
            << true << true << true << wifiGw << true << false << TBOX << QStringList{delWifi}
            << QStringList{kTBoxDefault, kTBoxNet, kWifiNet} << 1 << true;
        // usb0 is gone, so adding the TBox gateway fails. The WiFi default has not been deleted by
        // then and still carries traffic, which gives state 1 together with an unstored type.
        QTest::newRow("TBox refused keeps the WiFi route")
            << false << false << true << wifiGw << true << false << TBOX << QStringList{kAddTBox}
            << QStringList{viaWifi, kWifiNet} << 1 << false;
        QTest::newRow("TBox refused, no route at all") << false << false << false << null << false << false << TBOX
                                                       << QStringList{kAddTBox} << QStringList{} << 0 << false;
        // Mobile data off is not a failure of an explicit TBox choice: the type is stored, both
        // defaults are deleted and the network goes down. Under auto the same setting makes the
        // switch move to WiFi.
        QTest::newRow("TBox with mobile data off: chosen, no route")
            << true << true << true << wifiGw << true << true << TBOX << QStringList{delWifi, kDelTBox}
            << QStringList{kTBoxNet, kWifiNet} << 0 << true;
        QTest::newRow("WiFi connected") << true << true << true << wifiGw << false << false << WIFI
                                        << QStringList{addWifi, kDelTBox} << QStringList{viaWifi, kTBoxNet, kWifiNet}
                                        << 1 << true;
        QTest::newRow("WiFi gateway with line end")
            << false << true << true << QStringLiteral("192.168.1.1\n") << false << false << WIFI
            << QStringList{addWifi, kDelTBox} << QStringList{viaWifi, kTBoxNet, kWifiNet} << 1 << true;
        // The IPv6 default goes in through "-A inet6", and the IPv4 default of the TBox is still
        // removed. The two families have separate tables, so adding one does not displace the
        // other. The expected list has the remaining IPv4 line before the IPv6 ones.
        QTest::newRow("WiFi IPv6 gateway")
            << false << true << true << wifiGw6 << false << false << WIFI
            << QStringList{QStringLiteral("route -A inet6 add default gw 2001:db8::1"), kDelTBox}
            << QStringList{kTBoxNet, viaWifi6, wifiNet6} << 1 << true;
        // The existing route is recognised from the IPv6 listing, which is why both families are
        // read. Skipping the add must not skip the cleanup, so the TBox default is still deleted.
        QTest::newRow("WiFi IPv6 gateway routed already: not added again")
            << false << true << true << wifiGw6 << true << false << WIFI << QStringList{kDelTBox}
            << QStringList{kTBoxNet, viaWifi6, wifiNet6} << 1 << true;
        QTest::newRow("TBox replaces the IPv6 WiFi route")
            << true << true << true << wifiGw6 << true << false << TBOX
            << QStringList{QStringLiteral("route -A inet6 del default gw 2001:db8::1 dev wlan0")}
            << QStringList{kTBoxDefault, kTBoxNet, wifiNet6} << 1 << true;
        // The gateway is known and even routed, but the controller's WiFi flag is off. The choice
        // is accepted and stored, and both defaults go. Compare the next row, where the flag is on
        // but no gateway can be found: that one counts as a failure and keeps the TBox route.
        QTest::newRow("WiFi not connected leaves no default route")
            << true << true << false << wifiGw << true << false << WIFI << QStringList{delWifi, kDelTBox}
            << QStringList{kTBoxNet, kWifiNet} << 0 << true;
        QTest::newRow("WiFi flag without a gateway, TBox route kept")
            << false << true << true << null << false << false << WIFI << QStringList{}
            << QStringList{kTBoxDefault, kTBoxNet} << 1 << false;
        // Type 7 matches none of the three choices but is stored and signalled like a valid one.
        // The state comes from the routes, and the untouched TBox default makes it 1.
        QTest::newRow("unknown type: nothing routed")
            << false << true << false << null << false << false << 7 << QStringList{}
            << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
    }
    void switchRouting()
    {
        QFETCH(bool, tbox);
        QFETCH(bool, usbPresent);
        QFETCH(bool, wifi);
        QFETCH(QString, gateway);
        QFETCH(bool, wifiRouted);
        QFETCH(bool, dataOff);
        QFETCH(int, type);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, routes);
        QFETCH(int, state);
        QFETCH(bool, stored);

        // The TBox link as after start; an unreadable stored type (-1) so
        // that every choice differs from the current one.
        VoyantaSim::NetTools::reset();
        // The link comes up while usb0 still exists, and the interface is taken away afterwards.
        // In rows without usb0 its routes are therefore gone before the switch starts.
        setTBoxup();
        if (!usbPresent)
            VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), false);
        VoyantaSim::NetTools::setWifi(!gateway.isNull(), gateway);
        // The route call names no interface, so the WiFi link has to be set first for the route to
        // end up on wlan0.
        if (wifiRouted)
            QVERIFY(NetFixture::addDefaultRoute(gateway));
        VoyantaSim::NetTools::clearCommands();
        CVoyantaNetManage::instance()->setNetWorkTypeValue(-1);
        // Set after the link was brought up, so that rows with mobile data off still start with a
        // TBox default in the table, and its deletion can be seen.
        CVoyantaNetManage::instance()->setMobileDataOff(dataOff);
        m_ctrl->setTboxConnectedValue(tbox);
        m_ctrl->setWifiConnectedValue(wifi);
        // Nobody logs in in this suite; a login in progress keeps the car's
        // own login from starting when the network comes up.
        m_ctrl->setIsLogining(true);
        m_ctrl->SetNetworkState(state != 1); // so that a change is visible
        const QString storedBefore = NetFixture::storedType(m_root);
        // Cleared after the state was turned round, because that is itself a change navigation may
        // hear of. The later check expects exactly one status, the one from the switch.
        VoyantaSim::Navi::clear();

        QSignalSpy typeSpy(m_ctrl, SIGNAL(sigNetworkTypeChanged()));
        QSignalSpy promptSpy(m_ctrl, SIGNAL(sigShowPromptInfo()));
        m_ctrl->setCurrentNetworkType(type);
        // Put back before the checks. A failed QCOMPARE leaves the function at once, and the
        // singleton would carry the setting into the next row.
        CVoyantaNetManage::instance()->setMobileDataOff(false);

        QCOMPARE(NetFixture::changingCommands(), commands);
        QCOMPARE(VoyantaSim::NetTools::routes(), routes);
        QCOMPARE(m_ctrl->GetNetworkState(), state == 1);
        // The change reaches navigation at once: up with nobody logged in, or down.
        QCOMPARE(VoyantaSim::Navi::sentStatuses(), QList<int>{state == 1 ? 2 : 1});
        // A successful switch writes the type, emits one signal and shows no prompt. A failed one
        // leaves the file, the signal and the value -1 as they were, and prompts once. This goes
        // by "stored" and not by "state", since "TBox refused keeps the WiFi route" fails with the
        // network up.
        if (stored) {
            QCOMPARE(NetFixture::storedType(m_root), QString::number(type));
            QCOMPARE(typeSpy.count(), 1);
            QCOMPARE(m_ctrl->getNetWorkTypeValue(), type);
            QCOMPARE(promptSpy.count(), 0);
        } else {
            QCOMPARE(NetFixture::storedType(m_root), storedBefore);
            QCOMPARE(typeSpy.count(), 0);
            QCOMPARE(m_ctrl->getNetWorkTypeValue(), -1);
            QVERIFY(m_log->contains(QStringLiteral("-------switch internet type error------------------------")));
            // The driver hears of it.
            QCOMPARE(promptSpy.count(), 1);
            QCOMPARE(m_ctrl->getPromptInfo(), QStringLiteral("The network could not be switched"));
        }
        m_ctrl->setIsLogining(false);
    }

    // A failed switch tells navigation about the connection that is left.
    void failedSwitchReportsTheRealConnection_data()
    {
        QTest::addColumn<bool>("wifiRouted");
        QTest::addColumn<bool>("networkState");
        QTest::newRow("WiFi route kept: a network") << true << true;
        QTest::newRow("nothing left: no network") << false << false;
    }
    // The current type is WiFi and usb0 is absent, so the TBox gateway is refused and the type has
    // to stay WiFi. Unlike switchRouting(), no login is marked as in progress, so the car's own
    // login may start and add statuses. That is why just the first status is checked, and why the
    // test settles before and after.
    void failedSwitchReportsTheRealConnection()
    {
        QFETCH(bool, wifiRouted);
        QFETCH(bool, networkState);
        QVERIFY(NetFixture::settle());
        VoyantaSim::NetTools::reset();
        VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), false); // no TBox
        VoyantaSim::NetTools::setWifi(true, QStringLiteral("192.168.1.1"));
        if (wifiRouted)
            QVERIFY(NetFixture::addDefaultRoute(QStringLiteral("192.168.1.1")));
        CVoyantaNetManage::instance()->setNetWorkTypeValue(CVoyantaNetManage::TYPE_WIFI);
        m_ctrl->SetNetworkState(!networkState);
        VoyantaSim::Navi::clear();
        const int mark = m_log->size();

        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_TBOX);

        QCOMPARE(m_ctrl->getNetWorkTypeValue(), int(CVoyantaNetManage::TYPE_WIFI));
        QCOMPARE(m_ctrl->GetNetworkState(), networkState);
        // 1 without a network; with one, 2 or 0 by the login state.
        const QList<int> sent = VoyantaSim::Navi::sentStatuses();
        QVERIFY(!sent.isEmpty());
        // Checks both directions at once: without a network the first status has to be 1, and with
        // one it must be something else.
        QCOMPARE(sent.first() == 1, !networkState);
        const QStringList lines = m_log->logsSince(mark);
        QVERIFY(lines.contains(QStringLiteral("-----TYPE_TBOX-------switch---error")));
        QVERIFY(NetFixture::settle());
    }

    // The route tool's listings as net-tools prints them.
    void readsDefaultRoutesFromListings_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("defaults"); // "G dev IF"
        const QByteArray v4 =
            "Kernel IP routing table\n"
            "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n"
            "0.0.0.0         192.168.1.1     0.0.0.0         UG    0      0        0 wlan0\n"
            "0.0.0.0         192.168.225.1   0.0.0.0         UG    0      0        0 usb0\n"
            "192.168.1.0     0.0.0.0         255.255.255.0   U     0      0        0 wlan0\n"
            "10.0.0.0        10.0.0.1        255.0.0.0       UG    0      0        0 usb0\n";
        // Here the destination and prefix share one field, and a default reads "::/0". The last
        // row has that destination as well but no G flag, and "::" as its hop, so it must not be
        // taken for a usable route.
        const QByteArray v6 =
            "Kernel IPv6 routing table\n"
            "Destination                    Next Hop                   Flag Met Ref  Use If\n"
            "2001:db8::/64                  ::                         U    256 2      0 wlan0\n"
            "::/0                           2001:db8::1                UG   1   1      0 wlan0\n"
            "::/0                           fe80::1                    UG   1   1      0 wlan0\n"
            "ff00::/8                       ::                         U    256 2      0 wlan0\n"
            "::/0                           ::                         !n   -1  1      0 lo\n";
        QTest::newRow("IPv4: defaults in order, other routes left out")
            << v4 << false << QStringList{"192.168.1.1 dev wlan0", "192.168.225.1 dev usb0"};
        QTest::newRow("IPv6: hops in order, the loopback's unreachable row left out")
            << v6 << true << QStringList{"2001:db8::1 dev wlan0", "fe80::1 dev wlan0"};
        QTest::newRow("IPv4 listing read as IPv6") << v4 << true << QStringList{};
        QTest::newRow("empty") << QByteArray() << false << QStringList{};
        QTest::newRow("gateway that is no address")
            << QByteArray("0.0.0.0 1.2.3.4;reboot 0.0.0.0 UG 0 0 0 usb0\n") << false << QStringList{};
        // The name has 16 characters. Linux allows 15, as its 16-byte name field includes the
        // closing null.
        QTest::newRow("interface name too long")
            << QByteArray("0.0.0.0 1.2.3.4 0.0.0.0 UG 0 0 0 abcdefghijklmnop\n") << false << QStringList{};
        QTest::newRow("default without a gateway flag")
            << QByteArray("0.0.0.0 0.0.0.0 0.0.0.0 U 0 0 0 usb0\n") << false << QStringList{};
        // Destination, gateway and flags would fit, but the line ends after four of the eight IPv4
        // columns. Without an interface there is no route to report.
        QTest::newRow("short line") << QByteArray("0.0.0.0 1.2.3.4 0.0.0.0 UG\n") << false << QStringList{};
    }
    // The parser works on text alone, so no tool is run. The gateways are compared in listing
    // order, and each entry must carry the family it was asked for.
    void readsDefaultRoutesFromListings()
    {
        QFETCH(QByteArray, listing);
        QFETCH(bool, ipv6);
        QFETCH(QStringList, defaults);
        QStringList read;
        for (const VoyantaNetCommand::DefaultRoute& r : VoyantaNetCommand::parseDefaultRoutes(listing, ipv6)) {
            QCOMPARE(r.ipv6, ipv6);
            read << r.gateway + QStringLiteral(" dev ") + r.iface;
        }
        QCOMPARE(read, defaults);
    }

    void refusedGatewayTextIsLogged()
    {
        VoyantaSim::NetTools::setWifi(true, QStringLiteral("$(reboot)"));
        const int mark = m_log->size();
        QCOMPARE(m_ctrl->setDefaultGateway(1), -1);
        const QStringList lines = m_log->logsSince(mark);
        QVERIFY(lines.filter(QStringLiteral("gateway is not an IP address")).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("\"$(reboot)\"")).size() == 1);
        QVERIFY(!VoyantaSim::NetTools::commands().filter(QStringLiteral("reboot")).size());
    }

    // The routes are switched before the type is written. When voyanta.cfg cannot be opened, the
    // WiFi default is therefore in place while the type stays -1 and no change is signalled. The
    // -1 at the start makes sure that WiFi counts as a new choice.
    void configFailureLeavesTypeUnstored()
    {
        CVoyantaNetManage::instance()->setNetWorkTypeValue(-1);
        m_ctrl->setIsLogining(true);
        const QString cfg = m_root.configFile(QStringLiteral("voyanta.cfg"));
        const QString saved = cfg + QStringLiteral(".saved");
        QVERIFY(QFile::rename(cfg, saved));
        QVERIFY(QDir().mkpath(cfg)); // a folder where the file should be: the open fails
        VoyantaSim::NetTools::reset();
        setTBoxup();
        VoyantaSim::NetTools::setWifi(true, QStringLiteral("192.168.1.1"));
        m_ctrl->setWifiConnectedValue(true);
        VoyantaSim::NetTools::clearCommands();
        QSignalSpy typeSpy(m_ctrl, SIGNAL(sigNetworkTypeChanged()));
        m_ctrl->setCurrentNetworkType(CVoyantaNetManage::TYPE_WIFI);
        // The real file returns before any check, so a failing check cannot leave a folder in its
        // place for later tests. The folder has to go first, because QFile::rename() does not
        // replace an existing entry.
        QVERIFY(QDir(cfg).removeRecursively());
        QVERIFY(QFile::rename(saved, cfg));
        m_ctrl->setIsLogining(false);

        // The routing changed already.
        QCOMPARE(NetFixture::changingCommands(),
                 (QStringList{QStringLiteral("route add default gw 192.168.1.1"), kDelTBox}));
        QVERIFY(m_log->contains(
            QStringLiteral("---CVoyantaNetManage :: setCurrentNetworkType-----open voyanta.cfg fail-----")));
        QCOMPARE(typeSpy.count(), 0);
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), -1);
    }

    // Event 0 attaches and 1 removes. Kinds 5 and 6 are treated as a TBox; 4 and 7 lead to no
    // call. The command list holds attempts, not successes: a removed TBox still shows all three
    // link calls, though usb0 is gone and no route results.
    void hardwareEvents_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flag");     // TBox flag after: 1, 0, -1 unchanged (no signal)
        QTest::addColumn<bool>("dataOff"); // mobile data switched off
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("routed"); // network state after: 1, 0, -1 unchanged
        // A TBox event re-runs the link and then reads what routes it left.
        const QStringList link = linkCommands() + routeListings();
        // With mobile data off the interface still gets its address, but the gateway call is left
        // out. Of the three link calls the first two remain, followed by the two listings, and the
        // state becomes 0.
        const QStringList linkWithoutRoute = linkCommands().mid(0, 2) + routeListings();
        QTest::newRow("TBox attached, kind 5") << 0 << 5 << 1 << false << link << 1;
        QTest::newRow("TBox removed, kind 6: no route left") << 1 << 6 << 0 << false << link << 0;
        QTest::newRow("TBox attached, kind 6") << 0 << 6 << 1 << false << link << 1;
        QTest::newRow("TBox removed, kind 5: no route left") << 1 << 5 << 0 << false << link << 0;
        QTest::newRow("other device attached, kind 7") << 0 << 7 << -1 << false << QStringList{} << -1;
        QTest::newRow("other device removed, kind 4") << 1 << 4 << -1 << false << QStringList{} << -1;
        // The kind alone is enough to run the link again, so the route and the network come back.
        // The flag depends on the event, and 2 is neither attach nor remove, so it stays unchanged
        // and emits nothing.
        QTest::newRow("unknown event of a TBox kind") << 2 << 5 << -1 << false << link << 1;
        QTest::newRow("TBox attached, mobile data off: no route") << 0 << 5 << 1 << true << linkWithoutRoute << 0;
        QTest::newRow("TBox removed, mobile data off: no route") << 1 << 6 << 0 << true << linkWithoutRoute << 0;
    }
    // Needs the monitoring that startBringsTheLinkUp turned on. The event is handled on another
    // thread, so the test waits for its delivery and then lets this thread's queued signals run
    // before it checks anything.
    void hardwareEvents()
    {
        QFETCH(int, event);
        QFETCH(int, kind);
        QFETCH(int, flag);
        QFETCH(bool, dataOff);
        QFETCH(QStringList, commands);
        QFETCH(int, routed);
        QVERIFY(VoyantaSim::Hal::isMonitoring());
        // No default route yet; a removed TBox takes usb0 with it, as on a car.
        VoyantaSim::NetTools::reset();
        if (event == 1)
            VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), false);
        CVoyantaNetManage::instance()->setMobileDataOff(dataOff);
        // Nobody logs in in this suite: a login in progress keeps the car's
        // own login from starting when a route comes back.
        m_ctrl->setIsLogining(true);
        const bool stateBefore = m_ctrl->GetNetworkState();
        VoyantaSim::NetTools::clearCommands();
        const bool before = m_ctrl->getTboxConnectedValue();
        const int mark = m_log->size();
        QSignalSpy spy(m_ctrl, SIGNAL(sigTBoxConnectChanged()));
        // Read before the event is sent. Read afterwards, it could already include this event, and
        // the wait for one more would run out.
        const quint64 delivered = VoyantaSim::Hal::deliveredEvents();

        VoyantaSim::Hal::deviceEvent(event, kind);
        QVERIFY(spinUntil([&] { return VoyantaSim::Hal::deliveredEvents() == delivered + 1; }));
        // The relay of the flag's signal and the routes' notice are queued to this thread.
        QCoreApplication::processEvents();

        QCOMPARE(spy.count(), flag == -1 ? 0 : 1);
        QCOMPARE(m_ctrl->getTboxConnectedValue(), flag == -1 ? before : flag == 1);
        // Reset only after the wait, since the handler on the service thread depends on the
        // setting while it works.
        CVoyantaNetManage::instance()->setMobileDataOff(false);
        QCOMPARE(VoyantaSim::NetTools::commands(), commands);
        QCOMPARE(m_ctrl->GetNetworkState(), routed == -1 ? stateBefore : routed == 1);
        m_ctrl->setIsLogining(false);

        // Handled on the service's thread, not the HMI thread.
        const QList<VoyantaLogLine> lines = m_log->lines().mid(mark);
        // Counted so that the thread check cannot pass on an empty log: exactly one handler line
        // has to appear, and it must come from a thread other than this one.
        int onServiceThread = 0;
        for (const VoyantaLogLine& l : lines) {
            if (l.message == QLatin1String("-----CVoyantaNetManage :: GetDeviceInformationCallBack----------------")) {
                QVERIFY(l.thread != QThread::currentThread());
                ++onServiceThread;
            }
        }
        QCOMPARE(onServiceThread, 1);
        const QStringList messages = m_log->logsSince(mark);
        QCOMPARE(messages.contains(QStringLiteral("----------t-box add-------------------")), flag == 1);
        QCOMPARE(messages.contains(QStringLiteral("----------t-box remove-------------------")), flag == 0);
    }

    // Choice 0 of setDefaultGateway() is the TBox and 1 is WiFi. Going to 1 and back to 0 gives
    // four calls, an add and then a delete each time, and 3 adds none to them. So 3 is refused
    // with -1 here, while setCurrentNetworkType() accepts a type it does not know.
    void plainForwards()
    {
        QSignalSpy tboxSpy(m_ctrl, SIGNAL(sigTBoxConnectChanged()));
        QSignalSpy wifiSpy(m_ctrl, SIGNAL(sigWifiConnectChanged()));
        m_ctrl->setTboxConnectedValue(true);
        m_ctrl->setTboxConnectedValue(true);
        QVERIFY(m_log->contains(QStringLiteral("------setTboxConnectedValue-------------- true")));
        m_ctrl->setWifiConnectedValue(false);
        m_ctrl->setWifiConnectedValue(false);
        QCOMPARE(tboxSpy.count(), 2); // every call emits, also without a change
        QCOMPARE(wifiSpy.count(), 2);
        QVERIFY(m_ctrl->getTboxConnectedValue());
        QVERIFY(!m_ctrl->getWifiConnectedValue());

        VoyantaSim::NetTools::setWifi(true, QStringLiteral("10.20.30.1"));
        QCOMPARE(m_ctrl->getDefaultGateway(), QStringLiteral("10.20.30.1"));
        // reset() also clears the WiFi link, so the link is set again before the TBox comes up.
        // The changing calls are then counted from a table whose default is the TBox.
        VoyantaSim::NetTools::reset();
        VoyantaSim::NetTools::setWifi(true, QStringLiteral("10.20.30.1"));
        setTBoxup();
        VoyantaSim::NetTools::clearCommands();
        QCOMPARE(m_ctrl->setDefaultGateway(1), 0);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("10.20.30.1"));
        QCOMPARE(m_ctrl->setDefaultGateway(0), 0);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("192.168.225.1"));
        // Any other choice has no gateway: nothing is changed.
        QCOMPARE(m_ctrl->setDefaultGateway(3), -1);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("192.168.225.1"));
        QCOMPARE(NetFixture::changingCommands(),
                 (QStringList{QStringLiteral("route add default gw 10.20.30.1"), kDelTBox, kAddTBox,
                              QStringLiteral("route del default gw 10.20.30.1 dev wlan0")}));
    }

    // The command lines reach the tools VOYANTA_NET_TOOLS names, also when
    // other programs of those names come first on the search path.
    void shellCommandsUseTheNamedTools()
    {
        // Each decoy appends its own path and arguments to the marker file, so the file exists
        // only if one of them ran. They need the execute permission: without it the search would
        // pass over them and the test would prove nothing.
        QTemporaryDir decoys;
        QVERIFY(decoys.isValid());
        const QString marker = decoys.filePath(QStringLiteral("ran"));
        for (const char* tool : {"ifconfig", "route"}) {
            QFile f(decoys.filePath(QLatin1String(tool)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(marker) + "'\n");
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(decoys.path()) + ':' + path);
        VoyantaSim::NetTools::reset();
        VoyantaSim::NetTools::clearCommands();
        setTBoxup();
        m_ctrl->autoDisconnect();
        // Restored before the checks, so that a failure does not leave later tests with a search
        // path into a deleted folder.
        qputenv("PATH", path);
        QFile ran(marker);
        // If a decoy did run, the marker's content becomes the failure message and shows which
        // program was started and with what arguments.
        QVERIFY2(!ran.exists(), ran.open(QIODevice::ReadOnly) ? ran.readAll().constData() : "");
        // autoDisconnect() deletes the TBox default without naming usb0, unlike a type switch, and
        // then reads both route tables. The bare setTBoxup() before it does no such reading.
        QCOMPARE(VoyantaSim::NetTools::commands(),
                 linkCommands() + QStringList{QStringLiteral("route del default gw 192.168.225.1")} + routeListings());
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QString());
    }

    // Goes through the names QML sees, so a property or method that is renamed or no longer
    // exposed fails here even when the C++ calls still compile. The TBox flag is set here, but the
    // WiFi flag is expected to be off as plainForwards left it.
    void fromQml()
    {
        VoyantaSim::NetTools::reset();
        setTBoxup();
        CVoyantaNetManage::instance()->setNetWorkTypeValue(2);
        m_ctrl->setIsLogining(true);
        m_ctrl->setTboxConnectedValue(false);
        QCOMPARE(evaluate(QStringLiteral("voyantaCtrl.networkType")).toInt(), 2);
        QCOMPARE(evaluate(QStringLiteral("voyantaCtrl.getTboxConnectedValue()")).toBool(), false);
        QCOMPARE(evaluate(QStringLiteral("voyantaCtrl.getWifiConnectedValue()")).toBool(), false);
        evaluate(QStringLiteral("voyantaCtrl.setCurrentNetworkType(1)"));
        QCOMPARE(evaluate(QStringLiteral("voyantaCtrl.networkType")).toInt(), 1);
        QCOMPARE(NetFixture::storedType(m_root), QStringLiteral("1"));
        QCOMPARE(evaluate(QStringLiteral("voyantaCtrl.GetNetworkState()")).toBool(), true);
        m_ctrl->setIsLogining(false);
    }
};

// Provides main() with an application object, which the queued signals need for their delivery.
// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TstNet)
#include "tst_net.moc"
