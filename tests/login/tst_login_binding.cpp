// The settings page's phone list and the binding of phones to the account,
// behind the account password check.
#include "LoginFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include "CSettingMac.h"
#include "VoyantaLogCapture.h"

using namespace LoginFixture;

namespace {

// "MAC:bound" per row, in list order.
QStringList macRows()
{
    QStringList out;
    const QList<QObject*> list = ctrl()->getMacList();
    for (QObject* o : list) {
        const CSettingMac* item = qobject_cast<CSettingMac*>(o);
        out.append(item->getMacName() + (item->getisBind() ? QStringLiteral(":bound") : QStringLiteral(":free")));
    }
    return out;
}

// Reads the bindings from the simulated service instead of the controller, so a test can tell a
// real change from one that is merely displayed. An unknown account and an account without phones
// both give an empty list.
QStringList worldBoundPhones(const QString& account)
{
    const QJsonArray accounts = VoyantaSim::Net::world().value("accounts").toArray();
    for (const QJsonValue& a : accounts) {
        if (a.toObject().value("name").toString() != account)
            continue;
        QStringList out;
        for (const QJsonValue& p : a.toObject().value("boundPhones").toArray())
            out.append(p.toString());
        return out;
    }
    return {};
}

// Sets the address and the connection flag together; an empty address means that no phone is
// connected. The tests that expect a row for the phone fetch the list or log in afterwards.
void connectPhone(const QString& mac)
{
    ctrl()->setMacAddrOfBTDevice(mac);
    ctrl()->setIsBtConnected(!mac.isEmpty());
}

} // namespace

class tst_LoginBinding : public QObject
{
    Q_OBJECT

    VoyantaTestRoot m_root;

    // Fetches the list with the given service answer.
    void fetchList(const QString& text)
    {
        // The success code makes this an ordinary answer with a chosen text, a comma-separated
        // list of addresses, in place of the phones the service really holds.
        VoyantaSim::Net::failNext(APP_NET_LOGIN_USER_BIND_MAC, APP_NET_HTTP_RESPONSE_SUCCESS, text);
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
    }

    // The HMI's calling order for one bind or unbind.
    void bindFlow(int row, const QString& mac, bool bind, const QString& password)
    {
        // The row, the address and the direction must be set before the password check, because
        // the accepted password is what sends the bind or unbind request. The address goes into
        // that request, while the row says which list entry changes.
        ctrl()->setCurrentIndex(row);
        ctrl()->set_hmi_selected_mac(mac);
        ctrl()->setIsBindMac(bind);
        // The HMI has the popup open while the password is entered; the controller closes it again
        // when the answer arrives.
        ctrl()->setBindPopupDisplay(true);
        ctrl()->check_hmi_user_psd(password);
        QVERIFY(settle());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        startController();
    }

    void init()
    {
        VoyantaSim::Net::setOffline(false);
        // This clears the connected phone but neither the login nor the list, which stay as the
        // previous test left them.
        connectPhone(QString());
        VoyantaSim::Net::clearRequests();
    }

    // Nobody logged in: connection changes leave the list alone.
    void notLoggedIn()
    {
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::sig_isMaclistChanged);
        VoyantaLogCapture capture;
        ctrl()->btConnectChange(true, kZhangPhone);
        ctrl()->btConnected(QStringLiteral("A4-C3-F0-85-1E-27"));
        ctrl()->btConnectChange(false, kZhangPhone);
        QCOMPARE(changed.count(), 0);
        QVERIFY(ctrl()->getMacList().isEmpty());
        // The list stays untouched, so the log line is the evidence that the calls reached the
        // controller at all.
        QVERIFY(capture.contains(QStringLiteral("[CVoyantaCtrl::btConnectChange]-->[begin]")));
    }

    // After login the list holds the account's bound phones.
    void listAfterLogin()
    {
        // The phone is connected under its dashed address before the login. The account holds the
        // same address without dashes, and the two must end up in one row instead of two.
        connectPhone(QStringLiteral("A4-C3-F0-85-1E-27"));
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::sig_isMaclistChanged);
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(macRows(), QStringList{"A4C3F0851E27:bound"});
        QCOMPARE(ctrl()->getBindMacCount(), 1);
        // The request for the list carries the VIN alone; the connected phone is not part of it.
        QCOMPARE(requestsOf("app_net_bt_bind_list_request").value(0), QStringList{kVin});
    }

    void listBuilding_data()
    {
        QTest::addColumn<QString>("connected");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("count");

        QTest::newRow("connected and bound, dashes removed")
            << "A4-C3-F0-85-1E-27"
            << "A4C3F0851E27" << QStringList{"A4C3F0851E27:bound"} << 1;
        QTest::newRow("not connected, three bound")
            << ""
            << "111111111111,222222222222,333333333333"
            << QStringList{"111111111111:bound", "222222222222:bound", "333333333333:bound"} << 3;
        QTest::newRow("connected, not bound, first")
            << "AA-BB-CC-DD-EE-FF"
            << "111111111111" << QStringList{"AABBCCDDEEFF:free", "111111111111:bound"} << 1;
        QTest::newRow("connected and bound in the middle")
            << "222222222222"
            << "111111111111,222222222222,333333333333"
            << QStringList{"222222222222:bound", "111111111111:bound", "333333333333:bound"} << 3;
        QTest::newRow("empty answer, connected phone") << "AABBCCDDEEFF"
                                                       << "" << QStringList{"AABBCCDDEEFF:free"} << 0;
        QTest::newRow("empty answer, nothing connected") << ""
                                                         << "" << QStringList{} << 0;
        QTest::newRow("empty field ends the list")
            << ""
            << "111111111111,,333333333333" << QStringList{"111111111111:bound"} << 1;
        QTest::newRow("at most eight") << ""
                                       << "01,02,03,04,05,06,07,08,09,10"
                                       << QStringList{"01:bound", "02:bound", "03:bound", "04:bound",
                                                      "05:bound", "06:bound", "07:bound", "08:bound"}
                                       << 8;
    }

    void listBuilding()
    {
        QFETCH(QString, connected);
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);
        QFETCH(int, count);
        connectPhone(connected);
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::sig_isMaclistChanged);
        // QML re-reads the property on its notify signal.
        QSignalSpy countChanged(ctrl(), &CVoyantaCtrl::isBindMacCountChanged);
        fetchList(answer);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(macRows(), rows);
        QCOMPARE(ctrl()->getBindMacCount(), count);
        // The count signal comes with each successful fetch, even if the number is the same as
        // before: the two rows with an empty answer both expect it, although the count is 0 each
        // time.
        QCOMPARE(countChanged.count(), 1);
        QCOMPARE(ctrl()->property("bindMacCount").toInt(), count);
    }

    // The count follows the last answer, not the sum.
    void fetchTwice()
    {
        fetchList(QStringLiteral("111111111111,222222222222"));
        fetchList(QStringLiteral("111111111111,222222222222"));
        // Adding up the two answers would give 4.
        QCOMPARE(ctrl()->getBindMacCount(), 2);
    }

    void listFailure_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("otherError");
        QTest::newRow("unreachable") << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << false;
        QTest::newRow("code 7") << 7 << true;
    }

    void listFailure()
    {
        QFETCH(int, code);
        QFETCH(bool, otherError);
        // A good answer first gives the list known content, so the checks can show that a failed
        // fetch keeps the old rows instead of emptying them.
        fetchList(QStringLiteral("111111111111"));
        VoyantaLogCapture capture;
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::sig_isMaclistChanged);
        VoyantaSim::Net::failNext(APP_NET_LOGIN_USER_BIND_MAC, code);
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(macRows(), QStringList{"111111111111:bound"});
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
        QCOMPARE(capture.contains("---------APP_NET_LOGIN_USER_BIND_MAC-----other error"), otherError);
    }

    void connectionChanges()
    {
        fetchList(QStringLiteral("111111111111"));
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::sig_isMaclistChanged);

        // A new phone comes first, unbound; a known one is not added twice.
        ctrl()->btConnectChange(true, QStringLiteral("AABBCCDDEEFF"));
        // This phone is already in the second row. The whole list is searched, not just its first
        // entry.
        ctrl()->btConnectChange(true, QStringLiteral("111111111111"));
        QCOMPARE(macRows(), QStringList({"AABBCCDDEEFF:free", "111111111111:bound"}));
        // Disconnecting removes an unbound first row ...
        ctrl()->btConnectChange(false, QStringLiteral("AABBCCDDEEFF"));
        QCOMPARE(macRows(), QStringList{"111111111111:bound"});
        // ... but never a bound one.
        ctrl()->btConnectChange(false, QStringLiteral("111111111111"));
        QCOMPARE(macRows(), QStringList{"111111111111:bound"});
        // Four calls give four signals, although two of them changed nothing: the second connect
        // and the last disconnect. The two btConnected calls below bring the total to six in the
        // same way.
        QCOMPARE(changed.count(), 4);

        // btConnected compares without dashes.
        ctrl()->btConnected(QStringLiteral("11-11-11-11-11-11"));
        QCOMPARE(macRows(), QStringList{"111111111111:bound"});
        ctrl()->btConnected(QStringLiteral("AA-BB-CC-DD-EE-FF"));
        QCOMPARE(macRows(), QStringList({"AABBCCDDEEFF:free", "111111111111:bound"}));
        QCOMPARE(changed.count(), 6);
    }

    // ---- binding ----

    void bindWithRightPassword()
    {
        connectPhone(QStringLiteral("AA-BB-CC-DD-EE-FF"));
        // No answer is scripted here, so the list comes from the account's real bindings and
        // replaces the made-up addresses of the earlier tests.
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        QCOMPARE(macRows(), QStringList({"AABBCCDDEEFF:free", "A4C3F0851E27:bound"}));
        const int before = ctrl()->getBindMacCount();
        VoyantaSim::Net::clearRequests();
        SignalLog log(ctrl());

        bindFlow(0, QStringLiteral("AABBCCDDEEFF"), true, kZhangPassword);
        QVERIFY(log.count("isBindMacCountChanged") >= 1);

        // The password is verified first, and the bind request follows once it has been accepted.
        // The address goes out without the dashes it was connected with.
        QCOMPARE(requestCalls(), QStringList({"app_net_psword_verify_request", "app_net_bind_request"}));
        QCOMPARE(requestsOf("app_net_bind_request").value(0), QStringList({"AABBCCDDEEFF", kVin}));
        QCOMPARE(macRows(), QStringList({"AABBCCDDEEFF:bound", "A4C3F0851E27:bound"}));
        QCOMPARE(ctrl()->getBindPopupDisplay(), false);
        QCOMPARE(ctrl()->getBindMacCount(), before + 1);
        // The popup signal appears twice, for the opening in bindFlow() and for the closing. The
        // list is announced before the success signal; unbinding does it the other way round.
        QVERIFY2(log.inOrder({"isBindPopupDisplayChanged", "isBindPopupDisplayChanged", "sig_isMaclistChanged",
                              "sig_bindStateChangeSuccess"}),
                 qPrintable(log.text()));
        QCOMPARE(log.count("sig_bindStateChangeFail"), 0);
        QVERIFY(worldBoundPhones(kZhang).contains(QStringLiteral("AABBCCDDEEFF")));
    }

    void unbindWithRightPassword()
    {
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        // No phone is connected now, so the rows follow the service's order and the phone bound by
        // the previous test is in row 1.
        QCOMPARE(macRows(), QStringList({"A4C3F0851E27:bound", "AABBCCDDEEFF:bound"}));
        VoyantaSim::Net::clearRequests();
        SignalLog log(ctrl());

        bindFlow(1, QStringLiteral("AABBCCDDEEFF"), false, kZhangPassword);
        QVERIFY(log.count("isBindMacCountChanged") >= 1);

        QCOMPARE(requestCalls(), QStringList({"app_net_psword_verify_request", "app_net_unbind_request"}));
        // The phone stays in the list, unbound.
        QCOMPARE(macRows(), QStringList({"A4C3F0851E27:bound", "AABBCCDDEEFF:free"}));
        QCOMPARE(ctrl()->getBindMacCount(), 1);
        // Here the success signal comes before the change of the list, the reverse of the order
        // when binding.
        QVERIFY2(log.inOrder({"sig_bindStateChangeSuccess", "sig_isMaclistChanged"}), qPrintable(log.text()));
        QVERIFY(!worldBoundPhones(kZhang).contains(QStringLiteral("AABBCCDDEEFF")));
    }

    void wrongPassword_data()
    {
        QTest::addColumn<bool>("bind");
        QTest::newRow("bind") << true;
        QTest::newRow("unbind") << false;
    }

    void wrongPassword()
    {
        QFETCH(bool, bind);
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        const QStringList before = macRows();
        const int count = ctrl()->getBindMacCount();
        VoyantaSim::Net::clearRequests();
        QSignalSpy fail(ctrl(), &CVoyantaCtrl::sig_bindStateChangeFail);
        QSignalSpy prompt(ctrl(), &CVoyantaCtrl::sigShowPromptInfo);

        // Row 0 holds a phone that is already bound, which is enough here: the flow must end at
        // the password check for both directions.
        bindFlow(0, kZhangPhone, bind, QStringLiteral("not the password"));

        QCOMPARE(requestCalls(), QStringList{"app_net_psword_verify_request"});
        QCOMPARE(fail.count(), 1);
        // A wrong password is reported by the fail signal alone; the prompt is kept for network
        // trouble.
        QCOMPARE(prompt.count(), 0);
        QCOMPARE(ctrl()->getBindPopupDisplay(), false);
        QCOMPARE(macRows(), before);
        QCOMPARE(ctrl()->getBindMacCount(), count);
        QVERIFY(worldBoundPhones(kZhang).contains(kZhangPhone));
    }

    void passwordCheckFailure_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failSignals");
        // An unreachable service shows the prompt but sends no fail signal, while an error code
        // does both. The popup is closed in either case.
        QTest::newRow("unreachable") << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << 0;
        QTest::newRow("error") << int(APP_NET_HTTP_RESPONSE_ERROR) << 1;
    }

    void passwordCheckFailure()
    {
        QFETCH(int, code);
        QFETCH(int, failSignals);
        VoyantaSim::Net::failNext(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT, code);
        QSignalSpy fail(ctrl(), &CVoyantaCtrl::sig_bindStateChangeFail);
        bindFlow(0, kZhangPhone, true, kZhangPassword);
        QCOMPARE(requestCalls(), QStringList{"app_net_psword_verify_request"});
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
        QCOMPARE(ctrl()->getBindPopupDisplay(), false);
        QCOMPARE(fail.count(), failSignals);
    }

    void bindAnswerFailure_data()
    {
        QTest::addColumn<bool>("bind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("failSignals");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("bind refused") << true << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "0" << 1
                                      << "---------APP_NET_LOGIN_BIND_RSULT_RETURN-----other error";
        QTest::newRow("bind unreachable") << true << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << "" << 0 << "";
        QTest::newRow("bind answer with a leading zero") << true << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "01" << 1
                                                         << "---------APP_NET_LOGIN_BIND_RSULT_RETURN-----other error";
        QTest::newRow("unbind refused") << false << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "0" << 1
                                        << "---------APP_NET_LOGIN_UNBIND_RSULT_RETURN-----other error";
        QTest::newRow("unbind error code") << false << int(APP_NET_HTTP_RESPONSE_ERROR) << "1" << 1
                                           << "---------APP_NET_LOGIN_UNBIND_RSULT_RETURN-----other error";
    }

    // A failed answer leaves the rows and the count as they were.
    void bindAnswerFailure()
    {
        QFETCH(bool, bind);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, failSignals);
        QFETCH(QString, logLine);
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        const QStringList before = macRows();
        const int count = ctrl()->getBindMacCount();
        VoyantaLogCapture capture;
        VoyantaSim::Net::failNext(bind ? APP_NET_LOGIN_BIND_RSULT_RETURN : APP_NET_LOGIN_UNBIND_RSULT_RETURN, code,
                                  text);
        QSignalSpy fail(ctrl(), &CVoyantaCtrl::sig_bindStateChangeFail);
        QSignalSpy ok(ctrl(), &CVoyantaCtrl::sig_bindStateChangeSuccess);

        bindFlow(0, kZhangPhone, bind, kZhangPassword);

        QCOMPARE(fail.count(), failSignals);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
        QCOMPARE(ctrl()->getBindPopupDisplay(), false);
        QCOMPARE(macRows(), before);
        QCOMPARE(ctrl()->getBindMacCount(), count);
        if (!logLine.isEmpty())
            QVERIFY(capture.contains(logLine));
    }

    // The answer marks the phone the request named, whatever row the HMI
    // points at: one not listed yet is added, bound.
    void bindAnswerOutsideList()
    {
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        const QStringList before = macRows();
        const int count = ctrl()->getBindMacCount();
        QSignalSpy ok(ctrl(), &CVoyantaCtrl::sig_bindStateChangeSuccess);
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::sig_isMaclistChanged);
        bindFlow(5, QStringLiteral("CC:CC:CC:CC:CC:CC"), true, kZhangPassword);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(macRows(), before + QStringList{"CC:CC:CC:CC:CC:CC:bound"});
        QCOMPARE(ctrl()->getBindMacCount(), count + 1);
        // Unbound again by the service's answer, in another form of the address.
        bindFlow(0, QStringLiteral("cc-cc-cc-cc-cc-cc"), false, kZhangPassword);
        QCOMPARE(macRows(), before + QStringList{"CC:CC:CC:CC:CC:CC:free"});
        QCOMPARE(ctrl()->getBindMacCount(), count);
    }

    // The phone and the direction are the ones chosen when the password
    // was checked, whatever the HMI chooses before the answer comes.
    void choiceKeptUntilAnswer()
    {
        connectPhone(QStringLiteral("AA-BB-CC-DD-EE-FF"));
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        VoyantaSim::Net::clearRequests();
        VoyantaSim::Net::holdNext(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT);
        ctrl()->setCurrentIndex(0);
        ctrl()->set_hmi_selected_mac(QStringLiteral("DDDDDDDDDDDD"));
        ctrl()->setIsBindMac(true);
        ctrl()->check_hmi_user_psd(kZhangPassword);
        QVERIFY(settle());
        ctrl()->set_hmi_selected_mac(kZhangPhone);
        ctrl()->setIsBindMac(false);
        QCOMPARE(VoyantaSim::Net::releaseHeld(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT), 1);
        QVERIFY(settle());
        QCOMPARE(requestCalls(), QStringList({"app_net_psword_verify_request", "app_net_bind_request"}));
        QCOMPARE(requestsOf("app_net_bind_request").value(0), QStringList({"DDDDDDDDDDDD", kVin}));
        QVERIFY(macRows().contains(QStringLiteral("DDDDDDDDDDDD:bound")));
        QVERIFY(macRows().contains(kZhangPhone + QStringLiteral(":bound")));
    }

    // ---- logout empties the list ----

    void logoutEmptiesList()
    {
        // This test comes last because it ends the login that the tests before it share.
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        QVERIFY(!ctrl()->getMacList().isEmpty());
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        QVERIFY(ctrl()->getMacList().isEmpty());
        QCOMPARE(ctrl()->getBindMacCount(), 0);
        // Logged out: a connecting phone is not listed.
        ctrl()->btConnectChange(true, QStringLiteral("AABBCCDDEEFF"));
        QVERIFY(ctrl()->getMacList().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_LoginBinding)
#include "tst_login_binding.moc"
