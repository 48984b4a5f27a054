// The telematics status that navigation gets: 1 without network, 2 with
// network but nobody logged in (which starts the background VIN login unless
// a login runs), 0 once someone is logged in. Each is sent when it changes,
// also while a login runs, and not again while it stays.
//
// The functions run in order through the login states of one process:
// nobody logged in, background login on, a user logged in.
#include <memory>

#include "CVoyantaCtrlNet_p.h"
#include "NetFixture.h"
#include "VoyantaControllerSuite.h"

using VoyantaTestHost::spinUntil;

class TstNetStatus : public VoyantaControllerSuite
{
    Q_OBJECT

private:
    static QList<int> sent() { return VoyantaSim::Navi::sentStatuses(); }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareSuite());
        m_ctrl = NetFixture::startController(m_engine, &m_status);
        QVERIFY(m_ctrl);
        QVERIFY(NetFixture::settle());
    }
    void init()
    {
        QVERIFY(NetFixture::settle());
        VoyantaSim::Navi::clear();
        VoyantaSim::Net::clearRequests();
    }

    void networkDownSendsOneOnce()
    {
        QVERIFY(!m_ctrl->getIsLogining());
        m_ctrl->SetNetworkState(false);
        QCOMPARE(sent(), QList<int>{1});
        QVERIFY(!m_ctrl->GetNetworkState());
        QVERIFY(m_log->contains(
            QStringLiteral("CVoyantaCtrl :: SendTelematicsStatus ----network error -------------------->>")));
        // Navigation has it: the same state again sends nothing.
        m_ctrl->SetNetworkState(false);
        QCOMPARE(sent(), QList<int>{1});
        QVERIFY(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).isEmpty());
    }

    // A login on its way reports nothing of the network: each change is sent
    // at once, but no second login is started.
    void loginInProgressReportsAtOnce()
    {
        m_ctrl->setIsLogining(true);
        m_ctrl->SetNetworkState(true);
        QCOMPARE(sent(), QList<int>{2});
        m_ctrl->SetNetworkState(false);
        QCOMPARE(sent(), (QList<int>{2, 1}));
        m_ctrl->setIsLogining(false);
        QVERIFY(!m_ctrl->GetNetworkState());
        QVERIFY(VoyantaSim::Net::requests().isEmpty());
    }

    // A network switch that gives a route, with nobody logged in.
    void upWithoutLoginStartsBackgroundLogin()
    {
        setTBoxup(); // the TBox link is up, so its route can be set
        m_ctrl->SetNetworkState(false);
        VoyantaSim::Navi::clear();
        CVoyantaNetManage::instance()->setNetWorkTypeValue(2);
        m_ctrl->setCurrentNetworkType(1);
        QCOMPARE(sent(), QList<int>{2}); // at once, inside the call
        QVERIFY(m_ctrl->getIsLogining());
        QCOMPARE(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).size(), 1);
        QCOMPARE(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).at(0).value(0),
                 QString::fromLatin1(NetFixture::vin()));
        // The background login's success reports again, now with 0.
        QVERIFY2(spinUntil([] { return VoyantaSim::Navi::sentStatuses().size() == 2; }),
                 qPrintable(m_log->logs(QStringLiteral("voyanta.login")).join(QLatin1Char('\n'))));
        QCOMPARE(sent(), (QList<int>{2, 0}));
        QCOMPARE(VoyantaSim::Net::signedInCar(), QString::fromLatin1(NetFixture::vin()));
        QVERIFY(!m_ctrl->getIsLogining());
        QVERIFY(m_log->contains(
            QStringLiteral("CVoyantaCtrl :: SendTelematicsStatus ----login  error -------------------->>")));
        QVERIFY(m_log->contains(
            QStringLiteral("CVoyantaCtrl :: SendTelematicsStatus ----TELEMATICS_ERRORCODE_OK -------------------->>")));
    }

    void backgroundLoginOn_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("up: navigation has 0 already") << true << QList<int>{};
        QTest::newRow("down: no network") << false << QList<int>{1};
        QTest::newRow("up again: usable") << true << QList<int>{0};
    }
    void backgroundLoginOn()
    {
        QFETCH(bool, state);
        QFETCH(QList<int>, codes);
        m_ctrl->SetNetworkState(state);
        QCOMPARE(sent(), codes);
        QVERIFY(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).isEmpty());
    }

    void userLoggedIn_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("up: navigation has 0 already") << true << QList<int>{};
        QTest::newRow("down: no network") << false << QList<int>{1};
        QTest::newRow("up again: usable") << true << QList<int>{0};
    }
    void userLoggedIn()
    {
        QFETCH(bool, state);
        QFETCH(QList<int>, codes);
        if (!m_ctrl->get_isAlreadyLogin()) {
            // A user login ends the background login (its logout is confirmed by the service).
            m_ctrl->get_hmi_user_name_pswd(QStringLiteral("zhangwei"), QStringLiteral("Zw-2024-road"));
            QVERIFY(spinUntil([this] { return m_ctrl->get_isAlreadyLogin(); }));
            QVERIFY(spinUntil([] { return VoyantaSim::Net::signedInCar().isEmpty(); }));
            QVERIFY(NetFixture::settle());
            // The background login had reported 0: the user's login changes nothing for navigation.
            QCOMPARE(sent(), QList<int>{});
            VoyantaSim::Net::clearRequests();
        }
        m_ctrl->SetNetworkState(state);
        QCOMPARE(sent(), codes);
        QVERIFY(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).isEmpty());
    }

    void fromQml()
    {
        QQmlExpression set(m_engine->rootContext(), nullptr, QStringLiteral("voyantaCtrl.SetNetworkState(false)"));
        set.evaluate();
        QVERIFY(!set.hasError());
        QCOMPARE(sent(), QList<int>{1});
        QQmlExpression get(m_engine->rootContext(), nullptr, QStringLiteral("voyantaCtrl.GetNetworkState()"));
        QCOMPARE(get.evaluate().toBool(), false);
    }

    // A restarted navigation registers again: it gets the status it missed,
    // once, though nothing changed for the controller.
    void registeringAgainResendsTheStatus()
    {
        m_ctrl->SetNetworkState(true);
        VoyantaSim::Navi::clear();
        m_ctrl->registerCallBackForNavi();
        QCOMPARE(sent(), QList<int>{0});
        m_ctrl->SetNetworkState(true);
        QCOMPARE(sent(), QList<int>{0});
    }
};

QTEST_MAIN(TstNetStatus)
#include "tst_netstatus.moc"
