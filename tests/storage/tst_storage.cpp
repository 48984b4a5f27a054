// Storage faults: every message the database cannot take is kept, shown, and
// stored exactly once when it can; the HMI thread never waits long on a lock;
// a database that cannot be opened is opened later; a file that is not a
// database is kept aside byte for byte and replaced by a fresh one.
//
// The full and the read-only file system need a mount of their own: run as
// root, the suite starts itself again in a private mount namespace (nothing
// of it is seen outside) and mounts a small file system under its temporary
// root; otherwise those cases are skipped.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <sqlite3.h>

#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include "CVoyantaMsg.h"
#include "CVoyantaMsgManage.h"
#include "PushRecord.h"
#include "SqliteReader.h"
#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "app_net.h"
#include "sim/app_net_sim.h"
#include "sim/qor_sim.h"

namespace {

const char kNamespaceFlag[] = "VOYANTA_STORAGE_NAMESPACE";

// Turns the HMI event loop while `keepGoing` holds; returns the longest
// single turn in ms, the time the loop stood still at most.
qint64 longestLoopStep(const std::function<bool()>& keepGoing)
{
    qint64 longest = 0;
    while (keepGoing()) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = qMax(longest, step.elapsed());
    }
    return longest;
}

// --hold-lock FILE: takes the write lock of the database and keeps it until
// standard input closes.
int holdLock(const char* path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    if (::write(STDOUT_FILENO, "locked\n", 7) != 7)
        return 1;
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {}
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// Another process takes the write lock of the database at `path`; it holds
// it until `holder`'s input is closed (releaseLock).
bool lockElsewhere(QProcess* holder, const QString& path)
{
    holder->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), path});
    return holder->waitForReadyRead(10000) && holder->readLine().trimmed() == QByteArray("locked");
}

bool releaseLock(QProcess* holder)
{
    holder->closeWriteChannel();
    return holder->waitForFinished(10000);
}

bool execSql(const QString& path, const char* script)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
                    && sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A session of the account client, signed in, with an empty request log.
bool signedIn(app_net_t** net)
{
    if (app_net_attach(net) != 0 || !VoyantaSim::Net::signIn(QStringLiteral("zhangwei")))
        return false;
    VoyantaSim::Net::clearRequests();
    return true;
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockedByAnotherProcess();
    void lockedAtStart();
    void resendWhileLocked();
    void deleteWhileLocked();
    void cannotBeOpenedAtStart();
    void notADatabase();
    void fullFileSystem();
    void readOnlyFileSystem();
    void cleaningKilledAtEachWrite();
    void userSwitchKilledAtEachWrite();
    void userSwitchRefusedFinishedAtStart();
    void refreshKilledAtEachWrite_data();
    void refreshKilledAtEachWrite();
    void upgradeKilledAtEachWrite();

private:
    QString dbDir() const { return m_root->filePath("/var/database"); }
    QString dbPath() const { return m_root->filePath("/var/database/voyanta.db"); }
    // Pushes `count` friend texts from 10002 with the conversation open;
    // returns the longest time one push took.
    qint64 push(int count, const QString& prefix);
    QStringList stored(const QString& prefix);
    QStringList shown();
    // "content=status" of each message of the open conversation.
    QStringList shownStates();
    // Index, content and status of our stored messages, in row order.
    QList<QStringList> storedSent();
    void openFriend();
    bool inNamespace() const { return qEnvironmentVariableIsSet(kNamespaceFlag); }
    // A tmpfs of `kilobytes` over the database folder (namespace only).
    bool mountSmall(int kilobytes);

    std::unique_ptr<VoyantaTestRoot> m_root;
    std::unique_ptr<VoyantaLogCapture> m_log;
    CVoyantaMsgManage* m_manage = nullptr;
    bool m_mounted = false;
};

void TestStorage::initTestCase()
{
    qputenv("VOYANTA_STORAGE_RETRY_MS", "20");
    m_root.reset(new VoyantaTestRoot);
    QVERIFY(m_root->isValid());
    m_log.reset(new VoyantaLogCapture);
}

void TestStorage::init()
{
    QVERIFY(QDir().mkpath(dbDir()));
}

void TestStorage::cleanup()
{
    CVoyantaMsgManage::destroyInstance();
    m_manage = nullptr;
    VoyantaSim::Qor::holdCheckpointer(false);
    if (m_mounted) {
        ::umount2(QFile::encodeName(dbDir()).constData(), MNT_DETACH);
        m_mounted = false;
    }
    QDir(dbDir()).removeRecursively();
}

bool TestStorage::mountSmall(int kilobytes)
{
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(dbDir()).constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    m_mounted = true;
    return true;
}

qint64 TestStorage::push(int count, const QString& prefix)
{
    m_manage->setCurrentDialogId(QStringLiteral("10002"));
    qint64 longest = 0;
    for (int i = 0; i < count; ++i) {
        PushRecord record({"10002", (prefix + QString::number(i)).toUtf8()}, {}, 0); // the two texts and the null
        QElapsedTimer timer;
        timer.start();
        m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
        longest = qMax(longest, timer.elapsed());
    }
    return longest;
}

QStringList TestStorage::stored(const QString& prefix)
{
    SqliteReader db(dbPath());
    QVector<QStringList> rows;
    QStringList texts;
    if (db.query(QStringLiteral("select content from msgListTable where content like ?1 order by rowid"),
                 {prefix + QLatin1Char('%')}, &rows)) {
        for (const QStringList& row : qAsConst(rows))
            texts << row.value(0);
    }
    return texts;
}

QStringList TestStorage::shown()
{
    QStringList texts;
    for (QObject* object : m_manage->getMsgFromDBfoId())
        texts << static_cast<CVoyantaMsg*>(object)->getMsg_content();
    return texts;
}

namespace {

QStringList numbered(const QString& prefix, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << prefix + QString::number(i);
    return texts;
}

} // namespace

void TestStorage::lockedByAnotherProcess()
{
    // In RAM where it can be: the printed figures are about the HMI thread,
    // not about the syncs of a disk shared with other work.
    if (inNamespace())
        QVERIFY(mountSmall(64 * 1024));
    m_manage = CVoyantaMsgManage::instance();
    QVERIFY(!m_manage->isStorageFailing());
    QSignalSpy failing(m_manage, &CVoyantaMsgManage::sigStorageFailing);

    QProcess holder;
    QVERIFY(lockElsewhere(&holder, dbPath()));

    // Each push returns while the lock is held (the first after the short
    // busy wait); none is lost: all are shown and kept. How long a push and a
    // loop step take here is printed, a figure of the machine's pace: the
    // bound of the HMI thread's time per push is the benchmark's (bench/).
    const qint64 longest = push(20, QStringLiteral("locked-"));
    QCOMPARE(shown(), numbered(QStringLiteral("locked-"), 20));
    QCOMPARE(m_manage->pendingWriteCount(), 20);
    QCOMPARE(failing.count(), 1);
    QVERIFY(stored(QStringLiteral("locked-")).isEmpty());

    // The retries come back again and again while the lock is held, the
    // loop turning between them, and give up on none of the writes.
    const QString refused = QStringLiteral("retryStorage-->>still refused");
    const int refusedBefore = m_log->count(refused);
    QElapsedTimer loop;
    loop.start();
    const qint64 gap = longestLoopStep(
        [&] { return m_log->count(refused) < refusedBefore + 3 && loop.elapsed() < 30000; });
    QVERIFY2(m_log->count(refused) >= refusedBefore + 3,
             qPrintable(
                 QStringLiteral("%1 retries in %2 ms").arg(m_log->count(refused) - refusedBefore).arg(loop.elapsed())));
    qInfo("locked: longest push %lld ms, longest loop step while retrying %lld ms", longest, gap);
    QCOMPARE(m_manage->pendingWriteCount(), 20);

    // A longer queue: written in slices once the lock goes, the loop keeps turning.
    push(7980, QStringLiteral("queued-"));
    QVERIFY(releaseLock(&holder));
    QElapsedTimer flush;
    flush.start();
    const qint64 flushGap = longestLoopStep(
        [&] { return m_manage->pendingWriteCount() > 0 && flush.elapsed() < VoyantaTestHost::scaledMs(30000); });
    QCOMPARE(m_manage->pendingWriteCount(), 0);
    qInfo("8000 kept writes stored in %lld ms, longest loop step meanwhile %lld ms", flush.elapsed(), flushGap);
    QCOMPARE(stored(QStringLiteral("locked-")), numbered(QStringLiteral("locked-"), 20));
    QCOMPARE(stored(QStringLiteral("queued-")), numbered(QStringLiteral("queued-"), 7980));
    // The time stamp rule saw the kept messages: only the first shows one.
    SqliteReader db(dbPath());
    QCOMPARE(db.value(QStringLiteral(
                 "select group_concat(displaytime, '') from msgListTable where content like 'locked-%'")),
             QStringLiteral("1") + QString(19, QLatin1Char('0')));
    QCOMPARE(db.value(
                 QStringLiteral("select count(*) from msgListTable where content like 'queued-%' and displaytime='1'")),
             QStringLiteral("0"));
    QCOMPARE(failing.count(), 2);
    QCOMPARE(failing.last().at(0).toBool(), false);
}

QStringList TestStorage::shownStates()
{
    QStringList states;
    for (QObject* object : m_manage->getMsgFromDBfoId()) {
        auto* msg = static_cast<CVoyantaMsg*>(object);
        states << msg->getMsg_content() + QLatin1Char('=') + msg->getSendStatus();
    }
    return states;
}

QList<QStringList> TestStorage::storedSent()
{
    SqliteReader db(dbPath());
    QVector<QStringList> rows;
    db.query(QStringLiteral("select index_msg, content, status from msgListTable where flag='0' order by rowid"), {},
             &rows);
    return rows.toList();
}

void TestStorage::openFriend()
{
    m_manage->setCurrentUseId(QStringLiteral("10002"));
    m_manage->setCurrentUsertype(QStringLiteral("1"));
    m_manage->setCurrentDialogId(QStringLiteral("10002"));
    QCOMPARE(m_manage->selMsgFromDBforFriend(QStringLiteral("10002")), 0);
}

void TestStorage::lockedAtStart()
{
    // The last run was cut off while a message was sending; at this start
    // another process holds the database.
    m_manage = CVoyantaMsgManage::instance();
    CVoyantaMsgManage::destroyInstance();
    QVERIFY(
        execSql(dbPath(),
                "insert into iconListTable values('10002','A','A','','1','a','1');"
                "insert into msgListTable values('20240101120000110002','10002','1','20240101120000','cut off','',"
                "'0','0','','','1','1');"
                "insert into msgListTable values('20240101120100110002','10002','1','20240101120100','failed before',"
                "'','0','0','','','2','0');"));
    QProcess holder;
    QVERIFY(lockElsewhere(&holder, dbPath()));
    m_manage = CVoyantaMsgManage::instance();
    QVERIFY(m_manage->isStorageFailing());
    QCOMPARE(m_manage->pendingWriteCount(), 1);
    QCOMPARE(storedSent().value(0).value(2), QStringLiteral("1"));

    // Shown failed meanwhile, and it can be sent again; this run's own
    // sends wait behind the start's write, which must not fail them.
    openFriend();
    QCOMPARE(shownStates(), QStringList({"cut off=2", "failed before=2"}));
    app_net_t* net = nullptr;
    QVERIFY(signedIn(&net));
    m_manage->sendMsgforTextRequest(net, QStringLiteral("this run"));
    QCOMPARE(m_manage->resendMsg(net, QStringLiteral("20240101120000110002")), 0);
    QCOMPARE(VoyantaSim::Net::requests().size(), 2);
    QCOMPARE(shownStates(), QStringList({"failed before=2", "this run=1", "cut off=1"}));
    QCOMPARE(m_manage->pendingWriteCount(), 3);

    QVERIFY(releaseLock(&holder));
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    const QList<QStringList> rows = storedSent();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), QStringList({"20240101120100110002", "failed before", "2"}));
    QCOMPARE(rows.at(1).mid(1), QStringList({"this run", "1"}));
    QCOMPARE(rows.at(2).mid(1), QStringList({"cut off", "1"}));
    QVERIFY(m_manage->awaitingOutcome(rows.at(1).at(0)));
    QVERIFY(m_manage->awaitingOutcome(rows.at(2).at(0)));
    app_net_dettach(net);
}

void TestStorage::resendWhileLocked()
{
    // Sent again while another process holds the database: one request,
    // and its answer marks the row once the row is written.
    m_manage = CVoyantaMsgManage::instance();
    QVERIFY(execSql(dbPath(),
                    "insert into iconListTable values('10002','A','A','','1','a','1');"
                    "insert into msgListTable values('20240101120000110002','10002','1','20240101120000','once',"
                    "'','0','0','','','2','1');"));
    openFriend();
    app_net_t* net = nullptr;
    QVERIFY(signedIn(&net));
    QProcess holder;
    QVERIFY(lockElsewhere(&holder, dbPath()));

    const QString oldKey = QStringLiteral("20240101120000110002");
    QCOMPARE(m_manage->resendMsg(net, oldKey), 0);
    QCOMPARE(VoyantaSim::Net::requests().size(), 1);
    auto* shown = static_cast<CVoyantaMsg*>(m_manage->getMsgFromDBfoId().value(0));
    const QString newKey = shown->getIndex();
    QVERIFY(newKey != oldKey);
    QCOMPARE(shown->getSendStatus(), QStringLiteral("1"));
    // Asked again, by either key, while the rewrite waits: nothing is sent.
    QCOMPARE(m_manage->resendMsg(net, oldKey), 1);
    QCOMPARE(m_manage->resendMsg(net, newKey), 1);
    QCOMPARE(VoyantaSim::Net::requests().size(), 1);
    m_manage->updateMsgTblforResult(newKey, VOYANTA_MSG_SEND_SUCCESS);
    QCOMPARE(shown->getSendStatus(), QStringLiteral("0"));

    QVERIFY(releaseLock(&holder));
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    QCOMPARE(storedSent(), QList<QStringList>({{newKey, "once", "0"}}));
    app_net_dettach(net);
}

void TestStorage::deleteWhileLocked()
{
    // Deleted before their rows could be written: they stay deleted once
    // the database takes the writes, in their order.
    m_manage = CVoyantaMsgManage::instance();
    QVERIFY(execSql(dbPath(), "insert into iconListTable values('10002','A','A','','1','a','1');"));
    openFriend();
    QProcess holder;
    QVERIFY(lockElsewhere(&holder, dbPath()));
    push(3, QStringLiteral("kept-"));
    auto* second = static_cast<CVoyantaMsg*>(m_manage->getMsgFromDBfoId().value(1));
    m_manage->setMsglistOfUseridIndex(second->getIndex(), 1);
    QCOMPARE(m_manage->deleteMsgListForOne(second->getIndex(), 1), 0);
    QCOMPARE(shown(), QStringList({"kept-0", "kept-2"}));
    // A whole conversation of kept messages (not on screen).
    m_manage->setCurrentDialogId(QString());
    PushRecord record({"10003", "elsewhere"}, {}, 0);
    m_manage->MsgRecv(APP_NET_MQTT_FRIEND_TEXT, record.data());
    QCOMPARE(m_manage->deleteMsgListForId(0, QStringLiteral("10003")), 0);

    // Opened again as soon as the lock is gone, before the retry: it shows
    // what was kept, stored first.
    QVERIFY(releaseLock(&holder));
    openFriend();
    QCOMPARE(m_manage->pendingWriteCount(), 0);
    QCOMPARE(shown(), QStringList({"kept-0", "kept-2"}));
    QCOMPARE(stored(QStringLiteral("kept-")), QStringList({"kept-0", "kept-2"}));
    QCOMPARE(stored(QStringLiteral("elsewhere")), QStringList());

    // A shown message whose row is gone (another connection took it): the
    // delete fails and the screen keeps it.
    QVERIFY(execSql(dbPath(), "delete from msgListTable where content='kept-2'"));
    auto* last = static_cast<CVoyantaMsg*>(m_manage->getMsgFromDBfoId().value(1));
    m_manage->setMsglistOfUseridIndex(last->getIndex(), 1);
    QCOMPARE(m_manage->deleteMsgListForOne(last->getIndex(), 1), 1);
    QCOMPARE(shown(), QStringList({"kept-0", "kept-2"}));
    QVERIFY(m_log->contains("nothing to delete false!!!"));
}

void TestStorage::cannotBeOpenedAtStart()
{
    // A folder where the file belongs: nothing can be opened.
    QVERIFY(QDir().mkpath(dbPath()));
    m_manage = CVoyantaMsgManage::instance();
    QVERIFY(m_manage->isStorageFailing());
    QSignalSpy failing(m_manage, &CVoyantaMsgManage::sigStorageFailing);
    push(5, QStringLiteral("early-"));
    QCOMPARE(shown(), numbered(QStringLiteral("early-"), 5));
    // The start's failing of unfinished sends, then the five.
    QCOMPARE(m_manage->pendingWriteCount(), 6);
    QTest::qWait(100);
    QCOMPARE(m_manage->pendingWriteCount(), 6);

    // Once it can be, it is: the tables are made and the messages stored.
    QVERIFY(QDir(dbPath()).removeRecursively());
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    QCOMPARE(stored(QStringLiteral("early-")), numbered(QStringLiteral("early-"), 5));
    QCOMPARE(failing.count(), 1);
    QCOMPARE(failing.at(0).at(0).toBool(), false);
}

void TestStorage::notADatabase()
{
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += char(i * 7 + 3);
    {
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    m_manage = CVoyantaMsgManage::instance();
    const QString aside = m_manage->databaseKeptAside();
    QVERIFY(aside.startsWith(dbPath() + QStringLiteral(".damaged-")));
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    // A fresh database in its place, of this code's schema, working.
    QVERIFY(!m_manage->isStorageFailing());
    QCOMPARE(SqliteReader(dbPath()).value(QStringLiteral("pragma user_version")), QStringLiteral("1"));
    push(3, QStringLiteral("fresh-"));
    QCOMPARE(m_manage->pendingWriteCount(), 0);
    QCOMPARE(stored(QStringLiteral("fresh-")), numbered(QStringLiteral("fresh-"), 3));
    QVERIFY(m_log->contains("is not a database: kept as"));
}

void TestStorage::fullFileSystem()
{
    if (!inNamespace())
        QSKIP("needs a file system of its own: run as root (private mount namespace)");
    QVERIFY(mountSmall(1024));
    // The service's background checkpointer gets no turn: a checkpoint the
    // space needs must not wait for it, or further commits take the space it
    // needs to grow the database file (here the whole database is still in
    // the log), and from then on neither the checkpoint nor a commit can go on.
    VoyantaSim::Qor::holdCheckpointer(true);
    m_manage = CVoyantaMsgManage::instance();
    QVERIFY(!m_manage->isStorageFailing());
    // Fill what is left.
    QFile filler(dbDir() + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {}
    filler.close();

    QSignalSpy failing(m_manage, &CVoyantaMsgManage::sigStorageFailing);
    push(50, QStringLiteral("full-"));
    QCOMPARE(shown(), numbered(QStringLiteral("full-"), 50));
    QCOMPARE(failing.count(), 1);
    QVERIFY(m_manage->pendingWriteCount() > 0);

    const QString refused = QStringLiteral("retryStorage-->>still refused");
    const int refusedBefore = m_log->count(refused);
    QVERIFY(filler.remove());
    QElapsedTimer drain;
    drain.start();
    // Drained, or refused again with the space back; the checkpointer's late
    // turn then must not be what stores them.
    QTRY_VERIFY_WITH_TIMEOUT(m_manage->pendingWriteCount() == 0 || m_log->count(refused) > refusedBefore,
                             int(VoyantaTestHost::scaledMs(5000)));
    VoyantaSim::Qor::holdCheckpointer(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_manage->pendingWriteCount(), 0, int(VoyantaTestHost::scaledMs(5000)));
    qInfo("50 kept writes stored %lld ms after the space came back", drain.elapsed());
    QCOMPARE(stored(QStringLiteral("full-")), numbered(QStringLiteral("full-"), 50));
    QCOMPARE(failing.count(), 2);
}

void TestStorage::readOnlyFileSystem()
{
    if (!inNamespace())
        QSKIP("needs a file system of its own: run as root (private mount namespace)");
    QVERIFY(mountSmall(4096));
    // A database made earlier, then the file system read-only at start.
    m_manage = CVoyantaMsgManage::instance();
    push(1, QStringLiteral("before-"));
    CVoyantaMsgManage::destroyInstance();
    const QByteArray dir = QFile::encodeName(dbDir());
    QVERIFY(::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);

    m_manage = CVoyantaMsgManage::instance();
    m_manage->setCurrentUseId(QStringLiteral("10002"));
    push(10, QStringLiteral("readonly-"));
    QCOMPARE(shown(), numbered(QStringLiteral("readonly-"), 10));
    QVERIFY(m_manage->isStorageFailing());
    QCOMPARE(m_manage->pendingWriteCount(), 11); // the start's failing of unfinished sends first

    QVERIFY(::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT, nullptr) == 0);
    QTRY_COMPARE(m_manage->pendingWriteCount(), 0);
    QCOMPARE(stored(QStringLiteral("readonly-")), numbered(QStringLiteral("readonly-"), 10));
    QCOMPARE(stored(QStringLiteral("before-")), numbered(QStringLiteral("before-"), 1));
}

namespace {

// One run of the child on `root`; the lines it printed.
QStringList runChild(const QString& root, const QStringList& args, bool* killed)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VOYANTA_ROOT"), root);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/voyanta_storage_child"), args);
    child.waitForStarted(30000);
    QStringList lines;
    if (args.value(0) != QLatin1String("--clean")) {
        // Up and through its start-up steps (or its login): stopped once it
        // says so, or once it was killed.
        const QString done = args.value(0) == QLatin1String("--idle")     ? QStringLiteral("ready")
                             : args.value(0) == QLatin1String("--switch") ? QStringLiteral("switched")
                                                                          : QStringLiteral("done");
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !lines.contains(done) && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            while (child.canReadLine())
                lines << QString::fromUtf8(child.readLine()).trimmed();
        }
        // An idle child waits for ever; the others end by themselves.
        if (args.value(0) == QLatin1String("--idle"))
            child.kill();
    }
    child.waitForFinished(30000);
    while (child.canReadLine())
        lines << QString::fromUtf8(child.readLine()).trimmed();
    if (killed)
        *killed = child.exitStatus() == QProcess::CrashExit;
    return lines;
}

QString accountName(const QString& root, int slot)
{
    QFile file(root + QStringLiteral("/etc/voyanta/voyanta.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    const QByteArray key = "name" + QByteArray::number(slot) + "=";
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return QStringLiteral("<no key>");
}

bool setAccountNames(const QString& root, const QByteArray& first, const QByteArray& second)
{
    QFile file(root + QStringLiteral("/etc/voyanta/voyanta.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();
    text.replace("name0=\n", "name0=" + first + "\n");
    text.replace("name1=\n", "name1=" + second + "\n");
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool fillTables(const QString& dbFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(dbFile.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const char* script =
        "insert into msgListTable values('20240101120000110002','10002','1','20240101120000','hi','','1','1','10002','','0','1');"
        "insert into iconListTable values('10002','A','A','','1','a','1');"
        "insert into contactsListTable values('1','2','C','13800000001','3','1','c','1');"
        "insert into contactsMsgListTable values('3','C','13800000001','20240101120000','sms','1');";
    const bool ok = sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QString databaseOf(const QString& root)
{
    return root + QStringLiteral("/var/database/voyanta.db");
}

// Rows of the four user tables under `root`, in table order.
QStringList userTableCounts(const QString& root)
{
    SqliteReader db(databaseOf(root));
    QStringList counts;
    for (const char* table : {"msgListTable", "iconListTable", "contactsListTable", "contactsMsgListTable"})
        counts << db.value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    return counts;
}

// One run of the child killed before its write `at`: what became of it.
struct KilledRun {
    bool killed = false;
    QString root;      // the root of the run, while its QTemporaryDir lives
    QStringList lines; // what the child printed
};

// Starts a fresh root in `dir` once (idle), hands it to `prepare`, then runs
// the child with `mode` killed before its write `at` and, when it was
// killed, hands the root to `afterKill` (when given) and starts it once more
// as the restart. A failed check (of the folder or in `prepare`) ends the
// run early: the caller looks at QTest::currentTestFailed() before `run`.
void runKilledAt(const QTemporaryDir& dir, const QString& mode, int at,
                 const std::function<void(const QString& root)>& prepare, KilledRun* run,
                 const std::function<void(const QString& root)>& afterKill = {})
{
    QVERIFY(dir.isValid());
    run->root = dir.path();
    runChild(run->root, {QStringLiteral("--idle")}, nullptr);
    prepare(run->root);
    if (QTest::currentTestFailed())
        return;
    run->lines = runChild(run->root, {mode, QString::number(at)}, &run->killed);
    if (!run->killed)
        return;
    if (afterKill)
        afterKill(run->root);
    runChild(run->root, {QStringLiteral("--idle")}, nullptr);
}

// Every row of the four user tables under `root`, in row order.
QStringList userTableRows(const QString& root)
{
    SqliteReader db(databaseOf(root));
    QStringList rows;
    for (const char* table : {"msgListTable", "iconListTable", "contactsListTable", "contactsMsgListTable"}) {
        QVector<QStringList> cells;
        db.query(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table)), {}, &cells);
        for (const QStringList& row : qAsConst(cells))
            rows << QLatin1String(table) + QStringLiteral(": ") + row.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

void TestStorage::cleaningKilledAtEachWrite()
{
    // A cleaning killed before each of its writes in turn, then a restart:
    // afterwards everything is gone and the name was removed exactly once,
    // as if the cleaning had not been cut short.
    int killedRuns = 0;
    int finished = 0;
    for (int at = 1; at < 40; ++at) {
        const QTemporaryDir dir(m_root->path() + QStringLiteral("/clean-XXXXXX"));
        KilledRun run;
        runKilledAt(
            dir, QStringLiteral("--clean"), at,
            [](const QString& root) {
                QVERIFY(setAccountNames(root, "alice", "bob"));
                QVERIFY(fillTables(databaseOf(root)));
            },
            &run);
        if (QTest::currentTestFailed())
            return;
        if (!run.killed) {
            QVERIFY2(run.lines.contains(QStringLiteral("cleaned")), qPrintable(run.lines.join(QLatin1Char('|'))));
            break; // past the last write
        }
        ++killedRuns;
        const QString& root = run.root;
        const QStringList counts = userTableCounts(root);
        const QStringList names{accountName(root, 0), accountName(root, 1)};
        // Whole or not at all: a kill before the cleaning was under way
        // leaves everything; any later one is finished at the restart.
        const bool untouched = counts == QStringList{"1", "1", "1", "1"} && names == QStringList{"alice", "bob"};
        const bool cleaned = counts == QStringList{"0", "0", "0", "0"} && names == QStringList{"bob", ""};
        QVERIFY2(untouched || cleaned,
                 qPrintable(QStringLiteral("killed at write %1: rows %2, names %3")
                                .arg(at)
                                .arg(counts.join(QLatin1Char(',')), names.join(QLatin1Char(',')))));
        finished += cleaned ? 1 : 0;
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/var/database/voyanta.cleaning")));
        QCOMPARE(SqliteReader(databaseOf(root)).value(QStringLiteral("pragma user_version")), QStringLiteral("1"));
    }
    qInfo("cleaning killed at each of its %d writes: %d finished at the next start, the others not yet begun",
          killedRuns, finished);
    // At least the account list save, BEGIN, four deletes and COMMIT.
    QVERIFY(finished >= 7);
}

void TestStorage::userSwitchKilledAtEachWrite()
{
    // Another user logs in and the previous user's data goes: killed before
    // each write of the login in turn and restarted, the previous user's
    // tables are all there or all gone, never some of them.
    int killedRuns = 0;
    int emptied = 0;
    for (int at = 1; at < 60; ++at) {
        const QTemporaryDir dir(m_root->path() + QStringLiteral("/switch-XXXXXX"));
        KilledRun run;
        runKilledAt(
            dir, QStringLiteral("--switch"), at,
            [](const QString& root) {
                QVERIFY(setAccountNames(root, "alice", "bob"));
                QVERIFY(fillTables(databaseOf(root)));
            },
            &run);
        if (QTest::currentTestFailed())
            return;
        if (!run.killed) {
            QVERIFY2(run.lines.contains(QStringLiteral("switched")), qPrintable(run.lines.join(QLatin1Char('|'))));
            break;
        }
        ++killedRuns;
        const QStringList counts = userTableCounts(run.root);
        const bool whole = counts == QStringList{"1", "1", "1", "1"} || counts == QStringList{"0", "0", "0", "0"};
        QVERIFY2(whole,
                 qPrintable(QStringLiteral("killed at write %1: rows %2").arg(at).arg(counts.join(QLatin1Char(',')))));
        emptied += counts.first() == QLatin1String("0") ? 1 : 0;
    }
    qInfo("user switch killed at each of its %d writes: tables whole each time (%d after they were emptied)",
          killedRuns, emptied);
    QVERIFY(killedRuns > 0);
    QVERIFY(emptied > 0);
}

void TestStorage::userSwitchRefusedFinishedAtStart()
{
    // Another process holds the database through a whole run that switched
    // users: the previous user's tables wait, marked, and the next start
    // empties them.
    const QTemporaryDir dir(m_root->path() + QStringLiteral("/switch-locked-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    runChild(root, {QStringLiteral("--idle")}, nullptr);
    QVERIFY(setAccountNames(root, "alice", "bob"));
    QVERIFY(fillTables(databaseOf(root)));
    const QString marker = root + QStringLiteral("/var/database/voyanta.cleaning");

    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(databaseOf(root).toUtf8().constData(), &holder), SQLITE_OK);
    QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool killed = true;
    const QStringList lines = runChild(root, {QStringLiteral("--switch"), QStringLiteral("0")}, &killed);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    QVERIFY2(!killed && lines.contains(QStringLiteral("switched")), qPrintable(lines.join(QLatin1Char('|'))));
    QCOMPARE(userTableCounts(root), QStringList({"1", "1", "1", "1"}));
    QVERIFY(QFileInfo::exists(marker));

    runChild(root, {QStringLiteral("--idle")}, nullptr);
    QCOMPARE(userTableCounts(root), QStringList({"0", "0", "0", "0"}));
    QVERIFY(!QFileInfo::exists(marker));
    QCOMPARE(SqliteReader(databaseOf(root)).value(QStringLiteral("pragma user_version")), QStringLiteral("1"));
    // The switch removed no account name; the new user is first.
    QCOMPARE(accountName(root, 0), QStringLiteral("zhangwei"));
    QCOMPARE(accountName(root, 1), QStringLiteral("alice"));
}

void TestStorage::refreshKilledAtEachWrite_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("table");
    QTest::newRow("directory refresh") << "--directory"
                                       << "iconListTable";
    QTest::newRow("contacts sync") << "--contacts"
                                   << "contactsListTable";
}

void TestStorage::refreshKilledAtEachWrite()
{
    // A refresh killed before each of its writes in turn, then a restart:
    // the table holds the old content or the whole new one, never a part.
    QFETCH(QString, mode);
    QFETCH(QString, table);
    const QString contentQuery =
        QStringLiteral("select group_concat(id, ',') from (select id from %1 order by id)").arg(table);
    QString old;
    QStringList states;
    QString complete;
    for (int at = 1; at < 200; ++at) {
        const QTemporaryDir dir(m_root->path() + QStringLiteral("/refresh-XXXXXX"));
        KilledRun run;
        runKilledAt(
            dir, mode, at,
            [&](const QString& root) {
                QVERIFY(fillTables(databaseOf(root)));
                if (old.isEmpty())
                    old = SqliteReader(databaseOf(root)).value(contentQuery);
            },
            &run);
        if (QTest::currentTestFailed())
            return;
        if (!run.killed) {
            QVERIFY2(run.lines.contains(QStringLiteral("done")), qPrintable(run.lines.join(QLatin1Char('|'))));
            complete = SqliteReader(databaseOf(run.root)).value(contentQuery);
            break;
        }
        states << SqliteReader(databaseOf(run.root)).value(contentQuery);
    }
    QVERIFY(!complete.isEmpty());
    QVERIFY(complete != old);
    int replaced = 0;
    for (int i = 0; i < states.size(); ++i) {
        QVERIFY2(states.at(i) == old || states.at(i) == complete,
                 qPrintable(QStringLiteral("killed at write %1: %2 holds %3").arg(i + 1).arg(table, states.at(i))));
        replaced += states.at(i) == complete ? 1 : 0;
    }
    qInfo("%s killed at each of its %d writes: old content %d times, the whole new one %d times", qPrintable(mode),
          int(states.size()), int(states.size()) - replaced, replaced);
    QVERIFY(!states.isEmpty());
}

void TestStorage::upgradeKilledAtEachWrite()
{
    // A file of before the schema had a version, without the conversation
    // summary (what an earlier release left), its start killed before each
    // of its writes in turn: the rows are all there and the version is 0 or
    // 1, the summary made with it; the next start makes it 1.
    const char* const unversioned =
        "pragma user_version=0;"
        "drop trigger msgListSummary_insert; drop trigger msgListSummary_delete;"
        "drop trigger msgListSummary_read; drop trigger msgListSummary_move;"
        "drop table msgListSummary;";
    const QString summaryParts = QStringLiteral("select count(*) from sqlite_master where name like 'msgListSummary%'");
    QStringList rows;
    int killedRuns = 0;
    int upgradedBeforeKill = 0;
    for (int at = 1; at < 40; ++at) {
        const QTemporaryDir dir(m_root->path() + QStringLiteral("/upgrade-XXXXXX"));
        KilledRun run;
        runKilledAt(
            dir, QStringLiteral("--start"), at,
            [&](const QString& root) {
                QVERIFY(fillTables(databaseOf(root)));
                QVERIFY(execSql(databaseOf(root), unversioned));
                rows = userTableRows(root);
            },
            &run,
            [&](const QString& root) {
                SqliteReader db(databaseOf(root));
                const QString version = db.value(QStringLiteral("pragma user_version"));
                const QString parts = db.value(summaryParts);
                QVERIFY2((version == QLatin1String("0") && parts == QLatin1String("0"))
                             || (version == QLatin1String("1") && parts == QLatin1String("5")),
                         qPrintable(QStringLiteral("killed at write %1: version %2, %3 summary parts")
                                        .arg(at)
                                        .arg(version, parts)));
                upgradedBeforeKill += version == QLatin1String("1") ? 1 : 0;
                QCOMPARE(userTableRows(root), rows);
            });
        if (QTest::currentTestFailed())
            return;
        if (!run.killed) {
            QVERIFY2(run.lines.contains(QStringLiteral("done")), qPrintable(run.lines.join(QLatin1Char('|'))));
            break; // past the last write of the start
        }
        ++killedRuns;
        SqliteReader db(databaseOf(run.root));
        QCOMPARE(db.value(QStringLiteral("pragma user_version")), QStringLiteral("1"));
        QCOMPARE(db.value(summaryParts), QStringLiteral("5"));
        QCOMPARE(userTableRows(run.root), rows);
    }
    qInfo(
        "start of an unversioned file killed at each of its %d writes: %d after the step, the rest brought to "
        "version 1 at the next start",
        killedRuns, upgradedBeforeKill);
    QVERIFY(killedRuns > upgradedBeforeKill);
    QVERIFY(upgradedBeforeKill > 0);
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLock(argv[2]);
    // As root, once more in a mount namespace of its own.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(kNamespaceFlag)) {
        qputenv(kNamespaceFlag, "1");
        std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("--mount"),
                                const_cast<char*>("--propagation"), const_cast<char*>("private")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("unshare", args.data());
        qunsetenv(kNamespaceFlag); // no unshare: the mounts are skipped
    }
    QCoreApplication app(argc, argv);
    TestStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storage.moc"
