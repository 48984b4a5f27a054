// Manual login, the remembered account names and the failure lock, driven
// against the simulated account service.
#include "LoginFixture.h"

#include "CLoginName.h"
#include "CVoyantaLib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTranslator>
#include "VoyantaLogCapture.h"

using namespace LoginFixture;

namespace {

// Reads the list the controller holds at this moment and does not rebuild it. A test that wants to
// see the file's names must call getAccountListDisplay() first, otherwise it gets the list of the
// last rebuild. Each entry has to be a CLoginName, since the result of the cast is used directly.
QStringList displayedNames()
{
    QStringList out;
    const QList<QObject*> list = ctrl()->getNameList();
    for (QObject* o : list)
        out.append(qobject_cast<CLoginName*>(o)->getName());
    return out;
}

// The hours stand between the words without blanks, so "0.5" gives "...again after0.5hours.". This
// is the untranslated text and matches only while no translator is installed.
QString lockPrompt(const QString& hours)
{
    return QStringLiteral("Password is incorrect.Please try again after%1hours.").arg(hours);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one
// controller, one database and one configuration directory. The session, the stored rows and files
// kept aside therefore carry over from case to case; init() resets just the configuration file,
// the lock flag and the simulated service. A case that depends on another starting state has to
// create it itself.
class tst_Login : public QObject
{
    Q_OBJECT

    VoyantaTestRoot m_root;

    QString cfg() const { return cfgPath(m_root); }

    // A success answer for any name, so that list tests need no accounts.
    void loginAs(const QString& name)
    {
        // Arms a success answer for the next manual login, so neither the name nor the password
        // has to exist in the simulated world. It must be armed before the request goes out.
        VoyantaSim::Net::failNext(APP_NET_LOGIN_MANUAL_STATUS_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS,
                                  QStringLiteral("success:list-test"));
        // QVERIFY inside a helper returns from the helper alone: a failure is recorded, but the
        // calling test runs on with its next line.
        QVERIFY(manualLogin(name, QStringLiteral("any")));
        QVERIFY(!ctrl()->getIsLogining());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        startController();
        QVERIFY(ctrl());
        // These are the values before any login. They can be checked nowhere later, because the
        // following cases log in on the same controller.
        QCOMPARE(ctrl()->getLoginResult(), false);
        QCOMPARE(ctrl()->getTokenCode(), QStringLiteral("I don't know"));
    }

    void init()
    {
        // Runs before each test function and each data row. The file gets ten empty slots, a
        // failure count of 0 and the reset lock end. That alone does not release a lock, because
        // the controller also keeps a flag in memory, which the next call clears.
        QVERIFY(writeCfg(cfg(), {}));
        ctrl()->setloginToUnlock();
        VoyantaSim::Net::loadDefaultWorld();
        VoyantaSim::Net::setLatencyMs(1);
        VoyantaSim::Net::setOffline(false);
        // The request counts in the tests, such as size() == 1, hold for one row only because the
        // record starts empty here.
        VoyantaSim::Net::clearRequests();
    }

    // ---- account name list ----

    void moveToFront_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("after");

        // Ten names fill all the slots, so the two rows that use this list show what happens when
        // there is no free slot left.
        const QStringList ten{"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
        QTest::newRow("empty list") << QStringList{} << "P" << QStringList{"P"};
        QTest::newRow("last of three to the front") << QStringList{"P", "Q", "R"} << "R" << QStringList{"R", "P", "Q"};
        QTest::newRow("middle to the front") << QStringList{"R", "P", "Q"} << "P" << QStringList{"P", "R", "Q"};
        QTest::newRow("front stays") << QStringList{"P", "Q"} << "P" << QStringList{"P", "Q"};
        // The new name takes slot 0, n0 to n8 move down by one, and n9 has no slot left.
        QTest::newRow("full list drops the tenth")
            << ten << "new" << QStringList{"new", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
        // Here the name is already stored, in the last slot. It moves to the front and the other
        // nine shift down, so nothing is dropped and nothing appears twice.
        QTest::newRow("tenth of a full list to the front")
            << ten << "n9" << QStringList{"n9", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
        QTest::newRow("letter case makes another account")
            << QStringList{"anna"} << "Anna" << QStringList{"Anna", "anna"};
        QTest::newRow("quotes and SQL in a name")
            << QStringList{"P"} << "o'neil\"; drop table x;--" << QStringList{"o'neil\"; drop table x;--", "P"};
        QTest::newRow("Chinese name") << QStringList{"P"} << "张伟" << QStringList{"张伟", "P"};
    }

    void moveToFront()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, user);
        QFETCH(QStringList, after);
        // The file is replaced while the controller is running. The expected slots come out only
        // if the login works from the file as it is now and not from names it remembered earlier.
        QVERIFY(writeCfg(cfg(), before));
        SignalLog log(ctrl());

        loginAs(user);

        // storedSlots() returns ten entries whatever the file holds, so the expected list is
        // filled up: {"P"} becomes "P" and nine empty names.
        QStringList expected = after;
        while (expected.size() < 10)
            expected.append(QString(QLatin1String("")));
        QCOMPARE(storedSlots(cfg()), expected);
        QVERIFY2(log.inOrder({"isLoginingChanged", "isAlreadyLoginChanged", "sigIsLastUserChanged", "toShowMainPage"}),
                 qPrintable(log.text()));
        ctrl()->getAccountListDisplay();
        QCOMPARE(displayedNames(), after);
    }

    // Names are kept and compared whole: two accounts whose names share
    // more than a slot's 19 bytes are two entries, each recognised as itself.
    void longNamesStayWhole_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // "familyaccount.driver." has 21 bytes, so the first 19 bytes of the two names are the
        // same and a comparison of the first slot part alone would take them for one account.
        QTest::newRow("ASCII, 21 bytes shared") << "familyaccount.driver.one"
                                                << "familyaccount.driver.two";
        // Eight characters of three UTF-8 bytes make the 24 shared bytes. Six characters fill 18
        // bytes, so a cut at 19 would fall inside the seventh character; a name split there must
        // still come back intact.
        QTest::newRow("Chinese, 24 bytes shared") << "张伟张伟张伟张伟x"
                                                  << "张伟张伟张伟张伟y";
        // At 19 bytes a part, 64 bytes need four parts (3 x 19 = 57, with 7 left over), which is
        // as many as storedSlots() joins. The differing byte lies in the last of them.
        QTest::newRow("64 bytes, differing in the last")
            << QString(64, QLatin1Char('a')) << QString(63, QLatin1Char('a')) + QLatin1Char('b');
        QTest::newRow("one a prefix of the other") << "a.very.long.account.name"
                                                   << "a.very.long.account.name2";
        // "account with blanks" is exactly 19 bytes long, so the next part begins with a blank.
        // The file writes a leading blank as "\s", and the name is whole again only if that escape
        // is applied and undone.
        QTest::newRow("blanks at a part boundary") << "account with blanks  x y"
                                                   << "account with blanks  x";
    }

    void longNamesStayWhole()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The first name has to log in before the data is seeded. It then counts as the previous
        // user, and the rows are there for the second login to remove.
        loginAs(first);
        QVERIFY(seedUserData(m_root));
        loginAs(second);
        QCOMPARE(ctrl()->getIsLastUser(), false);
        QCOMPARE(rows(m_root, "msgListTable"), 0);
        // The empty third slot shows that the two names take two entries and that the further
        // parts of a long name do not use up slots of their own.
        QCOMPARE(storedSlots(cfg()).mid(0, 3), QStringList({second, first, ""}));
        ctrl()->getAccountListDisplay();
        QCOMPARE(displayedNames(), QStringList({second, first}));

        // Each whole name logs in as itself again and stays one entry.
        QVERIFY(seedUserData(m_root));
        // The second name is at the front of the list, so this login counts as the same user and
        // the row seeded just before must survive. The first name then logs in as a different user
        // again, although it is already in the list.
        loginAs(second);
        QCOMPARE(ctrl()->getIsLastUser(), true);
        QCOMPARE(rows(m_root, "msgListTable"), 1);
        loginAs(first);
        QCOMPARE(ctrl()->getIsLastUser(), false);
        QCOMPARE(storedSlots(cfg()).mid(0, 3), QStringList({first, second, ""}));
        // The request carried the whole name.
        QCOMPARE(requestsOf("app_net_login_manual_request").last().value(0), first);
    }

    // A name the list cannot keep whole is refused before any request.
    void overlongNameRefused()
    {
        QVERIFY(writeCfg(cfg(), {"P"}));
        // One byte more than the 64-byte row that longNamesStayWhole() accepts.
        const QString name = QString(65, QLatin1Char('n'));
        SignalLog log(ctrl());
        ctrl()->get_hmi_user_name_pswd(name, kZhangPassword);
        QVERIFY(settle());
        QVERIFY(requestCalls().isEmpty());
        // The whole log is compared, not just searched: without isLoginingChanged, the refusal is
        // known to come before the controller enters the logging-in state.
        QCOMPARE(log.names, QStringList{"sigShowPromptInfo"});
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("The account name is too long."));
        QCOMPARE(storedSlots(cfg()).mid(0, 2), QStringList({"P", ""}));
    }

    // A file from before, with a name stored cut to 19 bytes: it loads; the
    // cut name is not taken for the whole one (it might be another account
    // sharing the prefix), and it goes once the whole name is stored.
    void cutNameFromBefore()
    {
        const QString whole = QStringLiteral("familyaccount.driver.one");
        // The stored name is the first 19 bytes of the whole one: "familyaccount." has 14 and
        // "drive" has 5.
        QVERIFY(writeCfg(cfg(), {"familyaccount.drive", "P"}));
        ctrl()->getAccountListDisplay();
        QCOMPARE(displayedNames(), QStringList({"familyaccount.drive", "P"}));
        QVERIFY(seedUserData(m_root));
        loginAs(whole);
        // The front entry is a prefix of the name logging in, yet it must not count as the last
        // user. The seeded data could belong to another account with the same beginning, so it is
        // removed.
        QCOMPARE(ctrl()->getIsLastUser(), false);
        QCOMPARE(rows(m_root, "msgListTable"), 0);
        // The whole name replaces the cut entry instead of joining it. Otherwise "P" would be in
        // the third slot and the cut name would still be in the second.
        QCOMPARE(storedSlots(cfg()).mid(0, 3), QStringList({whole, "P", ""}));
    }

    void displayStopsAtGap()
    {
        // The empty second slot ends the list, so "Q" behind it is not shown although the file
        // holds it. Code that empties a slot therefore has to close the gap. The rebuild is
        // announced with one signal.
        QVERIFY(writeCfg(cfg(), {"P", "", "Q"}));
        QSignalSpy changed(ctrl(), &CVoyantaCtrl::nameListChanged);
        ctrl()->getAccountListDisplay();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(displayedNames(), QStringList{"P"});
    }

    void userNameByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // With three names the valid indexes are 0 to 2. Both neighbours of that range, -1 and 3,
        // must give an empty name.
        QTest::newRow("first") << 0 << "P";
        QTest::newRow("last") << 2 << "R";
        QTest::newRow("past the end") << 3 << "";
        QTest::newRow("negative") << -1 << "";
    }

    void userNameByIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QVERIFY(writeCfg(cfg(), {"P", "Q", "R"}));
        ctrl()->getAccountListDisplay();
        // The index comes back as it was given even when it is out of range. That no name belongs
        // to it shows only in getUserName().
        QCOMPARE(ctrl()->setNameindex(index), index);
        QCOMPARE(ctrl()->getUserName(), name);
    }

    void deleteFrontName()
    {
        QVERIFY(writeCfg(cfg(), {"Q", "R", "P"}));
        ctrl()->getAccountListDisplay();
        ctrl()->delete_curUser_name();
        QCOMPARE(storedSlots(cfg()), QStringList({"R", "P", "", "", "", "", "", "", "", ""}));
        // The shown list is rebuilt only on request.
        QCOMPARE(displayedNames(), QStringList({"Q", "R", "P"}));
        ctrl()->getAccountListDisplay();
        QCOMPARE(displayedNames(), QStringList({"R", "P"}));

        // The shown list still holds "R" and "P" here, so the result proves that the deletion
        // works on the file. With all ten slots in use the last one has to be emptied after the
        // shift, or n9 would be stored twice.
        QVERIFY(writeCfg(cfg(), {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"}));
        ctrl()->delete_curUser_name();
        QCOMPARE(storedSlots(cfg()), QStringList({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", ""}));
    }

    // ---- manual login ----

    void successSteps()
    {
        // Starts with two counted failures, so that the 0 checked below is a real reset and not
        // the value init() wrote.
        QVERIFY(writeCfg(cfg(), {}, 2));
        SignalLog log(ctrl());
        QVERIFY(manualLogin(kZhang, kZhangPassword));

        // The first isLoginingChanged marks the start of the attempt and the second its end. The
        // phone list comes last because it is asked for after the login. Other signals may lie in
        // between, so new ones do not break this check.
        QVERIFY2(log.inOrder({"isLoginingChanged", "isLoginingChanged", "sigIsTokenChanged", "isAlreadyLoginChanged",
                              "sigIsLastUserChanged", "toShowMainPage", "sig_isMaclistChanged"}),
                 qPrintable(log.text()));
        QVERIFY(ctrl()->getTokenCode().startsWith(QLatin1String("success")));
        // "success" has 7 characters, so the token must carry something beyond that word.
        QVERIFY(ctrl()->getTokenCode().size() > 7);
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(ctrl()->getIsLogining(), false);
        // getLoginResult() stays false even after a successful login. Whether somebody is logged
        // in is told by get_isAlreadyLogin().
        QCOMPARE(ctrl()->getLoginResult(), false);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("0"));
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "locktime"), QStringLiteral("19691231000000"));
        QCOMPARE(VoyantaSim::Net::signedInAccount(), kZhang);
        // The request carried the VIN; the bound phones were asked for.
        const QList<QStringList> sent = requestsOf("app_net_login_manual_request");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(0), kZhang);
        QCOMPARE(sent.first().value(2), kVin);
        QCOMPARE(requestsOf("app_net_bt_bind_list_request").size(), 1);
    }

    // Another user's tables, lists and picture copies go; the same user's stay.
    void previousUsersData()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        // The seeding must follow the login: with an empty account list, that login finds no last
        // user and clears whatever the tables hold.
        QVERIFY(seedUserData(m_root));
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QCOMPARE(ctrl()->getIsLastUser(), true);
        for (const QString& table : userTables())
            QCOMPARE(rows(m_root, table), 1);
        QCOMPARE(pictureCopies(m_root), QStringList{"holiday 1.jpg"});

        // Loads the list into memory, and the next line makes sure it is not empty. Otherwise the
        // check after the other user's login would also pass if nothing had been cleared.
        ctrl()->selMyList();
        QVERIFY(!ctrl()->getMyList().isEmpty());
        QVERIFY(manualLogin(kAnna, kAnnaPassword));
        QCOMPARE(ctrl()->getIsLastUser(), false);
        for (const QString& table : userTables())
            QCOMPARE(rows(m_root, table), 0);
        QCOMPARE(pictureCopies(m_root), QStringList());
        QVERIFY(ctrl()->getMyList().isEmpty());
        QCOMPARE(storedSlots(cfg()).mid(0, 3), QStringList({kAnna, kZhang, ""}));
    }

    // The four tables go in one transaction: when one delete fails, none
    // is applied.
    void previousUsersTablesAllOrNothing()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QVERIFY(seedUserData(m_root));
        // The trigger makes the delete on this one table fail. It is stored in the database
        // itself, so it also acts on the controller's connection although it is created through
        // another one. sql() returns an empty string for a statement that succeeds without a row.
        QVERIFY(sql(m_root,
                    "create trigger keep_sms before delete on contactsMsgListTable "
                    "begin select raise(abort, 'kept'); end")
                    .isEmpty());
        VoyantaLogCapture capture;
        QVERIFY(manualLogin(kAnna, kAnnaPassword));
        // The trigger goes before the checks. A failing check leaves the function at once, and the
        // later cases use the same database.
        QVERIFY(sql(m_root, "drop trigger keep_sms").isEmpty());
        for (const QString& table : userTables())
            QCOMPARE(rows(m_root, table), 1);
        // The message names the position of the failing statement and the size of the batch, so a
        // statement added to or moved within that transaction changes this text.
        QVERIFY(capture.contains("CVoyantaMsgManage::writeInTransaction-->>statement 6 of 7 false!!!"));
        QVERIFY(capture.contains("CVoyantaCtrl::forgetPreviousUser-->>tables not emptied, fail"));
    }

    void firstLoginClearsData()
    {
        // init() left no account name in the file. Without a known last user, the data found is
        // treated as somebody else's and removed.
        QVERIFY(seedUserData(m_root));
        QVERIFY(manualLogin(kLina, kLinaPassword));
        QCOMPARE(ctrl()->getIsLastUser(), false);
        for (const QString& table : userTables())
            QCOMPARE(rows(m_root, table), 0);
    }

    void serviceFailure_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("otherError");
        QTest::newRow("unreachable") << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << false;
        QTest::newRow("error code") << int(APP_NET_HTTP_RESPONSE_ERROR) << true;
        // A code the controller does not know takes the same path as the error code, with the same
        // prompt and the same log line. Of these three rows, just the unreachable one comes
        // without that line.
        QTest::newRow("unknown code") << 7 << true;
    }

    void serviceFailure()
    {
        QFETCH(int, code);
        QFETCH(bool, otherError);
        // Starts at one failure and expects one afterwards: an answer that says nothing about the
        // password must neither count towards the lock nor reset the count.
        QVERIFY(writeCfg(cfg(), {}, 1));
        VoyantaLogCapture capture;
        VoyantaSim::Net::failNext(APP_NET_LOGIN_MANUAL_STATUS_RESULT, code);
        SignalLog log(ctrl());
        QVERIFY(manualLogin(kZhang, kZhangPassword));

        QCOMPARE(log.names, QStringList({"isLoginingChanged", "isLoginingChanged", "sigShowPromptInfo"}));
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
        QCOMPARE(ctrl()->getIsAutoDisappear(), true);
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("1"));
        QCOMPARE(capture.contains("---------APP_NET_LOGIN_MANUAL_STATUS_RESULT-----other error"), otherError);
    }

    // A login the service accepted and never answered ends after the login
    // time-out with the failure prompt; an answer that still comes is
    // handled whole, as a result of its own.
    void unansweredLogin_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("loggedInAfter");
        QTest::addColumn<QString>("failcountAfter");
        QTest::newRow("late success logs in") << kZhangPassword << true << "0";
        QTest::newRow("late refusal counts a failure") << "wrong" << false << "1";
    }

    void unansweredLogin()
    {
        QFETCH(QString, password);
        QFETCH(bool, loggedInAfter);
        QFETCH(QString, failcountAfter);
        QVERIFY(settle());
        // An earlier case may have left a session open. Without the logout, the check that nobody
        // is logged in after the time-out would fail for the wrong reason.
        if (ctrl()->get_isAlreadyLogin()) {
            ctrl()->set_hmi_user_logout();
            QVERIFY(settle());
        }
        // Shortens the time-out to 200 ms for this one login. It is taken back once the time-out
        // has passed, so that later logins get the usual time.
        qputenv("VOYANTA_LOGIN_TIMEOUT_MS", "200");
        VoyantaSim::Net::holdNext(APP_NET_LOGIN_MANUAL_STATUS_RESULT);
        QElapsedTimer waited;
        waited.start();
        ctrl()->get_hmi_user_name_pswd(kZhang, password);
        // Checked before the event loop runs again, so the state must be set within the call
        // itself.
        QVERIFY(ctrl()->getIsLogining());
        QVERIFY(VoyantaTestHost::spinUntil([] { return !ctrl()->getIsLogining(); }, 5000));
        qunsetenv("VOYANTA_LOGIN_TIMEOUT_MS");
        // 190 instead of 200 leaves 10 ms for a timer that fires a little early; Qt's coarse
        // timers may be off by 5 percent.
        QVERIFY2(waited.elapsed() >= 190, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Internet abnormal"));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), false);
        // The time-out does not count as a wrong password. The failure in the second row is
        // counted only when the late refusal arrives.
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("0"));
        QCOMPARE(VoyantaSim::Net::heldCount(), 1);

        // The log starts after the time-out, so it holds just what the late answer causes.
        SignalLog log(ctrl());
        QCOMPARE(VoyantaSim::Net::releaseHeld(APP_NET_LOGIN_MANUAL_STATUS_RESULT), 1);
        QVERIFY(settle());
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(ctrl()->get_isAlreadyLogin(), loggedInAfter);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), failcountAfter);
        if (loggedInAfter) {
            QVERIFY2(log.inOrder({"sigIsTokenChanged", "isAlreadyLoginChanged", "sigIsLastUserChanged",
                                  "toShowMainPage", "sig_isMaclistChanged"}),
                     qPrintable(log.text()));
            QCOMPARE(storedSlots(cfg()).value(0), kZhang);
            QCOMPARE(VoyantaSim::Net::signedInAccount(), kZhang);
        } else {
            QCOMPARE(log.count("sigToShowLoginAgain"), 1);
        }
    }

    // ---- failure lock ----

    // Three wrong passwords lock; a fourth attempt during the lock sends
    // nothing; the lock runs out; a success resets the stored lock.
    void threeFailuresLock()
    {
        SignalLog log(ctrl());
        for (int i = 1; i <= 2; ++i) {
            log.clear();
            QVERIFY(manualLogin(kZhang, QStringLiteral("wrong")));
            // Exact lists are compared here: the first two failures ask for the login again and
            // neither emit isLockChanged nor show a prompt.
            QCOMPARE(log.names, QStringList({"isLoginingChanged", "isLoginingChanged", "sigToShowLoginAgain"}));
            QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QString::number(i));
            QCOMPARE(ctrl()->getisLoginLock(), false);
        }

        log.clear();
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(manualLogin(kZhang, QStringLiteral("wrong")));
        // With the third failure sigToShowLoginAgain gives way to the lock and its prompt. A
        // changed number of isLockChanged signals fails this check too.
        QCOMPARE(log.names, QStringList({"isLoginingChanged", "isLoginingChanged", "isLockChanged", "isLockChanged",
                                         "sigShowPromptInfo"}));
        QCOMPARE(ctrl()->getisLoginLock(), true);
        QCOMPARE(ctrl()->getPromptInfo(), lockPrompt("0.5"));
        QCOMPARE(ctrl()->getIsAutoDisappear(), false);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("3"));
        const QDateTime lockEnd = QDateTime::fromString(cfgValue(cfg(), "LoginFailInfo", "locktime"),
                                                        QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(lockEnd.isValid());
        // Half an hour is 1800 seconds. The two seconds of tolerance cover the fraction lost in a
        // stamp with second precision and the time the login itself takes.
        QVERIFY(qAbs(before.secsTo(lockEnd) - 1800) <= 2);

        // Locked: even the right password is not sent.
        VoyantaSim::Net::clearRequests();
        // Clears the flag in memory but not the stored lock. The attempt below can therefore be
        // refused only if the controller looks at the stored lock again, which also sets the flag
        // back to true.
        ctrl()->setloginToUnlock();
        log.clear();
        ctrl()->get_hmi_user_name_pswd(kZhang, kZhangPassword);
        QVERIFY(settle());
        QVERIFY(requestCalls().isEmpty());
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(ctrl()->getisLoginLock(), true);
        QCOMPARE(log.names, QStringList({"isLockChanged", "sigShowPromptInfo"}));
        // Just after the lock began, the rest is 30 minutes 0 seconds at most and soon 29 minutes
        // 59 seconds, so both minute values are accepted.
        QVERIFY2(QRegularExpression("^Password is incorrect\\.Please try again after0hour(29|30)minutes\\d+seconds$")
                     .match(ctrl()->getPromptInfo())
                     .hasMatch(),
                 qPrintable(ctrl()->getPromptInfo()));
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("3"));

        // Time passes: the lock end lies behind.
        QVERIFY(writeCfg(cfg(), storedSlots(cfg()), 3, lockTimeText(QDateTime::currentDateTime().addSecs(-5))));
        ctrl()->judgeRemainingTime();
        QCOMPARE(ctrl()->getisLoginLock(), false);

        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("0"));
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "locktime"), QStringLiteral("19691231000000"));
    }

    // After a lock ran out (without judgeRemainingTime) the next wrong
    // password counts and locks again, longer.
    void expiredLockCountsAgain()
    {
        QVERIFY(writeCfg(cfg(), {}, 3, lockTimeText(QDateTime::currentDateTime().addSecs(1800))));
        ctrl()->judgeRemainingTime();
        QCOMPARE(ctrl()->getisLoginLock(), true);
        // The flag in memory still says locked while the stored end has already passed. The
        // request sent below shows that the stored end decides, not the old flag.
        QVERIFY(writeCfg(cfg(), {}, 3, lockTimeText(QDateTime::currentDateTime().addSecs(-1))));

        QVERIFY(manualLogin(kZhang, QStringLiteral("wrong")));
        QCOMPARE(requestsOf("app_net_login_manual_request").size(), 1);
        // An expired lock does not reset the count: it goes on from 3 to 4, and the fourth failure
        // locks for an hour instead of half an hour.
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("4"));
        QCOMPARE(ctrl()->getPromptInfo(), lockPrompt("1"));
        QCOMPARE(ctrl()->getisLoginLock(), true);
    }

    void lockTable_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<int>("lockSeconds");
        QTest::addColumn<QString>("hours");

        // The lock doubles with each failure from the third on: 1800 seconds, then 3600, up to
        // 57600 for the eighth. The ninth would give 32 hours and is held at 24.
        QTest::newRow("third") << 2 << 3 << 1800 << "0.5";
        QTest::newRow("fourth") << 3 << 4 << 3600 << "1";
        QTest::newRow("fifth") << 4 << 5 << 7200 << "2";
        QTest::newRow("sixth") << 5 << 6 << 14400 << "4";
        QTest::newRow("seventh") << 6 << 7 << 28800 << "8";
        QTest::newRow("eighth") << 7 << 8 << 57600 << "16";
        QTest::newRow("ninth") << 8 << 9 << 86400 << "24";
        QTest::newRow("tenth") << 9 << 10 << 86400 << "24";
        // From 10 the count goes back to 9, and from 9 to 10 again, so it stays between these two
        // values, which both lock for 24 hours.
        QTest::newRow("eleventh swings back to 9") << 10 << 9 << 86400 << "24";
    }

    void lockTable()
    {
        QFETCH(int, storedBefore);
        QFETCH(int, storedAfter);
        QFETCH(int, lockSeconds);
        QFETCH(QString, hours);
        // The stored lock end lies a minute in the past, because a failure reported during a
        // running lock is not counted.
        QVERIFY(writeCfg(cfg(), {"P"}, storedBefore, lockTimeText(QDateTime::currentDateTime().addSecs(-60))));
        SignalLog log(ctrl());
        const QDateTime before = QDateTime::currentDateTime();

        // Called directly and not through a login, which is why the expected signals below contain
        // no isLoginingChanged.
        ctrl()->loginManualFailCount3times();

        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QString::number(storedAfter));
        const QDateTime lockEnd = QDateTime::fromString(cfgValue(cfg(), "LoginFailInfo", "locktime"),
                                                        QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(qAbs(before.secsTo(lockEnd) - lockSeconds) <= 2);
        QCOMPARE(ctrl()->getPromptInfo(), lockPrompt(hours));
        QCOMPARE(ctrl()->getisLoginLock(), true);
        QCOMPARE(log.names, QStringList({"isLockChanged", "isLockChanged", "sigShowPromptInfo"}));
        QCOMPARE(cfgValue(cfg(), "AccountList", "name0"), QStringLiteral("P"));
    }

    // A failure reported while locked changes nothing stored and shows the
    // lock prompt again.
    void failureWhileLocked()
    {
        const QString lockEnd = lockTimeText(QDateTime::currentDateTime().addSecs(3600));
        QVERIFY(writeCfg(cfg(), {}, 4, lockEnd));
        // Brings the flag in memory in line with the lock just written, so that the failure is
        // reported to a controller that knows it is locked.
        ctrl()->judgeRemainingTime();
        QVERIFY(ctrl()->getisLoginLock());
        SignalLog log(ctrl());
        ctrl()->loginManualFailCount3times();
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("4"));
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "locktime"), lockEnd);
        QCOMPARE(log.names, QStringList({"isLockChanged", "sigShowPromptInfo"}));
        // The prompt is the one with whole hours that lockTable() expects for a count of 4, not
        // the one that spells out hours, minutes and seconds.
        QCOMPARE(ctrl()->getPromptInfo(), lockPrompt("1"));
    }

    // No lock end lies more than a day ahead, whatever the file says (a
    // clock set back, a damaged file): the bounded end is written back and
    // the lock still holds until then.
    void lockEndBounded_data()
    {
        QTest::addColumn<QString>("stored"); // "+<seconds>" from now, or a stamp
        QTest::newRow("2099") << "20991231235959";
        // 31536000 seconds are 365 days. The row below uses 86460, a day (86400) plus 60 seconds,
        // to test close above the bound.
        QTest::newRow("a year ahead (clock set back)") << "+31536000";
        QTest::newRow("a day and a minute ahead") << "+86460";
    }

    void lockEndBounded()
    {
        QFETCH(QString, stored);
        const QDateTime before = QDateTime::currentDateTime();
        // An entry with a plus sign is an offset and becomes a stamp only here, counted from the
        // same moment as the check below. Any other entry goes into the file as it stands.
        const QString end = stored.startsWith(QLatin1Char('+'))
                                ? lockTimeText(before.addSecs(stored.mid(1).toLongLong()))
                                : stored;
        QVERIFY(writeCfg(cfg(), {"P"}, 9, end));
        ctrl()->judgeRemainingTime();
        QCOMPARE(ctrl()->getisLoginLock(), true);
        const QDateTime written = QDateTime::fromString(cfgValue(cfg(), "LoginFailInfo", "locktime"),
                                                        QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(written.isValid());
        // The judgement has rewritten the file: the end now lies 86400 seconds, one day, after the
        // start of the test, whichever value was stored.
        QVERIFY2(qAbs(before.secsTo(written) - 86400) <= 2, qPrintable(written.toString()));
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("9"));
        ctrl()->setLogfailRemainingTimeText();
        // The rest is exactly 24 hours if no full second is lost, otherwise 23 hours 59 minutes
        // and 50 to 59 seconds.
        QVERIFY2(QRegularExpression(
                     "^Password is incorrect\\.Please try again after(24hour0minutes0|23hour59minutes5\\d)seconds$")
                     .match(ctrl()->getPromptInfo())
                     .hasMatch(),
                 qPrintable(ctrl()->getPromptInfo()));
        // Still the lock: the right password is not sent.
        ctrl()->get_hmi_user_name_pswd(kZhang, kZhangPassword);
        QVERIFY(settle());
        QVERIFY(requestsOf("app_net_login_manual_request").isEmpty());
        QCOMPARE(storedSlots(cfg()).value(0), QStringLiteral("P"));
    }

    // voyanta.cfg turns unreadable: the lock this run counts and starts is
    // kept in memory, and the file is made anew from its template with the
    // lock written into it; the damaged file is kept aside.
    void damagedFileKeepsLock_data()
    {
        QTest::addColumn<int>("failuresBefore"); // failures counted while the file was sound
        QTest::newRow("damaged before the third failure") << 2;
        QTest::newRow("damaged during the lock") << 3;
    }

    void damagedFileKeepsLock()
    {
        QFETCH(int, failuresBefore);
        // Files kept aside by an earlier row stay in the directory, so the new one is found by
        // comparing the names before and after.
        const QStringList asideBefore = QDir(m_root.configDir()).entryList({"voyanta.cfg.damaged-*"}, QDir::Files);
        for (int i = 0; i < failuresBefore; ++i)
            QVERIFY(manualLogin(kZhang, QStringLiteral("wrong")));
        // The section header is never closed, and the bytes 0xff and 0xfe cannot occur in valid
        // UTF-8.
        const QByteArray damaged("[AccountList\nname0=P\n\xff\xfe[[\n");
        {
            // The inner block closes the file, and so writes it out, before the controller reads
            // it again.
            QFile f(cfg());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(damaged), qint64(damaged.size()));
        }
        const QDateTime before = QDateTime::currentDateTime();
        // In the first row this runs once, and the failure becomes the third only if the count of
        // 2 was kept in memory. In the second row it does not run, since the lock already exists.
        for (int i = failuresBefore; i < 3; ++i)
            QVERIFY(manualLogin(kZhang, QStringLiteral("wrong")));
        QCOMPARE(ctrl()->getisLoginLock(), true);

        // The next attempt, with the right password, goes nowhere.
        VoyantaSim::Net::clearRequests();
        ctrl()->get_hmi_user_name_pswd(kZhang, kZhangPassword);
        QVERIFY(settle());
        QVERIFY(requestsOf("app_net_login_manual_request").isEmpty());

        // The file is the template again, holding the lock.
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("3"));
        const QDateTime end = QDateTime::fromString(cfgValue(cfg(), "LoginFailInfo", "locktime"),
                                                    QStringLiteral("yyyyMMddhhmmss"));
        // In the second row the lock began before this moment was taken, so the distance can be a
        // little under 1800 seconds; the tolerance is wider for that reason.
        QVERIFY2(end.isValid() && qAbs(before.secsTo(end) - 1800) <= 5, qPrintable(end.toString()));
        // The damaged text has no such section, so this value can come only from the file made
        // anew.
        QCOMPARE(cfgValue(cfg(), "NetWorkType", "type"), QStringLiteral("2"));
        const QStringList aside = QDir(m_root.configDir()).entryList({"voyanta.cfg.damaged-*"}, QDir::Files);
        QCOMPARE(aside.size(), asideBefore.size() + 1);
        QString added;
        for (const QString& name : aside) {
            if (!asideBefore.contains(name))
                added = name;
        }
        QFile kept(m_root.configDir() + QLatin1Char('/') + added);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);

        // A later success resets the lock in the new file.
        ctrl()->setloginToUnlock();
        QVERIFY(writeCfg(cfg(), {}, 3, lockTimeText(QDateTime::currentDateTime().addSecs(-1))));
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        QCOMPARE(ctrl()->get_isAlreadyLogin(), true);
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QStringLiteral("0"));
    }

    void remainingTimeText_data()
    {
        QTest::addColumn<int>("secondsAhead");
        QTest::addColumn<QString>("shown");
        // 3725 seconds are 3600 + 2 x 60 + 5.
        QTest::newRow("1 h 2 min 5 s") << 3725 << "1hour2minutes5seconds";
        // 90000 seconds are 25 hours; the text shows the bounded rest of 24 hours, not the stored
        // one.
        QTest::newRow("over a day shows 24 h") << 90000 << "24hour0minutes0seconds";
        QTest::newRow("last second") << 1 << "0hour0minutes1seconds";
        QTest::newRow("just under a day") << 86399 << "23hour59minutes59seconds";
    }

    void remainingTimeText()
    {
        QFETCH(int, secondsAhead);
        QFETCH(QString, shown);
        alignToSecond();
        // Written with second precision: one second more than wanted, which
        // the read-back (within the same second) truncates to the wanted value.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime whole = now.addMSecs(-now.time().msec());
        // With the clock at 12:00:00.100 and 5 seconds wanted, the end is written as 12:00:06.
        // That is 5.9 seconds ahead and is cut to 5. alignToSecond() leaves about 750 ms until the
        // next full second, in which the value must be read back.
        QVERIFY(writeCfg(cfg(), {}, 5, lockTimeText(whole.addSecs(secondsAhead + 1))));
        QSignalSpy lock(ctrl(), &CVoyantaCtrl::isLockChanged);
        ctrl()->setLogfailRemainingTimeText();
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("Password is incorrect.Please try again after") + shown);
        QCOMPARE(ctrl()->getIsAutoDisappear(), false);
        // Building the text must not judge the lock as well, so isLockChanged stays silent.
        QCOMPARE(lock.count(), 0);
    }

    void judgeRemainingTime_data()
    {
        QTest::addColumn<int>("endOffset"); // seconds from the current whole second
        QTest::addColumn<QString>("rawEnd");
        QTest::addColumn<bool>("locked");
        QTest::newRow("an hour ahead") << 3600 << "" << true;
        // The clock is 50 to 249 ms into its second, so this end lies less than one second ahead.
        // Whole seconds would give 0, yet the lock must still hold.
        QTest::newRow("at the lock end") << 1 << "" << true;
        QTest::newRow("a second after") << -1 << "" << false;
        QTest::newRow("reset value") << 0 << "19691231000000" << false;
        QTest::newRow("unparsable end counts as unlocked") << 0 << "garbage" << false;
        // An empty rawEnd already means "use endOffset", so a really empty lock end needs this
        // marker, which the test turns into an empty string.
        QTest::newRow("empty end counts as unlocked") << 0 << "<empty>" << false;
    }

    void judgeRemainingTime()
    {
        QFETCH(int, endOffset);
        QFETCH(QString, rawEnd);
        QFETCH(bool, locked);
        alignToSecond();
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime whole = now.addMSecs(-now.time().msec());
        QString end = rawEnd.isEmpty() ? lockTimeText(whole.addSecs(endOffset)) : rawEnd;
        if (end == QLatin1String("<empty>"))
            end.clear();
        QVERIFY(writeCfg(cfg(), {}, 3, end));
        QSignalSpy lock(ctrl(), &CVoyantaCtrl::isLockChanged);
        ctrl()->judgeRemainingTime();
        QCOMPARE(ctrl()->getisLoginLock(), locked);
        // The signal comes once per judgement even if the state stays the same: init() has
        // unlocked the controller, and the unlocked rows expect it too.
        QCOMPARE(lock.count(), 1);

        // The manual login follows the same judgement.
        VoyantaSim::Net::clearRequests();
        if (!locked) // the answer is not the point; keep the session as it is
            VoyantaSim::Net::failNext(APP_NET_LOGIN_MANUAL_STATUS_RESULT, APP_NET_HTTP_RESPONSE_UNREACHABLE);
        ctrl()->get_hmi_user_name_pswd(kZhang, kZhangPassword);
        QVERIFY(settle());
        QCOMPARE(requestsOf("app_net_login_manual_request").size(), locked ? 0 : 1);
        QCOMPARE(ctrl()->getIsLogining(), false);
    }

    void unlockSlot()
    {
        QVERIFY(writeCfg(cfg(), {}, 3, lockTimeText(QDateTime::currentDateTime().addSecs(600))));
        ctrl()->judgeRemainingTime();
        QVERIFY(ctrl()->getisLoginLock());
        QSignalSpy lock(ctrl(), &CVoyantaCtrl::isLockChanged);
        ctrl()->setloginToUnlock();
        QCOMPARE(lock.count(), 1);
        QCOMPARE(ctrl()->getisLoginLock(), false);
        // The stored lock is untouched, and still refuses a login.
        QVERIFY(!cfgValue(cfg(), "LoginFailInfo", "locktime").startsWith(QLatin1String("1969")));
        ctrl()->get_hmi_user_name_pswd(kZhang, kZhangPassword);
        QVERIFY(settle());
        QVERIFY(requestsOf("app_net_login_manual_request").isEmpty());
        QCOMPARE(ctrl()->getisLoginLock(), true);
    }

    void warningsBeforeTheLock_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("first") << 1;
        QTest::newRow("second") << 2;
    }

    void warningsBeforeTheLock()
    {
        QFETCH(int, count);
        // One failure fewer is stored, so the call below brings the count to exactly the value of
        // the row.
        QVERIFY(writeCfg(cfg(), {}, count - 1));
        // A known text is set so that the last check can tell that no new prompt replaced it. It
        // is set before the log starts, to keep anything it emits out of the list.
        ctrl()->showPromptInfo(QStringLiteral("before"), true);
        SignalLog log(ctrl());
        ctrl()->loginManualFailCount3times();
        QCOMPARE(log.names, QStringList{"sigToShowLoginAgain"});
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "failcount"), QString::number(count));
        // The lock end is only written from the third failure on.
        QCOMPARE(cfgValue(cfg(), "LoginFailInfo", "locktime"), QStringLiteral("19691231000000"));
        QCOMPARE(ctrl()->getPromptInfo(), QStringLiteral("before"));
    }

    void noPromptWithoutFailures()
    {
        QVERIFY(manualLogin(kZhang, kZhangPassword)); // the count is 0 again
        SignalLog log(ctrl());
        ctrl()->setlogfailtimesText();
        QVERIFY2(log.names.isEmpty(), qPrintable(log.text()));
    }

    // ---- the Chinese translation shipped inside the plug-in ----

    void chineseTranslation()
    {
        QTranslator translator;
        // Looks in the plug-in's resources for the name, the separator and the locale, as in
        // voyantaCtrl_zh_CN; QTranslator falls back to shorter forms such as voyantaCtrl_zh.
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("voyantaCtrl"),
                                QStringLiteral("_"), QStringLiteral(":/voyanta/i18n")));
        QVERIFY(QCoreApplication::installTranslator(&translator));

        alignToSecond();
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime whole = now.addMSecs(-now.time().msec());
        // One second more than wanted, as in remainingTimeText(): 3726 is read back as 3725, which
        // is 1 hour, 2 minutes and 5 seconds.
        QVERIFY(writeCfg(cfg(), {}, 3, lockTimeText(whole.addSecs(3726))));
        ctrl()->setLogfailRemainingTimeText();
        // The controller keeps just the latest prompt, so each text is copied before the next step
        // replaces it. The comparisons follow once the translator is removed.
        const QString remaining = ctrl()->getPromptInfo();
        // Replaces the running lock with a count of 2, so that the next failure is counted as the
        // third and gives the half-hour prompt.
        QVERIFY(writeCfg(cfg(), {}, 2));
        ctrl()->loginManualFailCount3times();
        const QString lock = ctrl()->getPromptInfo();
        VoyantaSim::Net::setOffline(true);
        // Removes the lock that the step before has stored. With it, the login would be refused
        // locally and show the lock prompt instead of the network one.
        QVERIFY(writeCfg(cfg(), {}));
        QVERIFY(manualLogin(kZhang, kZhangPassword));
        VoyantaSim::Net::setOffline(false);
        const QString offline = ctrl()->getPromptInfo();
        ctrl()->get_hmi_user_name_pswd(QString(65, QLatin1Char('n')), kZhangPassword);
        const QString tooLong = ctrl()->getPromptInfo();
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(remaining, QStringLiteral("密码错误，请在1小时2分钟5秒后重试。"));
        QCOMPARE(offline, QStringLiteral("网络异常"));
        QCOMPARE(lock, QStringLiteral("密码错误，请在0.5小时后重试。"));
        QCOMPARE(tooLong, QStringLiteral("账号名称过长。"));
    }

    // ---- last: a client that refuses requests ----

    // A request the client refuses at once gets no answer: the controller
    // must not stay "logging in". Runs last: the session is gone afterwards.
    void refusedRequestEndsLoggingIn()
    {
        // Lets earlier work finish first, so that the client has nothing pending when it is
        // detached.
        QVERIFY(settle());
        app_net_dettach(CVoyantaLib::instance()->appNet());
        SignalLog log(ctrl());
        ctrl()->get_hmi_user_name_pswd(kZhang, kZhangPassword);
        // Checked without settling: no answer will come, so the state must already be back when
        // the call returns. The two isLoginingChanged signals are its start and its end.
        QCOMPARE(ctrl()->getIsLogining(), false);
        QCOMPARE(log.count("isLoginingChanged"), 2);
        QVERIFY(requestCalls().isEmpty());
    }
};

// Runs the tests with a QCoreApplication, which is enough for the event loop and the translator;
// no display is needed. The moc file is included below because the class with Q_OBJECT is defined
// in this source file.
QTEST_GUILESS_MAIN(tst_Login)
#include "tst_login.moc"
