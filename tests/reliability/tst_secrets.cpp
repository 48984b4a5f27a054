// The secrets check of the test support (VoyantaSecrets.h): it knows every
// secret of the world (passwords, the derived car password, the tokens handed
// out), it finds one in a log line and masks it in its report, and the log of
// real sign-ins holds none.
#include <QtTest>

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlConfig_p.h"
#include "VoyantaLogCapture.h"
#include "VoyantaSecrets.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_common_sim.h"
#include "sim/app_net_sim.h"
#include "sim/qor_sim.h"

namespace Net = VoyantaSim::Net;
using VoyantaTestHost::settle;

namespace {
const char kPrefix[] = "Q";
const char kVin[] = "LSVAU2180N2183749";
} // namespace

class tst_Secrets : public VoyantaControllerSuite
{
    Q_OBJECT

private slots:
    void initTestCase();
    void worldSecretsAreKnown();
    void tokensAreKnownOnceHandedOut();
    void lineWithSecretIsFound_data();
    void lineWithSecretIsFound();
    void signInsLogNoSecret();

private:
};

void tst_Secrets::initTestCase()
{
    qputenv("VOYANTA_CAR_PASSWORD_PREFIX", kPrefix);
    VoyantaSim::Common::setStoredIdentifier(kVin);
    QVERIFY(prepareSuite());
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QVERIFY(publishController());
    Net::setLatencyMs(0);
}

void tst_Secrets::worldSecretsAreKnown()
{
    const QStringList known = VoyantaSecrets::known();
    // The default world's passwords and the car password derived from the
    // prefix and the stored VIN.
    QVERIFY(known.contains(QStringLiteral("Zw-2024-road")));
    QVERIFY(known.contains(QStringLiteral("Anna!Berlin9")));
    QVERIFY(known.contains(QStringLiteral("Lina#7788")));
    const QString derived = VoyantaSecrets::derivedCarPassword(QString::fromLatin1(kPrefix), QString::fromLatin1(kVin));
    QCOMPARE(derived, createMd5Code(QString::fromLatin1(kPrefix) + QString::fromLatin1(kVin)));
    QVERIFY(known.contains(derived));
    // Nothing too short to tell from an ordinary word.
    for (const QString& secret : known)
        QVERIFY(secret.size() >= VoyantaSecrets::kMinimumLength);
}

void tst_Secrets::tokensAreKnownOnceHandedOut()
{
    m_ctrl->get_hmi_user_name_pswd(QStringLiteral("zhangwei"), QStringLiteral("Zw-2024-road"));
    QVERIFY(settle());
    QVERIFY(m_ctrl->get_isAlreadyLogin());
    const QString token = m_ctrl->getTokenCode().section(QLatin1Char(':'), 1);
    QVERIFY(token.size() >= 16);
    QVERIFY(VoyantaSecrets::known().contains(token));
    QCOMPARE(Net::issuedTokens().last(), token);
}

void tst_Secrets::lineWithSecretIsFound_data()
{
    QTest::addColumn<QString>("secret");
    const QStringList tokens = Net::issuedTokens();
    QVERIFY(!tokens.isEmpty());
    QTest::newRow("password") << QStringLiteral("Zw-2024-road");
    QTest::newRow("derived car password")
        << VoyantaSecrets::derivedCarPassword(QString::fromLatin1(kPrefix), QString::fromLatin1(kVin));
    QTest::newRow("token") << tokens.last();
}

void tst_Secrets::lineWithSecretIsFound()
{
    QFETCH(QString, secret);
    const QStringList lines{QStringLiteral("CVoyantaCtrl::x-->> nothing here"),
                            QStringLiteral("APP_NET_LOGIN_MANUAL_STATUS_RESULT success:") + secret
                                + QStringLiteral(" end"),
                            QStringLiteral("two: ") + secret + QLatin1Char('/') + secret};
    const QStringList found = VoyantaSecrets::linesWithSecrets(lines, VoyantaSecrets::known());
    QCOMPARE(found.size(), 2);
    // The report names the line, not the secret.
    QCOMPARE(found.at(0), QStringLiteral("APP_NET_LOGIN_MANUAL_STATUS_RESULT success:<secret> end"));
    QCOMPARE(found.at(1), QStringLiteral("two: <secret>/<secret>"));
    QVERIFY(!VoyantaSecrets::describe(found).contains(secret));
}

void tst_Secrets::signInsLogNoSecret()
{
    // A wrong password, the background login with the derived password, a
    // logout: none of it may reach a log line.
    const QString wrong = QStringLiteral("Wrong-Pass-123");
    m_ctrl->set_hmi_user_logout();
    QVERIFY(settle());
    m_ctrl->get_hmi_user_name_pswd(QStringLiteral("zhangwei"), wrong);
    QVERIFY(settle());
    m_ctrl->LoginWithVin();
    QVERIFY(settle());
    QVERIFY(!Net::signedInCar().isEmpty());
    QVERIFY(m_log->contains(QStringLiteral("APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT")));
    VOYANTA_VERIFY_NO_SECRETS_EXTRA(*m_log, QStringList{wrong});
}

QTEST_MAIN(tst_Secrets)
#include "tst_secrets.moc"
