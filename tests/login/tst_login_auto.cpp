// Automatic login with a bound phone, the car's background login under its
// VIN, the three logouts and the cleaning of the local user data.
#include "LoginFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CLoginName.h"
#include "CVoyantaLib.h"
#include "CVoyantaSettingLib.h"
#include "VoyantaLogCapture.h"

using namespace LoginFixture;

namespace {

// Flattens the controller's list of accounts for the automatic login into names, in list order, so
// a test can compare it with a plain QStringList. The cast result is used unchecked, so the list
// may hold nothing but CLoginName objects.
QStringList autoLoginNames()
{
    QStringList out;
    const QList<QObject*> list = ctrl()->getUsrNameListOfAutoLogin();
    for (QObject* o : list)
        out.append(qobject_cast<CLoginName*>(o)->getName());
    return out;
}

// Rebuilds the car account's password in the test: the MD5 code of the prefix followed directly by
// the VIN. It matches the controller's own result because init() puts the same kPrefix into the
// environment and the same kVin into the stored identifier.
QString carPassword()
{
    return createMd5Code(kPrefix + kVin);
}

// Returns the first argument of each recorded logout request, in sending order. The tests below
// pin the values: "0" ends the car's background login, "1" a manual user's login and "2" an
// automatic one. A request without arguments would show up as an empty string.
QStringList logoutKinds()
{
    QStringList out;
    const QList<QStringList> sent = requestsOf("app_net_logout_request");
    for (const QStringList& args : sent)
        out.append(args.value(0));
    return out;
}

} // namespace

class tst_LoginAuto : public QObject
{
    Q_OBJECT

    VoyantaTestRoot m_root;

    QString cfg() const { return cfgPath(m_root); }

    // Back to "nobody logged in" through the service itself.
    void logOutUser()
    {
        // Without a logged-in user there is nothing to wait for, so init() can call this before
        // each data row at no cost.
        if (!ctrl()->get_isAlreadyLogin())
            return;
        ctrl()->set_hmi_user_logout();
        // The login flag drops when the answer to the logout arrives, not when the request is
        // sent, so the events have to be processed before the next check.
        QVERIFY(settle());
        QVERIFY(!ctrl()->get_isAlreadyLogin());
    }

private slots:
    // A failure here makes Qt Test skip all the test functions, so the controller is not started
    // when the test root could not be set up.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        startController();
        ctrl()->setIsBtConnected(false);
    }

    void init()
    {
        // Logging out must come before clearRequests() below. A user's logout starts the
        // background login again, as manualLogout checks, and those requests would otherwise be
        // counted in the next test.
        logOutUser();
        QVERIFY(settle());
        // vinLoginNotStarted removes the prefix or the stored identifier in its rows, so both are
        // put back here before each test and each data row.
        qputenv("VOYANTA_CAR_PASSWORD_PREFIX", kPrefix.toUtf8());
        VoyantaSim::Common::setStoredIdentifier(kVin.toUtf8());
        // phoneCheckOffline leaves the simulated network offline; without this line the tests
        // after it would get no answers.
        VoyantaSim::Net::setOffline(false);
        VoyantaSim::Net::clearRequests();
        // vinLoginTakesStoredVin gives the controller a different VIN, which must not reach the
        // tests that follow it.
        ctrl()->setVinOfCar(kVin);
    }

    // Before anybody logged in there is no logout to send.
    void logoutBeforeAnyLogin()
    {
        // This test is declared first so that the controller has not seen any login yet; init()
        // makes none when nobody is logged in.
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        QVERIFY(requestCalls().isEmpty());
    }

    // ---- the automatic-login switch ----

    void autoLoginSwitch_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << 1 << true;
        QTest::newRow("off") << 0 << false;
        // A value other than 0 and 1 is stored as it is but reads as off: 2 gives "2" in the file
        // and false from the getter.
        QTest::newRow("other value") << 2 << false;
    }

    void autoLoginSwitch()
    {
        QFETCH(int, state);
        QFETCH(bool, on);
        QCOMPARE(ctrl()->set_hmi_autologin_CloseAndOpen(state), 0);
        QCOMPARE(cfgValue(cfg(), "AutoLoginSet", "state"), QString::number(state));
        QCOMPARE(ctrl()->get_hmi_autologin_setting(), on);
        // Despite its name, isSetAutoLoginInSetting() gives the opposite of the switch: state 1
        // makes the setting true and this false, state 0 the other way round.
        QCOMPARE(ctrl()->isSetAutoLoginInSetting(), !on);
    }

    void autoLoginSwitchUnreadable()
    {
        // The last argument puts text where the switch's number belongs, so the read fails. That
        // case differs from the readable value 2 above, which counts as off.
        QVERIFY(writeCfg(cfg(), {}, 0, QStringLiteral("19691231000000"), QStringLiteral("not a number")));
        // A failed read counts as on.
        QCOMPARE(ctrl()->get_hmi_autologin_setting(), true);
        QCOMPARE(ctrl()->isSetAutoLoginInSetting(), false);
    }

    // ---- the phone check ----

    void phoneCheck_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("asks");
        QTest::newRow("bound phone") << kZhangPhone << true;
        // The service knows the phone under the same address without dashes, and the question to
        // the user must still come.
        QTest::newRow("bound phone with dashes") << "A4-C3-F0-85-1E-27" << true;
        QTest::newRow("unknown phone") << "001122334455" << false;
        QTest::newRow("empty address") << "" << false;
    }

    void phoneCheck()
    {
        QFETCH(QString, mac);
        QFETCH(bool, asks);
        QSignalSpy ask(ctrl(), &CVoyantaCtrl::sigAskIsAutoLogin);
        // The request goes out for unknown and empty addresses too. The controller does not filter
        // them itself; whether the user is asked depends on the service's answer.
        ctrl()->requestIsMacAddrAllowed(mac, kVin);
        QVERIFY(settle());
        QCOMPARE(ask.count(), asks ? 1 : 0);
        const QList<QStringList> sent = requestsOf("app_net_bind_check_request");
        QCOMPARE(sent.size(), 1);
        // The address is sent exactly as passed in: "A4-C3-F0-85-1E-27" keeps its dashes in the
        // request.
        QCOMPARE(sent.first(), QStringList({mac, kVin}));
    }

    void phoneCheckOffline()
    {
        // It stays offline after this test; init() switches the network back on.
        VoyantaSim::Net::setOffline(true);
        QSignalSpy ask(ctrl(), &CVoyantaCtrl::sigAskIsAutoLogin);
        QSignalSpy prompt(ctrl(), &CVoyantaCtrl::sigShowPromptInfo);
        ctrl()->requestIsMacAddrAllowed(kZhangPhone, kVin);
        QVERIFY(settle());
        // A phone check that could not be made is not taken as a yes. The user gets one network
        // prompt and no question about logging in.
        QCOMPARE(ask.count(), 0);
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
    }

    // ---- bound accounts and the automatic login ----

    // One bound account: the controller logs it in without asking.
    void oneBoundAccount()
    {
        QVERIFY(writeCfg(cfg(), {kAnna}, 2));
        ctrl()->setMacAddrOfBTDevice(kZhangPhone);
        SignalLog log(ctrl());
        ctrl()->requestUsrNameList(kZhangPhone, kVin);
        QVERIFY(settle());

        QCOMPARE(autoLoginNames(), QStringList{kZhang});
        QCOMPARE(log.count("sigToShowingUerList"), 0);
        const QList<QStringList> sent = requestsOf("app_net_login_auto_request");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first(), QStringList({kZhang, kZhangPhone, kVin}));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(VoyantaSim::Net::signedInAccount(), kZhang);
        QCOMPARE(storedSlots(cfg()).mid(0, 2), QStringList({kZhang, kAnna}));
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("0"));
        QVERIFY2(log.inOrder({"isLoginingChanged", "isLoginingChanged", "isAlreadyLoginChanged", "sigIsLastUserChanged",
                              "toShowMainPage", "sig_isMaclistChanged"}),
                 qPrintable(log.text()));
        // No token from an automatic login.
        QCOMPARE(log.count("sigIsTokenChanged"), 0);
        QCOMPARE(requestsOf("app_net_bt_bind_list_request").size(), 1);

        // Its logout is the automatic one.
        VoyantaSim::Net::clearRequests();
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        QCOMPARE(logoutKinds().value(0), QStringLiteral("2"));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), false);
    }

    // Another user logging in automatically right after a manual login:
    // the previous user's token does not stay; the same user's does.
    void autoLoginAfterManualToken()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        // The manual login is what supplies a token here, since an automatic login brings none. It
        // is kept for comparison with the two logins that follow.
        const QString token = ctrl()->getTokenCode();
        QVERIFY(token.startsWith(QLatin1String("success")));
        ctrl()->requestAutoLogin(kZhang, kZhangPhone, kVin);
        QVERIFY(settle());
        // The same account logs in again, so the controller treats it as the last user and keeps
        // the token.
        QCOMPARE(ctrl()->getIsLastUser(), true);
        QCOMPARE(ctrl()->getTokenCode(), token);
        // The second account logs in while the first is still logged in, with no logout between
        // them, so dropping the old token has to happen in the login itself.
        ctrl()->requestAutoLogin(kLina, kSharedPhone, kVin);
        QVERIFY(settle());
        QCOMPARE(VoyantaSim::Net::signedInAccount(), kLina);
        // This text is what the getter returns once the previous user's token has been dropped; it
        // is not an empty string.
        QCOMPARE(ctrl()->getTokenCode(), QStringLiteral("I don't know"));
    }

    // Two bound accounts: the HMI lets the user pick one.
    void twoBoundAccounts()
    {
        ctrl()->setMacAddrOfBTDevice(kSharedPhone);
        QSignalSpy pick(ctrl(), &CVoyantaCtrl::sigToShowingUerList);
        ctrl()->requestUsrNameList(kSharedPhone, kVin);
        QVERIFY(settle());
        QCOMPARE(pick.count(), 1);
        QCOMPARE(autoLoginNames(), QStringList({kAnna, kLina}));
        // With more than one name nothing is sent until the user has picked an account, so the
        // login flag stays down as well.
        QVERIFY(requestsOf("app_net_login_auto_request").isEmpty());
        QCOMPARE(ctrl()->get_isAlreadyLogin(), false);

        // Arguments by position: name, phone, VIN.
        ctrl()->requestAutoLogin(kLina, kSharedPhone, kVin);
        // The busy flag is up as soon as the call returns, before any answer has been processed.
        // Checking it after settle() would be too late.
        QVERIFY(ctrl()->getIsLogining());
        QVERIFY(settle());
        QCOMPARE(requestsOf("app_net_login_auto_request").value(0), QStringList({kLina, kSharedPhone, kVin}));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(VoyantaSim::Net::signedInAccount(), kLina);
        // The account picked by the user lands in the first slot of the stored list.
        QCOMPARE(cfgValue(cfg(), "AccountList", "name0"), kLina);
    }

    void userListText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("autoRequests");
        QTest::addColumn<int>("pickSignals");
        // Reading stops at the first empty field, so "A,,B" yields just A. One name means one
        // automatic request and no choice.
        QTest::newRow("empty field ends the list") << "A,,B" << QStringList{"A"} << 1 << 0;
        QTest::newRow("ten names give eight")
            << "a,b,c,d,e,f,g,h,i,j" << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"} << 0 << 1;
        // With no names at all the controller does neither: no login request and no choice. A
        // leading comma has the same effect, because the first field is already empty.
        QTest::newRow("none") << "" << QStringList{} << 0 << 0;
        QTest::newRow("leading comma") << ",A" << QStringList{} << 0 << 0;
    }

    void userListText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(int, autoRequests);
        QFETCH(int, pickSignals);
        ctrl()->setMacAddrOfBTDevice(kZhangPhone);
        // Refuse the automatic login so that nobody stays logged in.
        if (autoRequests)
            VoyantaSim::Net::failNext(APP_NET_LOGIN_AUTO_STATUS_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS,
                                      QStringLiteral("failed"));
        // failNext() is used here to script an answer, not a failure: with the success code, the
        // service's next user list is simply replaced by the text of the row.
        VoyantaSim::Net::failNext(APP_NET_LOGIN_MAC_BIND_USER, APP_NET_HTTP_RESPONSE_SUCCESS, text);
        QSignalSpy pick(ctrl(), &CVoyantaCtrl::sigToShowingUerList);
        ctrl()->requestUsrNameList(kZhangPhone, kVin);
        QVERIFY(settle());
        QCOMPARE(autoLoginNames(), names);
        // The number of names decides between the two paths: one name gives a request, two or more
        // give the pick signal, none gives neither.
        QCOMPARE(requestsOf("app_net_login_auto_request").size(), autoRequests);
        QCOMPARE(pick.count(), pickSignals);
    }

    // A refused automatic login says so, counts no failure and locks nothing.
    void autoLoginRefused()
    {
        // The count starts at 2 so that the check at the end shows both that the refusal added
        // nothing and that it did not reset the count.
        QVERIFY(writeCfg(cfg(), {}, 2));
        SignalLog log(ctrl());
        ctrl()->requestAutoLogin(kAnna, kZhangPhone, kVin); // phone not bound to anna
        QVERIFY(settle());
        // The whole list is compared, so an extra signal fails the test too. The busy flag goes up
        // and down before the prompt appears, and no login signal is sent.
        QCOMPARE(log.names, QStringList({"isLoginingChanged", "isLoginingChanged", "sigShowPromptInfo"}));
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Automatic login failed."));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), false);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("2"));
        QCOMPARE(ctrl()->getisLoginLock(), false);
    }

    // Every name goes out as UTF-8, as the manual login sends it, and is
    // remembered whole.
    void autoLoginUtf8Names_data()
    {
        // The rows step through the encodings: letters that fit into Latin-1, letters beyond it,
        // and Chinese characters that take three bytes each in UTF-8, so the byte length is three
        // times the character count.
        QTest::addColumn<QString>("name");
        QTest::newRow("Chinese") << QStringLiteral("王小明");
        QTest::newRow("Latin-1 letters") << QStringLiteral("jürgen.weiß");
        QTest::newRow("past Latin-1") << QStringLiteral("Łukasz Żółć");
        QTest::newRow("long, non-Latin") << QStringLiteral("王小明王小明王小明王小明");
    }

    void autoLoginUtf8Names()
    {
        QFETCH(QString, name);
        // An account of that name with a phone of its own.
        const QString phone = QStringLiteral("0A1B2C3D4E5F");
        VoyantaSim::Net::loadDefaultWorld();
        QJsonObject world = VoyantaSim::Net::world();
        QJsonArray accounts = world.value("accounts").toArray();
        accounts.append(QJsonObject{{"name", name},
                                    {"password", "pw"},
                                    {"friends", QJsonArray{}},
                                    {"groups", QJsonArray{}},
                                    {"contacts", QJsonArray{}},
                                    {"boundPhones", QJsonArray{phone}}});
        world.insert("accounts", accounts);
        QVERIFY(VoyantaSim::Net::loadWorld(QJsonDocument(world).toJson()));

        ctrl()->setMacAddrOfBTDevice(phone);
        ctrl()->requestUsrNameList(phone, kVin);
        QVERIFY(settle());
        QCOMPARE(requestsOf("app_net_login_auto_request").value(0), QStringList({name, phone, kVin}));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(VoyantaSim::Net::signedInAccount(), name);
        QCOMPARE(storedSlots(cfg()).value(0), name);
        ctrl()->getAccountListDisplay();
        QCOMPARE(qobject_cast<CLoginName*>(ctrl()->getNameList().value(0))->getName(), name);
    }

    void autoLoginFailureCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("otherError");
        // Both codes end the attempt with the same prompt, but an unreachable service is handled
        // as a case of its own and leaves no "other error" line in the log.
        QTest::newRow("unreachable") << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << false;
        QTest::newRow("error") << int(APP_NET_HTTP_RESPONSE_ERROR) << true;
    }

    void autoLoginFailureCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, otherError);
        VoyantaLogCapture capture;
        // This replaces the answer to an otherwise valid login, since kZhang and kZhangPhone
        // belong together. Whatever fails here therefore comes from the code.
        VoyantaSim::Net::failNext(APP_NET_LOGIN_AUTO_STATUS_RESULT, code);
        ctrl()->requestAutoLogin(kZhang, kZhangPhone, kVin);
        QVERIFY(settle());
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(ctrl()->get_isAlreadyLogin(), false);
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
        QCOMPARE(capture.contains("---------APP_NET_LOGIN_AUTO_STATUS_RESULT-----other error"), otherError);
    }

    // ---- the background login ----

    // From an empty service: the account is created, then logged in.
    void vinLoginCreatesAccount()
    {
        VoyantaSim::Net::loadDefaultWorld();
        QVERIFY(VoyantaSim::Net::world().value("carAccounts").toArray().isEmpty());
        SignalLog log(ctrl());
        ctrl()->LoginWithVin();
        QCOMPARE(ctrl()->getIsLogining(), true);
        QVERIFY(settle());

        QCOMPARE(requestCalls(), QStringList({"app_net_create_new_user", "app_net_login_backstage_request"}));
        QCOMPARE(requestsOf("app_net_create_new_user").value(0).value(0), kVin);
        QCOMPARE(VoyantaSim::Net::signedInCar(), kVin);
        QCOMPARE(ctrl()->getIsLogining(), false);
        QVERIFY(ctrl()->getTokenCode().startsWith(QLatin1String("success")));
        QCOMPARE(ctrl()->getVinOfMachine(), kVin);
        QCOMPARE(cfgValue(cfgPath(m_root, "vincode.cfg"), "Vin", "vinStatus"), QStringLiteral("1"));
        QVERIFY2(log.inOrder({"isLoginingChanged", "isLoginingChanged", "sigIsTokenChanged"}), qPrintable(log.text()));
        // The service stored the derived password.
        const QJsonArray cars = VoyantaSim::Net::world().value("carAccounts").toArray();
        QCOMPARE(cars.size(), 1);
        QCOMPARE(cars.at(0).toObject().value("password").toString(), carPassword());
        QCOMPARE(carPassword().size(), 16);
    }

    // Twice in a row: two creations, both "users already exist", two logins.
    void vinLoginTwice()
    {
        // The second call comes before any answer to the first has been processed. It is not
        // swallowed, and the busy flag must still be down once both attempts are over.
        ctrl()->LoginWithVin();
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QCOMPARE(requestsOf("app_net_create_new_user").size(), 2);
        QCOMPARE(requestsOf("app_net_login_backstage_request").size(), 2);
        QCOMPARE(VoyantaSim::Net::signedInCar(), kVin);
        QCOMPARE(ctrl()->getIsLogining(), false);
    }

    // The VIN comes from the stored identifier, not from what the HMI set.
    void vinLoginTakesStoredVin()
    {
        // This differs from the stored identifier, so the checks below can tell which of the two
        // VINs was used.
        ctrl()->setVinOfCar(QStringLiteral("HMISETVIN00000000"));
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QCOMPARE(ctrl()->getVinOfMachine(), kVin);
        QCOMPARE(requestsOf("app_net_create_new_user").value(0).value(0), kVin);
    }

    void vinLoginNotStarted_data()
    {
        QTest::addColumn<bool>("haveVin");
        QTest::addColumn<bool>("havePrefix");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("no stored VIN")
            << false << true
            << "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!vin code is empty!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
        QTest::newRow("no password prefix") << true << false << "VOYANTA_CAR_PASSWORD_PREFIX is not set";
    }

    void vinLoginNotStarted()
    {
        QFETCH(bool, haveVin);
        QFETCH(bool, havePrefix);
        QFETCH(QString, logLine);
        if (!haveVin)
            VoyantaSim::Common::clearStoredIdentifier();
        if (!havePrefix)
            qunsetenv("VOYANTA_CAR_PASSWORD_PREFIX");
        VoyantaLogCapture capture;
        SignalLog log(ctrl());
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QVERIFY(requestCalls().isEmpty());
        QCOMPARE(ctrl()->getIsLogining(), false);
        // The busy flag still goes up and comes down again, although no request is sent in
        // between. A controller that left it up would look as if it were logging in for good.
        QCOMPARE(log.names, QStringList({"isLoginingChanged", "isLoginingChanged"}));
        QVERIFY2(capture.contains(logLine), qPrintable(capture.logs("voyanta.login").join('\n')));
    }

    void unexpectedCreateAnswer_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "failed";
        QTest::newRow("unreachable") << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << "failed";
        // The creation answer is compared as a whole: "success!" is refused although it begins
        // with "success".
        QTest::newRow("success with more") << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "success!";
    }

    // Neither "success" nor "users already exist": the attempt ends there.
    void unexpectedCreateAnswer()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        VoyantaSim::Net::failNext(APP_NET_CREATE_NEW_USER_RESULT, code, text);
        QSignalSpy prompt(ctrl(), &CVoyantaCtrl::sigShowPromptInfo);
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QCOMPARE(requestCalls(), QStringList{"app_net_create_new_user"});
        QCOMPARE(ctrl()->getIsLogining(), false);
        // Failed background logins stay silent; the user did not start them and gets no prompt.
        QCOMPARE(prompt.count(), 0);
    }

    void backstageAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tokenSet");
        QTest::newRow("success and a token") << "success:abc123" << true;
        // The token is the entire answer, including the word "success", so a bare "success" counts
        // as a login and becomes the token as well.
        QTest::newRow("bare success") << "success" << true;
        QTest::newRow("refused") << "failed" << false;
    }

    void backstageAnswer()
    {
        QFETCH(QString, text);
        QFETCH(bool, tokenSet);
        // A known token is set beforehand so that a refused login can be seen to leave it
        // untouched.
        ctrl()->setTokenCode(QStringLiteral("before"));
        VoyantaSim::Net::failNext(APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS, text);
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(ctrl()->getTokenCode(), tokenSet ? text : QStringLiteral("before"));
    }

    // A car login answer that comes after a user logged in is ignored, and
    // the car session it opened is logged out again.
    void lateCarAnswerAfterUserLogin_data()
    {
        QTest::addColumn<int>("heldAnswer");
        QTest::addColumn<QStringList>("carRequests");
        QTest::newRow("backstage answer late")
            << int(APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT)
            << QStringList({"app_net_create_new_user", "app_net_login_backstage_request"});
        QTest::newRow("create answer late")
            << int(APP_NET_CREATE_NEW_USER_RESULT) << QStringList({"app_net_create_new_user"});
    }

    void lateCarAnswerAfterUserLogin()
    {
        QFETCH(int, heldAnswer);
        QFETCH(QStringList, carRequests);
        VoyantaSim::Net::holdNext(heldAnswer);
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QCOMPARE(VoyantaSim::Net::heldCount(), 1);
        // The user logs in while the background attempt is still open, which is what makes the
        // answer released below a late one.
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        const QString userToken = ctrl()->getTokenCode();
        QVERIFY(userToken.startsWith(QLatin1String("success")));
        VoyantaSim::Net::clearRequests();

        SignalLog log(ctrl());
        QCOMPARE(VoyantaSim::Net::releaseHeld(heldAnswer), 1);
        QVERIFY(settle());
        QCOMPARE(ctrl()->getTokenCode(), userToken);
        QCOMPARE(log.count("sigIsTokenChanged"), 0);
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(VoyantaSim::Net::signedInAccount(), kZhang);
        QCOMPARE(VoyantaSim::Net::signedInCar(), QString());
        // Two car requests mean that a session was opened, so one logout of kind "0" must follow.
        // With one request there is no session to end and no logout is expected.
        const bool carSessionOpened = carRequests.size() == 2;
        QCOMPARE(logoutKinds(), carSessionOpened ? QStringList{"0"} : QStringList{});
        // After the late creation answer the chain stops: the login that would normally follow is
        // not sent while a user is logged in.
        QVERIFY(requestsOf("app_net_login_backstage_request").isEmpty());
        // No background login is left to end at the next user login.
        VoyantaSim::Net::clearRequests();
        // A further user login would send another "0" if the controller still believed that a
        // background login was running.
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QVERIFY(logoutKinds().isEmpty());
    }

    // A car login never answered ends after the login time-out, silently.
    void unansweredCarLogin()
    {
        // A short time-out keeps the test quick. It is removed again below so that later logins
        // run with the normal one.
        qputenv("VOYANTA_LOGIN_TIMEOUT_MS", "150");
        VoyantaSim::Net::holdNext(APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT);
        QSignalSpy prompt(ctrl(), &CVoyantaCtrl::sigShowPromptInfo);
        ctrl()->LoginWithVin();
        // The answer is held back, so the test waits for the flag itself, with five seconds as the
        // upper limit for a time-out of 150 ms.
        QVERIFY(VoyantaTestHost::spinUntil([] { return !ctrl()->getIsLogining(); }, 5000));
        qunsetenv("VOYANTA_LOGIN_TIMEOUT_MS");
        QCOMPARE(prompt.count(), 0);
        QCOMPARE(VoyantaSim::Net::releaseHeld(APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT), 1);
        QVERIFY(settle());
        // Nobody is logged in: the late answer is the car's login after all.
        QCOMPARE(VoyantaSim::Net::signedInCar(), kVin);
        QVERIFY(ctrl()->getTokenCode().startsWith(QLatin1String("success")));
    }

    // ---- logout ----

    // A manual user logs out; the background login starts again.
    void manualLogout()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QVERIFY(ctrl()->get_isAlreadyLogin());
        QVERIFY(!ctrl()->getMacList().isEmpty());
        VoyantaSim::Net::clearRequests();
        SignalLog log(ctrl());
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());

        QCOMPARE(logoutKinds(), QStringList{"1"});
        QCOMPARE(ctrl()->get_isAlreadyLogin(), false);
        QVERIFY(ctrl()->getMacList().isEmpty());
        QCOMPARE(ctrl()->getBindMacCount(), 0);
        QVERIFY2(log.inOrder(
                     {"isAlreadyLoginChanged", "sig_isMaclistChanged", "sig_isLogoutSuccess", "isLoginingChanged"}),
                 qPrintable(log.text()));
        QCOMPARE(requestCalls().mid(1), QStringList({"app_net_create_new_user", "app_net_login_backstage_request"}));
        QCOMPARE(VoyantaSim::Net::signedInCar(), kVin);
        QCOMPARE(VoyantaSim::Net::signedInAccount(), QString());
    }

    // A user login ends the background login (logout type 0).
    void userLoginEndsBackgroundLogin()
    {
        ctrl()->LoginWithVin();
        QVERIFY(settle());
        QCOMPARE(VoyantaSim::Net::signedInCar(), kVin);
        VoyantaSim::Net::clearRequests();
        // The background login runs until a user logs in. The controller then ends it itself,
        // without any call to the logout function.
        QVERIFY(manualLogin(kAnna, kAnnaPassword));
        QCOMPARE(logoutKinds(), QStringList{"0"});
        QCOMPARE(VoyantaSim::Net::signedInCar(), QString());
        // The background logout's answer leaves the user logged in.
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        // Only once: the flag was cleared by that answer.
        VoyantaSim::Net::clearRequests();
        QVERIFY(manualLogin(kAnna, kAnnaPassword));
        QVERIFY(logoutKinds().isEmpty());
    }

    void logoutAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loggedOut");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("no type") << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "logout success" << false << false;
        QTest::newRow("unknown type") << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "logout success:7" << false << false;
        QTest::newRow("automatic type") << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "logout success:2" << true << false;
        QTest::newRow("type with a leading zero")
            << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "logout success:01" << false << false;
        QTest::newRow("refused") << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "logout failed:1" << false << false;
        QTest::newRow("type between colons")
            << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "logout success:1:x" << true << false;
        QTest::newRow("unreachable") << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << "" << false << true;
        QTest::newRow("error") << int(APP_NET_HTTP_RESPONSE_ERROR) << "" << false << true;
    }

    void logoutAnswers()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, loggedOut);
        QFETCH(bool, prompt);
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        // The answer is scripted after the login on purpose. A user login may itself send a
        // background logout, and the answer to that one would use up the script.
        VoyantaSim::Net::failNext(APP_NET_LOGIN_LOGON_RESULT_RETURN, code, text);
        QSignalSpy shown(ctrl(), &CVoyantaCtrl::sigShowPromptInfo);
        QSignalSpy out(ctrl(), &CVoyantaCtrl::sig_isLogoutSuccess);
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        QCOMPARE(ctrl()->get_isAlreadyLogin(), !loggedOut);
        QCOMPARE(out.count(), loggedOut ? 1 : 0);
        QCOMPARE(shown.count(), prompt ? 1 : 0);
    }

    // The background logout answer only clears the background flag.
    void backgroundLogoutAnswerKeepsUser()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QSignalSpy already(ctrl(), &CVoyantaCtrl::isAlreadyLoginChanged);
        QSignalSpy out(ctrl(), &CVoyantaCtrl::sig_isLogoutSuccess);
        VoyantaSim::Net::failNext(APP_NET_LOGIN_LOGON_RESULT_RETURN, APP_NET_HTTP_RESPONSE_SUCCESS,
                                  QStringLiteral("logout success:0"));
        // The background logout is called on the library directly, because the controller's own
        // logout would send the user's kind instead.
        CVoyantaSettingLib::instance()->userLogoutforBack(CVoyantaLib::instance()->appNet());
        QVERIFY(settle());
        QCOMPARE(already.count(), 0);
        QCOMPARE(out.count(), 0);
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
    }

    // ---- cleaning ----

    void cleanUserData()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        // The file is written after the login, since the login changes the stored accounts itself.
        // The current user is put second, so the result {kZhang, ""} shows both the removal of the
        // other name and the move to the front.
        QVERIFY(writeCfg(cfg(), {kAnna, kZhang}));
        QVERIFY(seedUserData(m_root));
        // The popup is marked as open so that closing it is a real change and sends its signal.
        ctrl()->setIsCleanPopupDisplay(true);
        SignalLog log(ctrl());

        ctrl()->hmi_clean_user_data();

        // There is no settle() before these checks: the cleaning is finished when the call
        // returns.
        QCOMPARE(storedSlots(cfg()).mid(0, 2), QStringList({kZhang, ""}));
        QCOMPARE(ctrl()->getIsCleanCurName(), true);
        QCOMPARE(ctrl()->getIsCleanPopupDisplay(), false);
        for (const QString& table : userTables())
            QCOMPARE(rows(m_root, table), 0);
        QCOMPARE(pictureCopies(m_root), QStringList());
        QVERIFY(ctrl()->getMyList().isEmpty());
        QVERIFY(!log.names.isEmpty());
        // The finish signal comes last, so whoever reacts to it finds the tables, the pictures and
        // the flags already in their final state.
        QCOMPARE(log.names.last(), QStringLiteral("sig_cleanDataFinishChanged"));
        QVERIFY2(log.inOrder({"isCleanCurNameChanged", "isCleanPopupDisplayChanged", "sig_cleanDataFinishChanged"}),
                 qPrintable(log.text()));
        // Cleaning does not log out.
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
    }

    void cleanUserDataContacts()
    {
        QVERIFY(sql(m_root,
                    "insert into contactsListTable (id,uid,name,phone,userid,isuser,pinyin,isletter) "
                    "values ('1','501','Li','13800138002','10002','1','LI','1')")
                    .isEmpty());
        QVERIFY(sql(m_root,
                    "insert into contactsMsgListTable (userid,name,phone,date,content,status) "
                    "values ('10002','Li','13800138002','20240101120000','hi','1')")
                    .isEmpty());
        ctrl()->hmi_clean_user_data();
        QCOMPARE(rows(m_root, "contactsListTable"), 0);
        QCOMPARE(rows(m_root, "contactsMsgListTable"), 0);
    }

    // ---- last: a client that refuses requests ----

    void refusedRequestsEndLoggingIn()
    {
        // Open requests are finished first, so that nothing is still waiting for an answer when
        // the client is detached.
        QVERIFY(settle());
        app_net_dettach(CVoyantaLib::instance()->appNet());
        ctrl()->requestAutoLogin(kZhang, kZhangPhone, kVin);
        // A refused request brings no answer that could end the attempt, so the controller has to
        // lower the flag before the call returns. That is why there is no settle() here.
        QCOMPARE(ctrl()->getIsLogining(), false);
        ctrl()->LoginWithVin();
        QCOMPARE(ctrl()->getIsLogining(), false);
        QVERIFY(requestCalls().isEmpty());
    }
};

// The tests need an event loop but no windows, so they run on a QCoreApplication. The .moc file is
// included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_LoginAuto)
#include "tst_login_auto.moc"
