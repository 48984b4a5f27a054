// TBox link, hardware events and the routing of the three network types, as
// the stand-in network tools see them.
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <QQmlExpression>
#include <QThread>

#include "NetFixture.h"
#include "VoyantaControllerSuite.h"

using VoyantaTestHost::spinUntil;

namespace {

const QString kTBoxDefault = QStringLiteral("default via 192.168.225.1 dev usb0");
const QString kTBoxNet = QStringLiteral("192.168.225.0/24 dev usb0");
const QString kWifiNet = QStringLiteral("192.168.1.0/24 dev wlan0");
const QString kDel = QStringLiteral("route del default");
const QString kAddTBox = QStringLiteral("route add default gw 192.168.225.1");

QStringList linkCommands()
{
    return {QStringLiteral("ifconfig usb0 up"), QStringLiteral("ifconfig usb0 192.168.225.3"), kAddTBox};
}

} // namespace

class TstNet : public VoyantaControllerSuite
{
    Q_OBJECT

private:

    QVariant evaluate(const QString& js)
    {
        QQmlExpression expr(m_engine->rootContext(), nullptr, js);
        const QVariant v = expr.evaluate();
        if (expr.hasError())
            qWarning() << expr.error().toString();
        return v;
    }

private slots:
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
        QCOMPARE(VoyantaSim::NetTools::commands(), linkCommands() + linkCommands());
        QCOMPARE(m_log->count(QStringLiteral("up success~~~~~oh yeah")), 2);
        QCOMPARE(m_log->count(QStringLiteral("ip success~~~~~oh yeah")), 2);
        QCOMPARE(m_log->count(QStringLiteral("gw success~~~~~oh yeah")), 1);
        QCOMPARE(VoyantaSim::NetTools::routes(), (QStringList{kTBoxDefault, kTBoxNet}));
    }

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

    void switchRouting_data()
    {
        QTest::addColumn<bool>("tbox");       // the controller's TBox flag
        QTest::addColumn<bool>("usbPresent"); // usb0 exists
        QTest::addColumn<bool>("wifi");       // the controller's WiFi flag
        QTest::addColumn<QString>("gateway"); // WiFi link with this gateway; null: none
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<int>("state"); // network state after: 1, 0, or -1 unchanged
        QTest::addColumn<bool>("stored");

        const QString wifiGw = QStringLiteral("192.168.1.1");
        const QString viaWifi = QStringLiteral("default via 192.168.1.1 dev wlan0");
        const QString addWifi = QStringLiteral("route add default gw 192.168.1.1");
        const QStringList toTBox{kDel, kAddTBox};

        QTest::newRow("auto: TBox attached") << true << true << false << QString() << 0 << toTBox
                                             << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
        QTest::newRow("auto: TBox before WiFi") << true << true << true << wifiGw << 0 << toTBox
                                                << QStringList{kTBoxDefault, kTBoxNet, kWifiNet} << 1 << true;
        QTest::newRow("auto: WiFi only") << false << true << true << wifiGw << 0 << QStringList{kDel, addWifi}
                                         << QStringList{viaWifi, kTBoxNet, kWifiNet} << 1 << true;
        QTest::newRow("auto: nothing connected keeps the routes") << false << true << false << QString() << 0
                                                                  << QStringList{}
                                                                  << QStringList{kTBoxDefault, kTBoxNet} << 0 << true;
        QTest::newRow("auto: WiFi gateway text is no address")
            << false << true << true << QStringLiteral("192.168.1.1;ip link del usb0") << 0 << QStringList{kDel}
            << QStringList{kTBoxNet} << -1 << false;
        QTest::newRow("TBox") << false << true << false << QString() << 1 << toTBox
                              << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
        QTest::newRow("TBox: refused route still counts") << false << false << false << QString() << 1 << toTBox
                                                          << QStringList{} << 1 << true;
        QTest::newRow("WiFi connected") << true << true << true << wifiGw << 2 << QStringList{kDel, addWifi}
                                        << QStringList{viaWifi, kTBoxNet, kWifiNet} << 1 << true;
        QTest::newRow("WiFi gateway with line end") << false << true << true << QStringLiteral("192.168.1.1\n") << 2
                                                    << QStringList{kDel, addWifi}
                                                    << QStringList{viaWifi, kTBoxNet, kWifiNet} << 1 << true;
        QTest::newRow("WiFi IPv6 gateway")
            << false << true << true << QStringLiteral("2001:db8::1") << 2
            << QStringList{kDel, QStringLiteral("route -A inet6 add default gw 2001:db8::1")}
            << QStringList{kTBoxNet, QStringLiteral("default via 2001:db8::1 dev wlan0"),
                           QStringLiteral("2001:db8::/64 dev wlan0")}
            << 1 << true;
        QTest::newRow("WiFi not connected deletes the route") << true << true << false << QString() << 2
                                                              << QStringList{kDel} << QStringList{kTBoxNet} << 0
                                                              << true;
        QTest::newRow("WiFi flag without a gateway") << false << true << true << QString() << 2 << QStringList{kDel}
                                                     << QStringList{kTBoxNet} << -1 << false;
        QTest::newRow("unknown type: nothing routed") << false << true << false << QString() << 7 << QStringList{}
                                                      << QStringList{kTBoxDefault, kTBoxNet} << 1 << true;
    }
    void switchRouting()
    {
        QFETCH(bool, tbox);
        QFETCH(bool, usbPresent);
        QFETCH(bool, wifi);
        QFETCH(QString, gateway);
        QFETCH(int, type);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, routes);
        QFETCH(int, state);
        QFETCH(bool, stored);

        // The TBox link as after start; an unreadable stored type (-1) so
        // that every choice differs from the current one.
        VoyantaSim::NetTools::reset();
        setTBoxup();
        if (!usbPresent)
            VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), false);
        VoyantaSim::NetTools::setWifi(!gateway.isNull(), gateway);
        VoyantaSim::NetTools::clearCommands();
        CVoyantaNetManage::instance()->setNetWorkTypeValue(-1);
        m_ctrl->setTboxConnectedValue(tbox);
        m_ctrl->setWifiConnectedValue(wifi);
        // A login in progress keeps navigation out of this (its own suite).
        m_ctrl->setIsLogining(true);
        m_ctrl->SetNetworkState(state != 1); // so that a change is visible
        const bool stateBefore = m_ctrl->GetNetworkState();
        const QString storedBefore = NetFixture::storedType(m_root);
        VoyantaSim::Navi::clear();

        QSignalSpy typeSpy(m_ctrl, SIGNAL(sigNetworkTypeChanged()));
        m_ctrl->setCurrentNetworkType(type);

        QCOMPARE(VoyantaSim::NetTools::commands(), commands);
        QCOMPARE(VoyantaSim::NetTools::routes(), routes);
        QCOMPARE(m_ctrl->GetNetworkState(), state == -1 ? stateBefore : state == 1);
        QCOMPARE(VoyantaSim::Navi::sentStatuses(), QList<int>{});
        if (stored) {
            QCOMPARE(NetFixture::storedType(m_root), QString::number(type));
            QCOMPARE(typeSpy.count(), 1);
            QCOMPARE(m_ctrl->getNetWorkTypeValue(), type);
        } else {
            QCOMPARE(NetFixture::storedType(m_root), storedBefore);
            QCOMPARE(typeSpy.count(), 0);
            QCOMPARE(m_ctrl->getNetWorkTypeValue(), -1);
            QVERIFY(m_log->contains(QStringLiteral("-------switch internet type error------------------------")));
        }
        m_ctrl->setIsLogining(false);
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

    void configFailureLeavesTypeUnstored()
    {
        CVoyantaNetManage::instance()->setNetWorkTypeValue(-1);
        m_ctrl->setIsLogining(true);
        const QString cfg = m_root.configFile(QStringLiteral("voyanta.cfg"));
        const QString saved = cfg + QStringLiteral(".saved");
        QVERIFY(QFile::rename(cfg, saved));
        QVERIFY(QDir().mkpath(cfg)); // a folder where the file should be: the open fails
        VoyantaSim::NetTools::reset();
        VoyantaSim::NetTools::clearCommands();
        QSignalSpy typeSpy(m_ctrl, SIGNAL(sigNetworkTypeChanged()));
        m_ctrl->setCurrentNetworkType(1);
        QVERIFY(QDir(cfg).removeRecursively());
        QVERIFY(QFile::rename(saved, cfg));
        m_ctrl->setIsLogining(false);

        QCOMPARE(VoyantaSim::NetTools::commands(), (QStringList{kDel, kAddTBox})); // routing changed already
        QVERIFY(m_log->contains(QStringLiteral("---CVoyantaNetManage :: setCurrentNetworkType-----open voyanta.cfg fail-----")));
        QCOMPARE(typeSpy.count(), 0);
        QCOMPARE(m_ctrl->getNetWorkTypeValue(), -1);
    }

    void hardwareEvents_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flag"); // TBox flag after: 1, 0, -1 unchanged (no signal)
        QTest::addColumn<bool>("relinks");
        QTest::newRow("TBox attached, kind 5") << 0 << 5 << 1 << true;
        QTest::newRow("TBox removed, kind 6") << 1 << 6 << 0 << true;
        QTest::newRow("TBox attached, kind 6") << 0 << 6 << 1 << true;
        QTest::newRow("TBox removed, kind 5") << 1 << 5 << 0 << true;
        QTest::newRow("other device attached, kind 7") << 0 << 7 << -1 << false;
        QTest::newRow("other device removed, kind 4") << 1 << 4 << -1 << false;
        QTest::newRow("unknown event of a TBox kind") << 2 << 5 << -1 << true;
    }
    void hardwareEvents()
    {
        QFETCH(int, event);
        QFETCH(int, kind);
        QFETCH(int, flag);
        QFETCH(bool, relinks);
        QVERIFY(VoyantaSim::Hal::isMonitoring());
        VoyantaSim::NetTools::clearCommands();
        const bool before = m_ctrl->getTboxConnectedValue();
        const int mark = m_log->size();
        QSignalSpy spy(m_ctrl, SIGNAL(sigTBoxConnectChanged()));
        const quint64 delivered = VoyantaSim::Hal::deliveredEvents();

        VoyantaSim::Hal::deviceEvent(event, kind);
        QVERIFY(spinUntil([&] { return VoyantaSim::Hal::deliveredEvents() == delivered + 1; }));
        QCoreApplication::processEvents(); // the relay of the flag's signal is queued to this thread

        QCOMPARE(spy.count(), flag == -1 ? 0 : 1);
        QCOMPARE(m_ctrl->getTboxConnectedValue(), flag == -1 ? before : flag == 1);
        QCOMPARE(VoyantaSim::NetTools::commands(), relinks ? linkCommands() : QStringList{});

        // Handled on the service's thread, not the HMI thread.
        const QList<VoyantaLogLine> lines = m_log->lines().mid(mark);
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
        VoyantaSim::NetTools::reset();
        VoyantaSim::NetTools::setWifi(true, QStringLiteral("10.20.30.1"));
        setTBoxup();
        VoyantaSim::NetTools::clearCommands();
        QCOMPARE(m_ctrl->setDefaultGateway(1), 0);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("10.20.30.1"));
        QCOMPARE(m_ctrl->setDefaultGateway(0), 0);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("192.168.225.1"));
        // Any other choice has no gateway: the route is only deleted.
        QCOMPARE(m_ctrl->setDefaultGateway(3), -1);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QString());
        QCOMPARE(VoyantaSim::NetTools::commands(),
                 (QStringList{kDel, QStringLiteral("route add default gw 10.20.30.1"), kDel, kAddTBox, kDel}));
    }

    // The command lines reach the tools VOYANTA_NET_TOOLS names, also when
    // other programs of those names come first on the search path.
    void shellCommandsUseTheNamedTools()
    {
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
        qputenv("PATH", path);
        QFile ran(marker);
        QVERIFY2(!ran.exists(), ran.open(QIODevice::ReadOnly) ? ran.readAll().constData() : "");
        QCOMPARE(VoyantaSim::NetTools::commands(), linkCommands() + QStringList{kDel});
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QString());
    }

    void fromQml()
    {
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

QTEST_MAIN(TstNet)
#include "tst_net.moc"
