// Phone contacts, the letter bar and SMS to contacts, end to end: answers
// come from the account client stand-in on its own thread and reach the
// controller through the blocking delivery, as on the head unit; the tables
// are read back through a second database connection.
#include <QtTest>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

#include "CListModel.h"
#include "CVoyantaContactsDiaMsg.h"
#include "CVoyantaCtrl.h"
#include "ChatTestDb.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_net_sim.h"
#include "sim/qor_sim.h"

using VoyantaTestHost::requestsOf;
using VoyantaTestHost::settle;
using VoyantaTestHost::spinUntil;
namespace Net = VoyantaSim::Net;

namespace {

// The world of this suite (contacts_world.json beside it): the contacts of
// "zhou" in the order the service delivers them, with double quotes that
// never reach the screen or the table and apostrophes and SQL that are kept.
const char kZhang[] = "13800000001";
const char kAnna[] = "+49 151 2345";

// Joins the fields of each row with a bar, so that a whole model compares as one list of strings.
// An object that is null or not a CListModel gives the row "<no model>", while an empty model
// gives an empty list, so the two cannot be confused in a comparison.
QStringList modelRows(QObject* object)
{
    QStringList rows;
    auto* model = qobject_cast<CListModel*>(object);
    if (!model)
        return {QStringLiteral("<no model>")};
    for (int r = 0; r < model->count(); ++r) {
        QStringList fields;
        for (int f = 0; f < model->fieldCount(); ++f)
            fields << model->text(r, f);
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Records, in emission order, the names of the controller signals it tracks;
// the connections end with the object.
class SignalOrder : public QObject
{
public:
    // Fits a signal with arguments as well, because the connected lambda takes none and Qt drops
    // the extra ones. All tracked signals write to the same list, which is what shows their order
    // relative to each other.
    template <typename Signal>
    void track(CVoyantaCtrl* ctrl, Signal signal, const QString& name)
    {
        connect(ctrl, signal, this, [this, name] { order << name; });
    }
    QStringList order;
};

} // namespace

// Qt Test runs the slots in the order declared here, and the first and last tests depend on it.
// One controller and one database connection serve the whole run, and init() does not empty the
// contact table, so a test that needs certain contacts calls syncAs() first.
class TestContacts : public VoyantaControllerSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    // Has to stay ahead of the tests that synchronise or read a list, since the models they build
    // stay with the controller.
    void nothingBuiltYet();

    void synchronisation();
    void letterBar_data();
    void letterBar();
    void answerWithoutContacts();
    void failedSynchronisation_data();
    void failedSynchronisation();
    void modelRolesForQml();
    void modelsKeptAcrossRefreshes();

    void smsOutcomes_data();
    void smsOutcomes();
    void smsInFlightKeepTheirTexts();
    void smsWithoutCurrentPhone();
    void conversationList();
    void dialogView();
    void dialogItemSettersNotify_data();
    void dialogItemSettersNotify();

    void deletions();
    void cleaningKeepsSmsWhenContactsStay();

private:
    void syncAs(const QString& account);
    CVoyantaCtrl* ctrl() const { return m_ctrl; }

    std::unique_ptr<Db> m_db;
};

// Qt Test runs none of the tests when a check fails here, so they can rely on the world, the
// controller and m_db being in place.
void TestContacts::initTestCase()
{
    QVERIFY(prepareSuite());
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QString error;
    QVERIFY2(Net::loadWorldFile(QStringLiteral(VOYANTA_CONTACTS_WORLD), &error), qPrintable(error));
    QVERIFY(publishController());
    Net::setLatencyMs(1);
    m_db.reset(new Db);
    QVERIFY(m_db->handle());
}

// Runs before every test and every data row. It settles first and clears the request list, the
// messages and the log afterwards, so that work left under way by the previous test is not counted
// in the next one.
void TestContacts::init()
{
    QVERIFY(settle());
    // The network settings are put back here because a reset at the end of a test would be skipped
    // when a check fails: QVERIFY and QCOMPARE return at once.
    Net::setOffline(false);
    Net::setLatencyMs(1);
    QVERIFY(Net::signIn("zhou"));
    Net::clearRequests();
    QVERIFY(m_db->exec("delete from contactsMsgListTable"));
    m_log->clear();
}

// Synchronises the contacts of `account` and waits for the answer.
void TestContacts::syncAs(const QString& account)
{
    // A failed check in this helper returns only from the helper. The test is marked as failed,
    // but the calling slot carries on with its next line.
    QVERIFY(Net::signIn(account));
    QSignalSpy done(ctrl(), &CVoyantaCtrl::isSynchroPopupDisplayChanged);
    ctrl()->setIsSynchroPopupDisplay(true);
    ctrl()->selectPhoneBookList();
    // wait() counts only emissions that arrive after it is entered. The one caused by opening the
    // popup above is already past, so the wait ends with the one that closes the popup after the
    // answer, or fails on a timeout.
    QVERIFY(done.wait());
    QVERIFY(settle());
}

// ---- before anything was read -------------------------------------------------------

void TestContacts::nothingBuiltYet()
{
    // The letter bar has no model to point into yet, and no conversation
    // list has been read.
    for (const char* letter : {"#", "A", "M", "Z"})
        QCOMPARE(ctrl()->getVYInitialSearchIndex(QString::fromLatin1(letter)), 0);
    QCOMPARE(ctrl()->getContactsAllMsgCount(), 0);
    QVERIFY(ctrl()->getvoyantaContactsMsgDiaListModel().isEmpty());
}

// ---- synchronisation ----------------------------------------------------------------

void TestContacts::synchronisation()
{
    SignalOrder signalOrder;
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigSynchroSuccessChanged, "success");
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigSynchroFaildChanged, "failed");
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigContactsNotuploadChanged, "notUploaded");
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigUpdateDBChanged, "updateDB");
    signalOrder.track(ctrl(), &CVoyantaCtrl::isSynchroPopupDisplayChanged, "popup");
    syncAs("zhou");
    // The first popup entry is syncAs() opening it, the last is the answer closing it. Success is
    // announced before the database update, and neither failed nor notUploaded may appear.
    QCOMPARE(signalOrder.order, QStringList({"popup", "success", "updateDB", "popup"}));
    QCOMPARE(ctrl()->getIsSynchroPopupDisplay(), false);
    QCOMPARE(requestsOf("app_net_mail_list_query").size(), 1);

    // The server model in the order received, double quotes gone.
    const QStringList received{"张伟|13800000001",
                               "anna|+49 151 2345",
                               "Bob the O'Neil|13900000003",
                               "8哥|13800000004",
                               "|13800000005",
                               "李娜|13800000006",
                               "Robert'); DROP TABLE contactsListTable;--|13800000007",
                               "阿姨|13800000008",
                               "Émile|13800000009",
                               "zoe|13800000010"};
    // The contact without a name keeps its row, which then starts with the bar.
    QCOMPARE(modelRows(ctrl()->voyantaPhoneBookListModel()), received);

    // Every column as stored.
    const QList<QStringList> stored = m_db->query(
        "select id,uid,name,phone,userid,isuser,pinyin,isletter from contactsListTable order by cast(id as integer)");
    // The query casts the id to a number because compared as text 10 would come right after 1, and
    // the positions used below would shift. The size is checked first since at() must stay inside
    // the list.
    QCOMPARE(stored.size(), 10);
    QCOMPARE(stored.at(0), QStringList({"1", "701", "张伟", "13800000001", "20001", "1", "zhangwei", "1"}));
    QCOMPARE(stored.at(2),
             QStringList({"3", "703", "Bob the O'Neil", "13900000003", "20003", "1", "Bob the O'Neil", "1"}));
    // The userid 0 goes with isuser 0. The pinyin 8ge starts with a digit, so isletter is 0 and
    // the contact belongs behind the letters.
    QCOMPARE(stored.at(3), QStringList({"4", "704", "8哥", "13800000004", "0", "0", "8ge", "0"}));
    // An empty name has no first letter, so isletter is 0 here too, although this contact has an
    // account and isuser is 1.
    QCOMPARE(stored.at(4), QStringList({"5", "705", "", "13800000005", "20005", "1", "", "0"}));
    QCOMPARE(stored.at(6).value(2), QString("Robert'); DROP TABLE contactsListTable;--"));
    // mid(6) leaves the last two columns, pinyin and isletter. The accented first letter is
    // outside a to z, so the contact counts as one without a letter.
    QCOMPARE(stored.at(8).mid(6), QStringList({"Émile", "0"}));
    QVERIFY(m_log->contains("vYphoneBookListModelDataSet---name_pinyin= zhangwei"));

    // The database model: "a" to "z", store order within a letter, the rest last.
    const QStringList byLetter{"anna|+49 151 2345",
                               "阿姨|13800000008",
                               "Bob the O'Neil|13900000003",
                               "李娜|13800000006",
                               "Robert'); DROP TABLE contactsListTable;--|13800000007",
                               "张伟|13800000001",
                               "zoe|13800000010",
                               "8哥|13800000004",
                               "|13800000005",
                               "Émile|13800000009"};
    // Upper and lower case share a section, which puts Bob between 阿姨 and 李娜. Under z, 张伟 was
    // stored first and zoe tenth, so 张伟 leads; the rest, stored fourth, fifth and ninth, keep that
    // order at the end.
    QCOMPARE(modelRows(ctrl()->property("getPhoneListFromDB").value<QObject*>()), byLetter);
    // Read again: rebuilt, not appended.
    QCOMPARE(modelRows(ctrl()->getPhoneListFromDB()), byLetter);
    // A contact name containing a DROP TABLE statement has been stored and read back by now. The
    // unchanged number of tables shows that it was handled as text.
    QCOMPARE(m_db->scalar("select count(*) from sqlite_master where type='table'"), QString("5"));

    // A second synchronisation replaces, never adds.
    syncAs("zhou");
    QCOMPARE(m_db->scalar("select count(*) from contactsListTable"), QString("10"));
    QCOMPARE(modelRows(ctrl()->voyantaPhoneBookListModel()), received);
}

void TestContacts::letterBar_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("row");

    // zhou's model: 0 anna, 1 阿姨, 2 Bob, 3 李娜, 4 Robert, 5 张伟, 6 zoe, 7.. "#".
    QTest::newRow("first letter") << "zhou"
                                  << "A" << 0;
    QTest::newRow("present letter") << "zhou"
                                    << "B" << 2;
    // No contact starts with C, and the next letter in use is L, at row 3.
    QTest::newRow("absent letter: next present") << "zhou"
                                                 << "C" << 3;
    // Robert at row 4 lies before S, and no contact starts with S to Y, so the answer is the first
    // Z row.
    QTest::newRow("absent letter further on") << "zhou"
                                              << "S" << 5;
    // Two contacts share Z, in rows 5 and 6; the answer is the first of them.
    QTest::newRow("last letter") << "zhou"
                                 << "Z" << 5;
    QTest::newRow("#") << "zhou"
                       << "#" << 7;
    // Anything but a single capital from A to Z is answered like "#": row 7, the first one behind
    // the seven letter rows.
    QTest::newRow("lower case is not a letter") << "zhou"
                                                << "a" << 7;
    QTest::newRow("two letters") << "zhou"
                                 << "AB" << 7;
    QTest::newRow("empty text") << "zhou"
                                << "" << 7;
    // letters' model: 0 anna, 1 Bob; nothing after "B".
    QTest::newRow("no # section: #") << "letters"
                                     << "#" << 0;
    // With neither a later letter nor a "#" section to go to, the answer falls back to row 0. The
    // count, 2, would lie outside the model.
    QTest::newRow("no # section: later letter") << "letters"
                                                << "C" << 0;
    QTest::newRow("no # section: B") << "letters"
                                     << "B" << 1;
    QTest::newRow("nobody: A") << "nobody"
                               << "A" << 0;
}

void TestContacts::letterBar()
{
    QFETCH(QString, account);
    QFETCH(QString, letter);
    QFETCH(int, row);
    syncAs(account);
    // The list is read from the database before the lookup, so that the expected row is held
    // against the model of the account just synchronised.
    auto* model = qobject_cast<CListModel*>(ctrl()->getPhoneListFromDB());
    QVERIFY(model);
    QCOMPARE(ctrl()->getVYInitialSearchIndex(letter), row);
    // For an account without contacts the answer is 0 although no row 0 exists, so the range is
    // checked only for a filled model.
    if (model->count() > 0)
        QVERIFY(row < model->count());
}

void TestContacts::answerWithoutContacts()
{
    // Contacts are loaded first, since otherwise an emptied table and a kept model would look the
    // same as ones that were never filled.
    syncAs("zhou");
    QCOMPARE(modelRows(ctrl()->getPhoneListFromDB()).size(), 10);

    SignalOrder signalOrder;
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigSynchroSuccessChanged, "success");
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigSynchroFaildChanged, "failed");
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigContactsNotuploadChanged, "notUploaded");
    signalOrder.track(ctrl(), &CVoyantaCtrl::sigUpdateDBChanged, "updateDB");
    signalOrder.track(ctrl(), &CVoyantaCtrl::isSynchroPopupDisplayChanged, "popup");
    syncAs("nobody");
    // An answer without contacts is still a success: notUploaded comes in addition to success and
    // updateDB, not in place of them, and failed stays out.
    QCOMPARE(signalOrder.order, QStringList({"popup", "success", "notUploaded", "updateDB", "popup"}));
    QCOMPARE(ctrl()->getIsSynchroPopupDisplay(), false);
    // The server model keeps the last contacts; the table is empty.
    QCOMPARE(modelRows(ctrl()->voyantaPhoneBookListModel()).size(), 10);
    // This is the difference from a failed synchronisation, which leaves the ten stored contacts
    // as they are.
    QCOMPARE(m_db->scalar("select count(*) from contactsListTable"), QString("0"));
    QCOMPARE(modelRows(ctrl()->getPhoneListFromDB()), QStringList());

    ctrl()->vYPphoneBookListModelClear();
    QCOMPARE(modelRows(ctrl()->voyantaPhoneBookListModel()), QStringList());
}

void TestContacts::failedSynchronisation_data()
{
    QTest::addColumn<bool>("offline");
    QTest::newRow("error answer") << false;
    QTest::newRow("service unreachable") << true;
}

void TestContacts::failedSynchronisation()
{
    QFETCH(bool, offline);
    syncAs("zhou");
    QCOMPARE(modelRows(ctrl()->getPhoneListFromDB()).size(), 10);

    // The failure is set up only after the first syncAs(), which needs a working service to bring
    // in the contacts that have to survive.
    if (offline)
        Net::setOffline(true);
    else
        Net::failNext(APP_NET_MAIL_LIST_QUERY_RESULT, APP_NET_HTTP_RESPONSE_ERROR);
    // The spies start after the first synchronisation, so its success and updateDB signals are not
    // in their counts.
    QSignalSpy failed(ctrl(), &CVoyantaCtrl::sigSynchroFaildChanged);
    QSignalSpy success(ctrl(), &CVoyantaCtrl::sigSynchroSuccessChanged);
    QSignalSpy updated(ctrl(), &CVoyantaCtrl::sigUpdateDBChanged);
    syncAs("zhou");
    QCOMPARE(failed.count(), 1);
    // Counts cannot be negative, so a sum of 0 means that neither signal was emitted.
    QCOMPARE(success.count() + updated.count(), 0);
    QCOMPARE(ctrl()->getIsSynchroPopupDisplay(), false);
    QVERIFY(m_log->contains("-------------------APP_NET_MAIL_LIST_QUERY_RESULT--------------------"));
    // The last good contacts stay, in the table and both models, each once.
    QCOMPARE(modelRows(ctrl()->getPhoneListFromDB()).size(), 10);
    QCOMPARE(m_db->scalar("select count(*) from contactsListTable"), QString("10"));
    // Ten rows with ten different numbers show that no contact was lost and none was stored twice.
    QCOMPARE(m_db->scalar("select count(distinct phone) from contactsListTable"), QString("10"));
    QCOMPARE(modelRows(ctrl()->voyantaPhoneBookListModel()).size(), 10);
}

void TestContacts::modelRolesForQml()
{
    syncAs("zhou");
    ctrl()->getPhoneListFromDB();
    // A delegate reads the fields by role name, as the HMI's delegates do.
    QQmlComponent component(m_engine);
    component.setData(
        "import QtQml 2.2\n"
        "import QtQml.Models 2.14\n"
        "Instantiator {\n"
        "  model: voyantaCtrl.getPhoneListFromDB\n"
        "  delegate: QtObject { property string line: field0 + '|' + field1 + '|' + display }\n"
        "}\n",
        QUrl());
    // create() hands the object to its caller, so the pointer deletes it, and its delegates with
    // it, at the end of the test. It is null when the QML text does not compile, and errorString()
    // then gives the reason.
    std::unique_ptr<QObject> instantiator(component.create());
    QVERIFY2(instantiator, qPrintable(component.errorString()));
    QCOMPARE(instantiator->property("count").toInt(), 10);
    QObject* first = nullptr;
    // objectAt belongs to a QML type and is called by name. If the call fails, first stays null
    // and the next check reports it.
    QMetaObject::invokeMethod(instantiator.get(), "objectAt", Q_RETURN_ARG(QObject*, first), Q_ARG(int, 0));
    QVERIFY(first);
    // The display role gives the same text as field0, the name.
    QCOMPARE(first->property("line").toString(), QString("anna|+49 151 2345|anna"));

    auto* conversations = qobject_cast<CListModel*>(ctrl()->getVoyantaAllMsgListModel());
    QVERIFY(conversations);
    const QList<QByteArray> roles = conversations->roleNames().values();
    for (const char* role : {"field0", "field1", "field2", "display"})
        QVERIFY2(roles.contains(role), role);
}

void TestContacts::modelsKeptAcrossRefreshes()
{
    // QML holds the models it got; each has one owner on the C++ side, so
    // a refresh refills it in place and QML's collector never takes it.
    const auto models = [this] {
        QList<QObject*> found;
        for (const char* name : {"voyantaPhoneBookListModel", "getPhoneListFromDB", "getVoyantaAllMsgListModel"}) {
            QQmlExpression expression(m_engine->rootContext(), nullptr,
                                      QStringLiteral("voyantaCtrl.") + QLatin1String(name));
            // The models are fetched through the engine, as a binding would fetch them, so that
            // the engine knows them when its garbage collector runs below.
            found.append(qvariant_cast<QObject*>(expression.evaluate()));
        }
        return found;
    };
    const QList<QObject*> before = models();
    // A QPointer becomes null when its object is deleted. Comparing addresses alone could miss a
    // model that was deleted and replaced by a new one at the same address.
    QList<QPointer<QObject>> held;
    for (QObject* model : before) {
        QVERIFY(model);
        held.append(model);
    }
    syncAs("zhou");
    ctrl()->getPhoneListFromDB();
    ctrl()->getVoyantaAllMsgListModel();
    m_engine->collectGarbage();
    // Objects released with deleteLater() are destroyed only when their DeferredDelete event is
    // handled. Sending these events now makes such a deletion visible to the checks that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(models(), before);
    for (const QPointer<QObject>& model : held) {
        QVERIFY(model);
        // The parent is the owner on the C++ side. The explicit CppOwnership checked next keeps
        // the collector away from the model.
        QVERIFY(model->parent());
        QCOMPARE(QQmlEngine::objectOwnership(model), QQmlEngine::CppOwnership);
    }
}

// ---- SMS ------------------------------------------------------------------------------

void TestContacts::smsOutcomes_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("failCode"); // -1: the world answers
    QTest::addColumn<QString>("failText");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("userid");
    QTest::addColumn<QString>("name");

    QTest::newRow("sent") << kZhang << -1 << QString() << true << "1"
                          << "20001"
                          << "张伟";
    // The success code alone is not enough: with the text "failed" the message is recorded with
    // status 0.
    QTest::newRow("answered failed") << kZhang << int(APP_NET_HTTP_RESPONSE_SUCCESS) << "failed" << true << "0"
                                     << "20001"
                                     << "张伟";
    QTest::newRow("service unreachable") << kZhang << int(APP_NET_HTTP_RESPONSE_UNREACHABLE) << "success" << true << "0"
                                         << "20001"
                                         << "张伟";
    // Only the success code records sent, whatever the text.
    QTest::newRow("code 0, success") << kZhang << int(APP_NET_HTTP_RESPONSE_NONE) << "success" << true << "0"
                                     << "20001"
                                     << "张伟";
    QTest::newRow("code 3, any text") << kZhang << int(APP_NET_HTTP_RESPONSE_ERROR) << "sent" << true << "0"
                                      << "20001"
                                      << "张伟";
    // A contact whose userid is 0 has nobody to send to. No request goes out, but the message is
    // still recorded as failed, under the contact's name.
    QTest::newRow("contact without account") << "13800000004" << -1 << QString() << false << "0"
                                             << "0"
                                             << "8哥";
    QTest::newRow("unknown number") << "10086" << -1 << QString() << false << "0"
                                    << ""
                                    << "";
    // Put into a query as it stands, this text would match every contact and yield somebody's
    // userid. Expected is the result of an unknown number, with userid and name empty.
    QTest::newRow("number with SQL") << "x' or '1'='1" << -1 << QString() << false << "0"
                                     << ""
                                     << "";
}

void TestContacts::smsOutcomes()
{
    QFETCH(QString, phone);
    QFETCH(int, failCode);
    QFETCH(QString, failText);
    QFETCH(bool, requested);
    QFETCH(QString, status);
    QFETCH(QString, userid);
    QFETCH(QString, name);

    syncAs("zhou");
    Net::clearRequests();
    if (failCode >= 0)
        Net::failNext(APP_NET_SEND_FRIEND_SMS_RESULT, failCode, failText);
    // The two calls supply different parts: the current number is what the message is recorded
    // under, and the lookup finds the userid it is sent to. The flag is raised before the spies
    // exist, so its own change signal is not counted.
    ctrl()->setCurrentPhoneNum(phone);
    ctrl()->getVoyantaMsgContactUserid(phone);
    ctrl()->setDiaSend(true);

    QSignalSpy listChanged(ctrl(), &CVoyantaCtrl::sigSelectMsgAllListChanged);
    QSignalSpy failed(ctrl(), &CVoyantaCtrl::sigMsgFailedChanged);
    QSignalSpy diaOk(ctrl(), &CVoyantaCtrl::sigIsDiaSendOkChanged);
    QSignalSpy diaSend(ctrl(), &CVoyantaCtrl::sigIsDiaSendChanged);
    // Quotes of both kinds have to reach the request and the table unchanged, unlike in contact
    // names, which lose their double quotes.
    const QString text = QStringLiteral("你好 'it''s' \"quoted\"; DROP TABLE contactsMsgListTable;--");
    ctrl()->voyantaContactsMsgSend(text);
    // Without a request there is no answer to wait for. The count below requires exactly one list
    // change in both cases.
    if (requested)
        QVERIFY(listChanged.wait());
    QVERIFY(settle());

    const QList<QStringList> sent = requestsOf("app_net_send_frind_sms");
    if (requested)
        QCOMPARE(sent, QList<QStringList>({QStringList({userid, text})}));
    else
        QCOMPARE(sent, QList<QStringList>());
    QCOMPARE(listChanged.count(), 1);
    QCOMPARE(failed.count(), status == "0" ? 1 : 0);
    QCOMPARE(diaOk.count(), 1);
    // The flag drops back to false without its own change signal; sigIsDiaSendOkChanged is what
    // reports the end of the sending, also after a failure.
    QCOMPARE(diaSend.count(), 0);
    QCOMPARE(ctrl()->getDiaSend(), false);

    const QList<QStringList> stored = m_db->query("select userid,name,phone,content,status from contactsMsgListTable");
    QCOMPARE(stored, QList<QStringList>({{userid, name, phone, text, status}}));
    const QString date = m_db->scalar("select date from contactsMsgListTable");
    const QDateTime when = QDateTime::fromString(date, QString::fromLatin1(kFormat));
    // secsTo() gives 0 when a date is invalid, which would pass for the current time, so validity
    // is tested first. The few seconds allow for the time between storing and reading.
    QVERIFY2(when.isValid() && qAbs(when.secsTo(QDateTime::currentDateTime())) < 5, qPrintable(date));
    QCOMPARE(m_db->scalar("select count(*) from contactsListTable"), QString("10"));
}

void TestContacts::smsInFlightKeepTheirTexts()
{
    syncAs("zhou");
    // The longer delay keeps both messages unanswered until the pending count is read.
    Net::setLatencyMs(40);
    ctrl()->setCurrentPhoneNum(kZhang);
    ctrl()->getVoyantaMsgContactUserid(kZhang);
    // Only the next answer fails, which is the one for "first". Each answer must therefore find
    // its own text: had the second send replaced the first text, both rows would read "second".
    Net::failNext(APP_NET_SEND_FRIEND_SMS_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS, "failed");
    QSignalSpy listChanged(ctrl(), &CVoyantaCtrl::sigSelectMsgAllListChanged);
    ctrl()->voyantaContactsMsgSend("first");
    ctrl()->voyantaContactsMsgSend("second");
    QCOMPARE(Net::pendingCount(), 2);
    QVERIFY(spinUntil([&] { return listChanged.count() == 2; }));
    // Sorting by rowid gives the order of insertion, which the date cannot give for two messages
    // sent in the same second.
    QCOMPARE(m_db->query("select content,status from contactsMsgListTable order by rowid"),
             QList<QStringList>({{"first", "0"}, {"second", "1"}}));
}

void TestContacts::smsWithoutCurrentPhone()
{
    syncAs("zhou");
    ctrl()->clearCurrentPhoneNum();
    QCOMPARE(ctrl()->getCurrentPhoneNum(), QString(""));
    ctrl()->getVoyantaMsgContactUserid(kZhang);
    QSignalSpy listChanged(ctrl(), &CVoyantaCtrl::sigSelectMsgAllListChanged);
    ctrl()->voyantaContactsMsgSend("to nobody on screen");
    QVERIFY(listChanged.wait());
    QCOMPARE(requestsOf("app_net_send_frind_sms").size(), 1);
    // The userid was looked up, so the request goes out, but with no current number there is
    // nothing to record the message under and the table stays empty.
    QCOMPARE(m_db->scalar("select count(*) from contactsMsgListTable"), QString("0"));
}

void TestContacts::conversationList()
{
    syncAs("zhou");
    // Two numbers with records, the newest second of one of them twice, and
    // a number that is no longer a contact.
    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"20001", "张伟", kZhang, "20240301080000", "old", "1"}));
    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"20001", "张伟", kZhang, "20240302090000", "newest a", "1"}));
    // Two records share the newest second of this number. A query that picks rows by their newest
    // date would find both, yet the number may be listed only once.
    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"20001", "张伟", kZhang, "20240302090000", "newest b", "0"}));
    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"20002", "anna", kAnna, "20240215100000", "hallo", "0"}));
    // This is the newest record of all, so its absence from the list can only come from the number
    // not being a contact.
    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"0", "gone", "10086", "20240401000000", "lost contact", "1"}));

    // The rows are sorted here, so this test does not fix the order of the list. The plus sign
    // sorts before the digits, which puts anna first.
    QStringList shown = modelRows(ctrl()->getVoyantaAllMsgListModel());
    shown.sort();
    QCOMPARE(shown, QStringList({"+49 151 2345|anna|20240215100000", "13800000001|张伟|20240302090000"}));
    QCOMPARE(ctrl()->getContactsAllMsgCount(), 2);
    // The same object from the property, rebuilt rather than appended to.
    QCOMPARE(modelRows(ctrl()->property("getVoyantaAllMsgListModel").value<QObject*>()).size(), 2);
    // The records of the former contact stay in the table.
    QCOMPARE(m_db->scalar("select count(*) from contactsMsgListTable where phone='10086'"), QString("1"));

    ctrl()->contactsMsgListModelClear();
    QCOMPARE(ctrl()->getContactsAllMsgCount(), 0);
}

void TestContacts::dialogView()
{
    syncAs("zhou");
    // Seven records stored out of date order: the five newest, oldest first.
    for (int second : {3, 1, 7, 5, 2, 6, 4}) {
        const QString date = QStringLiteral("2024030208000%1").arg(second);
        // Only m5 gets status 0, which shows that each status stays with its own record when the
        // records are reordered.
        QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                           {"20002", "anna", kAnna, date, QStringLiteral("m%1").arg(second), second == 5 ? "0" : "1"}));
    }
    // The looked-up number selects the dialog; no current number has to be set for reading it.
    ctrl()->getVoyantaMsgContactUserid(kAnna);
    QList<QObject*> dialog = ctrl()->getvoyantaContactsMsgDiaListModel();
    QStringList shown;
    for (QObject* o : dialog) {
        auto* item = qobject_cast<CVoyantaContactsDiaMsg*>(o);
        QVERIFY(item);
        shown << item->getContactsDiaMsg_date().right(1) + ":" + item->getContactsDiaMsg_content() + ":"
                     + item->getContactsDiaMsg_status();
    }
    // The dates end in the seconds 1 to 7, so m1 and m2 drop out as the oldest. Taking the last
    // five inserted instead would give 7, 5, 2, 6 and 4.
    QCOMPARE(shown, QStringList({"3:m3:1", "4:m4:1", "5:m5:0", "6:m6:1", "7:m7:1"}));
    QCOMPARE(dialog.first()->property("ContactsDiaMsg_Date").toString(), QString("20240302080003"));

    // Sent within one second: the five sent last, in the order sent.
    QVERIFY(m_db->exec("delete from contactsMsgListTable"));
    ctrl()->setCurrentPhoneNum(kZhang);
    ctrl()->getVoyantaMsgContactUserid(kZhang);
    QSignalSpy listChanged(ctrl(), &CVoyantaCtrl::sigSelectMsgAllListChanged);
    for (int i = 1; i <= 7; ++i)
        ctrl()->voyantaContactsMsgSend(QStringLiteral("s%1").arg(i));
    // All seven answers have to be in before the dialog is read, as a message is recorded only
    // with its outcome.
    QVERIFY(spinUntil([&] { return listChanged.count() == 7; }));
    shown.clear();
    for (QObject* o : ctrl()->getvoyantaContactsMsgDiaListModel())
        shown << o->property("ContactsDiaMsg_Content").toString();
    // With equal dates the order of storing decides, so s1 and s2 are the ones left out.
    QCOMPARE(shown, QStringList({"s3", "s4", "s5", "s6", "s7"}));

    // Another number has its own dialog; an unknown one an empty one.
    ctrl()->getVoyantaMsgContactUserid("10086");
    QVERIFY(ctrl()->getvoyantaContactsMsgDiaListModel().isEmpty());
}

void TestContacts::dialogItemSettersNotify_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("notify");
    // The signatures must match the class letter for letter, including the uneven use of capitals,
    // because they are looked up as text at run time.
    QTest::newRow("date") << QByteArray("ContactsDiaMsg_Date") << QByteArray("isContactsDiaMsg_dateChanged()");
    QTest::newRow("content") << QByteArray("ContactsDiaMsg_Content") << QByteArray("isContactsDiaMsg_ContentChanged()");
    QTest::newRow("status") << QByteArray("ContactsDiaMsg_Status") << QByteArray("isContactsDiaMsg_statusChanged()");
}

void TestContacts::dialogItemSettersNotify()
{
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, notify);
    CVoyantaContactsDiaMsg item;
    QCOMPARE(item.property(property).toString(), QString());
    // The leading 2 is what the SIGNAL() macro puts before a signature. A name the class does not
    // have makes the spy invalid, which the next line checks.
    QSignalSpy spy(&item, QByteArray("2" + notify).constData());
    QVERIFY(spy.isValid());
    // setProperty() returns false for a name the class does not declare, so this also proves that
    // the property exists.
    QVERIFY(item.setProperty(property, "1"));
    QVERIFY(item.setProperty(property, "1"));
    // The second call sets the same value and still notifies: the setters do not compare with the
    // old value.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(item.property(property).toString(), QString("1"));
}

// ---- deletion ---------------------------------------------------------------------------

void TestContacts::deletions()
{
    syncAs("zhou");
    for (const char* phone : {kZhang, kZhang, kAnna}) {
        QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                           {"1", "n", phone, "20240302080000", "x", "1"}));
    }
    QSignalSpy listChanged(ctrl(), &CVoyantaCtrl::sigSelectMsgAllListChanged);
    QSignalSpy updated(ctrl(), &CVoyantaCtrl::sigUpdateDBChanged);

    ctrl()->deleteContactsMsgForOne(kZhang);
    // Two records are deleted, but the list change is announced once for the call.
    QCOMPARE(listChanged.count(), 1);
    QCOMPARE(m_db->query("select phone from contactsMsgListTable"), QList<QStringList>({{kAnna}}));
    // As part of a query this text would match every row. As a plain number it matches none, so
    // anna's record stays.
    ctrl()->deleteContactsMsgForOne("x' or '1'='1");
    QCOMPARE(m_db->scalar("select count(*) from contactsMsgListTable"), QString("1"));

    ctrl()->clearAllMsgList();
    // One signal comes from each of the three calls, including the one that found nothing to
    // delete.
    QCOMPARE(listChanged.count(), 3);
    QCOMPARE(m_db->scalar("select count(*) from contactsMsgListTable"), QString("0"));
    // Clearing the messages leaves the contacts alone; cleanContactsandMsg() below removes both.
    QCOMPARE(m_db->scalar("select count(*) from contactsListTable"), QString("10"));

    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"1", "n", kAnna, "20240302080000", "x", "1"}));
    ctrl()->cleanContactsandMsg();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(m_db->scalar("select count(*) from contactsListTable"), QString("0"));
    QCOMPARE(m_db->scalar("select count(*) from contactsMsgListTable"), QString("0"));
    QCOMPARE(modelRows(ctrl()->getPhoneListFromDB()), QStringList());
}

// Last: it takes the contact table away for a moment.
void TestContacts::cleaningKeepsSmsWhenContactsStay()
{
    QVERIFY(m_db->exec("insert into contactsMsgListTable values(?1,?2,?3,?4,?5,?6)",
                       {"1", "n", kAnna, "20240302080000", "kept", "1"}));
    // With the table under another name, deleting the contacts fails while the message table is
    // still within reach. That makes it possible to see whether the messages are deleted
    // regardless.
    QVERIFY(m_db->exec("alter table contactsListTable rename to contactsListTableAway"));
    QSignalSpy updated(ctrl(), &CVoyantaCtrl::sigUpdateDBChanged);
    ctrl()->cleanContactsandMsg();
    // The update is announced even though the cleaning failed, so this signal does not tell a
    // listener that anything was removed.
    QCOMPARE(updated.count(), 1);
    QVERIFY(m_log->contains("CVoyantaMsgManage::cleanContactsandMsgAll-->>delete msg from db false!!!"));
    QVERIFY(m_log->contains("CVoyantaCtrl :: cleanContactsandMsg----------fail--------->>"));
    QCOMPARE(m_db->scalar("select content from contactsMsgListTable"), QString("kept"));
    // A check that fails above returns before this line and leaves the table renamed, so no test
    // that needs the contacts may be placed after this one.
    QVERIFY(m_db->exec("alter table contactsListTableAway rename to contactsListTable"));
}

// This macro creates an application object, which the queued deliveries, the waits and the QML
// engine of these tests need.
QTEST_MAIN(TestContacts)
#include "tst_contacts.moc"
