// Every log line written during the login, binding and logout flows, of the
// plug-in and of the stand-ins alike, is free of passwords, of the car
// account's derived password and of tokens.
#include "LoginFixture.h"

#include "VoyantaLogCapture.h"

using namespace LoginFixture;

class tst_LoginSecrets : public QObject
{
    Q_OBJECT

    VoyantaTestRoot m_root;
    VoyantaLogCapture* m_capture = nullptr;
    QStringList m_secrets;

    const QString m_wrongPassword = QStringLiteral("Wr0ng-Secret!");

    void noteToken()
    {
        const QString token = ctrl()->getTokenCode();
        QVERIFY2(token.startsWith(QLatin1String("success")) && token.size() > 8, qPrintable(token));
        m_secrets.append(token.mid(8)); // the part after "success:"
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_capture = new VoyantaLogCapture; // before anything of the plug-in starts
        startController();
        m_secrets = QStringList{kZhangPassword, kAnnaPassword, kLinaPassword, m_wrongPassword,
                                createMd5Code(kPrefix + kVin)};
    }

    void cleanupTestCase()
    {
        delete m_capture;
        m_capture = nullptr;
    }

    void manualLoginFlows()
    {
        // Failures up to the lock, and an attempt during the lock.
        for (int i = 0; i < 3; ++i)
            QVERIFY(manualLogin(kZhang, m_wrongPassword));
        QVERIFY(ctrl()->getisLoginLock());
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QVERIFY(!ctrl()->get_isAlreadyLogin());
        // The lock runs out; the right password logs in.
        QVERIFY(writeCfg(cfgPath(m_root), {}, 3, lockTimeText(QDateTime::currentDateTime().addSecs(-10))));
        ctrl()->judgeRemainingTime();
        VoyantaSim::Net::setOffline(true);
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        VoyantaSim::Net::setOffline(false);
        VoyantaSim::Net::failNext(APP_NET_LOGIN_MANUAL_STATUS_RESULT, APP_NET_HTTP_RESPONSE_ERROR);
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QVERIFY(ctrl()->get_isAlreadyLogin());
        noteToken();
    }

    void bindingFlows()
    {
        ctrl()->setMacAddrOfBTDevice(QStringLiteral("AA-BB-CC-DD-EE-FF"));
        ctrl()->setIsBtConnected(true);
        ctrl()->get_hmi_mac_list();
        QVERIFY(settle());
        for (const bool bind : {true, false}) {
            for (const QString& password : {m_wrongPassword, kZhangPassword}) {
                ctrl()->setCurrentIndex(0);
                ctrl()->set_hmi_selected_mac(QStringLiteral("AABBCCDDEEFF"));
                ctrl()->setIsBindMac(bind);
                ctrl()->setBindPopupDisplay(true);
                ctrl()->check_hmi_user_psd(password);
                QVERIFY(settle());
            }
        }
        VoyantaSim::Net::setOffline(true);
        ctrl()->check_hmi_user_psd(kZhangPassword);
        QVERIFY(settle());
        VoyantaSim::Net::setOffline(false);
        QCOMPARE(requestsOf("app_net_bind_request").size(), 1);
        QCOMPARE(requestsOf("app_net_unbind_request").size(), 1);
    }

    void logoutAndBackgroundFlows()
    {
        // Manual logout, then the background login with the derived password.
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        QCOMPARE(VoyantaSim::Net::signedInCar(), kVin);
        noteToken();
        // A user login ends the background one.
        QVERIFY(manualLogin(kAnna, kAnnaPassword));
        noteToken();
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        noteToken();
        // Automatic login and its logout.
        ctrl()->setMacAddrOfBTDevice(kZhangPhone);
        ctrl()->requestIsMacAddrAllowed(kZhangPhone, kVin);
        ctrl()->requestUsrNameList(kZhangPhone, kVin);
        QVERIFY(settle());
        QCOMPARE(VoyantaSim::Net::signedInAccount(), kZhang);
        ctrl()->set_hmi_user_logout();
        QVERIFY(settle());
        noteToken();
        ctrl()->hmi_clean_user_data();
        QVERIFY(settle());
    }

    void noSecretInAnyLine()
    {
        const QStringList lines = m_capture->logs();
        // The capture saw the flows, token lines included (redacted).
        QVERIFY(lines.size() > 100);
        QVERIFY(m_capture->contains(QStringLiteral("APP_NET_LOGIN_MANUAL_STATUS_RESULT")));
        QVERIFY(m_capture->contains(QStringLiteral("APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT")));
        QVERIFY(m_capture->contains(QStringLiteral("app_net_psword_verify_request")));
        QCOMPARE(m_secrets.size(), 5 + 5);
        for (const QString& secret : qAsConst(m_secrets)) {
            QVERIFY(!secret.isEmpty());
            for (const QString& line : lines)
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("secret in: ") + line));
        }
    }
};

QTEST_GUILESS_MAIN(tst_LoginSecrets)
#include "tst_login_secrets.moc"
