// The controller's chat, directory and push paths end to end: pushes and
// answers come from the account client stand-in on its own thread and reach
// the controller through the blocking delivery, as on the head unit.
#include <QtTest>

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>

#include "CVoyantaCtrl.h"
#include "CVoyantaMsg.h"
#include "CVoyantaMyList.h"
#include "CVoyantaNewMsgItem.h"
#include "ChatTestDb.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_net_sim.h"
#include "sim/qor_sim.h"

using VoyantaTestHost::requestCalls;
using VoyantaTestHost::settle;
using VoyantaTestHost::spinUntil;
namespace Net = VoyantaSim::Net;

namespace {

// QList::value() gives a null pointer for an index past the end, and qobject_cast passes null on
// and also gives null for an object of another class. The tests use the result without a check of
// its own, so a new test should compare the list's size first where a row may be missing.
CVoyantaMsg* msgAt(const QList<QObject*>& list, int i)
{
    return qobject_cast<CVoyantaMsg*>(list.value(i));
}

// Flattens the directory list into texts that one QCOMPARE can check, order included. An entry
// whose user type is "0" is a heading and appears as its name in brackets, every other one as its
// id: a heading "A" followed by user 10003 becomes "[A]", "10003".
QStringList directoryShown(const QList<QObject*>& list)
{
    QStringList shown;
    for (QObject* o : list) {
        auto* item = qobject_cast<CVoyantaMyList*>(o);
        shown << (item->getUser_type() == "0" ? "[" + item->getUser_name() + "]" : item->getUser_id());
    }
    return shown;
}

} // namespace

// All tests share one controller, one simulated network and one database. Qt Test runs the slots
// in the order declared here and calls init() before each test and before each data row, so
// whatever init() does not reset carries over to the next test, such as the network latency and
// the notification centre's items.
class TestChatCtrl : public VoyantaControllerSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void pushWhileListShown();
    void pushIntoOpenConversation();
    void pushElsewhere();
    void groupPushes_data();
    void groupPushes();

    void sendTextResults_data();
    void sendTextResults();
    void resultOfClosedConversation();
    void forwardResults_data();
    void forwardResults();

    void deletionSignals();
    void storageFailurePrompts();

    void directoryRefresh();
    void directoryGroupFailures_data();
    void directoryGroupFailures();
    void directoryFriendFailure();

    void sendToCarNotices();
    void notificationCentre();
    void dataUsagePushes();

private:
    // Set up in initTestCase() only after the controller is published and signed in, and used by
    // init() and the tests to prepare and read rows past the controller.
    std::unique_ptr<Db> m_db;
};

void TestChatCtrl::initTestCase()
{
    // Put into the environment before the suite and the controller are set up.
    // storageFailurePrompts() depends on a short retry: it waits for the "restored" prompt with
    // QTRY_COMPARE, which gives up after five seconds by default.
    qputenv("VOYANTA_STORAGE_RETRY_MS", "20");
    QVERIFY(prepareSuite());
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QVERIFY(publishController());
    // The screens start the service: from then on they hear storage prompts.
    m_ctrl->startVoyantaApp();
    QVERIFY(Net::signIn("zhangwei"));
    // The usual latency for all tests. init() does not set it again, so a test that changes it has
    // to put it back, as resultOfClosedConversation() does.
    Net::setLatencyMs(1);
    m_db.reset(new Db);
    QVERIFY(m_db->handle());
}

// Brings controller, database and simulator back to a common start. The order matters: what is
// still under way from the last test has to finish first, and the recorded requests and the log
// are cleared last, so that nothing done here shows up in a test's counts.
void TestChatCtrl::init()
{
    // An answer still on its way from the previous test would otherwise write a row or a log line
    // after the clearing below.
    QVERIFY(settle());
    m_db->clearAll();
    m_ctrl->cleanMsgListOfUserId();
    // With no current dialog, user or type, a push cannot match a conversation that an earlier
    // test left open.
    m_ctrl->setCurrentDialogId(QString());
    m_ctrl->setCurrentUseId(QString());
    m_ctrl->setCurrentDialogtype(QString());
    Net::setOffline(false);
    // Tests compare requestCalls() with complete lists, so requests of earlier tests must be gone.
    Net::clearRequests();
    m_log->clear();
}

// ---- incoming --------------------------------------------------------------------

void TestChatCtrl::pushWhileListShown()
{
    // Both stored messages lie about an hour back, Anna's 60 seconds after the other. Anna
    // therefore heads the list at first, and a push stamped with the present time must overtake
    // her.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    m_db->insertIcon("10002", "李娜", "李娜", "/icons/10002.png", "1");
    m_db->insertIcon("10003", "Anna", "Anna Schmidt", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", old, "yesterday's"));
    QVERIFY(m_db->insertMsg("10003", "1", old.addSecs(60), "from Anna"));

    // With this dialog id the conversation list counts as the one on screen: a push then raises
    // sigAutoGroupMsgListReceiveUpdate and not the signal of an open conversation.
    m_ctrl->setCurrentDialogId("ChatInteraction");
    QList<QObject*> list = m_ctrl->getAutoGroupList();
    QCOMPARE(m_ctrl->getAllMsgCount(), 2);
    QCOMPARE(msgAt(list, 0)->getUser_id(), QString("10003"));

    QSignalSpy receive(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListReceiveUpdate);
    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    // The quotes, semicolon and dashes would end or cut off an SQL statement put together without
    // escaping. The text has to come back unchanged from both the list and the table.
    Net::push(APP_NET_MQTT_FRIEND_TEXT, {"10002", "新消息 'quoted'; --"});
    QVERIFY(receive.wait());
    QCOMPARE(open.count(), 0);

    // The push belongs to a conversation already listed, so its row moves to the front with the
    // new text and an unread mark; the list stays at two rows.
    list = m_ctrl->getAutoGroupListForUpdate();
    QCOMPARE(list.size(), 2);
    QCOMPARE(msgAt(list, 0)->getUser_id(), QString("10002"));
    QCOMPARE(msgAt(list, 0)->getUnread(), QString("1"));
    QCOMPARE(msgAt(list, 0)->getMsg_content(), QString("新消息 'quoted'; --"));
    QCOMPARE(msgAt(list, 0)->getUser_name(), QString("李娜"));
    QCOMPARE(msgAt(list, 1)->getUser_id(), QString("10003"));
    QCOMPARE(m_db->scalar("select unread from msgListTable where content=?1", {"新消息 'quoted'; --"}), QString("1"));
    QVERIFY(m_log->contains("Text Msg from friend--------------->"));
    QVERIFY(m_log->contains("friend text sig emit"));

    // Re-read: still newest first, with the unread mark from the database.
    list = m_ctrl->getAutoGroupList();
    QCOMPARE(msgAt(list, 0)->getUnread(), QString("1"));
    // The list is fetched again after marking, so the "0" checked here comes from a new read and
    // not from the item shown before.
    m_ctrl->updateMsgTblforReaded("10002");
    QCOMPARE(msgAt(m_ctrl->getAutoGroupList(), 0)->getUnread(), QString("0"));
}

void TestChatCtrl::pushIntoOpenConversation()
{
    m_db->insertIcon("10002", "李娜", "李娜", "/icons/10002.png", "1");
    // User, type and dialog id together make 10002 the open conversation. The dialog id decides
    // how a push is announced: compare pushElsewhere(), where it names someone else and neither
    // signal comes.
    m_ctrl->setCurrentUseId("10002");
    m_ctrl->setCurrentDialogtype("1");
    m_ctrl->setCurrentDialogId("10002");
    m_ctrl->selAutoGroupListforId("10002");
    QCOMPARE(m_ctrl->getAutoGroupListCount(), 0);

    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    QSignalSpy receive(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListReceiveUpdate);
    // The slots are sender, an empty text and the picture's path. The message shown gets type "3"
    // and carries the path.
    Net::push(APP_NET_MQTT_FRIEND_PICTURE, {"10002", "", "/var/voyanta/in/p1.jpg"});
    QVERIFY(open.wait());
    QCOMPARE(receive.count(), 0);
    const QList<QObject*> list = m_ctrl->getAutoGroupListforId();
    QCOMPARE(list.size(), 1);
    QCOMPARE(msgAt(list, 0)->getMsg_type(), QString("3"));
    QCOMPARE(msgAt(list, 0)->getFile_path(), QString("/var/voyanta/in/p1.jpg"));
    QCOMPARE(msgAt(list, 0)->getUnread(), QString("0"));
    // A message that arrives in the open conversation is stored as read at once. The empty text is
    // stored as SQL NULL and not as an empty string, hence the "1" for "content is null".
    QCOMPARE(m_db->query("select unread, content is null from msgListTable").value(0), QStringList({"0", "1"}));
}

void TestChatCtrl::pushElsewhere()
{
    m_ctrl->setCurrentDialogId("10003");
    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    QSignalSpy receive(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListReceiveUpdate);
    Net::push(APP_NET_MQTT_FRIEND_TEXT, {"10002", "not for the open one"});
    // No signal is expected, so there is nothing to wait for but the row itself. The settle()
    // after it gives a wrongly sent signal time to arrive before the counts are compared with 0.
    QVERIFY(spinUntil([this] { return m_db->scalar("select count(*) from msgListTable") == "1"; }));
    QVERIFY(settle());
    QCOMPARE(open.count() + receive.count(), 0);
    QCOMPARE(m_db->scalar("select unread from msgListTable"), QString("1"));
}

// The group id sits in a different slot for each kind: index 3 for a text, index 2 for voice and
// picture, whose file path takes index 3. The sender is at index 0 throughout. For voice, the last
// slot ("4") becomes the message content.
void TestChatCtrl::groupPushes_data()
{
    QTest::addColumn<int>("pushId");
    QTest::addColumn<QStringList>("slotTexts");
    QTest::addColumn<QString>("content");

    QTest::newRow("group text") << 1 << QStringList{"10003", "hi group", "", "20001"} << "hi group";
    QTest::newRow("group voice") << 3 << QStringList{"10003", "", "20001", "/clips/v.amr", "4"} << "4";
    QTest::newRow("group picture") << 5 << QStringList{"10003", "", "20001", "/pics/g.jpg"} << "";
}

void TestChatCtrl::groupPushes()
{
    QFETCH(int, pushId);
    QFETCH(QStringList, slotTexts);
    QFETCH(QString, content);

    m_db->insertIcon("20001", "自驾游群", "自驾游群", "", "3");
    m_ctrl->setCurrentUseId("20001");
    m_ctrl->setCurrentDialogtype("3");
    m_ctrl->setCurrentDialogId("20001");
    m_ctrl->selAutoGroupListforGroup("20001");
    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    Net::push(pushId, slotTexts);
    QVERIFY(open.wait());
    const QList<QObject*> list = m_ctrl->getAutoGroupListforId();
    QCOMPARE(list.size(), 1);
    // The message is filed under the group and not under its sender: the user id is 20001, while
    // the sender 10003 is kept in the fromid column checked below.
    QCOMPARE(msgAt(list, 0)->getUser_id(), QString("20001"));
    QCOMPARE(msgAt(list, 0)->getUser_Type(), QString("3"));
    QCOMPARE(msgAt(list, 0)->getUser_name(), QString("自驾游群"));
    QCOMPARE(msgAt(list, 0)->getMsg_content(), content);
    // The key names the group ("#n" after it for the n-th of a second).
    QCOMPARE(m_db->query("select fromid, substr(index_msg, 15, 6) from msgListTable").value(0),
             QStringList({"10003", "320001"}));
}

// ---- sending ---------------------------------------------------------------------------

void TestChatCtrl::sendTextResults_data()
{
    QTest::addColumn<int>("failCode"); // 0: the world's own answer
    QTest::addColumn<QString>("failText");
    QTest::addColumn<QString>("target");
    // Expected final status: "0" after a delivered message, "2" after a failure, and "1" as long
    // as no clear result has come. Every message starts at "1".
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("prompt");

    QTest::newRow("delivered") << 0 << QString() << "10002"
                               << "0" << false;
    QTest::newRow("service error") << 3 << QString() << "10002"
                                   << "2" << true;
    // No failure is injected here; the simulated service itself refuses the id, and the outcome
    // must equal that of an injected error.
    QTest::newRow("unknown friend") << 0 << QString() << "19999"
                                    << "2" << true;
    // Code 2 with the bare word "success" re-announces the list but leaves the status at "1", as
    // the answer does not settle the message's state. The next row differs only in its text and
    // gives no announcement either.
    QTest::newRow("success text without colon") << 2 << "success"
                                                << "10002"
                                                << "1" << false;
    QTest::newRow("answer not success") << 2 << "pending"
                                        << "10002"
                                        << "1" << false;
}

void TestChatCtrl::sendTextResults()
{
    QFETCH(int, failCode);
    QFETCH(QString, failText);
    QFETCH(QString, target);
    QFETCH(QString, state);
    QFETCH(bool, prompt);

    // The target gets a directory row even in the "unknown friend" case, so that a refusal comes
    // from the service and not from a gap in the local table.
    m_db->insertIcon(target, "N", "N", "", "1");
    m_ctrl->setCurrentUseId(target);
    m_ctrl->setCurrentDialogtype("1");
    m_ctrl->setCurrentDialogId(target);
    m_ctrl->selAutoGroupListforId(target);
    // The injected answer has to be in place before the request goes out. With code 0 nothing is
    // injected and the simulator answers by itself.
    if (failCode)
        Net::failNext(APP_NET_SEND_TEXT_MESSAGE_RESULT, failCode, failText);

    // The spies must exist before the send, because the message is shown within the call: open
    // already counts 1 when it returns.
    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    QSignalSpy listChanged(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListChanged);
    QSignalSpy prompts(m_ctrl, &CVoyantaCtrl::sigShowPromptInfo);
    m_ctrl->appSendMsgText_Request("hello 'there'; --");
    QCOMPARE(open.count(), 1);
    QList<QObject*> list = m_ctrl->getAutoGroupListforId();
    QCOMPARE(list.size(), 1);
    // This pointer is kept and read again after the answer. The controller must therefore update
    // the listed object in place; replacing it would leave the pointer dangling.
    CVoyantaMsg* sent = msgAt(list, 0);
    // Checked before settle(), while the answer is still to come: the message is shown and stored
    // as pending first, and the result changes it later.
    QCOMPARE(sent->getSendStatus(), QString("1"));
    QCOMPARE(m_db->scalar("select status from msgListTable"), QString("1"));

    QVERIFY(settle());
    QTRY_COMPARE(sent->getSendStatus(), state);
    QCOMPARE(m_db->scalar("select status from msgListTable"), state);
    QCOMPARE(prompts.count(), prompt ? 1 : 0);
    if (prompt)
        QCOMPARE(m_ctrl->getPromptInfo(), QString("Internet abnormal"));
    // A success answer re-announces the conversation list; so does a failure (via its prompt only).
    const bool success = failCode == 0 && !prompt;
    // Only two rows expect an announcement: "delivered", where success is true, and the one whose
    // injected text is "success". For "unknown friend" the code is 0 too, but prompt is true,
    // which makes success false and the count 0.
    QCOMPARE(listChanged.count(), (success || failText == "success") ? 1 : 0);
    QCOMPARE(m_db->scalar("select content from msgListTable"), QString("hello 'there'; --"));
}

// A result that comes after its conversation was closed must still reach the stored message,
// without announcing a change to the conversation opened since.
void TestChatCtrl::resultOfClosedConversation()
{
    m_db->insertIcon("10002", "N", "N", "", "1");
    m_ctrl->setCurrentUseId("10002");
    m_ctrl->setCurrentDialogtype("1");
    m_ctrl->selAutoGroupListforId("10002");
    // Long enough for the conversation to be closed and another user set before the answer
    // arrives. With the usual 1 ms the two could overlap.
    Net::setLatencyMs(200);
    m_ctrl->appSendMsgText_Request("sent before closing");
    QCOMPARE(m_ctrl->getAutoGroupListCount(), 1);
    m_ctrl->cleanMsgListOfUserId();
    m_ctrl->setCurrentUseId("10003");
    // Both spies start after the send and the switch, so they count only what the late answer
    // causes.
    QSignalSpy listChanged(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListChanged);
    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    QVERIFY(listChanged.wait(3000));
    Net::setLatencyMs(1);
    QCOMPARE(open.count(), 0);
    QCOMPARE(m_db->scalar("select status from msgListTable"), QString("0"));
}

// The forward type selects the network call: "2" sends voice through the music call and "3" sends
// a picture. The target type is "1" for a friend and "3" for a group.
void TestChatCtrl::forwardResults_data()
{
    QTest::addColumn<QString>("forwardType");
    QTest::addColumn<QString>("targetType");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("call");

    QTest::newRow("voice to a friend") << "2"
                                       << "1"
                                       << "10002"
                                       << "app_net_send_music_message";
    QTest::newRow("picture to a group") << "3"
                                        << "3"
                                        << "20001"
                                        << "app_net_send_picture_message";
}

void TestChatCtrl::forwardResults()
{
    QFETCH(QString, forwardType);
    QFETCH(QString, targetType);
    QFETCH(QString, target);
    QFETCH(QString, call);

    // Making the target the current user puts the forwarded message into the open list, from which
    // its status is read at the end.
    m_ctrl->setCurrentUseId(target);
    m_ctrl->setForwardType(forwardType);
    m_ctrl->setForwardMsg("/var/voyanta/file 1");
    m_ctrl->setForwardPlayTime("5");
    QSignalSpy listChanged(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListChanged);
    m_ctrl->appSendMsgRequest_Forward(target, targetType);
    QCOMPARE(requestCalls(), QStringList{call});
    // The first argument of the network call numbers its targets differently from the controller:
    // a group, type "3" here, goes out as "2", and a friend as "1".
    QCOMPARE(Net::requests().value(0).toMap().value("args").toStringList().value(0),
             targetType == "3" ? QString("2") : QString("1"));
    QVERIFY(listChanged.wait());
    // The stored displaytime is "0" for both rows, although the play time was set to "5".
    QCOMPARE(m_db->query("select status, displaytime from msgListTable").value(0), QStringList({"0", "0"}));
    QCOMPARE(msgAt(m_ctrl->getAutoGroupListforId(), 0)->getSendStatus(), QString("0"));
    if (forwardType == "2")
        QVERIFY(m_log->contains("-------------------APP_NET_SEND_MUSIC_MESSAGE_RESULT_success--------------------"));
}

void TestChatCtrl::deletionSignals()
{
    m_db->insertIcon("10002", "N", "N", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", QDateTime::currentDateTime().addSecs(-50), "to delete"));
    m_ctrl->selAutoGroupListforId("10002");
    // deleteMsgforOne() takes no argument; it works on the message chosen here by its key and its
    // position in the list.
    m_ctrl->setAutoGrpMsgIndex(msgAt(m_ctrl->getAutoGroupListforId(), 0)->getIndex(), 0);

    // One shared list records both signals, which shows their order; two spies would only give
    // counts. The lambdas hold a reference to this local, so they are disconnected before the
    // function ends.
    QStringList order;
    auto one = connect(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged, this, [&] { order << "forId"; });
    auto all = connect(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListChanged, this, [&] { order << "list"; });
    m_ctrl->deleteMsgforOne();
    QCOMPARE(order, QStringList({"forId", "list"}));
    QCOMPARE(m_ctrl->getAutoGroupListCount(), 0);

    // Deleting everything announces the list even when it fails.
    order.clear();
    // With the table renamed, the controller's statements on it fail, while its connection and the
    // other tables keep working.
    QVERIFY(m_db->exec("alter table msgListTable rename to msgListTableAway"));
    m_ctrl->deleteAllMsg();
    QCOMPARE(order, QStringList({"list"}));
    QVERIFY(m_log->contains("CVoyantaCtrl :: deleteAllMsg----------fail--------->>"));
    order.clear();
    // Unlike deleteAllMsg(), a failed deletion of one conversation announces nothing and only
    // leaves a log line.
    m_ctrl->deleteMsgforId(0, "10002");
    QCOMPARE(order, QStringList());
    QVERIFY(m_log->contains("CVoyantaCtrl :: deleteMsgforId----------fail--------->>"));
    // The table must have its name back before the test ends, as init() and the later tests use
    // it.
    QVERIFY(m_db->exec("alter table msgListTableAway rename to msgListTable"));
    m_ctrl->deleteMsgforId(0, "10002");
    QCOMPARE(order, QStringList({"list"}));
    disconnect(one);
    disconnect(all);
}

// ---- directory ------------------------------------------------------------------------

void TestChatCtrl::storageFailurePrompts()
{
    // While the database refuses writes, a push and a sent message with its
    // result are shown and kept, and the HMI is told; once it takes them
    // again, each is stored once, the result after its message.
    m_db->insertIcon("10002", "李娜", "李娜", "", "1");
    m_ctrl->setCurrentUseId("10002");
    m_ctrl->setCurrentDialogtype("1");
    m_ctrl->setCurrentDialogId("10002");
    // Only the message table is taken away. The directory table stays, so names can still be
    // looked up while messages cannot be stored.
    QVERIFY(m_db->exec("alter table msgListTable rename to msgListTableAway"));

    QSignalSpy prompts(m_ctrl, &CVoyantaCtrl::sigShowPromptInfo);
    QSignalSpy open(m_ctrl, &CVoyantaCtrl::sigAutoGrpMsgListForIdChanged);
    Net::push(APP_NET_MQTT_FRIEND_TEXT, {"10002", "kept while refused"});
    QVERIFY(open.wait());
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(m_ctrl->getPromptInfo(), QString("Message storage abnormal, messages kept"));
    m_ctrl->appSendMsgText_Request("sent while refused");
    QVERIFY(settle());
    QList<QObject*> list = m_ctrl->getAutoGroupListforId();
    QCOMPARE(list.size(), 2);
    QCOMPARE(msgAt(list, 0)->getMsg_content(), QString("kept while refused"));
    QCOMPARE(msgAt(list, 1)->getMsg_content(), QString("sent while refused"));
    // The result is shown on the message at once, although neither the message nor its status can
    // be stored yet.
    QTRY_COMPARE(msgAt(list, 1)->getSendStatus(), QString("0"));
    QCOMPARE(prompts.count(), 1); // told once, not at every message

    // No further call to the controller is needed: its own retry finds the table again and stores
    // what it kept.
    QVERIFY(m_db->exec("alter table msgListTableAway rename to msgListTable"));
    QTRY_COMPARE(m_ctrl->getPromptInfo(), QString("Message storage restored"));
    // Sorting by rowid shows the order in which the rows were inserted. The flag is "1" for the
    // received message and "0" for the sent one, and the sent one already has its final status
    // "0".
    QCOMPARE(m_db->query("select content, flag, status from msgListTable order by rowid"),
             (QList<QStringList>{{"kept while refused", "1", "0"}, {"sent while refused", "0", "0"}}));
}

void TestChatCtrl::directoryRefresh()
{
    QSignalSpy myList(m_ctrl, &CVoyantaCtrl::sigMyListChanged);
    QSignalSpy popup(m_ctrl, &CVoyantaCtrl::isMylistpopShowChanged);
    m_ctrl->appOrganization_Request();
    QVERIFY(m_ctrl->getMylistpopShow());
    QCOMPARE(myList.count(), 1); // the emptied list
    QCOMPARE(m_ctrl->getMyList().size(), 0);
    // The popup closes for a moment between the group answer and the friend request, so its state
    // alone could end the wait halfway. The second list announcement marks the real end.
    QVERIFY(spinUntil([&] { return !m_ctrl->getMylistpopShow() && myList.count() >= 2; }));
    QVERIFY(settle());
    QCOMPARE(requestCalls(), QStringList({"app_net_organization_query", "app_net_friend_member_query"}));
    // Groups come first, then friends under letter headings, with "#" last. Names in Chinese are
    // sorted by a Latin letter: 10002 stands under "L" together with 10007.
    QCOMPARE(directoryShown(m_ctrl->getMyList()),
             QStringList({"[Group]", "20001", "20002", "[A]", "10003", "[F]", "10004", "[L]", "10002", "10007", "[O]",
                          "10008", "[Z]", "10005", "[#]", "10006"}));
    // true, false (group answer), true (friend request), false (friend answer)
    QCOMPARE(popup.count(), 4);
    QCOMPARE(m_db->scalar("select nick from iconListTable where id='10007'"), QString("Liam O'Brien"));

    // The icon download result only re-announces the list.
    myList.clear();
    // Deleting empties the table only; the list in memory keeps its 16 entries (7 headings and 9
    // ids) until selMyList() reads the table again. The two calls together give a single
    // announcement.
    m_ctrl->deleteAllMylist();
    QCOMPARE(m_db->scalar("select count(*) from iconListTable"), QString("0"));
    QCOMPARE(m_ctrl->getMyList().size(), 16);
    m_ctrl->selMyList();
    QCOMPARE(m_ctrl->getMyList().size(), 0);
    QCOMPARE(myList.count(), 1);
}

// A code of -1 means that the answer is held back altogether; other codes are injected as the
// answer. Only the service error goes on to query the friends.
void TestChatCtrl::directoryGroupFailures_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("friendQuery");

    QTest::newRow("code 2, not success") << 2 << "failed" << false;
    QTest::newRow("service error") << 3 << QString() << true;
    QTest::newRow("answer lost") << -1 << QString() << false;
}

void TestChatCtrl::directoryGroupFailures()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, friendQuery);

    m_db->insertIcon("20009", "old group", "old group", "", "3");
    // Written directly because insertIcon() leaves the last two columns empty, and this row needs
    // both filled.
    QVERIFY(m_db->exec("insert into iconListTable values('10009','old friend','old friend','','1','old friend','1')"));
    if (code < 0)
        Net::holdNext(APP_NET_ORGANIZATION_QUERY_RESULT);
    else
        Net::failNext(APP_NET_ORGANIZATION_QUERY_RESULT, code, text);
    m_ctrl->appOrganization_Request();
    if (code < 0) {
        // No answer: the screen waits with the old table untouched.
        QVERIFY(settle());
        QVERIFY(m_ctrl->getMylistpopShow());
        // Nothing else closes the popup when the answer is lost. The test closes it itself so that
        // the wait below, shared by all rows, ends.
        m_ctrl->setMylistpopShow(false);
    }
    QVERIFY(spinUntil([&] { return !m_ctrl->getMylistpopShow(); }));
    QVERIFY(settle());
    QCOMPARE(requestCalls().contains("app_net_friend_member_query"), friendQuery);
    // The old groups stay, once each; the friends are those of the world
    // after a friend answer, else the old ones.
    QCOMPARE(m_db->scalar("select count(*) from iconListTable where id='20009'"), QString("1"));
    // A friend answer replaces the stored friends, so 10009 disappears while group 20009 stays.
    // Without a friend query both remain.
    QCOMPARE(m_db->scalar("select count(*) from iconListTable where id='10009'"), QString(friendQuery ? "0" : "1"));
    // Gives the highest number of rows found for a single id. A "1" proves that restoring the old
    // entries beside the new ones stored none twice.
    QCOMPARE(m_db->scalar("select count(*) from iconListTable group by id order by count(*) desc limit 1"),
             QString("1"));
    // Only the first two entries are the same for all rows, since the friends after them depend on
    // whether the friend query ran. The lost answer is left out, as the list was emptied at the
    // request.
    if (code >= 0) // a refresh that ended shows the last good directory again
        QCOMPARE(directoryShown(m_ctrl->getMyList()).mid(0, 2), QStringList({"[Group]", "20009"}));
}

void TestChatCtrl::directoryFriendFailure()
{
    // A refresh whose friend query fails keeps the last good directory,
    // the groups it fetched included: table and screen unchanged.
    m_db->insertIcon("20009", "old group", "old group", "", "3");
    QVERIFY(m_db->exec("insert into iconListTable values('10009','old friend','old friend','','1','old friend','1')"));
    // Only the second of the two queries fails; the group answer before it arrives normally.
    Net::failNext(APP_NET_FRIEND_MEMBER_QUERY_RESULT, 3);
    QSignalSpy prompts(m_ctrl, &CVoyantaCtrl::sigShowPromptInfo);
    QSignalSpy myList(m_ctrl, &CVoyantaCtrl::sigMyListChanged);
    m_ctrl->appOrganization_Request();
    QVERIFY(prompts.wait());
    QVERIFY(settle());
    QVERIFY(!m_ctrl->getMylistpopShow());
    QCOMPARE(myList.count(), 2); // emptied at the request, the old one again
    QCOMPARE(m_ctrl->getPromptInfo(), QString("Internet abnormal"));
    // The ids of the old rows alone: the groups fetched just before, such as 20001, must not
    // remain in the table.
    QCOMPARE(m_db->scalar("select group_concat(id) from (select id from iconListTable order by id)"),
             QString("10009,20009"));
    QCOMPARE(directoryShown(m_ctrl->getMyList()), QStringList({"[Group]", "20009", "[O]", "10009"}));
}

// ---- pushes and notification centre -------------------------------------------------------

void TestChatCtrl::sendToCarNotices()
{
    QCOMPARE(m_ctrl->getTokenCode(), QString("I don't know"));
    QSignalSpy readChanged(m_ctrl, &CVoyantaCtrl::sigIsMsgReadedChanged);
    QSignalSpy sendtoCar(m_ctrl, &CVoyantaCtrl::newSendtoCarChanged);
    QSignalSpy listChanged(m_ctrl, &CVoyantaCtrl::sigNewMsgListChanged);
    QVERIFY(m_ctrl->getIsMsgReaded());
    Net::push(APP_NET_MQTT_SEND2CAR, {"route to 'Büro'; 31.2,121.4"});
    Net::push(APP_NET_MQTT_SEND2CAR, {"second notice"});
    // Waiting for the second signal makes sure that both notices were handled before the counts
    // are taken.
    QVERIFY(spinUntil([&] { return sendtoCar.count() == 2; }));
    QVERIFY(settle());
    // The first notice turns the read state from true to false. The second finds it false already,
    // so there is no second change, although the list is announced both times.
    QCOMPARE(readChanged.count(), 1);
    QCOMPARE(listChanged.count(), 2);
    QVERIFY(!m_ctrl->getIsMsgReaded());
    const QList<QObject*> items = m_ctrl->getNewMsgList();
    // The centre holds one item for each type, so the second notice takes the place of the first.
    QCOMPARE(items.size(), 1);
    auto* item = qobject_cast<CVoyantaNewMsgItem*>(items.first());
    QCOMPARE(item->getItemtext(), QString("Send to Car"));
    QCOMPARE(item->getType(), 5);
    // Each push is answered separately, even though the two share one item, and the answer carries
    // the notice's text unchanged.
    QCOMPARE(requestCalls(), QStringList({"app_net_send2car_response", "app_net_send2car_response"}));
    QCOMPARE(Net::requests().value(0).toMap().value("args").toStringList(), QStringList{"route to 'Büro'; 31.2,121.4"});
    QVERIFY(m_log->contains("---------------------processMqttMsg----------------- second notice"));

    // Removing the item reads the notice.
    m_ctrl->ignoreItem(0);
    QVERIFY(m_ctrl->getIsMsgReaded());
    QCOMPARE(sendtoCar.count(), 3);
    QCOMPARE(m_ctrl->getNewMsgList().size(), 0);
}

void TestChatCtrl::notificationCentre()
{
    auto texts = [this] {
        QStringList t;
        for (QObject* o : m_ctrl->getNewMsgList())
            t << qobject_cast<CVoyantaNewMsgItem*>(o)->getItemtext();
        return t;
    };
    // init() does not empty the notification centre. This is done before the spies are created, so
    // that the removals do not count.
    while (!m_ctrl->getNewMsgList().isEmpty())
        m_ctrl->ignoreItem(0);
    QSignalSpy listChanged(m_ctrl, &CVoyantaCtrl::sigNewMsgListChanged);
    QSignalSpy sendtoCar(m_ctrl, &CVoyantaCtrl::newSendtoCarChanged);

    m_ctrl->addItem(CVoyantaCtrl::VOYANTA_MSG_CONTACTS);
    m_ctrl->addItem(CVoyantaCtrl::VOYANTA_MSG_OTHER);
    m_ctrl->addItem(CVoyantaCtrl::VOYANTA_MSG_SOFTWARE_UPDATE);
    // The item added last comes first.
    QCOMPARE(texts(), QStringList({"Software version update", "Other", "Contacts"}));
    // Adding a type already present moves it to the front instead of doubling it: still three
    // items, but a fourth announcement.
    m_ctrl->addItem(CVoyantaCtrl::VOYANTA_MSG_CONTACTS);
    QCOMPARE(texts(), QStringList({"Contacts", "Software version update", "Other"}));
    QCOMPARE(listChanged.count(), 4);

    // 0 and 6 lie just outside the accepted types. Each is logged and dropped without an
    // announcement.
    m_ctrl->addItem(CVoyantaCtrl::voyanta_msg_type(0));
    m_ctrl->addItem(CVoyantaCtrl::voyanta_msg_type(6));
    QCOMPARE(listChanged.count(), 4);
    QCOMPARE(m_log->count("CVoyantaCtrl ::addItem type error--------->>"), 2);

    // Out of range: nothing; a "Contacts" item leaves the read state alone.
    m_ctrl->ignoreItem(-1);
    // With three items the last valid index is 2, so 3 tests the upper edge and -1 the lower.
    m_ctrl->ignoreItem(3);
    QCOMPARE(listChanged.count(), 4);
    // QPointer turns null when the object is destroyed, which shows when that happens: not within
    // ignoreItem(), but once QTRY_VERIFY lets events run.
    QPointer<QObject> contacts = m_ctrl->getNewMsgList().first();
    m_ctrl->ignoreItem(0);
    QCOMPARE(texts(), QStringList({"Software version update", "Other"}));
    QCOMPARE(sendtoCar.count(), 0);
    QCOMPARE(listChanged.count(), 5);
    QVERIFY(!contacts.isNull()); // QML may still hold it
    QTRY_VERIFY(contacts.isNull());

    // From QML/JavaScript a plain number reaches the method.
    QQmlEngine::setObjectOwnership(m_ctrl, QQmlEngine::CppOwnership);
    QJSValue addItem = m_engine->evaluate("(function(c) { c.addItem(1); return c.getNewMsgList().length; })");
    // Two items were left after the removal, and type 1 adds "AutoGroup" at the front, which makes
    // three.
    QCOMPARE(addItem.call({m_engine->newQObject(m_ctrl)}).toInt(), 3);
    QCOMPARE(texts().first(), QString("AutoGroup"));
}

void TestChatCtrl::dataUsagePushes()
{
    QSignalSpy reminded(m_ctrl, &CVoyantaCtrl::sigFlowRemindedChanged);
    // The warning does two things: it raises the reminder signal and makes the controller ask for
    // the current usage. settle() lets that answer in before the stored value is read.
    Net::push(APP_NET_MQTT_FLOW_WARNING, {"x"});
    QVERIFY(reminded.wait());
    QVERIFY(settle());
    // The usage answer the warning asked for is stored (unasked, it is not).
    QVERIFY(requestCalls().contains("app_net_flow_query_request"));
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("512.0MB"));
    QVERIFY(m_log->contains("flow warning------------------->"));

    Net::push(APP_NET_MQTT_FLOW_LIMIT, {"x"});
    // The log line is the sign waited for here; the message number checked next is built from the
    // constant, so it follows a change of its value.
    QVERIFY(spinUntil([this] { return m_log->contains("flow dis------------------->"); }));
    QVERIFY(m_log->contains(QString::asprintf("CVoyantaCtrl::message_id-->>%d", int(APP_NET_MQTT_FLOW_LIMIT))));
}

// Supplies main() with the application object and event loop that signals and timers need. As the
// Q_OBJECT class is defined in a source file, its moc output has to be included after it, or
// linking fails.
QTEST_MAIN(TestChatCtrl)
#include "tst_chatctrl.moc"
