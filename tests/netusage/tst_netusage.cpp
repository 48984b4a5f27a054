// Data usage: the display texts, the usage state the HMI is told, the mobile-
// data switch with the automatic disconnect, and the warning and limit pushes.
//
// The controller functions run in order in one process: the first one needs
// the usage-query reason still at its start value.
#include <memory>

#include "CVoyantaConf.h"
#include "CVoyantaCtrlNet_p.h"
#include "NetFixture.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaFlowAnswer.h"
#include "VoyantaFlowText.h"
#include "qor.h"

using VoyantaTestHost::spinUntil;

namespace {

const QString kTBox = QStringLiteral("192.168.225.1");
const QString kWifi = QStringLiteral("192.168.1.1");

// Gateways of the default routes, in the table's order.
QStringList defaultGateways()
{
    QStringList out;
    for (const QString& row : VoyantaSim::NetTools::routes()) {
        if (row.startsWith(QLatin1String("default via ")))
            out << row.section(QLatin1Char(' '), 2, 2);
    }
    return out;
}

// The usage signals of the controller, counted.
struct FlowSpies {
    // Counting starts with construction, so a FlowSpies is created after prepare(), whose own
    // calls could otherwise be counted.
    explicit FlowSpies(QObject* ctrl)
        : byName{{"default", new QSignalSpy(ctrl, SIGNAL(sigFlowDefaultChanged()))},
                 {"normal", new QSignalSpy(ctrl, SIGNAL(sigFlowNormalChanged()))},
                 {"reminded", new QSignalSpy(ctrl, SIGNAL(sigFlowRemindedChanged()))},
                 {"autoDisconnect", new QSignalSpy(ctrl, SIGNAL(sigAutoDisconnectChanged()))},
                 {"networkOff", new QSignalSpy(ctrl, SIGNAL(sigNetworkOffChanged()))},
                 {"disconnectNet", new QSignalSpy(ctrl, SIGNAL(sigDisconnectNetChanged()))}}
    {
    }
    ~FlowSpies() { qDeleteAll(byName); }
    // "autoDisconnect=2 networkOff=1", signals that were emitted, by name.
    QString summary() const
    {
        QStringList parts;
        // QMap iterates in key order, so the expected texts list the names alphabetically and not
        // in the order of emission. Signals with a count of 0 are left out, which makes an empty
        // text mean that nothing was emitted.
        for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
            if (it.value()->count())
                parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value()->count());
        }
        return parts.join(QLatin1Char(' '));
    }
    // Owns the spies: the destructor deletes them, so a FlowSpies must not be copied.
    QMap<QString, QSignalSpy*> byName;
};

// Writes one value straight into voyanta.cfg, past the controller, so no signal or request comes
// from it. A failing QCOMPARE leaves only this helper: the failure is recorded, but the caller
// carries on.
void setConf(const char* group, const char* key, const char* value)
{
    qor_conf_t* handle = nullptr;
    QCOMPARE(qor_conf_open(&handle, "voyanta.cfg", default_conf), 0);
    QCOMPARE(qor_conf_set_value_string(handle, group, key, value), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
}

} // namespace

// Tests the usage texts as plain functions first and then one controller that lives through the
// whole run. The controller tests share its state, the stored configuration and the simulated
// network, so most begin with prepare() and put back the switches they changed. The usual path is:
// a call or push sends a usage query, NetFixture::settle() lets the answer arrive, and the
// signals, notices, stored values and routes are compared. Keep the order of the functions: some
// rely on no query, or no login, having happened yet.
class TstNetUsage : public VoyantaControllerSuite
{
    Q_OBJECT

private:
    // Reads through the controller, so a check sees the value as the controller itself would.
    QString conf(CVoyantaCtrl::GET_CONF_VALUES which) { return m_ctrl->getConfValue(which); }

    // The TBox route in place (and with `wifi` a WiFi link with its route
    // too), usage texts and switches as given, the account client idle and
    // its request list empty.
    void prepare(int type, const char* current, const char* total, const char* mobileData, bool wifi = false)
    {
        // Comes first: an answer still on its way from the previous test would otherwise change
        // the values that are set below.
        QVERIFY(NetFixture::settle());
        // Must be false before setTBoxup(): while mobile data counts as off, the TBox link comes
        // up without its default route, and the check of the gateways below would fail. The value
        // the test asked for is set further down.
        CVoyantaNetManage::instance()->setMobileDataOff(false);
        VoyantaSim::NetTools::reset();
        setTBoxup();
        VoyantaSim::NetTools::setWifi(wifi, kWifi);
        m_ctrl->setWifiConnectedValue(wifi);
        // Added after the TBox route, yet listed before it, which is why the check below expects
        // kWifi first.
        if (wifi)
            QVERIFY(NetFixture::addDefaultRoute(kWifi));
        // Drops the commands used for the setup, so a test that compares the journal sees only
        // what it caused itself.
        VoyantaSim::NetTools::clearCommands();
        QCOMPARE(defaultGateways(), wifi ? (QStringList{kWifi, kTBox}) : QStringList{kTBox});
        CVoyantaNetManage::instance()->setNetWorkTypeValue(type);
        setConf("InternetUsage", "currentflow", current);
        setConf("InternetUsage", "totalflow", total);
        setConf("MobileData", "mobileDatastatus", mobileData);
        // Keeps the flag in step with the stored status. Only "0" counts as off: an empty,
        // unreadable status leaves mobile data on.
        CVoyantaNetManage::instance()->setMobileDataOff(QByteArray(mobileData) == "0");
        // A disconnect left over from an earlier row would otherwise still read as 1 from
        // getDisconnectNet().
        m_ctrl->setDisconnectNet(0);
        VoyantaSim::Net::clearRequests();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareSuite());
        // The user switched mobile data off before this start.
        setConf("MobileData", "mobileDatastatus", "0");
        // The stored status has to be "0" before this call, since the first controller test checks
        // a start with mobile data off.
        m_ctrl = NetFixture::startController(m_engine, &m_status);
        QVERIFY(m_ctrl);
        // 512 of 1024 MB is what a successful query answers from here on, stored as "512.0MB" and
        // "1.0GB". A test that changes it must set it back, because later ones compare with these
        // texts.
        QVERIFY(NetFixture::setWorldFlow(512, 1024));
        QVERIFY(NetFixture::settle());
    }

    // --- texts ------------------------------------------------------------------

    void displayText_data()
    {
        // The field is a number of megabytes. From 1024 up it is shown in GB, so 1536 / 1024 gives
        // "1.5GB"; from 1 up in MB; below 1 in KB, so 0.25 * 1024 gives "256.0KB".
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("2048 MB") << QByteArray("2048") << QByteArray("2.0GB");
        QTest::newRow("1536 MB") << QByteArray("1536") << QByteArray("1.5GB");
        QTest::newRow("exactly 1024") << QByteArray("1024") << QByteArray("1.0GB");
        QTest::newRow("100 MB") << QByteArray("100") << QByteArray("100.0MB");
        QTest::newRow("1 MB") << QByteArray("1") << QByteArray("1.0MB");
        QTest::newRow("0.5 MB") << QByteArray("0.5") << QByteArray("512.0KB");
        QTest::newRow("0.25 MB") << QByteArray("0.25") << QByteArray("256.0KB");
        QTest::newRow("zero") << QByteArray("0") << QByteArray("0.0KB");
        // -1 stands for usage that is not known. It must pass through unchanged, as the usage
        // state is later chosen by this very text.
        QTest::newRow("unknown keeps -1") << QByteArray("-1") << QByteArray("-1");
        QTest::newRow("negative keeps its text") << QByteArray("-2.50") << QByteArray("-2.50");
        // The whole field must be a finite number. "abc", "12MB", an empty field, infinity and nan
        // all end as "0.0KB".
        QTest::newRow("not a number") << QByteArray("abc") << QByteArray("0.0KB");
        QTest::newRow("number with trailing text") << QByteArray("12MB") << QByteArray("0.0KB");
        QTest::newRow("empty") << QByteArray("") << QByteArray("0.0KB");
        QTest::newRow("overflow to infinity") << QByteArray("1e999") << QByteArray("0.0KB");
        QTest::newRow("not a number (nan)") << QByteArray("nan") << QByteArray("0.0KB");
        // 1e30 / 1024 would need 27 digits before the decimal point, more than may be stored, so
        // zero is shown. The next row has the same limit for a negative value, whose text would
        // otherwise be kept as it is.
        QTest::newRow("too long to store") << QByteArray("1e30") << QByteArray("0.0KB");
        QTest::newRow("negative too long to store") << QByteArray("-123456789012345678901") << QByteArray("0.0KB");
    }
    void displayText()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, text);
        QCOMPARE(VoyantaFlowText::displayText(field), text);
        // Checked for every row, since a negative field is passed on as its own text and could be
        // of any length.
        QVERIFY(VoyantaFlowText::displayText(field).size() <= VoyantaFlowText::kMaxStoredText);
    }

    void answerFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("used");
        QTest::addColumn<QByteArray>("total");
        // Fields are separated by commas and counted from 0: used is field 0, total is field 2,
        // and field 1 is read by neither check. "1,2,3,4,5" therefore gives 1 and 3.
        QTest::newRow("three fields") << QByteArray("512,512,1024") << QByteArray("512") << QByteArray("1024");
        QTest::newRow("more fields") << QByteArray("1,2,3,4,5") << QByteArray("1") << QByteArray("3");
        QTest::newRow("one field") << QByteArray("512") << QByteArray("512") << QByteArray();
        QTest::newRow("empty fields") << QByteArray(",,") << QByteArray() << QByteArray();
        QTest::newRow("empty text") << QByteArray("") << QByteArray() << QByteArray();
        // Only the first bytes of an endless text are looked at.
        QTest::newRow("overlong text") << (QByteArray(300, '7') + ",1,2")
                                       << QByteArray(VoyantaFlowText::kMaxAnswerBytes, '7') << QByteArray();
    }
    void answerFields()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, used);
        QFETCH(QByteArray, total);
        // For the overlong row the search ends after kMaxAnswerBytes. The commas come after 300
        // digits and are never reached, so field 0 is cut to the limit and field 2 is empty.
        QCOMPARE(VoyantaFlowText::answerField(text.constData(), 0), used);
        QCOMPARE(VoyantaFlowText::answerField(text.constData(), 2), total);
        // A missing answer text counts as one without fields.
        QCOMPARE(VoyantaFlowText::answerField(nullptr, 0), QByteArray());
    }

    void remaining_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("used");
        QTest::addColumn<double>("remaining");
        // Both texts are brought to megabytes by their unit and subtracted: 2.0GB - 1.5GB is 2048
        // - 1536 = 512.
        QTest::newRow("GB of GB") << QStringLiteral("2.0GB") << QStringLiteral("1.5GB") << 512.0;
        QTest::newRow("MB of GB") << QStringLiteral("1.0GB") << QStringLiteral("512.0MB") << 512.0;
        // 512.0KB is half a megabyte, so 1024 - 0.5 leaves 1023.5.
        QTest::newRow("KB of GB") << QStringLiteral("1.0GB") << QStringLiteral("512.0KB") << 1023.5;
        QTest::newRow("MB of MB") << QStringLiteral("900.0MB") << QStringLiteral("100.0MB") << 800.0;
        QTest::newRow("KB of MB") << QStringLiteral("1.0MB") << QStringLiteral("256.0KB") << 0.75;
        QTest::newRow("KB of KB") << QStringLiteral("512.0KB") << QStringLiteral("256.0KB") << 0.25;
        // Usage in GB against a total in MB is not among the pairs that are worked out and gives
        // 0.0. Unknown usage and texts too short to hold a unit give the same, so 0.0 does not
        // always mean that the volume is used up.
        QTest::newRow("GB of MB: unknown pair") << QStringLiteral("900.0MB") << QStringLiteral("1.2GB") << 0.0;
        QTest::newRow("unknown usage") << QStringLiteral("-1") << QStringLiteral("-1") << 0.0;
        QTest::newRow("one character") << QStringLiteral("B") << QStringLiteral("5") << 0.0;
    }
    void remaining()
    {
        QFETCH(QString, total);
        QFETCH(QString, used);
        QFETCH(double, remaining);
        QCOMPARE(VoyantaFlowText::remainingMegabytes(total, used), remaining);
    }

    // What a usage answer does, by why it was asked for, the mobile-data
    // mode and its outcome.
    void usageAnswerSteps_data()
    {
        // Why the answer was asked for: 1 after a warning push, 2 after switching mobile data off,
        // 0 when no reason was set.
        QTest::addColumn<int>("flow");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("steps");
        QTest::newRow("warning push, answer") << 1 << 0 << true << QStringLiteral("store evaluate");
        QTest::newRow("warning push, answer, any mode") << 1 << 7 << true << QStringLiteral("store evaluate");
        // A failed answer brings no usage to store, and a warning alone never cuts the network, so
        // nothing is left to do.
        QTest::newRow("warning push, failed answer") << 1 << 1 << false << QString();
        QTest::newRow("off, mode 1, answer") << 2 << 1 << true << QStringLiteral("store cut evaluate");
        // Switching off must take effect even without usage data: a failed answer still cuts in
        // modes 0 and 1.
        QTest::newRow("off, mode 1, failed answer") << 2 << 1 << false << QStringLiteral("cut");
        QTest::newRow("off, mode 0, answer") << 2 << 0 << true << QStringLiteral("store cut evaluate");
        // Mode 0 differs from mode 1 only when the answer failed: it also stores the disconnect
        // value. The effect on the stored usage is checked in mobileDataOff().
        QTest::newRow("off, mode 0, failed answer") << 2 << 0 << false << QStringLiteral("storeDisconnectValue cut");
        QTest::newRow("off, other mode, answer") << 2 << 2 << true << QString();
        QTest::newRow("off, negative mode, failed answer") << 2 << -1 << false << QString();
        QTest::newRow("nothing asked, answer") << 0 << 1 << true << QString();
        QTest::newRow("nothing asked, failed answer") << 0 << 0 << false << QString();
        QTest::newRow("unknown reason") << 3 << 1 << true << QString();
    }
    void usageAnswerSteps()
    {
        QFETCH(int, flow);
        QFETCH(int, mode);
        QFETCH(bool, success);
        QFETCH(QString, steps);
        const VoyantaFlowAnswer::Steps s = VoyantaFlowAnswer::stepsFor(flow, mode, success);
        // The names are joined in the fixed order of the checks below. The text tells which steps
        // are chosen, not the order in which the controller carries them out.
        QStringList done;
        if (s.store)
            done << QStringLiteral("store");
        if (s.storeDisconnectValue)
            done << QStringLiteral("storeDisconnectValue");
        if (s.cut)
            done << QStringLiteral("cut");
        if (s.evaluate)
            done << QStringLiteral("evaluate");
        QCOMPARE(done.join(QLatin1Char(' ')), steps);
    }

    // --- the controller ---------------------------------------------------------

    // A start with mobile data off brings the TBox link up without its route.
    void startWithMobileDataOffAddsNoRoute()
    {
        // Expects exactly two ifconfig calls and no "route add": the link is up, but no default
        // route leads through it.
        m_ctrl->startVoyantaApp();
        QCOMPARE(VoyantaSim::NetTools::commands(),
                 (QStringList{QStringLiteral("ifconfig usb0 up"), QStringLiteral("ifconfig usb0 192.168.225.3")}));
        QCOMPARE(defaultGateways(), QStringList{});
        QVERIFY(m_log->contains(
            QStringLiteral("CVoyantaNetManage-->>mobile data is switched off: no default route through the TBox")));
        // Ends the state that initTestCase() stored for the start, so mobile data reads as on
        // again.
        setConf("MobileData", "mobileDatastatus", "1");
    }

    // Must run before the first query: no usage query of ours is outstanding yet.
    void answerWithoutQueryChangesNothing()
    {
        // Usage starts as unknown, so a value stored by mistake would show up as a change from -1.
        prepare(CVoyantaNetManage::TYPE_TBOX, "-1", "-1", "1");
        setConf("AutoDisconnect", "status", "0"); // the limit push only refreshes
        FlowSpies spies(m_ctrl);
        // Sends a query, but sets no reason for it. With the reason still at its start value the
        // answer matches no case of stepsFor(): nothing is stored, cut or evaluated. An earlier
        // setMobileData() or warning push would have changed the reason, hence the place of this
        // test.
        m_ctrl->internetDisconnect();
        QCOMPARE(NetFixture::requestsOf(QStringLiteral("app_net_flow_query_request")).size(), 1);
        QVERIFY(NetFixture::settle());
        QCOMPARE(spies.summary(), QString());
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("-1"));
        QCOMPARE(conf(CVoyantaCtrl::CONF_TOTAL_FLOW), QStringLiteral("-1"));
        QCOMPARE(NetFixture::notices(), QStringList{});
        QCOMPARE(defaultGateways(), QStringList{kTBox});
        // Automatic disconnect is on for the tests that follow unless they switch it off
        // themselves.
        setConf("AutoDisconnect", "status", "1");
    }

    void usageValuesStored()
    {
        // Arrays and not literals, because the method takes pointers to char that is not const.
        char current[] = "512.0MB";
        char total[] = "1.0GB";
        m_ctrl->setInternetUsageValue(current, total);
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("512.0MB"));
        QCOMPARE(conf(CVoyantaCtrl::CONF_TOTAL_FLOW), QStringLiteral("1.0GB"));
        // Null is stored as an empty text. It does not keep the old value.
        m_ctrl->setInternetUsageValue(nullptr, nullptr);
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QString());
        QCOMPARE(conf(CVoyantaCtrl::CONF_TOTAL_FLOW), QString());
        // From QML, with JavaScript strings.
        QQmlExpression js(m_engine->rootContext(), nullptr,
                          QStringLiteral("voyantaCtrl.setInternetUsageValue('1.2GB', '900.0MB')"));
        // Evaluation fails with a script error if the method can't be called from QML or does not
        // accept strings, so the error is checked before the stored values.
        js.evaluate();
        QVERIFY2(!js.hasError(), qPrintable(js.error().toString()));
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("1.2GB"));
        QCOMPARE(conf(CVoyantaCtrl::CONF_TOTAL_FLOW), QStringLiteral("900.0MB"));
    }

    void mobileDataOn()
    {
        // Under the TBox the link comes back and the service hears "on";
        // nobody is logged in, so the background login starts. Runs before
        // any WiFi route is left up: a network with nobody logged in brings
        // the car's own login in.
        prepare(CVoyantaNetManage::TYPE_TBOX, "512.0MB", "1.0GB", "0");
        // prepare() always brings the TBox route up. It is removed here so that its return can be
        // put down to setMobileData().
        VoyantaSim::NetTools::reset(); // no route, as after a disconnect
        {
            // The block ends the life of these spies before the second part, which counts from
            // zero with its own.
            FlowSpies spies(m_ctrl);
            m_ctrl->setMobileData(1, 0);
            QCOMPARE(conf(CVoyantaCtrl::CONF_MOBILE_DATA_STATUS), QStringLiteral("1"));
            QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("192.168.225.1"));
            // Two notices: one as the link comes back, one from the evaluation of the usage. 512
            // MB of 1024 MB are left, so that evaluation reports "normal".
            QCOMPARE(NetFixture::notices(), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
            QCOMPARE(spies.summary(), QStringLiteral("normal=1"));
            QCOMPARE(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).size(), 1);
            QVERIFY(NetFixture::requestsOf(QStringLiteral("app_net_flow_query_request")).isEmpty());
        }
        // Waits for the login to complete. The second part relies on it when it expects no further
        // request for a new user.
        QVERIFY(spinUntil([] { return !VoyantaSim::Net::signedInCar().isEmpty(); }));

        // Under WiFi the link is left alone; the background login is on now.
        prepare(CVoyantaNetManage::TYPE_WIFI, "1.0GB", "1.0GB", "0");
        {
            FlowSpies spies(m_ctrl);
            m_ctrl->setMobileData(1, 1);
            QCOMPARE(VoyantaSim::NetTools::commands(), QStringList{});
            QCOMPARE(NetFixture::notices(), QStringList{QStringLiteral("0")});
            // 1.0GB of 1.0GB leaves nothing, so the state is "reminded". As the link isn't
            // touched, only the notice from the evaluation is sent.
            QCOMPARE(spies.summary(), QStringLiteral("reminded=1"));
            QVERIFY(NetFixture::requestsOf(QStringLiteral("app_net_create_new_user")).isEmpty());
        }
    }

    void flowIcon_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("total");
        QTest::addColumn<QByteArray>("mobileData");
        QTest::addColumn<QString>("emitted");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("wifi");            // a WiFi route too
        QTest::addColumn<QStringList>("defaults"); // gateways of the default routes after
        const int tbox = CVoyantaNetManage::TYPE_TBOX;
        const int wifi = CVoyantaNetManage::TYPE_WIFI;
        const int autoType = CVoyantaNetManage::TYPE_AUTO;
        const QStringList kept{kTBox};
        // Unknown usage gives the default state. The row after it shows that this comes before the
        // mobile-data switch: even when that is off, the route stays and the notice is "0".
        QTest::newRow("no usage yet") << tbox << QByteArray("-1") << QByteArray("-1") << QByteArray("1")
                                      << QStringLiteral("default=1") << QStringLiteral("0") << false << kept;
        QTest::newRow("no usage yet, mobile data off")
            << tbox << QByteArray("-1") << QByteArray("-1") << QByteArray("0") << QStringLiteral("default=1")
            << QStringLiteral("0") << false << kept;
        QTest::newRow("512.0MB of 1.0GB") << tbox << QByteArray("512.0MB") << QByteArray("1.0GB") << QByteArray("1")
                                          << QStringLiteral("normal=1") << QStringLiteral("0") << false << kept;
        QTest::newRow("100.0KB of 1.0MB") << tbox << QByteArray("100.0KB") << QByteArray("1.0MB") << QByteArray("1")
                                          << QStringLiteral("normal=1") << QStringLiteral("0") << false << kept;
        // Nothing is left, but that only reminds. The route is kept, since reaching the total does
        // not cut the network here.
        QTest::newRow("1.0GB of 1.0GB") << tbox << QByteArray("1.0GB") << QByteArray("1.0GB") << QByteArray("1")
                                        << QStringLiteral("reminded=1") << QStringLiteral("0") << false << kept;
        // Usage in GB over a total in MB ends as "reminded", in line with the 0.0 that
        // remaining_data() expects for this pair. Stored garbage ends the same way.
        QTest::newRow("1.2GB of 900.0MB") << tbox << QByteArray("1.2GB") << QByteArray("900.0MB") << QByteArray("1")
                                          << QStringLiteral("reminded=1") << QStringLiteral("0") << false << kept;
        QTest::newRow("stored garbage") << tbox << QByteArray("xyz") << QByteArray("abc") << QByteArray("1")
                                        << QStringLiteral("reminded=1") << QStringLiteral("0") << false << kept;
        // With known usage and mobile data off, the amount left no longer matters: there is no
        // "normal" signal, the notice is "1" and the TBox route goes.
        QTest::newRow("mobile data off cuts the TBox route")
            << tbox << QByteArray("512.0MB") << QByteArray("1.0GB") << QByteArray("0")
            << QStringLiteral("autoDisconnect=1 disconnectNet=1") << QStringLiteral("1") << false << QStringList{};
        // Only the TBox's route goes: the WiFi route stays.
        QTest::newRow("mobile data off under WiFi keeps the WiFi route")
            << wifi << QByteArray("512.0MB") << QByteArray("1.0GB") << QByteArray("0")
            << QStringLiteral("autoDisconnect=1 disconnectNet=1") << QStringLiteral("1") << true << QStringList{kWifi};
        QTest::newRow("mobile data off under automatic keeps the WiFi route")
            << autoType << QByteArray("512.0MB") << QByteArray("1.0GB") << QByteArray("0")
            << QStringLiteral("autoDisconnect=1 disconnectNet=1") << QStringLiteral("1") << true << QStringList{kWifi};
        QTest::newRow("mobile data status unreadable counts as on")
            << tbox << QByteArray("512.0MB") << QByteArray("1.0GB") << QByteArray("") << QStringLiteral("normal=1")
            << QStringLiteral("0") << false << kept;
    }
    void flowIcon()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, total);
        QFETCH(QByteArray, mobileData);
        QFETCH(QString, emitted);
        QFETCH(QString, notice);
        QFETCH(bool, wifi);
        QFETCH(QStringList, defaults);
        prepare(type, current.constData(), total.constData(), mobileData.constData(), wifi);
        // After prepare(), so that resetting the disconnect value there is not counted.
        FlowSpies spies(m_ctrl);
        m_ctrl->setFlowIcon();
        QCOMPARE(spies.summary(), emitted);
        QCOMPARE(NetFixture::notices(), QStringList{notice});
        QCOMPARE(defaultGateways(), defaults);
        // The value the HMI reads must agree with what the service was told: 1 exactly when the
        // notice was "1".
        QCOMPARE(m_ctrl->getDisconnectNet(), notice == QLatin1String("1") ? 1 : 0);
    }

    void mobileDataOff_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answerCode");  // 2 success, else a failure
        QTest::addColumn<QString>("current"); // stored after the answer
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("emitted");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("wifi");            // a WiFi route too
        QTest::addColumn<QStringList>("defaults"); // gateways of the default routes after
        const int tbox = CVoyantaNetManage::TYPE_TBOX;
        const int wifi = CVoyantaNetManage::TYPE_WIFI;
        // Must match the usage that mobileDataOff() passes to prepare(). Rows with a failed or
        // ignored answer expect to find these texts unchanged.
        const QString stored = QStringLiteral("300.0MB");
        const QString storedTotal = QStringLiteral("2.0GB");
        // Two of the signals come twice: once from the cut, and once more when the freshly stored
        // usage is evaluated while mobile data is off. Without an answer there is no evaluation,
        // so cutOnly has each once. The notices double for the same reason.
        const QString cut = QStringLiteral("autoDisconnect=2 disconnectNet=2 networkOff=1");
        const QString cutOnly = QStringLiteral("autoDisconnect=1 disconnectNet=1 networkOff=1");
        const QStringList one{QStringLiteral("1")};
        const QStringList twice{QStringLiteral("1"), QStringLiteral("1")};
        QTest::newRow("TBox, mode 1, answer") << tbox << 1 << 2 << QStringLiteral("512.0MB") << QStringLiteral("1.0GB")
                                              << cut << twice << false << QStringList{};
        QTest::newRow("TBox, mode 1, failed answer")
            << tbox << 1 << 3 << stored << storedTotal << cutOnly << one << false << QStringList{};
        // Whatever the type the TBox's route goes, and only that one.
        QTest::newRow("WiFi, mode 1, answer: the WiFi route stays")
            << wifi << 1 << 2 << QStringLiteral("512.0MB") << QStringLiteral("1.0GB") << cut << twice << true
            << QStringList{kWifi};
        QTest::newRow("WiFi, mode 1, failed answer: the WiFi route stays")
            << wifi << 1 << 1 << stored << storedTotal << cutOnly << one << true << QStringList{kWifi};
        QTest::newRow("TBox, mode 0, answer") << tbox << 0 << 2 << QStringLiteral("512.0MB") << QStringLiteral("1.0GB")
                                              << cut << twice << false << QStringList{};
        // Mode 0 without an answer: the used amount becomes "-1", the total keeps its old text,
        // and the network is cut all the same.
        QTest::newRow("TBox, mode 0, failed answer stores the disconnect value")
            << tbox << 0 << 3 << QStringLiteral("-1") << storedTotal << cutOnly << one << false << QStringList{};
        // For a mode other than 0 and 1 the answer has no steps. The status is stored as off, yet
        // the route and the usage stay as they were.
        QTest::newRow("other mode: answer ignored")
            << tbox << 5 << 2 << stored << storedTotal << QString() << QStringList{} << false << QStringList{kTBox};
    }
    void mobileDataOff()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, answerCode);
        QFETCH(QString, current);
        QFETCH(QString, total);
        QFETCH(QString, emitted);
        QFETCH(QStringList, notices);
        QFETCH(bool, wifi);
        QFETCH(QStringList, defaults);
        prepare(type, "300.0MB", "2.0GB", "1", wifi);
        const QStringList before = defaultGateways();
        // Has to be armed before setMobileData(), which sends the query at once.
        if (answerCode != 2)
            VoyantaSim::Net::failNext(APP_NET_FLOW_QUERY_RESULT, answerCode);
        FlowSpies spies(m_ctrl);
        m_ctrl->setMobileData(0, mode);
        // The switch is stored right away, while the cut waits for the answer to the query.
        QCOMPARE(conf(CVoyantaCtrl::CONF_MOBILE_DATA_STATUS), QStringLiteral("0"));
        QCOMPARE(NetFixture::requestsOf(QStringLiteral("app_net_flow_query_request")).size(), 1);
        // Nothing happens before the answer.
        QCOMPARE(spies.summary(), QString());
        QCOMPARE(defaultGateways(), before);

        // Lets the answer arrive, successful or failed. The expected results of the row hold from
        // here on.
        QVERIFY(NetFixture::settle());
        QCOMPARE(spies.summary(), emitted);
        QCOMPARE(NetFixture::notices(), notices);
        QCOMPARE(defaultGateways(), defaults);
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), current);
        QCOMPARE(conf(CVoyantaCtrl::CONF_TOTAL_FLOW), total);
        // While mobile data is off a TBox event brings the link up without its route.
        if (mode == 1 || mode == 0) {
            // Emptied so that the count below covers only the commands that the attach event
            // causes.
            VoyantaSim::NetTools::clearCommands();
            // Read before the event is raised. Taken afterwards, the count could already include
            // it, and the wait would run until it times out.
            const quint64 delivered = VoyantaSim::Hal::deliveredEvents();
            VoyantaSim::Hal::tboxAttach(5);
            QVERIFY(spinUntil([&] { return VoyantaSim::Hal::deliveredEvents() == delivered + 1; }));
            QCoreApplication::processEvents(); // the event's notice: the routes are read
            // The same two ifconfig calls as at a start with mobile data off: link up and address
            // set, without a route.
            QCOMPARE(NetFixture::changingCommands().size(), 2);
            // A link alone is no network: the state is true only in the rows where the WiFi route
            // is left.
            QCOMPARE(m_ctrl->GetNetworkState(), !defaults.isEmpty());
            QCOMPARE(defaultGateways(), defaults);
        }
    }

    // Automatic on the TBox with WiFi connected: mobile data off moves the
    // route to WiFi, on again moves it back.
    void automaticFallsBackToWifi()
    {
        // Prepared without WiFi, so the only default route is the TBox's. The link added next
        // brings no route with it, which leaves the move to WiFi to the controller.
        prepare(CVoyantaNetManage::TYPE_AUTO, "512.0MB", "1.0GB", "1");
        VoyantaSim::NetTools::setWifi(true, kWifi); // connected, but the route goes through the TBox
        m_ctrl->setWifiConnectedValue(true);
        m_ctrl->setTboxConnectedValue(true);
        // Written to the file directly, so that setFlowIcon() alone has to notice the change and
        // move the route.
        setConf("MobileData", "mobileDatastatus", "0");
        m_ctrl->setFlowIcon();
        QCOMPARE(defaultGateways(), QStringList{kWifi});
        m_ctrl->setMobileData(1, 0);
        QCOMPARE(defaultGateways(), QStringList{kTBox});
        // The flags live in the shared controller and would steer the automatic type in later
        // tests.
        m_ctrl->setTboxConnectedValue(false);
        m_ctrl->setWifiConnectedValue(false);
        QVERIFY(NetFixture::settle());
    }

    // On again: the route through the TBox comes back where the type uses
    // it, the WiFi route is left as it is.
    void mobileDataOnRestoresTheTypesRoute_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("tbox"); // the TBox flag
        QTest::addColumn<bool>("wifi"); // the WiFi route that the type left
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QStringList>("notices");
        // A second notice is expected just where the TBox link is brought back. Where WiFi carries
        // the traffic, only the usage evaluation reports.
        const QStringList viaTBox{QStringLiteral("0"), QStringLiteral("0")}; // link back, then the usage
        const QStringList usageOnly{QStringLiteral("0")};
        QTest::newRow("TBox") << int(CVoyantaNetManage::TYPE_TBOX) << false << false << QStringList{kTBox} << viaTBox;
        QTest::newRow("automatic with the TBox attached")
            << int(CVoyantaNetManage::TYPE_AUTO) << true << false << QStringList{kTBox} << viaTBox;
        // Automatic picks by the TBox flag: without it the WiFi route stays the only one. The type
        // WiFi, in the last row, ignores the flag even though it is set.
        QTest::newRow("automatic without the TBox")
            << int(CVoyantaNetManage::TYPE_AUTO) << false << true << QStringList{kWifi} << usageOnly;
        QTest::newRow("WiFi") << int(CVoyantaNetManage::TYPE_WIFI) << true << true << QStringList{kWifi} << usageOnly;
    }
    void mobileDataOnRestoresTheTypesRoute()
    {
        QFETCH(int, type);
        QFETCH(bool, tbox);
        QFETCH(bool, wifi);
        QFETCH(QStringList, defaults);
        QFETCH(QStringList, notices);
        prepare(type, "512.0MB", "1.0GB", "0", wifi);
        m_ctrl->setTboxConnectedValue(tbox);
        m_ctrl->autoDisconnect(); // as mobile data off left it
        // Confirms the starting point: the TBox route is gone, and a WiFi route, if the row has
        // one, has survived.
        QCOMPARE(defaultGateways(), wifi ? QStringList{kWifi} : QStringList());
        // Removes what the setup and the disconnect sent, so the notices compared below belong to
        // switching on.
        VoyantaSim::Net::clearRequests();
        m_ctrl->setMobileData(1, 0);
        QCOMPARE(defaultGateways(), defaults);
        QCOMPARE(NetFixture::notices(), notices);
        m_ctrl->setTboxConnectedValue(false);
        QVERIFY(NetFixture::settle());
    }

    // Mobile data is on again: a later answer stores and evaluates, but no
    // longer cuts the network.
    void answerAfterMobileDataOnDoesNotCut()
    {
        prepare(CVoyantaNetManage::TYPE_TBOX, "-1", "-1", "1");
        // Earlier tests asked for usage in order to switch off. Switching on must replace that
        // reason, or the next answer would still cut the network.
        m_ctrl->setMobileData(1, 0);
        // With automatic disconnect off, internetDisconnect() only asks for the usage again.
        setConf("AutoDisconnect", "status", "0");
        VoyantaSim::Net::clearRequests();
        FlowSpies spies(m_ctrl);
        m_ctrl->internetDisconnect();
        QVERIFY(NetFixture::settle());
        // The answer, 512 of 1024 MB, replaces the unknown usage and is evaluated as "normal". No
        // disconnect signal may appear beside it.
        QCOMPARE(spies.summary(), QStringLiteral("normal=1"));
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("512.0MB"));
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("192.168.225.1"));
        setConf("AutoDisconnect", "status", "1");
    }

    void mobileDataWriteFails()
    {
        // The status that is stored decides, not the one asked for.
        prepare(CVoyantaNetManage::TYPE_TBOX, "512.0MB", "1.0GB", "1");
        // The file is moved aside and a directory takes its name, so the configuration can be
        // neither written nor read back.
        const QString cfg = m_root.configFile(QStringLiteral("voyanta.cfg"));
        QVERIFY(QFile::rename(cfg, cfg + QStringLiteral(".saved")));
        QVERIFY(QDir().mkpath(cfg));
        FlowSpies spies(m_ctrl);
        m_ctrl->setMobileData(0, 1);
        // The directory has to go first, because QFile::rename() does not replace an existing
        // target. Both steps come before the checks, so a failing check can't leave later tests
        // without their configuration.
        QVERIFY(QDir(cfg).removeRecursively());
        QVERIFY(QFile::rename(cfg + QStringLiteral(".saved"), cfg));
        // Nothing could be read back: neither off nor on.
        QVERIFY(NetFixture::requestsOf(QStringLiteral("app_net_flow_query_request")).isEmpty());
        QCOMPARE(spies.summary(), QString());
        QVERIFY(m_log->contains(
            QStringLiteral("CVoyantaCtrl::CreatLoginAccountListForWithout---->creat VOYANTACFGFILE faile")));
    }

    void warningPush()
    {
        prepare(CVoyantaNetManage::TYPE_TBOX, "-1", "-1", "1");
        // Differs from the usual 512 of 1024, so the stored texts prove that this answer was used:
        // 2048 MB becomes "2.0GB" and 3072 MB "3.0GB".
        QVERIFY(NetFixture::setWorldFlow(2048, 3072));
        FlowSpies spies(m_ctrl);
        VoyantaSim::Net::push(APP_NET_MQTT_FLOW_WARNING, {});
        QVERIFY(NetFixture::settle());
        // The push itself warns, then the answer it asks for is evaluated.
        QCOMPARE(spies.summary(), QStringLiteral("normal=1 reminded=1"));
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("2.0GB"));
        QCOMPARE(conf(CVoyantaCtrl::CONF_TOTAL_FLOW), QStringLiteral("3.0GB"));
        QCOMPARE(NetFixture::notices(), QStringList{QStringLiteral("0")});
        // Back to the usage set in initTestCase(), which limitPush() expects to be stored as
        // "512.0MB".
        QVERIFY(NetFixture::setWorldFlow(512, 1024));
    }

    void limitPush_data()
    {
        QTest::addColumn<QByteArray>("autoDisconnect");
        QTest::addColumn<QString>("mobileData");
        QTest::addColumn<bool>("routeKept");
        // The limit acts like switching mobile data off: the status becomes "0" and the route
        // goes. The other row only refreshes the stored usage.
        QTest::newRow("automatic disconnect on") << QByteArray("1") << QStringLiteral("0") << false;
        QTest::newRow("automatic disconnect off: usage refreshed") << QByteArray("0") << QStringLiteral("1") << true;
    }
    void limitPush()
    {
        QFETCH(QByteArray, autoDisconnect);
        QFETCH(QString, mobileData);
        QFETCH(bool, routeKept);
        prepare(CVoyantaNetManage::TYPE_TBOX, "-1", "-1", "1");
        m_ctrl->setMobileData(1, 0); // mobile data on: no disconnect pending from an earlier row
        setTBoxup();
        // Leaves exactly the one query that the push causes to be counted below.
        VoyantaSim::Net::clearRequests();
        setConf("AutoDisconnect", "status", autoDisconnect.constData());
        VoyantaSim::Net::push(APP_NET_MQTT_FLOW_LIMIT, {});
        QVERIFY(NetFixture::settle());
        QCOMPARE(conf(CVoyantaCtrl::CONF_MOBILE_DATA_STATUS), mobileData);
        QCOMPARE(NetFixture::requestsOf(QStringLiteral("app_net_flow_query_request")).size(), 1);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute().isEmpty(), !routeKept);
        // Holds for both rows: the usage is stored even when the same answer leads to the cut.
        QCOMPARE(conf(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("512.0MB"));
        // Both switches go back to on, since the row with automatic disconnect leaves mobile data
        // stored as off.
        setConf("AutoDisconnect", "status", "1");
        setConf("MobileData", "mobileDatastatus", "1");
    }

    void autoDisconnectFromQml()
    {
        // The type is WiFi, but no WiFi link is set up. The TBox route is the only default route,
        // so removing it leaves no network.
        prepare(CVoyantaNetManage::TYPE_WIFI, "-1", "-1", "1");
        QSignalSpy spy(m_ctrl, SIGNAL(sigDisconnectNetChanged()));
        // Called by name from a script, which shows that the method is reachable from QML through
        // the voyantaCtrl object.
        QQmlExpression js(m_engine->rootContext(), nullptr, QStringLiteral("voyantaCtrl.autoDisconnect()"));
        js.evaluate();
        QVERIFY(!js.hasError());
        // The route goes and the routes left are read for the network state.
        QCOMPARE(VoyantaSim::NetTools::commands(),
                 (QStringList{QStringLiteral("route del default gw 192.168.225.1"), QStringLiteral("route -n"),
                              QStringLiteral("route -n -A inet6")}));
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QString());
        QVERIFY(!m_ctrl->GetNetworkState());
        QCOMPARE(m_ctrl->getDisconnectNet(), 1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(m_log->contains(QStringLiteral("disdisdisdis------------------->")));
    }
};

// Runs the functions in the order they are declared, which the controller tests depend on. Naming
// a single function on the command line skips the ones before it and the state they leave.
QTEST_MAIN(TstNetUsage)
#include "tst_netusage.moc"
