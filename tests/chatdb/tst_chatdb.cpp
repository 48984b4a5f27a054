// The message manager on the real database service: tables, row decoding,
// dates, conversation lists, paging, deletion, incoming and outgoing
// messages, send outcomes and the directory.
#include <QtTest>
#include <QRandomGenerator>
#include <QSet>

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "CVoyantaMsg.h"
#include "CVoyantaMsgManage.h"
#include "ChatTestDb.h"
#include "CListModel.h"
#include "CVoyantaMyList.h"
#include "PushRecord.h"
#include "VoyantaLogCapture.h"
#include "VoyantaTestRoot.h"
#include "app_net.h"
#include "qor.h"
#include "sim/app_net_sim.h"

namespace {

// QList::value gives a null pointer for an index outside the list, and qobject_cast passes null
// on, so a wrong index shows up as a null result here and not as an assert in the list. The
// callers use the result at once, which is why the cases compare the list's size before they look
// at its entries.
CVoyantaMsg* msgAt(const QList<QObject*>& list, int i)
{
    return qobject_cast<CVoyantaMsg*>(list.value(i));
}

// Gives the full stamps in list order, so that one comparison with the expected stamps checks
// content, order and count together. Each entry must be a CVoyantaMsg, because the cast is used
// without a test for null.
QStringList fulltimes(const QList<QObject*>& list)
{
    QStringList times;
    for (QObject* o : list)
        times << qobject_cast<CVoyantaMsg*>(o)->getFulltime();
    return times;
}

// Writes text into a fixed-width field the way the directory records carry it. The zeroing first
// gives a shorter text its terminator; a text of the field's width or longer is cut at the width
// and leaves none. With a field of 4 bytes, "abcdef" is stored as "abcd" with no zero after it.
void fill(char* field, size_t size, const QByteArray& text)
{
    memset(field, 0, size);
    memcpy(field, text.constData(), size_t(qMin<int>(text.size(), int(size))));
}

// Another connection's write lock on the database, given back however the
// test ends.
struct HeldLock {
    // In SQLite "begin immediate" takes the write lock at once, without waiting for a first write,
    // while other connections may still read in the meantime. The result is kept in held, because
    // the lock can be refused; a case has to check held before it relies on the manager being shut
    // out.
    explicit HeldLock(Db& db) : db(db), held(db.exec("begin immediate")) {}
    // Rolls back only when the lock is still held, so a case that returns early on a failed check
    // does not leave the file locked for the cases after it. After a successful release() nothing
    // is left to do here.
    ~HeldLock()
    {
        if (held)
            db.exec("rollback");
    }
    // Commits and thereby keeps whatever was written under the lock. The flag turns false only
    // when the commit succeeded, so after a refused commit the destructor still rolls back. A
    // second call does nothing, since the left side of the && is false by then.
    void release() { held = held && !db.exec("commit"); }
    // Held by reference, so the object passed in must outlive the lock. The cases pass *m_db,
    // which lives until cleanupTestCase().
    Db& db;
    bool held;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and the cases lean on that:
// tableCreation() makes the manager, the second connection and the network session that the others
// use. All cases share one database file and one manager; init() empties tables and lists between
// them. A case that stops the manager has to start it again through restart() or instance(), so
// that m_manage points at a living object.
class TestChatDb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Has to stay the first case: it needs a storage root with no database in it, and it alone
    // sets m_db and m_net. Cases moved above it would be skipped by init(), which finds no
    // manager.
    void tableCreation();
    void init();
    void cleanupTestCase();

    void dates_data();
    void dates();
    void decoders();

    void conversationList();
    void conversationListSameAsGrouping();
    void conversationSummaryMadeAtStart_data();
    void conversationSummaryMadeAtStart();
    void schemaVersionAtOpen_data();
    void schemaVersionAtOpen();
    void openAndPage_data();
    void openAndPage();
    void openWithoutDirectoryRow();
    void pageBelowWhatCameSince();
    void readStateAndDeletion();
    void deleteOneOfTwoWithOneKey();
    void failedStatementsKeepLists();
    void deleteWhileHeld_data();
    void deleteWhileHeld();
    void keptDeleteFailingForGood();
    void openAndPageWhileHeld_data();
    void openAndPageWhileHeld();
    void openAfterKeptCleaning();

    void incoming_data();
    void incoming();
    void incomingRouting();
    void incomingBadRecords_data();
    void incomingBadRecords();
    void displayTimeReceived_data();
    void displayTimeReceived();
    void displayTimeSent_data();
    void displayTimeSent();
    void settableClock();

    void sendToOpenConversation_data();
    void sendToOpenConversation();
    void sendRefused();
    void forward_data();
    void forward();
    void sendOutcome_data();
    void sendOutcome();
    void sendWithoutOutcome();

    void directorySections();
    void directoryBoundedFields();
    void directoryNoGroups();
    void sectionsSameAsPerLetterReads();

    void transactions_data();
    void transactions();

private:
    // Puts the friend in the directory, makes the conversation the current one and reads it, in
    // that order, because a friend's messages are only read when the directory has a row for the
    // id. A failed check in here ends this helper and marks the case as failed, but the calling
    // case runs on.
    void openFriend(const QString& id, const QString& name = "Friend");
    // The manager started again, with another connection holding the
    // database's write lock while it starts when `held`.
    void restart(bool held);

    // Members are destroyed in reverse order of declaration, so the storage root, declared first,
    // outlives the log capture and the second connection that depend on the run's environment.
    std::unique_ptr<VoyantaTestRoot> m_root;
    std::unique_ptr<VoyantaLogCapture> m_log;
    std::unique_ptr<Db> m_db;
    // Not owned: the object belongs to the singleton behind instance() and destroyInstance().
    // After each destroyInstance() the pointer is stale until it is assigned again.
    CVoyantaMsgManage* m_manage = nullptr;
    // Stays null until tableCreation() has got as far as attaching, which is why cleanupTestCase()
    // tests it before the detach.
    app_net_t* m_net = nullptr;
};

void TestChatDb::initTestCase()
{
    // Set before any manager exists, so that the setting is in place whenever it is read. With
    // retries every 20 ms the QTRY checks on pendingWriteCount(), which wait for at most a few
    // seconds, see a kept write go in soon after a lock is given back.
    qputenv("VOYANTA_STORAGE_RETRY_MS", "20");
    m_root.reset(new VoyantaTestRoot);
    // A failure in initTestCase() makes Qt Test skip all the cases, so nothing runs against a
    // storage root that could not be made.
    QVERIFY(m_root->isValid());
    m_log.reset(new VoyantaLogCapture);
}

// Goes through three starts of the manager: one that cannot open its file, one on a fresh file and
// one on the finished file. The log tells them apart, so it is cleared before each start. The last
// manager stays in m_manage for the rest of the suite.
void TestChatDb::tableCreation()
{
    // A directory where the database file belongs: nothing can be created,
    // and the tables after the first failure are not attempted.
    const QString dbPath = m_root->filePath("/var/database/voyanta.db");
    // SQLite cannot open a directory as a database file, so this blocks the manager without
    // touching any permissions, and it works the same for a user whom permissions do not stop.
    QVERIFY(QDir().mkpath(dbPath));
    m_log->clear();
    CVoyantaMsgManage* broken = CVoyantaMsgManage::instance();
    QVERIFY(m_log->contains("CVoyantaMyListManage::createMyListTable()-->>creat iconListTable false"));
    QVERIFY(!m_log->contains("there is no msgListTable"));
    QVERIFY(!broken->creatMsgTableIfNoHave());
    // With no usable database every read fails and lists stay empty.
    QCOMPARE(broken->selMsgFromDB().size(), 0);
    // The open calls report 0 for success and 1 for a failed read. selMsgFromDB() returns the list
    // itself, so there a failure can only be seen as an empty list and a log line.
    QCOMPARE(broken->selMsgFromDBforGroup("1"), 1);
    // The broken manager has to go before the directory does: instance() would otherwise hand out
    // the same object again, and the start on a fresh file would not take place.
    CVoyantaMsgManage::destroyInstance();
    QVERIFY(QDir(dbPath).removeRecursively());

    // A fresh file: the four tables in order.
    m_log->clear();
    m_manage = CVoyantaMsgManage::instance();
    const QStringList lines = m_log->logs("voyanta.msg");
    const QStringList missing = lines.filter("there is no");
    // Compares the whole filtered list, so that a table reported twice, left out or made in
    // another order fails the case as well as a missing line does.
    QCOMPARE(missing, QStringList({"CVoyantaMyListManage::createMyListTable()-->>there is no iconListTable",
                                   "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>there is no msgListTable",
                                   "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>there is no contactsListTable",
                                   "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>there is no contactsMsgListTable"}));
    // The manager's failure lines carry the word "false", so an empty filter means that none of
    // the statements of this start was reported as failed. Other cases use the same test after a
    // restart.
    QVERIFY(lines.filter("false").isEmpty());

    // Opened only now, after the manager has made the file and its tables. Doing it earlier could
    // create the file first, and the start would then no longer be one on a fresh path.
    m_db.reset(new Db);
    QVERIFY(m_db->handle());
    const QList<QPair<QString, QString>> tables = {
        {"iconListTable", "id,name,nick,iconPath,usertype,nicksx,isletter"},
        {"msgListTable", "index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,fromicon,status,displaytime"},
        {"contactsListTable", "id,uid,name,phone,userid,isuser,pinyin,isletter"},
        {"contactsMsgListTable", "userid,name,phone,date,content,status"},
    };
    for (const auto& table : tables) {
        QStringList names;
        for (const QStringList& row : m_db->query(QStringLiteral("pragma table_info(%1)").arg(table.first)))
            names << row.value(1);
        QCOMPARE(names.join(','), table.second);
    }
    QCOMPARE(m_db->scalar("pragma user_version"), QString("1"));
    // Indexes for the newest message and the unread count of a conversation.
    const QString indexes = m_db->query(
                                    "select group_concat(sql, ' | ') from sqlite_master where type='index' "
                                    "and tbl_name='msgListTable'")
                                .value(0)
                                .value(0);
    QVERIFY2(indexes.contains("(id, msgdate)") && indexes.contains("(id, unread)"), qPrintable(indexes));

    // The next start finds every table and creates nothing.
    CVoyantaMsgManage::destroyInstance();
    m_log->clear();
    m_manage = CVoyantaMsgManage::instance();
    // An exact comparison, not a search: the second start may log its opening line and nothing
    // else. A table made again, or a notice that one is missing, would add a line and fail here.
    QCOMPARE(m_log->logs("voyanta.msg"),
             QStringList({"CVoyantaMsgManage::creatMsgTableIfNoHave()-------------start>>"}));
    QVERIFY(m_manage->creatMsgTableIfNoHave());

    // The session is attached and signed in once for the suite. Cases that want a refused request
    // pass a null session instead of signing out, so this one stays usable throughout.
    QCOMPARE(app_net_attach(&m_net), 0);
    QVERIFY(VoyantaSim::Net::signIn("zhangwei"));
    VoyantaSim::Net::setLatencyMs(0);
}

// Runs before every case and also before every data row of a case. Order matters: kept writes go
// in first, then the tables are emptied, then the manager's lists and markers, and the log last,
// so that a case sees only lines it caused itself.
void TestChatDb::init()
{
    // tableCreation() starts with neither a manager nor m_db, and everything below uses both.
    if (qstrcmp(QTest::currentTestFunction(), "tableCreation") == 0)
        return;
    // When tableCreation() fails before it assigns m_manage, the remaining cases are reported as
    // skipped and do not crash on a null pointer.
    if (!m_manage)
        QSKIP("the manager did not start");
    // Writes a failed case left kept go in before this case clears the tables.
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    m_db->clearAll();
    // Clearing the tables does not touch what the manager holds in memory, so the open
    // conversation has to be emptied on its own. The markers after it are set to empty, the state
    // in which a push is stored but shown in no list.
    m_manage->cleanMsgListOfUserId();
    m_manage->setCurrentDialogId(QString());
    m_manage->setCurrentUseId(QString());
    m_manage->setCurrentUsertype(QString());
    VoyantaSim::Net::clearRequests();
    m_log->clear();
}

// The manager goes last, after the network session and the second connection. All three steps also
// work when tableCreation() stopped half way: the session is tested for null, and resetting an
// empty unique_ptr does nothing.
void TestChatDb::cleanupTestCase()
{
    if (m_net)
        app_net_dettach(m_net);
    m_db.reset();
    CVoyantaMsgManage::destroyInstance();
}

void TestChatDb::openFriend(const QString& id, const QString& name)
{
    m_db->insertIcon(id, name + " name", name, "/icons/" + id + ".png", "1");
    m_manage->setCurrentUseId(id);
    m_manage->setCurrentUsertype("1");
    m_manage->setCurrentDialogId(id);
    QCOMPARE(m_manage->selMsgFromDBforFriend(id), 0);
}

// ---- dates ------------------------------------------------------------------------

void TestChatDb::dates_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("earlierDay");
    QTest::addColumn<QString>("display");

    const QDateTime now = QDateTime::currentDateTime();
    // Noon of today and yesterday, so that the test never straddles midnight.
    const QDateTime today(now.date(), QTime(12, 30, 7));
    // The time of day lies two hours after the one used for today, so a comparison of the clock
    // times alone would call yesterday the later one. Only a comparison by date gives the expected
    // answer.
    const QDateTime yesterday(now.date().addDays(-1), QTime(14, 30, 7));
    const QDateTime tomorrow(now.date().addDays(1), QTime(8, 5, 0));
    QTest::newRow("today") << stamp(today) << false << "12:30";
    QTest::newRow("yesterday") << stamp(yesterday) << true << "14:30:07/" + yesterday.toString("dd.MM.yyyy");
    // A stamp in the future is no earlier day, so it gets the short form like one of today:
    // tomorrow at 08:05:00 is shown as "08:05".
    QTest::newRow("later than now") << stamp(tomorrow) << false << "08:05";
    QTest::newRow("empty") << "" << false << "";
    // Neither the empty nor the malformed stamp counts as an earlier day, and both are shown as
    // empty text. A list entry with a damaged date therefore loses its time but stays displayable.
    QTest::newRow("malformed") << "2024-01-01 10:00" << false << "";
}

// The second argument of timeFormatSwith() picks the form: 0 gives hours and minutes, 1 gives the
// time with seconds, a slash and the date. Any row also tries 2, which is no form: it yields
// "00:00:00" and a log line even for an empty or malformed date, so the form is judged
// independently of the date.
void TestChatDb::dates()
{
    QFETCH(QString, date);
    QFETCH(bool, earlierDay);
    QFETCH(QString, display);
    QCOMPARE(m_manage->compareDate(date), earlierDay);
    QCOMPARE(m_manage->timeFormatSwith(date, earlierDay ? 1 : 0), display);
    QCOMPARE(m_manage->timeFormatSwith(date, 2), QString("00:00:00"));
    QVERIFY(m_log->contains("CVoyantaMsgManage :: timeFormatSwith ----------->>type error !!!!!!!!!!!!!!!!!!!!!"));
}

void TestChatDb::decoders()
{
    // One row of 15 cells, with a null cell and a cell that is not UTF-8.
    const QDateTime today(QDate::currentDate(), QTime(9, 15, 0));
    // date and key stay alive as variables of their own, because the row below stores bare
    // pointers into their bytes.
    const QByteArray date = stamp(today).toLatin1();
    const QByteArray key = date + "110002";
    // Cells 0 to 11 follow the columns of msgListTable, and cells 12 to 14 are the nick, icon path
    // and user type that come from the directory. "\xe9" is a lone byte that is not valid UTF-8,
    // and the null stands for an SQL null in filepath. Many cells hold distinct values, so that a
    // decoder reading the wrong position is noticed.
    const char* row[15] = {key.constData(), "10002", "1", date.constData(), "caf\xe9",   nullptr, "1", "1", "10002",
                           "fromicon",      "2",     "1", "nick",           "/icon.png", "1"};
    // Laid out as sqlite3_get_table returns a result: one row of column names first, then the
    // data. With 15 columns the data row starts at cell 15. The name cells stay null here, so a
    // decoder that looked at them would be caught.
    std::vector<char*> cells(15 * 2, nullptr);
    for (int i = 0; i < 15; ++i)
        cells[15 + i] = const_cast<char*>(row[i]);

    // The decoders hand over a new object that the caller owns, hence the unique_ptr around each
    // result.
    std::unique_ptr<CVoyantaMsg> list(m_manage->getMsgFromSqlResult(cells.data(), 15));
    QCOMPARE(list->getIndex(), QString::fromLatin1(key));
    QCOMPARE(list->getFulltime(), QString::fromLatin1(date));
    QCOMPARE(list->getMsg_date(), QString("09:15"));
    // The invalid byte turns into U+FFFD, which is ef bf bd in UTF-8. The rest of the text
    // survives.
    QCOMPARE(list->getMsg_content(), QString::fromUtf8("caf\xef\xbf\xbd"));
    QCOMPARE(list->getFile_path(), QString(""));
    // The row holds the status "2", yet the decoder for the conversation list leaves it out. The
    // friend decoder below does the opposite: it fills status and display time but leaves the user
    // type empty. Code that takes an item from one list must not expect the fields of the other.
    QCOMPARE(list->getSendStatus(), QString(""));
    QCOMPARE(list->getUser_name(), QString("nick"));
    QCOMPARE(list->getIcon_path(), QString("/icon.png"));
    QCOMPARE(list->getUser_Type(), QString("1"));

    std::unique_ptr<CVoyantaMsg> friendMsg(m_manage->getMsgforFriendFromSqlResult(cells.data(), 15));
    QCOMPARE(friendMsg->getSendStatus(), QString("2"));
    QCOMPARE(friendMsg->getDisplaytime(), QString("1"));
    QCOMPARE(friendMsg->getUser_name(), QString("nick"));
    QCOMPARE(friendMsg->getUser_Type(), QString(""));

    std::unique_ptr<CVoyantaMsg> group(m_manage->getMsgforGroupFromSqlResult(cells.data(), 15));
    // A group message takes no name from the row and uses fromicon, cell 9, as its icon, where the
    // friend decoder takes both from the directory cells.
    QCOMPARE(group->getUser_name(), QString(""));
    QCOMPARE(group->getIcon_path(), QString("fromicon"));

    // A malformed date keeps its text in Fulltime but shows nothing.
    cells[15 + 3] = const_cast<char*>("garbage");
    std::unique_ptr<CVoyantaMsg> bad(m_manage->getMsgforGroupFromSqlResult(cells.data(), 15));
    QCOMPARE(bad->getFulltime(), QString("garbage"));
    QCOMPARE(bad->getMsg_date(), QString(""));

    // Every setter announces itself, also when the value stays the same.
    CVoyantaMsg item;
    // The spy counts emissions, so a setter that returned early for an unchanged value would give
    // 1 here.
    QSignalSpy spy(&item, &CVoyantaMsg::isSendStatusChanged);
    item.setSendStatus("1");
    item.setSendStatus("1");
    QCOMPARE(spy.count(), 2);
}

// ---- conversation list and open conversation -----------------------------------

void TestChatDb::conversationList()
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
    m_db->insertIcon("10002", "Li Na", "nick Li", "/i/10002.png", "1");
    m_db->insertIcon("20001", "Trip", "Trip", "", "3");
    // Friend: an older unread message, the newest read.
    QVERIFY(m_db->insertMsg("10002", "1", base, "old unread", "1", "1"));
    // The newest row is read while an older one is not. The entry must then show the text of the
    // newest row together with the unread mark "1", which proves that the mark is worked out over
    // all rows of the conversation.
    QVERIFY(m_db->insertMsg("10002", "1", base.addSecs(60), "new read", "1", "0"));
    // Group: newest of all, two messages in the same second.
    QVERIFY(m_db->insertMsg("20001", "3", base.addSecs(120), "first of two"));
    QVERIFY(m_db->insertMsg("20001", "3", base.addSecs(120), "second of two"));
    // No directory row: not listed.
    QVERIFY(m_db->insertMsg("99999", "1", base.addSecs(180), "stranger"));
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("5"));

    // Each conversation once: of two messages in its newest second, the one stored last.
    QList<QObject*> list = m_manage->selMsgFromDB();
    // Five rows in three conversations give two entries: 99999 has the newest message of all but
    // no directory row, so it is left out, and the group's two messages of one second count once.
    QCOMPARE(list.size(), 2);
    QCOMPARE(m_manage->getMsgListOfSelLastCount(), 2);
    QCOMPARE(msgAt(list, 0)->getUser_id(), QString("20001"));
    QCOMPARE(msgAt(list, 0)->getMsg_content(), QString("second of two"));
    QCOMPARE(msgAt(list, 0)->getUser_Type(), QString("3"));
    CVoyantaMsg* friendEntry = msgAt(list, 1);
    QCOMPARE(friendEntry->getUser_id(), QString("10002"));
    QCOMPARE(friendEntry->getMsg_content(), QString("new read"));
    QCOMPARE(friendEntry->getUser_name(), QString("nick Li"));
    QCOMPARE(friendEntry->getIcon_path(), QString("/i/10002.png"));
    QCOMPARE(friendEntry->getUnread(), QString("1"));
    QCOMPARE(msgAt(list, 0)->getUnread(), QString("0"));

    m_manage->updateMsgTblforReaded("10002");
    QCOMPARE(friendEntry->getUnread(), QString("1")); // memory unchanged until re-read
    // A QPointer turns null when its object is destroyed, which lets the case watch the moment at
    // which the manager frees an entry of the replaced list.
    QPointer<QObject> previous = friendEntry;
    QObject* other = list.at(0);
    // The new read builds new objects and replaces the manager's list, so the entries fetched
    // before belong to a list that is on its way out. The update list must hold the very same
    // pointers as the one just returned.
    list = m_manage->selMsgFromDB();
    QCOMPARE(msgAt(list, 1)->getUnread(), QString("0"));
    QCOMPARE(m_manage->getAutoGroupListForUpdate(), list);
    // QML may still hold the previous list: its items go once control
    // returns to the event loop, not before; one that went meanwhile (as
    // QML may collect one) is not deleted twice.
    QVERIFY(!previous.isNull());
    delete other;
    QCOMPARE(previous->property("Unread").toString(), QString("1"));
    // QTRY_VERIFY runs the event loop while it waits, and that is what lets the deferred deletion
    // take place.
    QTRY_VERIFY(previous.isNull());
}

// What grouping the whole history by conversation shows: the newest message
// of each conversation with a directory row (of several in its newest
// second, the one stored last), newest first, unread when any of its rows is.
QStringList groupedConversations(Db& db)
{
    // This is the reference the manager's list is measured against, so it is written the direct
    // way and uses no summary. An SQL null is ignored by max() and equals nothing, so rows without
    // a date drop out. The join can still give several rows for one conversation, when messages
    // share its newest second or when the directory holds the id twice.
    const QList<QStringList> grouped = db.query(
        "select a.id,a.content,c.nick from msgListTable a,iconListTable c inner join(select id,max(msgdate) as "
        "max_date from msgListTable group by id)b on a.id=b.id and a.msgdate=b.max_date and a.id=c.id "
        "order by a.msgdate desc, a.rowid desc");
    QStringList expected;
    QSet<QString> seen;
    for (const QStringList& row : grouped) {
        // The rows come newest first and, within a second, highest rowid first. The first row met
        // for an id is thus the one to show, and later ones are ties or directory duplicates.
        if (seen.contains(row[0]))
            continue;
        seen.insert(row[0]);
        const QString unread = db.scalar("select count(*) from msgListTable where id=?1 and unread='1'", {row[0]})
                                       != "0"
                                   ? "1"
                                   : "0";
        expected << row[0] + "|" + row[1] + "|" + unread;
    }
    return expected;
}

// Reads the list afresh and writes each entry as id, text and unread mark in the form
// groupedConversations() uses, so that the two compare as plain string lists, order included. Each
// call also replaces the list the manager holds, so entries fetched earlier must not be used after
// it.
QStringList shownConversations(CVoyantaMsgManage* manage)
{
    QStringList shown;
    for (QObject* o : manage->selMsgFromDB()) {
        auto* msg = static_cast<CVoyantaMsg*>(o);
        shown << msg->getUser_id() + "|" + msg->getMsg_content() + "|" + msg->getUnread();
    }
    return shown;
}

// The list is read from a summary of the history; it must show what
// grouping the history itself shows.
void TestChatDb::conversationListSameAsGrouping()
{
    // A fixed seed gives the same history on each run, so a failure can be repeated.
    QRandomGenerator random(17);
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    // The ids run from 10000 to 10273 in steps of 7. The numbers 4, 13, 22 and 31 get no directory
    // row, which leaves 36 conversations that can be listed. The steps further down use 10014,
    // 10021, 10035 and 10042, all of which have a row.
    for (int c = 0; c < 40; ++c) {
        const QString id = QString::number(10000 + c * 7);
        if (c % 9 != 4) // some conversations have no directory row
            m_db->insertIcon(id, "name " + id, "nick " + id, "/i/" + id, c % 5 ? "1" : "3");
    }
    // 10007 already got its row in the loop as number 1. With a second one a plain join lists the
    // conversation twice; it has to appear once.
    m_db->insertIcon("10007", "twice", "second row", "/i/twice", "1"); // a partner stored twice
    // One transaction around the inserts spares a separate commit for each of the 600 messages. It
    // has to end before the manager is asked to write anything, since it holds the write lock.
    QVERIFY(m_db->exec("begin"));
    for (int m = 0; m < 600; ++m) {
        const QString id = QString::number(10000 + int(random.bounded(40)) * 7);
        // Few distinct seconds, so that newest seconds are often shared.
        const QDateTime when = base.addSecs(qint64(random.bounded(50)) * 3600);
        const QString unread = random.bounded(6) == 0 ? "1" : "0";
        QVERIFY(m_db->insertMsg(id, "1", when, QStringLiteral("m%1").arg(m), "1", unread));
    }
    // A conversation with undated rows only is not listed; one undated row
    // beside dated ones changes nothing.
    QVERIFY(m_db->exec(
        "insert into msgListTable (index_msg,id,msgdate,content,unread) values('x','10014',NULL,'undated','1')"));
    QVERIFY(m_db->exec(
        "insert into msgListTable (index_msg,id,msgdate,content,unread) values('y','99999',NULL,'only undated','0')"));
    m_db->insertIcon("99999", "u", "u", "", "1");
    QVERIFY(m_db->exec("commit"));

    const QStringList expected = groupedConversations(*m_db);
    // Keeps the comparison below from passing on two empty or nearly empty lists.
    QVERIFY(expected.size() > 20);
    QCOMPARE(shownConversations(m_manage), expected);

    // Every kind of write, by the manager or by another connection to the
    // file, one after the other: the list stays what the history says.
    const QDateTime now = QDateTime::currentDateTime();
    // Sends a message through the same entry point the network uses. The current dialog is empty
    // in this case, so the push is stored as unread and goes into no list in memory; what is shown
    // afterwards comes from the database.
    auto push = [this](const QByteArray& sender, const QByteArray& text) {
        PushRecord record({sender, text});
        m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    };
    auto newestKey = [this](const QString& id) {
        return m_db->scalar("select index_msg from msgListTable where id=?1 order by msgdate desc,rowid desc limit 1",
                            {id});
    };
    // The steps build on each other and have to stay in this order: the push creates conversation
    // 30001 that a later step removes, and the undated row 'y' must survive until it gets its
    // date. Each returns false when its own write did not succeed, which keeps a failed step apart
    // from a wrong list.
    const QList<QPair<const char*, std::function<bool()>>> steps = {
        {"push to a listed conversation",
         [&] {
             push("10021", "pushed");
             return true;
         }},
        {"two pushes in one second",
         [&] {
             push("10042", "one");
             push("10042", "two");
             return true;
         }},
        {"push to a conversation new to the history",
         [&] {
             m_db->insertIcon("30001", "new", "new nick", "", "1");
             push("30001", "first ever");
             return true;
         }},
        {"a stamp older than the newest comes late",
         [&] { return m_db->insertMsg("10021", "1", base, "late", "1", "1"); }},
        {"mark read",
         [&] {
             m_manage->updateMsgTblforReaded("10021");
             m_manage->updateMsgTblforReaded("10042");
             return true;
         }},
        {"one row unread again", [&] { return m_db->exec("update msgListTable set unread='1' where content='m7'"); }},
        {"a row moved to another conversation and time",
         [&] {
             // The stamp lies a minute ahead, so the moved row becomes the newest one of 10035.
             // The conversation it leaves may lose its newest message by the same statement, so
             // both sides have to be brought up to date.
             return m_db->exec("update msgListTable set id='10035',msgdate=?1 where content='m8'",
                               {stamp(now.addSecs(60))});
         }},
        {"the newest row of a conversation deleted",
         [&] {
             if (m_manage->selMsgFromDBforFriend("10042") != 0)
                 return false;
             // The open conversation is held oldest first, so the last position is the newest
             // message. The comparison with newestKey() makes sure that the row deleted really is
             // the one the list shows, otherwise the step would test nothing.
             const int last = m_manage->getMsgFromDBfoId_count() - 1;
             const QString key = msgAt(m_manage->getMsgFromDBfoId(), last)->getIndex();
             m_manage->setMsglistOfUseridIndex(key, last);
             return key == newestKey("10042") && m_manage->deleteMsgListForOne(key, last) == 0;
         }},
        {"the last row of a conversation deleted by another connection",
         [&] { return m_db->exec("delete from msgListTable where id='30001'"); }},
        {"a conversation deleted", [&] { return m_manage->deleteMsgListForId(0, "10021") == 0; }},
        {"an undated row becomes dated",
         [&] { return m_db->exec("update msgListTable set msgdate=?1 where index_msg='y'", {stamp(now)}); }},
        {"everything deleted", [&] { return m_manage->cleanAllMessage() == 0; }},
        {"a push after that",
         [&] {
             push("10014", "after the cleaning");
             return true;
         }},
    };
    for (const auto& step : steps) {
        QVERIFY2(step.second(), step.first);
        const QStringList truth = groupedConversations(*m_db);
        const QStringList shownNow = shownConversations(m_manage);
        // Both lists are worked out before the check, so that its message can print them side by
        // side with the name of the step that broke them.
        QVERIFY2(shownNow == truth,
                 qPrintable(
                     QStringLiteral("%1:\n shown %2\n truth %3").arg(step.first, shownNow.join(' '), truth.join(' '))));
    }
    // After everything was deleted only the push to 10014 is left. This also shows that the equal
    // lists of the last steps were not simply empty.
    QCOMPARE(shownConversations(m_manage).size(), 1);
}

namespace {

// Counts the triggers that keep the summary in step with the history. A complete file has four:
// insert, delete, read and move.
const char kSummaryTriggers[] =
    "select count(*) from sqlite_master where type='trigger' and name like 'msgListSummary%'";

// Three conversations of two rows, the older one unread; the manager stopped
// and `statements` run on the file.
bool storeConversationsThenRun(Db& db, const QStringList& statements)
{
    // The second message of each conversation lies its id modulo 100 seconds after the first: 2
    // for 10002, 3 for 10003 and 1 for 20001. The newest seconds differ, so the expected order is
    // 10003, 10002, 20001 and does not hang on ties.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (const QString id : {"10002", "10003", "20001"}) {
        db.insertIcon(id, id, "nick " + id, "", id.startsWith('2') ? "3" : "1");
        if (!db.insertMsg(id, "1", base, "old " + id, "1", "1")
            || !db.insertMsg(id, "1", base.addSecs(id.toInt() % 100), "new " + id))
            return false;
    }
    // The manager is stopped before the file is altered, so it cannot write to the file in
    // between. m_manage is stale from here on, and the calling case must go on to restart() before
    // it uses it.
    CVoyantaMsgManage::destroyInstance();
    for (const QString& statement : statements) {
        if (!db.exec(statement)) {
            qWarning("refused: %s", qPrintable(statement));
            return false;
        }
    }
    return true;
}

} // namespace

// Clears the log between stop and start, so that the callers can judge the start by all the lines
// it left. With held set, the lock is taken only after the old manager is gone and given back as
// soon as the new one exists: the new one can read at its start but not write.
void TestChatDb::restart(bool held)
{
    CVoyantaMsgManage::destroyInstance();
    if (held)
        QVERIFY(m_db->exec("begin immediate"));
    m_log->clear();
    m_manage = CVoyantaMsgManage::instance();
    if (held)
        QVERIFY(m_db->exec("commit"));
}

// A file of an earlier version has no summary, and one that lost a part of
// it cannot be trusted: the start makes it again from the history. When
// another process holds the file then, the list is read from the history
// itself until a later start.
void TestChatDb::conversationSummaryMadeAtStart_data()
{
    QTest::addColumn<QStringList>("damage");
    QTest::addColumn<bool>("locked");
    // The four triggers go before the table, which leaves the file with the history and no trace
    // of a summary.
    const QStringList earlierVersion = {"drop trigger msgListSummary_insert", "drop trigger msgListSummary_delete",
                                        "drop trigger msgListSummary_read", "drop trigger msgListSummary_move",
                                        "drop table msgListSummary"};
    QTest::newRow("file of an earlier version") << earlierVersion << false;
    // With the insert trigger gone, the row stamped in 2999 reaches the history but not the
    // summary. A start that only put the trigger back would go on showing the older message of
    // 10002, so the summary has to be filled again too.
    QTest::newRow("a trigger missing, the summary stale")
        << QStringList{"drop trigger msgListSummary_insert",
                       "insert into msgListTable (index_msg,id,msgdate,content,"
                       "unread) values('z','10002','29990101000000','newest','1')"}
        << false;
    QTest::newRow("summary rows lost") << QStringList{"drop trigger msgListSummary_delete",
                                                      "delete from msgListSummary"}
                                       << false;
    // All four names are present here, but the trigger put in place of the real one does nothing,
    // and the rows of 10003 were marked read without the summary hearing of it. Looking for the
    // names alone would find this file whole.
    QTest::newRow("rows read with the trigger gone, then one of the same name")
        << QStringList{"drop trigger msgListSummary_read", "update msgListTable set unread='0' where id='10003'",
                       "create trigger msgListSummary_read after update of unread on msgListTable begin select 1; end"}
        << false;
    QTest::newRow("file of an earlier version, held by another process") << earlierVersion << true;
}

void TestChatDb::conversationSummaryMadeAtStart()
{
    QFETCH(QStringList, damage);
    QFETCH(bool, locked);
    QVERIFY(storeConversationsThenRun(*m_db, damage));
    const QString failure =
        "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>create msgListSummary false!!! "
        "the conversation list reads the history";
    restart(locked);
    if (locked) {
        // The summary could not be made, so no trigger exists. The update that follows therefore
        // reaches the history only, and the list has to show it all the same, which it can only do
        // by reading the history.
        QVERIFY(m_log->contains(failure));
        QCOMPARE(m_db->scalar(kSummaryTriggers), QString("0"));
        QVERIFY(m_db->exec("update msgListTable set unread='0' where id='10003'"));
        QCOMPARE(shownConversations(m_manage), groupedConversations(*m_db));
        // With the lock gone a second start can make the summary. The checks after it are then the
        // same for the locked and the unlocked rows.
        restart(false);
    }
    QVERIFY(m_log->logs("voyanta.msg").filter("false").isEmpty());
    QCOMPARE(m_db->scalar(kSummaryTriggers), QString("4"));
    QCOMPARE(shownConversations(m_manage), groupedConversations(*m_db));
    // Rules out that the lists above were equal because both were empty.
    QCOMPARE(shownConversations(m_manage).size(), 3);
}

namespace {

// Every row of the four tables (and of none that is missing), in row order.
QStringList userTableRows(Db& db)
{
    // Each row is written with its table's name in front and in rowid order, so equal lists mean
    // that no row was lost, changed, moved to another place or added. The names are fixed because
    // the summary table is rebuilt at a start and is not expected to keep its rows.
    QStringList rows;
    for (const char* table : {"iconListTable", "msgListTable", "contactsListTable", "contactsMsgListTable"}) {
        for (const QStringList& row : db.query(QStringLiteral("select * from %1 order by rowid").arg(table)))
            rows << QLatin1String(table) + ": " + row.join('|');
    }
    return rows;
}

} // namespace

// A file of before the schema had a version (0), as that code left it or
// with a part of it gone, opens at version 1 with every row kept. Held by
// another connection at the start, it stays at 0 until it can be written.
// A version this code does not know is opened as it is.
void TestChatDb::schemaVersionAtOpen_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("version");
    const QStringList noSummary = {"drop trigger msgListSummary_insert", "drop trigger msgListSummary_delete",
                                   "drop trigger msgListSummary_read", "drop trigger msgListSummary_move",
                                   "drop table msgListSummary"};
    // Setting user_version back to 0 makes the file look like one written before versions were
    // kept, while its tables stay as they are.
    const QStringList unversioned = {"pragma user_version=0"};
    QTest::newRow("version 0, whole") << unversioned << false << "1";
    QTest::newRow("version 0, no summary") << unversioned + noSummary << false << "1";
    // The late row is complete, with a key built like a real one: the stamp 20991231235959, then
    // type 1, then 10003. It is missing from the summary because the insert trigger was dropped
    // first.
    QTest::newRow("version 0, a trigger missing, the summary stale")
        << unversioned
               + QStringList{"drop trigger msgListSummary_insert",
                             "insert into msgListTable (index_msg,id,type,msgdate,content,filepath,flag,unread,"
                             "fromid,fromicon,status,displaytime) values('20991231235959110003','10003','1',"
                             "'20991231235959','late','','1','1','10003','','0','1')"}
        << false << "1";
    QTest::newRow("version 0, no summary, no contacts tables")
        << unversioned + noSummary + QStringList{"drop table contactsListTable", "drop table contactsMsgListTable"}
        << false << "1";
    QTest::newRow("version 0, no summary, held by another connection") << unversioned + noSummary << true << "1";
    // Nothing else is altered in this file. It keeps its number 7 and all its rows, and the list
    // must still work on it.
    QTest::newRow("version 7") << QStringList{"pragma user_version=7"} << false << "7";
}

// Puts rows in all four tables, alters the file with the manager stopped and notes the rows as
// they are then. After the start the same rows must be there, with the expected version and a
// whole summary.
void TestChatDb::schemaVersionAtOpen()
{
    QFETCH(QStringList, before);
    QFETCH(bool, locked);
    QFETCH(QString, version);
    QVERIFY(
        m_db->exec("insert into contactsListTable (id,uid,name,phone,userid,isuser,pinyin,isletter) "
                   "values('1','u1','Li Lei','13800000001','10002','1','lilei','0')"));
    QVERIFY(
        m_db->exec("insert into contactsMsgListTable (userid,name,phone,date,content,status) "
                   "values('10002','Li Lei','13800000001','20240101120000','sms text','1')"));
    QVERIFY(storeConversationsThenRun(*m_db, before));
    // Taken after the alterations, so rows that an altered file has lost on purpose, such as those
    // of the dropped contacts tables, are not expected back.
    const QStringList rows = userTableRows(*m_db);

    restart(locked);
    if (locked) {
        QVERIFY(
            m_log->contains("CVoyantaMsgManage::creatMsgTableIfNoHave()-->>schema not brought to version 1, "
                            "tried again at the next open false!!!"));
        // Under the lock the start leaves the version and the missing triggers alone, so the file
        // is either wholly brought to version 1 or not at all.
        QCOMPARE(m_db->scalar("pragma user_version"), QString("0"));
        QCOMPARE(m_db->scalar(kSummaryTriggers), QString("0"));
        // Made before the writes kept meanwhile go in.
        QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
        QCOMPARE(m_db->scalar("pragma user_version"), QString("1"));
        // The step to version 1 was made by a running manager. Starting again shows that a normal
        // open accepts the result before the common checks below.
        restart(false);
    } else {
        QVERIFY2(m_log->logs("voyanta.msg").filter("false").isEmpty(),
                 qPrintable(m_log->logs("voyanta.msg").join('\n')));
    }
    QCOMPARE(m_db->scalar("pragma user_version"), version);
    QCOMPARE(userTableRows(*m_db), rows);
    QCOMPARE(m_db->scalar(kSummaryTriggers), QString("4"));
    QCOMPARE(shownConversations(m_manage), groupedConversations(*m_db));
    // The number has to go back to 1 before the case ends, because the cases that follow use the
    // same file.
    if (version == "7") {
        QVERIFY(m_log->contains("schema version 7 is not one this code knows (its own is 1), opened as it is"));
        QVERIFY(m_db->exec("pragma user_version=1"));
    } else {
        // The next start has nothing to bring.
        restart(false);
        // A file at version 1 gives no line about the schema at all, so the step is made once and
        // not at each start.
        QCOMPARE(m_log->logs("voyanta.msg").filter("schema"), QStringList());
    }
    // The contacts rows were put in by this case itself and are taken out again here, because the
    // file is shared with later cases.
    QVERIFY(m_db->exec("delete from contactsListTable"));
    QVERIFY(m_db->exec("delete from contactsMsgListTable"));
}

void TestChatDb::openAndPage_data()
{
    QTest::addColumn<bool>("isFriend");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("sizes");

    // Opening shows 5 messages, the first page adds 10 and the ones after it up to 20: with 40
    // stored that gives 5, 15, 35 and then the 5 that are left. A page that finds fewer rows takes
    // what there is, so 12 stored messages are complete after one page, and a further page changes
    // nothing.
    QTest::newRow("friend, 40 messages") << true << 40 << QList<int>{5, 15, 35, 40};
    QTest::newRow("group, 12 messages") << false << 12 << QList<int>{5, 12, 12};
    QTest::newRow("friend, 3 messages") << true << 3 << QList<int>{3, 3};
}

void TestChatDb::openAndPage()
{
    QFETCH(bool, isFriend);
    QFETCH(int, stored);
    QFETCH(QList<int>, sizes);

    const QString id = isFriend ? "10002" : "20001";
    const QString type = isFriend ? "1" : "3";
    m_db->insertIcon(id, "Li Na", "nick Li", "/i.png", type);
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    QStringList expected;
    for (int i = 0; i < stored; ++i) {
        QVERIFY(m_db->insertMsg(id, type, base.addSecs(i * 10), QString("m%1").arg(i)));
        // Stamps lie ten seconds apart and are all different, so comparing stamps is enough to
        // tell which messages are shown.
        expected << stamp(base.addSecs(i * 10));
    }
    m_manage->setCurrentUseId(id);
    m_manage->setCurrentUsertype(type);

    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);
    QCOMPARE(isFriend ? m_manage->selMsgFromDBforFriend(id) : m_manage->selMsgFromDBforGroup(id), 0);
    // The open and each page announce themselves once. That holds for a page that found no further
    // row too: it returns 0 and still emits.
    QCOMPARE(changed.count(), 1);
    for (int step = 0; step < sizes.size(); ++step) {
        if (step > 0) {
            QCOMPARE(isFriend ? m_manage->loadMoreMsgforFriend() : m_manage->loadMoreMsgforGroup(), 0);
            QCOMPARE(changed.count(), step + 1);
        }
        const QList<QObject*> list = m_manage->getMsgFromDBfoId();
        QCOMPARE(list.size(), sizes.at(step));
        QCOMPARE(m_manage->getMsgFromDBfoId_count(), sizes.at(step));
        // Always the newest messages, oldest first.
        QCOMPARE(fulltimes(list), expected.mid(stored - sizes.at(step)));
    }
    const QList<QObject*> list = m_manage->getMsgFromDBfoId();
    if (isFriend && stored > 5) {
        // The first five carry the nickname, paged ones the name.
        QCOMPARE(msgAt(list, list.size() - 1)->getUser_name(), QString("nick Li"));
        QCOMPARE(msgAt(list, 0)->getUser_name(), QString("Li Na"));
    } else if (!isFriend) {
        QCOMPARE(msgAt(list, 0)->getUser_name(), QString(""));
    }
    // The item on top of the list was brought by the last page that found rows, so this covers the
    // status field of paged rows as well as of the first five.
    QCOMPARE(msgAt(list, 0)->getSendStatus(), QString("0"));
}

// Messages that came while the conversation is open are shown once, also
// when their time lies before the stored ones (the clock set back): paging
// goes on below the oldest row read, and passes none over.
void TestChatDb::pageBelowWhatCameSince()
{
    // The stored rows lie a day ahead, so the two messages that arrive during the case have
    // earlier stamps than all eight of them.
    const QDateTime ahead = QDateTime::currentDateTime().addDays(1);
    for (int i = 0; i < 8; ++i)
        QVERIFY(m_db->insertMsg("20043", "3", ahead.addSecs(i * 10), QString("m%1").arg(i)));
    m_manage->setCurrentUseId("20043");
    m_manage->setCurrentUsertype("3");
    m_manage->setCurrentDialogId("20043");
    QCOMPARE(m_manage->selMsgFromDBforGroup("20043"), 0);
    PushRecord now({"10002", "now", "", "20043"});
    m_manage->MsgRecv(APP_NET_MQTT_GROUP_TEXT, now.data());
    m_manage->sendMsgforTextRequest(m_net, "sent now");
    // Five from the open, m3 to m7, and the two that came since. Paging by the oldest stamp on
    // screen would start from "now", find nothing older and miss m0 to m2.
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 7);
    QCOMPARE(m_manage->loadMoreMsgforGroup(), 0);
    QStringList shown;
    for (QObject* o : m_manage->getMsgFromDBfoId())
        shown << qobject_cast<CVoyantaMsg*>(o)->getMsg_content();
    // The three older rows go in front, and the two newcomers stay at the end where they were
    // shown, although their stamps are the lowest. Neither is read a second time from the table.
    QCOMPARE(shown, QStringList({"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "now", "sent now"}));
    QCOMPARE(m_manage->loadMoreMsgforGroup(), 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 10);
}

void TestChatDb::openWithoutDirectoryRow()
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    QVERIFY(m_db->insertMsg("10009", "1", base, "friend without row"));
    QVERIFY(m_db->insertMsg("20009", "3", base, "group without row"));
    // Both opens return 0, because finding no row is not an error. The friend's message stays
    // hidden without a directory row, while the group's is shown: only the friend's read depends
    // on the directory.
    QCOMPARE(m_manage->selMsgFromDBforFriend("10009"), 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 0);
    QCOMPARE(m_manage->selMsgFromDBforGroup("20009"), 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
}

void TestChatDb::readStateAndDeletion()
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    m_db->insertIcon("10002", "A", "A", "", "1");
    m_db->insertIcon("10003", "B", "B", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", base, "a1", "1", "1"));
    QVERIFY(m_db->insertMsg("10002", "1", base.addSecs(1), "a2", "1", "1"));
    QVERIFY(m_db->insertMsg("10003", "1", base.addSecs(2), "b1", "1", "1"));
    QVERIFY(m_db->insertMsg("10002", "1", base.addSecs(3), "a3 sent", "0", "0"));

    // Marking read rewrites only the rows that were unread: a long history
    // is not rewritten on every opening.
    QVERIFY(m_db->exec("create table touched (rid)"));
    QVERIFY(
        m_db->exec("create trigger count_touched after update on msgListTable "
                   "begin insert into touched values (old.rowid); end"));
    m_manage->updateMsgTblforReaded("10002");
    // The count is fetched first and checked only after the trigger and the table are gone. A
    // failed check would otherwise leave them in the shared file, where incomingBadRecords()
    // counts the tables.
    const QString touched = m_db->scalar("select count(*) from touched");
    QVERIFY(m_db->exec("drop trigger count_touched"));
    QVERIFY(m_db->exec("drop table touched"));
    // Only a1 and a2 were unread in this conversation. The sent message was read already, and b1
    // belongs to 10003.
    QCOMPARE(touched, QString("2"));
    QCOMPARE(m_db->scalar("select group_concat(unread) from msgListTable where id='10002'"), QString("0,0,0"));
    QCOMPARE(m_db->scalar("select unread from msgListTable where id='10003'"), QString("1"));
    // Without this row the newest message of 10002 is a2, one second older than b1, so 10002
    // stands at position 1 in the list read next.
    QVERIFY(m_db->exec("delete from msgListTable where content='a3 sent'"));

    // One conversation: its rows and its own list entry go, found by its id
    // when the position given is no longer its one.
    QList<QObject*> list = m_manage->selMsgFromDB();
    QCOMPARE(list.size(), 2);
    QPointer<QObject> removed = list.at(1);
    QCOMPARE(m_manage->deleteMsgListForId(1, "10002"), 0);
    QCOMPARE(m_manage->getMsgListOfSelLastCount(), 1);
    QCOMPARE(m_db->scalar("select count(*) from msgListTable where id='10002'"), QString("0"));
    // QML may still hold the removed entry: it is freed later, not now.
    QVERIFY(!removed.isNull());
    QTRY_VERIFY(removed.isNull());
    // Position 7 lies outside the list, which has one entry left. The entry is found by its id, so
    // a stale position from the screen neither removes another conversation nor reaches past the
    // end.
    QCOMPARE(m_manage->deleteMsgListForId(7, "10003"), 0);
    QCOMPARE(m_manage->getMsgListOfSelLastCount(), 0);
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("0"));

    // One message of the open conversation.
    QVERIFY(m_db->insertMsg("10002", "1", base, "x1"));
    QVERIFY(m_db->insertMsg("10002", "1", base.addSecs(5), "x2"));
    QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 0);
    const QString key = msgAt(m_manage->getMsgFromDBfoId(), 0)->getIndex();
    // Remembers which message was picked, as key and position; the getter returns both through its
    // reference arguments. The delete is still given the two values itself.
    m_manage->setMsglistOfUseridIndex(key, 0);
    QString gotKey;
    int gotIndex = -1;
    m_manage->getMsglistOfUseridIndex(gotKey, gotIndex);
    QCOMPARE(gotKey, key);
    QCOMPARE(gotIndex, 0);
    QCOMPARE(m_manage->deleteMsgListForOne(key, 0), 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(m_db->scalar("select group_concat(content) from msgListTable"), QString("x2"));

    // Everything.
    QCOMPARE(m_manage->cleanAllMessage(), 0);
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("0"));
    // cleanAllMessage() empties the table only. The open conversation stays in memory until
    // cleanMsgListOfUserId() empties it, and it is that call which emits the signal.
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1); // lists are not touched

    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);
    m_manage->cleanMsgListOfUserId();
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 0);
    QCOMPARE(changed.count(), 1);
}

void TestChatDb::deleteOneOfTwoWithOneKey()
{
    // Two messages in one second share a key; deleting the one shown keeps the other.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-100);
    // The directory row is needed for the friend's messages to be read back at all.
    m_db->insertIcon("10002", "A", "A", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", when, "first"));
    QVERIFY(m_db->insertMsg("10002", "1", when, "second"));
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("2"));
    QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 0);
    const QList<QObject*> list = m_manage->getMsgFromDBfoId();
    QCOMPARE(list.size(), 2);
    QCOMPARE(msgAt(list, 0)->getMsg_content(), QString("first"));
    QCOMPARE(msgAt(list, 1)->getMsg_content(), QString("second"));
    // Key and stamp are equal, so the key alone cannot tell the two apart, and a delete by key
    // would remove both rows. The order on screen follows the order of storing.
    QCOMPARE(msgAt(list, 0)->getIndex(), msgAt(list, 1)->getIndex());

    // The position is what singles out the second message. Afterwards the row that is left in the
    // table and the item that is left on screen must be the same one, "first".
    QCOMPARE(m_manage->deleteMsgListForOne(msgAt(list, 1)->getIndex(), 1), 0);
    QCOMPARE(m_db->scalar("select group_concat(content) from msgListTable"), QString("first"));
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(msgAt(m_manage->getMsgFromDBfoId(), 0)->getMsg_content(), QString("first"));
}

void TestChatDb::failedStatementsKeepLists()
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    m_db->insertIcon("10002", "A", "A", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", base, "kept"));
    QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 0);
    m_manage->setCurrentUseId("10002");
    QCOMPARE(m_manage->selMsgFromDB().size(), 1);

    // Renaming the table makes every statement on msgListTable fail while the file itself stays
    // open and writable. This differs from a held lock, under which deletes are kept for later:
    // here they are refused with 1 and the lists keep their entries.
    QVERIFY(m_db->exec("alter table msgListTable rename to msgListTableAway"));
    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);
    QCOMPARE(m_manage->loadMoreMsgforFriend(), 1);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(m_manage->deleteMsgListForId(0, "10002"), 1);
    QCOMPARE(m_manage->getMsgListOfSelLastCount(), 1);
    QCOMPARE(m_manage->deleteMsgListForOne("x", 0), 1);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(m_manage->cleanAllMessage(), 1);
    // None of the refused calls may announce a change, since the list on screen is still the same.
    QCOMPARE(changed.count(), 0);
    // Opening differs from paging and deleting: it has emptied the old conversation by the time
    // its read fails, so nothing is left to show, and still no signal is sent.
    QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 1);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_manage->selMsgFromDB().size(), 0);
    QVERIFY(m_log->contains("CVoyantaMsgManage::selMsgFromDB-->>read msg from db false!!!"));
    QVERIFY(m_log->contains("CVoyantaMsgManage::loadMoreMsgforId-->>read more msg from db false!!!"));
    QVERIFY(m_log->contains("CVoyantaMsgManage::deleteMsgListForId-->>delete msg from db false!!!"));
    QVERIFY(m_log->contains("CVoyantaMsgManage::deleteMsgListForOne-->>delete msg from db false!!!"));
    QVERIFY(m_log->contains("CVoyantaMsgManage::cleanAllMessage-->>delete msg from db false!!!"));
    QVERIFY(m_log->contains("CVoyantaMsgManage::selMsgFromDBforId-->>read msg from db false!!!"));

    // A push while the table is gone: shown, kept in memory, and stored once
    // the table is back (the retry timer, shortened for the suite).
    QSignalSpy failing(m_manage, &CVoyantaMsgManage::sigStorageFailing);
    m_manage->setCurrentDialogId("10002");
    PushRecord record({"10002", "while away"});
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(msgAt(m_manage->getMsgFromDBfoId(), 0)->getMsg_content(), QString("while away"));
    // The push also looks up the previous message to decide on its time stamp. That read fails too
    // and is logged, but it does not stop the message from being shown and kept.
    QVERIFY(m_log->contains(
        "SELECT TOP 1 FROM msgListTable WHERE id = '10002' ORDER BY DESC-->>read msg from db false!!!"));
    QCOMPARE(m_manage->pendingWriteCount(), 1);
    QCOMPARE(failing.count(), 1);
    QCOMPARE(failing.at(0).at(0).toBool(), true);
    // Long enough for several retries at 20 ms each. The write must neither be dropped nor be
    // queued a second time by them.
    QTest::qWait(200); // retries against the missing table change nothing
    QCOMPARE(m_manage->pendingWriteCount(), 1);
    QVERIFY(m_db->exec("alter table msgListTableAway rename to msgListTable"));
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    QCOMPARE(failing.count(), 2);
    QCOMPARE(failing.at(1).at(0).toBool(), false);
    // The kept message was stored once, after the row that was there before.
    QCOMPARE(m_db->query("select content from msgListTable where id='10002' order by rowid"),
             (QList<QStringList>{{"kept"}, {"while away"}}));
}

// While another connection holds the write lock, a delete holds for the
// user at once (the screen and the lists lose the message or the
// conversation) and is made in the table once the lock goes, whole; a
// message that came meanwhile is stored after it.
void TestChatDb::deleteWhileHeld_data()
{
    QTest::addColumn<QString>("what"); // "one", "waiting", "conversation", "all"
    // Read again under the lock: the open conversation's contents (one
    // message) or the conversation list's ids.
    QTest::addColumn<QStringList>("readAgain");
    QTest::addColumn<QStringList>("remaining"); // contents in the table afterwards, by rowid

    QTest::newRow("a stored message") << "one" << QStringList{"a1", "a3", "while held"}
                                      << QStringList{"a1", "a3", "b1", "while held"};
    QTest::newRow("a message still waiting to be stored")
        << "waiting" << QStringList{"a1", "a2", "a3"} << QStringList{"a1", "a2", "a3", "b1"};
    // (The list read under the lock lacks what waits to be stored.)
    QTest::newRow("a whole conversation") << "conversation" << QStringList{"10003"} << QStringList{"b1", "while held"};
    QTest::newRow("every message") << "all" << QStringList{} << QStringList{"while held"};
}

void TestChatDb::deleteWhileHeld()
{
    QFETCH(QString, what);
    QFETCH(QStringList, readAgain);
    QFETCH(QStringList, remaining);

    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    m_db->insertIcon("10003", "B", "B", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", base, "a1"));
    QVERIFY(m_db->insertMsg("10002", "1", base.addSecs(1), "a2"));
    QVERIFY(m_db->insertMsg("10002", "1", base.addSecs(2), "a3"));
    QVERIFY(m_db->insertMsg("10003", "1", base.addSecs(3), "b1"));
    openFriend("10002", "A");
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 3);
    const bool oneMessage = what == "one" || what == "waiting";

    QSignalSpy failing(m_manage, &CVoyantaMsgManage::sigStorageFailing);
    HeldLock lock(*m_db);
    QVERIFY(lock.held);
    PushRecord record({"10002", "while held"});
    // The delete comes with no write kept before it; a message still
    // waiting to be stored comes before its delete.
    if (what == "waiting")
        m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    if (oneMessage) {
        // The list holds a1, a2 and a3, so a2 is at position 1, and a message pushed before the
        // delete is appended at position 3.
        const int at = what == "one" ? 1 : 3;
        CVoyantaMsg* doomed = msgAt(m_manage->getMsgFromDBfoId(), at);
        QCOMPARE(doomed->getMsg_content(), QString(what == "one" ? "a2" : "while held"));
        // 0 means that the delete was accepted, not that the row is gone: the count of the table
        // below is still 4.
        QCOMPARE(m_manage->deleteMsgListForOne(doomed->getIndex(), at), 0);
        QCOMPARE(m_manage->getMsgFromDBfoId_count(), what == "one" ? 2 : 3);
    } else {
        // "ChatInteraction" is the marker for the conversation list being on screen. The push that
        // follows is then handled as one for the list and not for an open conversation.
        m_manage->setCurrentDialogId("ChatInteraction");
        QCOMPARE(m_manage->selMsgFromDB().size(), 2);
        // 10003 has the newest message and so stands at position 0. The position passed for 10002
        // is thus another entry's, and the id has to decide.
        QCOMPARE(what == "all" ? m_manage->cleanAllMessage() : m_manage->deleteMsgListForId(0, "10002"), 0);
    }
    if (what != "waiting")
        m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    // At least the message and the delete are waiting. The signal for failing storage has come
    // once all the same, however many writes are kept.
    QVERIFY(m_manage->pendingWriteCount() >= 2);
    QCOMPARE(failing.count(), 1);
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("4"));
    QStringList shown;
    if (oneMessage) {
        QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 0);
        for (QObject* o : m_manage->getMsgFromDBfoId())
            shown << qobject_cast<CVoyantaMsg*>(o)->getMsg_content();
    } else {
        for (QObject* o : m_manage->selMsgFromDB())
            shown << qobject_cast<CVoyantaMsg*>(o)->getUser_id();
    }
    QCOMPARE(shown, readAgain);

    lock.release();
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    // The second emission comes when the last kept write has gone in. The rows are read by rowid
    // then, which shows the order of storing: the message that came after the delete must be
    // behind the older rows and must not be caught by the delete.
    QCOMPARE(failing.count(), 2);
    QStringList stored;
    for (const QStringList& row : m_db->query("select content from msgListTable order by rowid"))
        stored << row.first();
    QCOMPARE(stored, remaining);
}

// A kept delete that, once the lock goes, fails on a database that takes
// writes (its table gone) is dropped with a log line: it is not tried for
// ever, and the writes kept behind it go in as they can.
void TestChatDb::keptDeleteFailingForGood()
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    QVERIFY(m_db->insertMsg("10002", "1", base, "kept"));
    openFriend("10002", "A");
    HeldLock lock(*m_db);
    QVERIFY(lock.held);
    // Accepted with 0 because the lock may go at any time. Only after the lock is gone does it
    // turn out that the delete cannot be made.
    QCOMPARE(m_manage->deleteMsgListForId(0, "10002"), 0);
    PushRecord record({"10002", "behind the delete"});
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    QCOMPARE(m_manage->pendingWriteCount(), 2);
    // The rename runs inside the transaction that holds the lock and becomes visible with its
    // commit. The manager therefore meets the missing table as soon as it can write, and there is
    // no moment in which its delete could still succeed.
    QVERIFY(m_db->exec("alter table msgListTable rename to msgListTableAway"));
    lock.release();
    QTRY_VERIFY(m_log->contains(
        "CVoyantaMsgManage::writeFirstKept-->>a kept delete fails on a database that takes writes, dropped false!!!"));
    // The two kept writes are treated differently: a delete that cannot be made is given up, while
    // a message is held until its table is back, since dropping it would lose it.
    QCOMPARE(m_manage->pendingWriteCount(), 1); // the insert waits for its table
    QVERIFY(m_db->exec("alter table msgListTableAway rename to msgListTable"));
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    // "kept" is still stored because its delete was dropped and not tried again when the table
    // returned.
    QCOMPARE(m_db->query("select content from msgListTable order by rowid"),
             (QList<QStringList>{{"kept"}, {"behind the delete"}}));
    QVERIFY(!m_manage->isStorageFailing());
}

// Opened or paged while another connection holds the write lock, a
// conversation shows each message once and in its place: what waits to be
// stored as well as what is, with the outcomes and deletes kept for it;
// paged after the lock goes, it goes on where it stood.
void TestChatDb::openAndPageWhileHeld_data()
{
    QTest::addColumn<bool>("isFriend");
    QTest::addColumn<bool>("pageWhileHeld");

    QTest::newRow("friend, paged after the lock") << true << false;
    QTest::newRow("group, paged after the lock") << false << false;
    QTest::newRow("friend, paged while held") << true << true;
}

void TestChatDb::openAndPageWhileHeld()
{
    QFETCH(bool, isFriend);
    QFETCH(bool, pageWhileHeld);

    // Ids that other cases do not send to, so a key made here does not meet one from an earlier
    // case.
    const QString id = isFriend ? "10041" : "20041";
    const QString type = isFriend ? "1" : "3";
    m_db->insertIcon(id, "N", "N", "", type);
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    for (int i = 0; i < 8; ++i)
        QVERIFY(m_db->insertMsg(id, type, base.addSecs(i * 10), QString("m%1").arg(i)));
    m_manage->setCurrentUseId(id);
    m_manage->setCurrentUsertype(type);
    m_manage->setCurrentDialogId(id);
    auto open = [&]() { return isFriend ? m_manage->selMsgFromDBforFriend(id) : m_manage->selMsgFromDBforGroup(id); };
    auto page = [&]() { return isFriend ? m_manage->loadMoreMsgforFriend() : m_manage->loadMoreMsgforGroup(); };
    // A message of ours, flag "0", gets its send status after a slash, so "s1/0" stands for sent
    // and delivered. Received messages are written without it, as their status says nothing about
    // sending.
    auto shown = [&]() {
        QStringList out;
        for (QObject* o : m_manage->getMsgFromDBfoId()) {
            auto* msg = qobject_cast<CVoyantaMsg*>(o);
            out << msg->getMsg_content() + (msg->getSndOrRcv() == "0" ? "/" + msg->getSendStatus() : QString());
        }
        return out;
    };
    QCOMPARE(open(), 0);

    HeldLock lock(*m_db);
    QVERIFY(lock.held);
    // The two kinds of record differ in their slots: a friend's text has sender and text, a
    // group's has the group id in the fourth slot and the member as sender.
    PushRecord first(isFriend ? QList<QByteArray>{id.toUtf8(), "p1"}
                              : QList<QByteArray>{"10002", "p1", "", id.toUtf8()});
    m_manage->MsgRecv(isFriend ? APP_NET_MQTT_FRIEND_TEXT : APP_NET_MQTT_GROUP_TEXT, first.data());
    m_manage->sendMsgforTextRequest(m_net, "s1");
    // The open list holds m3 to m7, then p1 and s1, so the message just sent is the last one. Its
    // key is needed to report the outcome.
    const QString sentKey = msgAt(m_manage->getMsgFromDBfoId(), m_manage->getMsgFromDBfoId_count() - 1)->getIndex();
    m_manage->updateMsgTblforResult(sentKey, VOYANTA_MSG_SEND_SUCCESS);
    // m7 deleted, the newest of the stored ones.
    QCOMPARE(m_manage->deleteMsgListForOne(msgAt(m_manage->getMsgFromDBfoId(), 4)->getIndex(), 4), 0);
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("8"));
    // Four writes wait at least: the two messages, the outcome of s1 and the delete of m7. The
    // table still has its eight rows, so all that differs from them below comes from what is kept
    // in memory.
    QVERIFY(m_manage->pendingWriteCount() >= 4);

    // Opened again while held: the newest five as they will be stored.
    m_manage->cleanMsgListOfUserId();
    QCOMPARE(open(), 0);
    // The five newest are picked after the kept writes are counted in: m7 no longer takes a place,
    // p1 and s1 take two, and three are left for m4 to m6. s1 already has its outcome, though its
    // row does not exist yet.
    QCOMPARE(shown(), (QStringList{"m4", "m5", "m6", "p1", "s1/0"}));
    // Eight stored, less m7, plus the two that wait: nine in all.
    const QStringList whole{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "p1", "s1/0"};
    if (pageWhileHeld) {
        QCOMPARE(page(), 0);
        QCOMPARE(shown(), whole);
    }
    lock.release();
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    // By now the messages that were waiting have rows of their own. The page has to recognise them
    // as shown already. When the rest was paged under the lock this one adds nothing, otherwise it
    // brings m0 to m3.
    QCOMPARE(page(), 0);
    QCOMPARE(shown(), whole);
    QCOMPARE(page(), 0);
    QCOMPARE(shown(), whole);
}

// A cleaning that waits for the database removes every stored row first:
// opened meanwhile, a conversation shows only what came after it.
void TestChatDb::openAfterKeptCleaning()
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    QVERIFY(m_db->insertMsg("20042", "3", base, "before the cleaning"));
    m_manage->setCurrentUseId("20042");
    m_manage->setCurrentUsertype("3");
    m_manage->setCurrentDialogId("20042");
    HeldLock lock(*m_db);
    QVERIFY(lock.held);
    // Unlike the single deletes this call reports 1 while the file is held, yet the cleaning is
    // kept and made later. The result therefore tells whether the data is gone now, not whether
    // the request was lost.
    QCOMPARE(m_manage->cleanAllUserData(), 1);
    PushRecord after({"10002", "after it", "", "20042"});
    m_manage->MsgRecv(APP_NET_MQTT_GROUP_TEXT, after.data());
    // Empties the open list so that the read below cannot pass on items left in memory.
    m_manage->cleanMsgListOfUserId();
    QCOMPARE(m_manage->selMsgFromDBforGroup("20042"), 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(msgAt(m_manage->getMsgFromDBfoId(), 0)->getMsg_content(), QString("after it"));
    lock.release();
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    // The cleaning went in before the message that came after it. The other way round the table
    // would be empty now.
    QCOMPARE(m_db->query("select content from msgListTable"), (QList<QStringList>{{"after it"}}));
}

// ---- incoming messages ---------------------------------------------------------------

void TestChatDb::incoming_data()
{
    QTest::addColumn<int>("pushId");
    // The place of the values depends on the kind of push. In the group forms of voice and picture
    // the group id is in slot 2, in a group text it is in slot 3. A voice message carries its file
    // and then its length in seconds; the length is stored as content and the file as filepath.
    QTest::addColumn<QList<QByteArray>>("slotTexts");
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QString>("type");
    // The query replaces an SQL null by this word, so that a column left null can be told from one
    // that holds an empty string.
    QTest::addColumn<QString>("content");  // "NULL" for SQL null
    QTest::addColumn<QString>("filepath"); // "NULL" for SQL null
    QTest::addColumn<QString>("logLine");

    QTest::newRow("text from a friend") << 0 << QList<QByteArray>{"10002", "hello"} << "10002"
                                        << "1"
                                        << "1"
                                        << "hello"
                                        << "NULL"
                                        << "222222222222222222222222222 tmpMsgType == 1:";
    QTest::newRow("text in a group") << 1 << QList<QByteArray>{"10003", "hi all", "", "20001"} << "20001"
                                     << "3"
                                     << "1"
                                     << "hi all"
                                     << "NULL"
                                     << "Text Msg from group--------------->";
    QTest::newRow("voice from a friend") << 2 << QList<QByteArray>{"10002", "", "/clips/a.amr", "7"} << "10002"
                                         << "1"
                                         << "2"
                                         << "7"
                                         << "/clips/a.amr"
                                         << "Music from friend--------------->";
    QTest::newRow("voice in a group") << 3 << QList<QByteArray>{"10003", "", "20001", "/clips/b.amr", "12"} << "20001"
                                      << "3"
                                      << "2"
                                      << "12"
                                      << "/clips/b.amr"
                                      << "Music from group--------------->";
    QTest::newRow("picture from a friend") << 4 << QList<QByteArray>{"10002", "", "/pics/p.jpg"} << "10002"
                                           << "1"
                                           << "3"
                                           << "NULL"
                                           << "/pics/p.jpg"
                                           << "3333333333333333333333333333333333 tmpMsgType == 3:";
    QTest::newRow("picture in a group") << 5 << QList<QByteArray>{"10003", "", "20001", "/pics/q.jpg"} << "20001"
                                        << "3"
                                        << "3"
                                        << "NULL"
                                        << "/pics/q.jpg"
                                        << "Photo from group--------------->";
}

void TestChatDb::incoming()
{
    QFETCH(int, pushId);
    QFETCH(QList<QByteArray>, slotTexts);
    QFETCH(QString, conversation);
    QFETCH(QString, userType);
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(QString, filepath);
    QFETCH(QString, logLine);

    m_db->insertIcon(conversation, "name", "shown nick", userType == "1" ? "/icon.png" : "", userType);
    m_manage->setCurrentDialogId(conversation); // the conversation is open
    PushRecord record(slotTexts);
    // The id of the conversation can be read from a record without a manager instance. It must
    // agree with where the message is stored: for a friend that is the sender, for a group the
    // group.
    QCOMPARE(CVoyantaMsgManage::chatPushConversationId(app_net_mqtt_callback_message_id(pushId), record.data()),
             conversation);

    // The stamp is taken by the manager during the call, so the case can only bracket it.
    // Fixed-width digits sort as text in the order of time, which makes the string comparison
    // below valid.
    const QString before = stamp(QDateTime::currentDateTime());
    m_manage->MsgRecv(app_net_mqtt_callback_message_id(pushId), record.data());
    const QString after = stamp(QDateTime::currentDateTime());
    QVERIFY(m_log->contains(logLine));

    const QList<QStringList> rows = m_db->query(
        "select index_msg,id,type,msgdate,ifnull(content,'NULL'),ifnull(filepath,'NULL'),flag,unread,fromid,"
        "fromicon,status,displaytime from msgListTable");
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows.first();
    const QString date = row.at(3);
    QVERIFY(date >= before && date <= after);
    // Receipt time, type, conversation; "#n" when earlier rows of this table
    // took the key in the same second.
    QCOMPARE(row.at(0).section('#', 0, 0), date + userType + conversation);
    QCOMPARE(row.mid(1, 3), QStringList({conversation, type, date}));
    // Flag "1" marks a received message. It is stored as read at once because its conversation is
    // open, and as the first message of the conversation it gets its time shown.
    QCOMPARE(row.mid(4),
             QStringList({content, filepath, "1", "0", QString::fromLatin1(slotTexts.at(0)), "", "0", "1"}));

    // The conversation was not read from the table in this case, so the single item in the list
    // can only have been placed there by the push.
    const QList<QObject*> open = m_manage->getMsgFromDBfoId();
    QCOMPARE(open.size(), 1);
    CVoyantaMsg* msg = msgAt(open, 0);
    QCOMPARE(msg->getIndex(), row.at(0));
    QCOMPARE(msg->getUser_id(), conversation);
    QCOMPARE(msg->getMsg_type(), type);
    QCOMPARE(msg->getUser_Type(), userType);
    QCOMPARE(msg->getUser_name(), QString("shown nick"));
    QCOMPARE(msg->getSndOrRcv(), QString("1"));
    QCOMPARE(msg->getUnread(), QString("0"));
    QCOMPARE(msg->getDisplaytime(), QString("1"));
    QCOMPARE(msg->getFulltime(), date);
    QCOMPARE(msg->getMsg_date(), QDateTime::fromString(date, kFormat).toString("hh:mm"));
    QCOMPARE(msg->getMsg_content(), content == "NULL" ? QString("") : content);
    // The row has the status "0", but the item made for a received message leaves the field empty.
    QCOMPARE(msg->getSendStatus(), QString(""));
}

void TestChatDb::incomingRouting()
{
    // Two friends with one message each, Bob's ten seconds after Alice's, so Alice starts at the
    // bottom of the list and her move to the top can be seen.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    m_db->insertIcon("10002", "A", "Alice", "/a.png", "1");
    m_db->insertIcon("10003", "B", "Bob", "", "1");
    QVERIFY(m_db->insertMsg("10002", "1", old, "older from Alice"));
    QVERIFY(m_db->insertMsg("10003", "1", old.addSecs(10), "older from Bob"));

    // The conversation list is on screen: Alice moves to the top, her old entry goes.
    m_manage->setCurrentDialogId("ChatInteraction");
    QList<QObject*> list = m_manage->selMsgFromDB();
    QCOMPARE(list.size(), 2);
    QCOMPARE(msgAt(list, 1)->getUser_id(), QString("10002"));
    QPointer<QObject> oldEntry = list.at(1);
    PushRecord fromAlice({"10002", "new from Alice"});
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, fromAlice.data());
    list = m_manage->getAutoGroupListForUpdate();
    QCOMPARE(list.size(), 2);
    QCOMPARE(msgAt(list, 0)->getMsg_content(), QString("new from Alice"));
    // Only the list is on screen and not the conversation itself, so the message counts as unread
    // in the entry and in the table.
    QCOMPARE(msgAt(list, 0)->getUnread(), QString("1"));
    QCOMPARE(msgAt(list, 0)->getIcon_path(), QString("/a.png"));
    QCOMPARE(msgAt(list, 1)->getUser_id(), QString("10003"));
    QVERIFY(!oldEntry.isNull()); // QML may still show it until it re-reads
    QTRY_VERIFY(oldEntry.isNull());
    QCOMPARE(m_db->scalar("select unread from msgListTable where content='new from Alice'"), QString("1"));

    // Another conversation is open: stored unread, placed nowhere.
    m_manage->setCurrentDialogId("10003");
    QCOMPARE(m_manage->selMsgFromDBforFriend("10003"), 0);
    // A push for a conversation other than the open one must not disturb what is shown: no item is
    // added, the list in memory keeps its two entries and no signal is sent.
    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);
    PushRecord again({"10002", "while Bob is open"});
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, again.data());
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 1);
    QCOMPARE(m_manage->getAutoGroupListForUpdate().size(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_db->scalar("select unread from msgListTable where content='while Bob is open'"), QString("1"));

    // A sender with no directory row: placed with empty name and icon.
    m_manage->setCurrentDialogId("ChatInteraction");
    PushRecord stranger({"55555", "who am I"});
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, stranger.data());
    QCOMPARE(msgAt(m_manage->getAutoGroupListForUpdate(), 0)->getUser_id(), QString("55555"));
    QCOMPARE(msgAt(m_manage->getAutoGroupListForUpdate(), 0)->getUser_name(), QString(""));
    // The missing directory row is logged but is no reason to drop the message. The entry appears
    // with empty name and icon, although the next read of the list would leave it out.
    QVERIFY(m_log->contains("listUpdateRecv Error~"));

    // Nothing set yet (empty marker): stored only.
    m_manage->setCurrentDialogId(QString());
    PushRecord early({"10003", "early"});
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, early.data());
    QCOMPARE(m_db->scalar("select unread from msgListTable where content='early'"), QString("1"));
}

void TestChatDb::incomingBadRecords_data()
{
    QTest::addColumn<QList<QByteArray>>("slotTexts");
    // Slots named here are passed as null pointers and not as empty strings. A null text has to be
    // stored and shown as an empty one.
    QTest::addColumn<QList<int>>("nullSlots");
    QTest::addColumn<QString>("storedText");

    // Put into a statement as plain text, the quote and the bracket would end the insert and the
    // rest would run as a statement of its own. Bound as a value it is stored letter by letter.
    const QString sql = "x'); drop table msgListTable; --";
    QTest::newRow("SQL in the text") << QList<QByteArray>{"10002", sql.toUtf8()} << QList<int>{} << sql;
    QTest::newRow("quotes and semicolons")
        << QList<QByteArray>{"10002", "\"it's\"; ok"} << QList<int>{} << QString("\"it's\"; ok");
    QTest::newRow("null text slot") << QList<QByteArray>{"10002", "unused"} << QList<int>{1} << QString("");
    QTest::newRow("text not UTF-8") << QList<QByteArray>{"10002", "ok \xff\xfe end"} << QList<int>{}
                                    << QString::fromUtf8("ok \xef\xbf\xbd\xef\xbf\xbd end");
    // The character takes three bytes in UTF-8, so the text comes to 60,000 bytes, which tests
    // that it passes through the record, the table and the item uncut.
    QString longText;
    for (int i = 0; i < 20000; ++i)
        longText += QString::fromUtf8("长");
    QTest::newRow("very long text") << QList<QByteArray>{"10002", longText.toUtf8()} << QList<int>{} << longText;
}

void TestChatDb::incomingBadRecords()
{
    QFETCH(QList<QByteArray>, slotTexts);
    QFETCH(QList<int>, nullSlots);
    QFETCH(QString, storedText);

    // Name and nick carry quotes as well, since they are read back from the directory for the item
    // and must not break a statement on that way.
    m_db->insertIcon("10002", "O'Brien; --", "Nick 'quoted'", "", "1");
    m_manage->setCurrentDialogId("10002");
    PushRecord record(slotTexts, nullSlots);
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    QCOMPARE(m_db->scalar("select content from msgListTable"), storedText);
    QCOMPARE(msgAt(m_manage->getMsgFromDBfoId(), 0)->getMsg_content(), storedText);
    QCOMPARE(msgAt(m_manage->getMsgFromDBfoId(), 0)->getUser_name(), QString("Nick 'quoted'"));
    // The four tables and the summary. A dropped table would make it fewer, a helper table left
    // behind by another case more.
    QCOMPARE(m_db->scalar("select count(*) from sqlite_master where type='table'"), QString("5"));
}

void TestChatDb::displayTimeReceived_data()
{
    QTest::addColumn<int>("secondsSincePrevious"); // < 0: no previous message
    QTest::addColumn<QString>("flag");

    QTest::newRow("first message") << -1 << "1";
    // The limit is exclusive: 300 seconds after the previous message no time is shown, from 301 on
    // it is. Without a previous message the time is shown.
    QTest::newRow("300 seconds") << 300 << "0";
    QTest::newRow("301 seconds") << 301 << "1";
    QTest::newRow("same second") << 0 << "0";
}

void TestChatDb::displayTimeReceived()
{
    QFETCH(int, secondsSincePrevious);
    QFETCH(QString, flag);
    // The time of receipt is handed in, so a fixed one can be used and the differences are exact
    // to the second.
    const QDateTime now = QDateTime::fromString("20240315103000", kFormat);
    if (secondsSincePrevious >= 0)
        QVERIFY(m_db->insertMsg("10002", "1", now.addSecs(-secondsSincePrevious), "previous"));
    // An older message does not count: the newest one decides.
    QVERIFY(m_db->insertMsg("10002", "1", now.addSecs(-100000), "much older"));
    if (secondsSincePrevious < 0)
        m_db->exec("delete from msgListTable");
    QCOMPARE(m_manage->displayTimeUpdate("10002", now), flag);

    // A clock set back: the previous message lies in the future.
    QVERIFY(m_db->insertMsg("10002", "1", now.addSecs(3600), "future"));
    // The difference is negative now, an hour, and counts as too small. Its size alone would have
    // asked for a time.
    QCOMPARE(m_manage->displayTimeUpdate("10002", now), QString("0"));
}

void TestChatDb::displayTimeSent_data()
{
    QTest::addColumn<int>("secondsSinceLast"); // < 0: the open conversation is empty
    QTest::addColumn<int>("flag");

    // For an empty conversation the answer is 0, where displayTimeUpdate() says "1" for a first
    // received message. The limit itself is the same in both.
    QTest::newRow("empty conversation") << -1 << 0;
    QTest::newRow("300 seconds") << 300 << 0;
    QTest::newRow("301 seconds") << 301 << 1;
}

void TestChatDb::displayTimeSent()
{
    QFETCH(int, secondsSinceLast);
    QFETCH(int, flag);
    const QDateTime now = QDateTime::fromString("20240315103000", kFormat);
    m_db->insertIcon("10002", "A", "A", "", "1");
    if (secondsSinceLast >= 0)
        QVERIFY(m_db->insertMsg("10002", "1", now.addSecs(-secondsSinceLast), "last"));
    QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 0);
    // Compares with the last item of the conversation held in memory, which is why the case opens
    // it first. The result is an int here, not the text the received side uses.
    QCOMPARE(m_manage->datetimeCompareForDialog(stamp(now)), flag);
}

void TestChatDb::settableClock()
{
    // Until a date and time have been set the clock is invalid. It is made up from six separate
    // values, here 29 February of a leap year. The sending cases further down run with these
    // values still set and expect the system's time in their stamps, so this clock must not be
    // used for them.
    QVERIFY(!m_manage->getCurrentTime().isValid());
    m_manage->setCurrentYear(2024);
    m_manage->setCurrentMonth(2);
    m_manage->setCurrentDay(29);
    m_manage->setCurrentHour(23);
    m_manage->setCurrentMinute(59);
    m_manage->setCurrentSecond(58);
    QCOMPARE(m_manage->getCurrentTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::LocalTime));
}

// ---- sending ----------------------------------------------------------------------------

void TestChatDb::sendToOpenConversation_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<QString>("kind"); // "text", "picture", "voice"
    QTest::addColumn<QString>("call");
    // The service has its own codes for the target: a friend is "1" in both, but a group is "3" in
    // the directory and "2" in the request.
    QTest::addColumn<QString>("targetKind");

    QTest::newRow("text to a friend") << "1"
                                      << "text"
                                      << "app_net_send_text_message"
                                      << "1";
    QTest::newRow("text to a group") << "3"
                                     << "text"
                                     << "app_net_send_text_message"
                                     << "2";
    QTest::newRow("picture to a friend") << "1"
                                         << "picture"
                                         << "app_net_send_picture_message"
                                         << "1";
    QTest::newRow("voice to a group") << "3"
                                      << "voice"
                                      << "app_net_send_music_message"
                                      << "2";
    QTest::newRow("unknown user type") << "2"
                                       << "text"
                                       << ""
                                       << "";
    // Only the exact codes: no trimming, no reading as a number.
    QTest::newRow("user type with a space") << " 1"
                                            << "text"
                                            << ""
                                            << "";
    QTest::newRow("user type with a leading zero") << "03"
                                                   << "text"
                                                   << ""
                                                   << "";
}

void TestChatDb::sendToOpenConversation()
{
    QFETCH(QString, userType);
    QFETCH(QString, kind);
    QFETCH(QString, call);
    QFETCH(QString, targetKind);

    // An unknown type gets a friend's id, so that the type alone is the reason for the refusal.
    const QString id = userType == "3" ? "20001" : "10002";
    m_db->insertIcon(id, "N", "N", "", userType);
    // The last message lies 301 seconds back: a time stamp is due.
    QVERIFY(m_db->insertMsg(id, userType, QDateTime::currentDateTime().addSecs(-400), "earlier"));
    m_manage->setCurrentUseId(id);
    m_manage->setCurrentUsertype(userType);
    // The group read is used for every row of this case because it does not depend on the user
    // type given, which some rows make invalid.
    QCOMPARE(m_manage->selMsgFromDBforGroup(id), 0);
    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);

    const QString text = "it's \"fine\"; drop table x";
    const QString before = stamp(QDateTime::currentDateTime());
    if (kind == "text")
        m_manage->sendMsgforTextRequest(m_net, text);
    else if (kind == "picture")
        m_manage->sendMsgforImageRequest(m_net, "/var/voyanta/pic 1.jpg");
    else
        m_manage->sendMsgforSpeechRequest(m_net, "/tmp/clip.wav", 7);
    const QString after = stamp(QDateTime::currentDateTime());

    const QVariantList requests = VoyantaSim::Net::requests();
    // An invalid type is refused before anything happens: no request, no row, no signal. Only the
    // log line shows that the call was made.
    if (call.isEmpty()) {
        QVERIFY(requests.isEmpty());
        QVERIFY(m_log->contains("CVoyantaMsgManage :: sendMsgforTextRequest------unvalid type"));
        QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("1"));
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(requests.size(), 1);
    const QVariantMap request = requests.first().toMap();
    QCOMPARE(request.value("call").toString(), call);
    const QStringList args = request.value("args").toStringList();
    QCOMPARE(args.value(0), targetKind);
    QCOMPARE(args.value(1), id);
    // Time of sending, type and id (with "#n" when an earlier row of this
    // table took the key in the same second).
    const QString key = args.last();
    // The first 14 characters of the key are the stamp, after them come type and id: a text sent
    // to friend 10002 at 10:30:00 on 15 March 2024 gets 20240315103000110002. The same key must be
    // in the request and in the row, because the outcome is matched to the message by it.
    QVERIFY(key.left(14) >= before && key.left(14) <= after);
    QCOMPARE(key.mid(14).section('#', 0, 0), userType + id);
    QCOMPARE(key.left(14), m_db->scalar("select msgdate from msgListTable where flag='0'"));

    const QList<QStringList> rows = m_db->query(
        "select index_msg,id,type,content,filepath,flag,unread,fromid,fromicon,status,displaytime "
        "from msgListTable where flag='0'");
    QCOMPARE(rows.size(), 1);
    const QString type = kind == "text" ? "1" : kind == "picture" ? "3" : "2";
    // Voice messages store their length as content and the clip as path, pictures only the path,
    // texts only the content. Received messages use the columns in the same way.
    const QString content = kind == "text" ? text : kind == "voice" ? "7" : "";
    const QString path = kind == "picture" ? "/var/voyanta/pic 1.jpg" : kind == "voice" ? "/tmp/clip.wav" : "";
    // Flag "0" marks a message of ours and unread is "0" from the start. The status "1" means that
    // it is being sent; the outcome turns it into "0" or "2" later.
    QCOMPARE(rows.first(), QStringList({key, id, type, content, path, "0", "0", "", "", "1", "1"}));
    if (kind == "text")
        QCOMPARE(args.value(2), text);

    QCOMPARE(changed.count(), 1);
    const QList<QObject*> open = m_manage->getMsgFromDBfoId();
    QCOMPARE(open.size(), 2);
    CVoyantaMsg* msg = msgAt(open, 1);
    QCOMPARE(msg->getIndex(), key);
    QCOMPARE(msg->getSendStatus(), QString("1"));
    QCOMPARE(msg->getSndOrRcv(), QString("0"));
    // The message before lies 400 seconds back, more than the limit of 300, so the time is due.
    QCOMPARE(msg->getDisplaytime(), QString("1"));
    QCOMPARE(msg->getMsg_content(), content);
    QCOMPARE(msg->getFile_path(), path);

    if (kind == "voice") {
        // The length of the clip sent becomes the forward length.
        m_manage->setForwardType("2");
        m_manage->setForwardMsg("/tmp/clip.wav");
        // Leaves only the forwarded request in the list, so that value(0) is that one.
        VoyantaSim::Net::clearRequests();
        m_manage->sendMsgforRequest_Forward(m_net, "10002", "1");
        QCOMPARE(VoyantaSim::Net::requests().value(0).toMap().value("args").toStringList().value(3), QString("7"));
    }
}

void TestChatDb::sendRefused()
{
    // No conversation is read in this part. The refused sends must leave table and list as empty
    // as they were.
    m_manage->setCurrentUseId("10002");
    m_manage->setCurrentUsertype("1");
    // No session: the client refuses the request, nothing is stored.
    m_manage->sendMsgforTextRequest(nullptr, "refused");
    QVERIFY(m_log->contains("USER send message request failed!!!!!!!!!"));
    m_manage->setCurrentUsertype("3");
    m_manage->sendMsgforImageRequest(nullptr, "/p.jpg");
    QVERIFY(m_log->contains("ORGANIZE send  image message request failed!!!!!!!!!"));
    QCOMPARE(m_db->scalar("select count(*) from msgListTable"), QString("0"));
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 0);

    // Sent again and refused: its row was rewritten before the request, so
    // it stays one row, failed again, under its new key.
    m_db->insertIcon("10002", "A", "A", "", "1");
    // A sent message that failed earlier: flag "0", status "2". Its key is the stamp
    // 20240101120000 with type 1 and id 10002 after it, as the manager would have made it.
    QVERIFY(
        m_db->exec("insert into msgListTable values('20240101120000110002','10002','1','20240101120000',"
                   "'again','','0','0','','','2','0')"));
    m_manage->setCurrentUsertype("1");
    QCOMPARE(m_manage->selMsgFromDBforFriend("10002"), 0);
    QCOMPARE(m_manage->resendMsg(nullptr, "20240101120000110002"), 1);
    // The item is looked up again after the call, because the message has a new key now and the
    // old one finds nothing.
    CVoyantaMsg* shown = msgAt(m_manage->getMsgFromDBfoId(), 0);
    QCOMPARE(shown->getSendStatus(), QString("2"));
    QCOMPARE(m_db->query("select index_msg,status from msgListTable"), QList<QStringList>({{shown->getIndex(), "2"}}));
    QVERIFY(shown->getIndex() != "20240101120000110002");
    // No request went out, so no answer may be expected for the new key. Otherwise the message
    // would wait for an outcome that cannot come.
    QVERIFY(!m_manage->awaitingOutcome(shown->getIndex()));
}

void TestChatDb::forward_data()
{
    QTest::addColumn<QString>("forwardType");
    QTest::addColumn<QString>("targetType");
    QTest::addColumn<bool>("toOpen");
    // Also tells the refusals apart: a name beginning with app_net_send is expected as a request,
    // "app_net_?" stands for a forward type that is not known, and empty for a target type that is
    // not known. The last two leave different log lines.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("filepath");

    QTest::newRow("text to the open friend") << "1"
                                             << "1" << true << "app_net_send_text_message"
                                             << "forwarded; 'text'"
                                             << "";
    QTest::newRow("voice to the open friend") << "2"
                                              << "1" << true << "app_net_send_music_message"
                                              << "9"
                                              << "forwarded; 'text'";
    QTest::newRow("picture to the open group") << "3"
                                               << "3" << true << "app_net_send_picture_message"
                                               << ""
                                               << "forwarded; 'text'";
    QTest::newRow("voice to a group") << "2"
                                      << "3" << false << "app_net_send_music_message"
                                      << "9"
                                      << "forwarded; 'text'";
    QTest::newRow("picture to a friend not open") << "3"
                                                  << "1" << false << "app_net_send_picture_message"
                                                  << ""
                                                  << "forwarded; 'text'";
    QTest::newRow("unknown forward type") << "7"
                                          << "1" << true << "app_net_?"
                                          << ""
                                          << "";
    QTest::newRow("unknown target type") << "1"
                                         << "2" << true << ""
                                         << ""
                                         << "";
    QTest::newRow("forward type with a leading zero") << "01"
                                                      << "1" << true << "app_net_?"
                                                      << ""
                                                      << "";
    QTest::newRow("target type with a space") << "1"
                                              << " 3" << true << ""
                                              << ""
                                              << "";
}

void TestChatDb::forward()
{
    QFETCH(QString, forwardType);
    QFETCH(QString, targetType);
    QFETCH(bool, toOpen);
    QFETCH(QString, call);
    QFETCH(QString, content);
    QFETCH(QString, filepath);

    const QString target = targetType == "3" ? "20001" : "10002";
    m_db->insertIcon("10002", "A", "A", "", "1");
    // When the target is not the open conversation, 10004 is opened instead, so that the case can
    // see that the forwarded message does not turn up there.
    m_manage->setCurrentUseId(toOpen ? target : QString("10004"));
    m_manage->setCurrentUsertype("1");
    QVERIFY(m_db->insertMsg(m_manage->getCurrentUserId(), "1", QDateTime::currentDateTime().addSecs(-1000), "old"));
    QCOMPARE(m_manage->selMsgFromDBforGroup(m_manage->getCurrentUserId()), 0);
    // The same text serves as the message when a text is forwarded and as the file's path for
    // voice and pictures. The length set below is used for voice only, where it becomes the
    // content.
    m_manage->setForwardMsg("forwarded; 'text'");
    m_manage->setForwardType(forwardType);
    m_manage->setForwardPlayTime("9");
    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);

    m_manage->sendMsgforRequest_Forward(m_net, target, targetType);

    const QVariantList requests = VoyantaSim::Net::requests();
    // Neither refusal may leave a row behind. The row inserted above does not disturb the count,
    // as only rows with flag '0' are counted.
    if (!call.startsWith("app_net_send")) {
        QVERIFY(requests.isEmpty());
        QCOMPARE(m_db->scalar("select count(*) from msgListTable where flag='0'"), QString("0"));
        QVERIFY(m_log->contains(call.isEmpty() ? "CVoyantaMsgManage :: sendMsgforRequest_Forward------unvalid type"
                                               : "USER send message request failed!!!!!!!!!"));
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(requests.size(), 1);
    const QStringList args = requests.first().toMap().value("args").toStringList();
    QCOMPARE(requests.first().toMap().value("call").toString(), call);
    QCOMPARE(args.value(0), targetType == "3" ? QString("2") : QString("1"));
    QCOMPARE(args.last().mid(14).section('#', 0, 0), targetType + target);

    const QList<QStringList> rows = m_db->query(
        "select id,type,content,filepath,status,displaytime from msgListTable where flag='0'");
    QCOMPARE(rows.size(), 1);
    // The display time is "0" although the message before is 1000 seconds old: a forwarded message
    // does not get a time of its own, unlike one sent with sendMsgforTextRequest().
    QCOMPARE(rows.first(), QStringList({target, forwardType, content, filepath, "1", "0"}));

    // The message is stored in either case, but it is added to the list and announced only when
    // its target is the open conversation.
    QCOMPARE(changed.count(), toOpen ? 1 : 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), toOpen ? 2 : 1);
    if (toOpen) {
        CVoyantaMsg* msg = msgAt(m_manage->getMsgFromDBfoId(), 1);
        QCOMPARE(msg->getDisplaytime(), QString("0"));
        QCOMPARE(msg->getSendStatus(), QString("1"));
        // What its row holds, so that a delete finds the row by it.
        QCOMPARE(msg->getMsg_content(), content);
        QCOMPARE(msg->getFile_path(), filepath);
    }
}

void TestChatDb::sendOutcome_data()
{
    QTest::addColumn<int>("first");  // outcome of the first of two texts
    QTest::addColumn<int>("second"); // and of the second, sent in the same second
    QTest::addColumn<bool>("open");

    QTest::newRow("first rejected, second delivered") << 1 << 0 << true;
    QTest::newRow("first delivered, second rejected") << 0 << 1 << true;
    QTest::newRow("both delivered, conversation closed") << 0 << 0 << false;
}

void TestChatDb::sendOutcome()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, open);
    // Turns the outcome code into the stored status: 0 stays "0" for delivered, anything else
    // becomes "2" for failed. "1" is left for messages without an outcome.
    auto state = [](int outcome) { return outcome == 0 ? QString("0") : QString("2"); };

    // An id no other case sends to, so that no key of it still waits.
    static int round = 0;
    const QString id = QString::number(10070 + ++round);
    m_db->insertIcon(id, "A", "A", "", "1");
    m_manage->setCurrentUseId(id);
    m_manage->setCurrentUsertype("1");
    QCOMPARE(m_manage->selMsgFromDBforFriend(id), 0);
    m_manage->sendMsgforTextRequest(m_net, "one");
    m_manage->sendMsgforTextRequest(m_net, "two");
    const QList<QObject*> list = m_manage->getMsgFromDBfoId();
    QCOMPARE(list.size(), 2);
    const QString key1 = msgAt(list, 0)->getIndex();
    const QString key2 = msgAt(list, 1)->getIndex();
    // The first keeps the form the service knows (time of sending, type,
    // id); a second of the same second gets "#2" after it.
    QCOMPARE(key1, m_db->scalar("select msgdate from msgListTable where content='one'") + "1" + id);
    // The two sends normally fall into the same second, but the clock may tick between them. The
    // expected key is therefore worked out from the stamp that was stored: "#2" is added only when
    // the plain form is taken.
    const QString base2 = m_db->scalar("select msgdate from msgListTable where content='two'") + "1" + id;
    QCOMPARE(key2, base2 == key1 ? key1 + "#2" : base2);
    QCOMPARE(m_db->scalar("select count(*) from msgListTable where index_msg=?1", {key1}), QString("1"));
    QCOMPARE(m_db->scalar("select count(*) from msgListTable where index_msg=?1", {key2}), QString("1"));
    QCOMPARE(VoyantaSim::Net::requests().value(1).toMap().value("args").toStringList().last(), key2);
    if (!open)
        m_manage->setCurrentUseId("10009");

    // Each outcome changes its own row, in the table and on screen.
    QSignalSpy changed(m_manage, &CVoyantaMsgManage::sigAutoGrpMsgListForIdChanged);
    // The outcome of the first must not touch the second, which would happen if both had the same
    // key or if the status were set for the whole conversation.
    m_manage->updateMsgTblforResult(key1, VOYANTA_MSG_SEND_STAUS(first));
    QCOMPARE(m_db->scalar("select status from msgListTable where content='one'"), state(first));
    QCOMPARE(m_db->scalar("select status from msgListTable where content='two'"), QString("1"));
    // With another conversation current only the row changes. The item still in memory keeps "1"
    // and no signal is sent, which the last check of this part counts.
    QCOMPARE(msgAt(list, 0)->getSendStatus(), open ? state(first) : QString("1"));
    QCOMPARE(msgAt(list, 1)->getSendStatus(), QString("1"));
    m_manage->updateMsgTblforResult(key2, VOYANTA_MSG_SEND_STAUS(second));
    QCOMPARE(m_db->scalar("select group_concat(status) from (select status from msgListTable order by rowid)"),
             state(first) + "," + state(second));
    QCOMPARE(msgAt(list, 1)->getSendStatus(), open ? state(second) : QString("1"));
    QCOMPARE(changed.count(), open ? 2 : 0);

    // A second answer for a message that has its outcome changes nothing;
    // nor does a key that names no row.
    m_manage->setCurrentUseId(id);
    // Sends the opposite of the first outcome, so a second answer that was taken would be seen.
    // The empty key after it must not match any row either.
    m_manage->updateMsgTblforResult(key1, VOYANTA_MSG_SEND_STAUS(1 - first));
    m_manage->updateMsgTblforResult("", VOYANTA_MSG_SEND_FAILED);
    QCOMPARE(m_db->scalar("select group_concat(status) from (select status from msgListTable order by rowid)"),
             state(first) + "," + state(second));
    QCOMPARE(msgAt(list, 0)->getSendStatus(), state(first)); // the row's state, once open again
}

void TestChatDb::sendWithoutOutcome()
{
    // No answer within the wait: failed in the table and on screen; a
    // late answer then changes nothing.
    qputenv("VOYANTA_SEND_TIMEOUT_MS", "150");
    // The variable is set only around this one send and taken back right after it. That is enough
    // because the wait is fixed when the message is sent, and the other cases keep the normal one.
    m_db->insertIcon("10060", "A", "A", "", "1");
    m_manage->setCurrentUseId("10060");
    m_manage->setCurrentUsertype("1");
    QCOMPARE(m_manage->selMsgFromDBforFriend("10060"), 0);
    m_manage->sendMsgforTextRequest(m_net, "unanswered");
    qunsetenv("VOYANTA_SEND_TIMEOUT_MS");
    CVoyantaMsg* msg = msgAt(m_manage->getMsgFromDBfoId(), 0);
    const QString key = msg->getIndex();
    QVERIFY(m_manage->awaitingOutcome(key));
    QCOMPARE(msg->getSendStatus(), QString("1"));
    // Waits for the timeout, which runs on the event loop. The item changes first in the check and
    // the row is compared after it, so both have to be done by the same step.
    QTRY_COMPARE(msg->getSendStatus(), QString("2"));
    QCOMPARE(m_db->scalar("select status from msgListTable where index_msg=?1", {key}), QString("2"));
    QVERIFY(!m_manage->awaitingOutcome(key));
    QVERIFY(m_log->contains("CVoyantaMsgManage::sendTimedOut-->>no outcome for " + key + " in time, failed false!!!"));
    m_manage->updateMsgTblforResult(key, VOYANTA_MSG_SEND_SUCCESS);
    QCOMPARE(msg->getSendStatus(), QString("2"));
    QCOMPARE(m_db->scalar("select status from msgListTable where index_msg=?1", {key}), QString("2"));

    // Sent again: the same text under a new key, at the end of the list,
    // past a received message of the same second that shares its key.
    QVERIFY(m_db->insertMsg("10060", "1", QDateTime::fromString(key.left(14), QString::fromLatin1(kFormat)),
                            "received meanwhile"));
    // Reading the conversation again replaces its items, so msg must not be used after this line.
    // The key was copied before and stays valid.
    QCOMPARE(m_manage->selMsgFromDBforFriend("10060"), 0);
    QCOMPARE(m_manage->getMsgFromDBfoId_count(), 2);
    VoyantaSim::Net::clearRequests();
    QCOMPARE(m_manage->resendMsg(m_net, key), 0);
    const QList<QObject*> list = m_manage->getMsgFromDBfoId();
    // Still two messages: sending again moves the failed one to the end under its new key and does
    // not add a copy. The received message with the old key stays where it was.
    QCOMPARE(list.size(), 2);
    CVoyantaMsg* again = msgAt(list, 1);
    QCOMPARE(again->getMsg_content(), QString("unanswered"));
    QCOMPARE(again->getSendStatus(), QString("1"));
    QVERIFY(again->getIndex() != key);
    QVERIFY(m_manage->awaitingOutcome(again->getIndex()));
    const QStringList args = VoyantaSim::Net::requests().value(0).toMap().value("args").toStringList();
    // The arguments of a text request in their order: target kind, target id, text and key. The
    // key must be the new one, so that the answer finds the row.
    QCOMPARE(args, QStringList({"1", "10060", "unanswered", again->getIndex()}));
    QCOMPARE(m_db->query("select index_msg,status,content from msgListTable where flag='0'"),
             QList<QStringList>({{again->getIndex(), "1", "unanswered"}}));
    // Only a failed message of ours is sent again.
    QCOMPARE(m_manage->resendMsg(m_net, again->getIndex()), 1);
    QCOMPARE(m_manage->resendMsg(m_net, msgAt(list, 0)->getIndex()), 1);
    QCOMPARE(VoyantaSim::Net::requests().size(), 1);

    // Sent again it is the newest row, after the one received meanwhile.
    QCOMPARE(m_db->scalar("select group_concat(content) from (select content from msgListTable order by rowid)"),
             QString("received meanwhile,unanswered"));
    // A restart finds it still sending: no answer can reach it any more.
    // Received messages keep their state.
    CVoyantaMsgManage::destroyInstance();
    m_manage = CVoyantaMsgManage::instance();
    QCOMPARE(m_db->scalar("select group_concat(status) from (select status from msgListTable order by rowid)"),
             QString("0,2"));
}

// ---- directory ----------------------------------------------------------------------------

namespace {

// Holds the texts as UTF-8 bytes, as the fields of the directory record take them. The nick
// decides the section, not the name: 王芳 with the nick 芳芳 is filed under F.
struct FriendSpec {
    int id;
    QByteArray name;
    QByteArray nick;
};

} // namespace

void TestChatDb::directorySections()
{
    // Sized once and not changed afterwards, because the records point at each other inside the
    // vector, and a reallocation would leave these pointers dangling.
    std::vector<app_net_organization_list> groups(2);
    groups[0].id = 20001;
    fill(groups[0].name, sizeof(groups[0].name), "自驾游群");
    groups[0].next = &groups[1];
    groups[1].id = 20002;
    fill(groups[1].name, sizeof(groups[1].name), "Family's \"best\"; --");
    groups[1].next = nullptr;

    const QList<FriendSpec> specs = {
        {10002, "李娜", "李娜"},         // li -> L
        {10003, "Anna", "anna"},         // lower-case Latin -> A
        {10004, "王芳", "芳芳"},         // fang -> F
        {10005, "Zhao", "Zhao Lei"},     // Z
        {10006, "陈强", "007"},          // digit -> #
        {10007, "Liam", "Liam O'Brien"}, // quote in the nick -> L
        {10008, "empty", ""},            // nothing -> #
        {10009, "Emile", "Émile"},       // non-Latin first letter -> #
        {10010, "张", "张伟"},           // zhang -> Z
    };
    std::vector<app_net_friend_list> friends(size_t(specs.size()));
    for (int i = 0; i < specs.size(); ++i) {
        app_net_friend_list& node = friends[size_t(i)];
        node.id = specs[i].id;
        fill(node.name, sizeof(node.name), specs[i].name);
        fill(node.nick, sizeof(node.nick), specs[i].nick);
        fill(node.icon_path, sizeof(node.icon_path), "/icons/" + QByteArray::number(specs[i].id));
        // Links each record to the next and ends the chain with null, which is the only sign of
        // the end the manager gets.
        node.next = i + 1 < specs.size() ? &friends[size_t(i + 1)] : nullptr;
    }

    // Rows of an earlier directory are replaced by the group step.
    m_db->insertIcon("30000", "old", "old", "", "1");
    // The directory comes in two steps: the groups first, which replace the old rows without a
    // signal, then the friends, which are added and announce the new list once. Announcing after
    // the groups would show a directory without friends.
    QSignalSpy myList(m_manage, &CVoyantaMsgManage::sigMyListChanged);
    QCOMPARE(m_manage->getOrganizationList(groups.data()), 0);
    QCOMPARE(myList.count(), 0);
    QCOMPARE(m_manage->getFriendList(friends.data()), 0);
    QCOMPARE(myList.count(), 1);

    // Two groups and nine friends; the old row 30000 is gone.
    QCOMPARE(m_db->scalar("select count(*) from iconListTable"), QString("11"));
    // A group has its name as nick too and no pinyin or letter flag, because the groups have a
    // section of their own and are not sorted by letter.
    QCOMPARE(
        m_db->query("select name,nick,iconPath,usertype,nicksx,isletter from iconListTable where id='20002'").value(0),
        QStringList({"Family's \"best\"; --", "Family's \"best\"; --", "", "3", "", ""}));
    // The pinyin is made from the nick 芳芳, and the flag "1" says that it begins with a letter. A
    // nick that begins with a digit or is empty gets "0" and goes under "#".
    QCOMPARE(
        m_db->query("select name,nick,iconPath,usertype,nicksx,isletter from iconListTable where id='10004'").value(0),
        QStringList({"王芳", "芳芳", "/icons/10004", "1", "fangfang", "1"}));
    QCOMPARE(m_db->scalar("select isletter from iconListTable where id='10006'"), QString("0"));
    QCOMPARE(m_db->scalar("select isletter from iconListTable where id='10008'"), QString("0"));

    QStringList shown;
    for (QObject* o : m_manage->getMyList()) {
        auto* item = qobject_cast<CVoyantaMyList*>(o);
        shown << (item->getUser_type() == "0" ? "[" + item->getUser_name() + "]" : item->getUser_id());
    }
    // Six headers, known by the user type "0", and eleven entries. Sections without entries have
    // no header, "Group" comes first and "#" last. Within a section the order is that of storing:
    // 10002 before 10007 under L.
    QCOMPARE(shown, QStringList({"[Group]", "20001", "20002", "[A]", "10003", "[F]", "10004", "[L]", "10002", "10007",
                                 "[Z]", "10005", "10010", "[#]", "10006", "10008", "10009"}));
    auto* header = qobject_cast<CVoyantaMyList*>(m_manage->getMyList().at(0));
    QCOMPARE(header->getUser_id(), QString(""));
    QCOMPARE(header->getIcon_path(), QString(""));
    // Position 8 is the first entry under L: header and two groups, then two entries each for A
    // and F, then the L header at 7.
    auto* liNa = qobject_cast<CVoyantaMyList*>(m_manage->getMyList().at(8));
    QCOMPARE(liNa->getUser_name(), QString("李娜"));
    QCOMPARE(liNa->getNicksx(), QString("lina"));
    QCOMPARE(liNa->getIcon_path(), QString("/icons/10002"));
    QCOMPARE(liNa->getUser_type(), QString("1"));

    // Deleting the directory empties the table but not the list on screen.
    m_manage->deleteAllMyList();
    QCOMPARE(m_db->scalar("select count(*) from iconListTable"), QString("0"));
    QCOMPARE(m_manage->getMyList().size(), 17);
    // Reading the empty table succeeds with 0 and replaces the list of 17 entries by an empty one.
    // This is the step that brings the screen in line with the table.
    QCOMPARE(m_manage->selUserMyList(), 0);
    QCOMPARE(m_manage->getMyList().size(), 0);
}

void TestChatDb::directoryBoundedFields()
{
    // Fields filled to the last byte without a terminator are read up to
    // their width and no further.
    app_net_organization_list group;
    // Fills the whole field, so no zero byte ends the text. A length taken by searching for the
    // terminator would run into the members behind it, and the stored length would then differ
    // from the size of the field.
    memset(group.name, 'G', sizeof(group.name));
    group.id = 20003;
    group.next = nullptr;
    app_net_friend_list node;
    memset(node.name, 'N', sizeof(node.name));
    memset(node.nick, 'k', sizeof(node.nick));
    memset(node.icon_path, 'i', sizeof(node.icon_path));
    node.id = 10011;
    node.next = nullptr;

    QCOMPARE(m_manage->getOrganizationList(&group), 0);
    QCOMPARE(m_manage->getFriendList(&node), 0);
    QCOMPARE(m_db->scalar("select length(name) from iconListTable where id='20003'"),
             QString::number(sizeof(group.name)));
    QCOMPARE(
        m_db->query("select length(name),length(nick),length(iconPath) from iconListTable where id='10011'").value(0),
        QStringList({QString::number(sizeof(node.name)), QString::number(sizeof(node.nick)),
                     QString::number(sizeof(node.icon_path))}));
}

void TestChatDb::directoryNoGroups()
{
    app_net_friend_list node;
    // The zeroed record has an empty name and icon and a null next pointer, so it is a chain of
    // one. The list then shows the nick as the name.
    memset(&node, 0, sizeof(node));
    node.id = 10012;
    fill(node.nick, sizeof(node.nick), "zz top");
    // A null list means no groups and is no error. The directory that follows has no "Group"
    // header.
    QCOMPARE(m_manage->getOrganizationList(nullptr), 0);
    QCOMPARE(m_manage->getFriendList(&node), 0);
    QStringList shown;
    for (QObject* o : m_manage->getMyList())
        shown << qobject_cast<CVoyantaMyList*>(o)->getUser_name();
    QCOMPARE(shown, QStringList({"Z", "zz top"}));
    QCOMPARE(m_manage->hanzitopinyin(QString::fromUtf8("欧阳明")), QString("ouyangming"));
}


// ---- transactions -------------------------------------------------------------------------

void TestChatDb::transactions_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("result");
    // The ids are joined with commas in sorted order; an empty text means that nothing was stored,
    // be it that there was nothing to write or that all was rolled back.
    QTest::addColumn<QString>("stored");  // ids in iconListTable afterwards
    QTest::addColumn<QString>("logLine"); // "" when nothing is logged
    QTest::addColumn<bool>("held");       // another connection holds the write lock

    // The name is a marker: it is part of the statements so that the case can search the log for
    // it and show that their text is not written there.
    const QString insert = "insert into iconListTable values('%1','secret name','n','','1','','')";
    QTest::newRow("all written") << QStringList({insert.arg(1), insert.arg(2)}) << 0 << "1,2"
                                 << "" << false;
    QTest::newRow("none") << QStringList() << 0 << ""
                          << "" << false;
    // The place in the log line counts from 0, so "1 of 3" is the second statement. The third is
    // valid, but it is not to be stored either.
    QTest::newRow("second fails: the first is rolled back")
        << QStringList({insert.arg(1), "insert into noSuchTable values('secret name')", insert.arg(3)}) << 1 << ""
        << "CVoyantaMsgManage::writeInTransaction-->>statement 1 of 3 false!!!" << false;
    QTest::newRow("first fails") << QStringList({"delete from noSuchTable", insert.arg(1)}) << 1 << ""
                                 << "CVoyantaMsgManage::writeInTransaction-->>statement 0 of 2 false!!!" << false;
    // Told apart from a statement that fails: the delete of a message then
    // waits for the lock instead of being refused.
    QTest::newRow("held elsewhere: not taken")
        << QStringList({insert.arg(1)}) << int(CVoyantaMsgManage::kNotTaken) << ""
        << "CVoyantaMsgManage::writeInTransaction-->>begin false!!!" << true;
}

void TestChatDb::transactions()
{
    QFETCH(QStringList, statements);
    QFETCH(int, result);
    QFETCH(QString, stored);
    QFETCH(QString, logLine);
    QFETCH(bool, held);

    // Null when the row needs no lock. The check after it stops the case if the lock was wanted
    // but refused, since the expected result would then be wrong.
    std::unique_ptr<HeldLock> lock(held ? new HeldLock(*m_db) : nullptr);
    QVERIFY(!held || lock->held);
    QCOMPARE(m_manage->writeInTransaction(statements), result);
    // Gives the lock back through the destructor before the last write of the case, which could
    // not begin otherwise.
    lock.reset();
    // group_concat gives an SQL null when there are no rows; ifnull turns it into the empty text
    // the data rows use.
    QCOMPARE(m_db->scalar("select ifnull(group_concat(id), '') from (select id from iconListTable order by id)"),
             stored);
    if (!logLine.isEmpty())
        QVERIFY(m_log->contains(logLine));
    // The failing statement is named by its place; what it carries is not logged.
    QVERIFY(!m_log->logs("voyanta.msg").join('\n').contains("secret name"));
    // The next transaction starts clean.
    QCOMPARE(m_manage->writeInTransaction({"insert into iconListTable values('9','n','n','','1','','')"}), 0);
    // A transaction left open by the failed run would refuse the new begin, so one stored row
    // shows that the earlier one was ended.
    QCOMPARE(m_db->scalar("select count(*) from iconListTable where id='9'"), QString("1"));
}

// Directory and contacts come from one scan sorted into sections here; they
// must show what one read per section shows (the store's like matches a
// letter of either case), in the store's row order within each section.
void TestChatDb::sectionsSameAsPerLetterReads()
{
    // Letters of either case, a digit, an empty text, a letter outside ASCII and an underscore,
    // which has a meaning of its own in the store's like patterns. Two spellings of one name test
    // that they fall into one section without being sorted within it.
    const QStringList pinyins = {"bob", "Bob", "alice", "Zed", "9lives", "", "émile", "ma", "Ma", "x", "_a"};
    const QStringList flags = {"1", "0", ""};
    QVERIFY(m_db->exec("delete from contactsListTable"));
    QVERIFY(m_db->exec("begin"));
    // 66 rows are six rounds through the eleven spellings. Two rows show what the odd flags do:
    // number 31, "x" with the flag "0", belongs under "#" and not under X, and number 17, "émile"
    // with an empty flag, is shown in no section.
    for (int i = 0; i < 66; ++i) {
        const QString pinyin = pinyins[i % pinyins.size()];
        // Mostly the flag the plug-in would store, some rows with another.
        const QString flag = i % 7 == 3
                                 ? flags[i % 3]
                                 : (!pinyin.isEmpty() && pinyin[0].isLetter() && pinyin[0].unicode() < 128 ? "1" : "0");
        const QString id = QString::number(40000 + i);
        // Every eleventh row is a group, and some have the user type 2, which is neither friend
        // nor group. Those must not appear in the directory, though the same person is in the
        // contacts.
        QVERIFY(
            m_db->exec("insert into iconListTable values(?1,?2,?3,?4,?5,?6,?7)",
                       {id, "n" + id, "nick" + id, "", i % 11 == 5 ? "3" : (i % 13 == 6 ? "2" : "1"), pinyin, flag}));
        QVERIFY(m_db->exec("insert into contactsListTable values(?1,?2,?3,?4,?5,?6,?7,?8)",
                           {id, id, "c" + id, "138" + id, id, "0", pinyin, flag}));
    }
    QVERIFY(m_db->exec("commit"));

    QStringList expectedDirectory;
    // Adds the title only when the section has rows, as the manager does, and then the ids in the
    // order in which the store returns them.
    auto section = [&](const QString& title, const QString& sql) {
        const QList<QStringList> rows = m_db->query(sql);
        if (!rows.isEmpty())
            expectedDirectory << "[" + title + "]";
        for (const QStringList& row : rows)
            expectedDirectory << row[0];
    };
    section("Group", "select * from iconListTable where usertype=3");
    QStringList expectedContacts;
    // After the letter is filled in the pattern reads 'a%', so it matches the beginning of the
    // pinyin. One read per letter is slow, but it states the rule plainly, and that is what a
    // reference needs.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        section(QString(QChar(letter)).toUpper(),
                QStringLiteral("select * from iconListTable where usertype=1 and nicksx like '%1%' and isletter='1' ")
                    .arg(QChar(letter)));
        for (const QStringList& row :
             m_db->query(QStringLiteral("select name,phone from contactsListTable where pinyin like '%1%' and "
                                        "isletter='1' ")
                             .arg(QChar(letter))))
            expectedContacts << row.join("|");
    }
    // Comes after the letters in both lists, so "#" is the last section. The flag decides alone
    // here, whatever the pinyin begins with.
    section("#", "select * from iconListTable where usertype=1  and isletter='0' ");
    for (const QStringList& row : m_db->query("select name,phone from contactsListTable where isletter='0' "))
        expectedContacts << row.join("|");

    QCOMPARE(m_manage->selUserMyList(), 0);
    QStringList shown;
    for (QObject* o : m_manage->getMyList()) {
        auto* item = qobject_cast<CVoyantaMyList*>(o);
        shown << (item->getUser_type() == "0" ? "[" + item->getUser_name() + "]" : item->getUser_id());
    }
    QCOMPARE(shown, expectedDirectory);

    // The contacts come as one model without section titles, with the name in column 0 and the
    // phone number in column 1. Only their order shows the sections.
    CListModel* model = m_manage->selectContactsFromDB();
    QStringList contacts;
    for (int row = 0; row < model->count(); ++row)
        contacts << model->text(row, 0) + "|" + model->text(row, 1);
    QCOMPARE(contacts, expectedContacts);
    // This case also emptied the table before it began, so its contacts neither mix with earlier
    // ones nor stay for later ones.
    QVERIFY(m_db->exec("delete from contactsListTable"));
}

// Makes a QCoreApplication without a GUI. The cases need it for its event loop: retries of kept
// writes, the send timeout and the deferred deletion of list entries all run from there.
QTEST_GUILESS_MAIN(TestChatDb)
#include "tst_chatdb.moc"
