// Storage side of the message manager: opening the database (again, when it
// could not be opened, and on a fresh file when the old one is not a
// database), and messages kept in memory while the database cannot take
// them, written again until it can.
//
// The HMI thread never waits long on the database: the connection is told to
// give up on a lock after a short time, and a write that fails is not tried
// again on the spot but from a timer.
#include "CVoyantaMsgManage.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <vector>

#include "CVoyantaMsg.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"
#include "VoyantaPaths.h"
#include "VoyantaSettings.h"

namespace {

const char kDatabaseFile[] = "/var/database/voyanta.db";
// Every SQLite file starts with these 16 bytes.
const char kSqliteMagic[] = "SQLite format 3";
// The tables a conversation's reads name, and this connection's own copies
// of them in which the kept writes are made (temp tables take no lock of the
// file): the conversation's rows with their rowids, and the directory.
struct ShownCopy {
    const char* table;
    const char* copy;
    // What of the table it holds (?1 the conversation).
    std::vector<const char*> fill;
};
const ShownCopy kShownCopies[] = {
    {"msgListTable",
     "temp.voyantaShownMsg",
     {"insert into temp.voyantaShownMsg(rowid,index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,fromicon,"
      "status,displaytime) select rowid,index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,fromicon,"
      "status,displaytime from main.msgListTable where id=?1",
      // A row of no conversation at the table's last rowid: a kept message
      // gets the rowid the table will give it (pages go on by rowid). None
      // for an empty table, whose first row gets rowid 1 (max() would give
      // NULL, and a NULL rowid takes 1 in the copy).
      "insert or ignore into temp.voyantaShownMsg(rowid) select rowid from main.msgListTable order by rowid desc "
      "limit 1"}},
    {"iconListTable", "temp.voyantaShownIcon", {"insert into temp.voyantaShownIcon select * from main.iconListTable"}},
};
// Longest run of kept writes on the HMI thread before its events get a turn.
const int kRetrySliceMs = 20;
// Most kept writes a list read puts in first (each waits for its sync).
const int kMaxWritesBeforeRead = 32;

} // namespace

int CVoyantaMsgManage::storageRetryMs()
{
    return VoyantaSettings::storageRetryMs();
}

int CVoyantaMsgManage::databaseBusyMs()
{
    return VoyantaSettings::databaseBusyMs();
}

// ---- opening -----------------------------------------------------------------------

bool CVoyantaMsgManage::databaseUsable()
{
    // What the service's open returned is not relied on: a read tells.
    return mDB && qor_read_from_db(mDB, "select count(*) from sqlite_master") == 0;
}

void CVoyantaMsgManage::releaseDatabase()
{
    if (!mDB)
        return;
    qor_close_db(mDB);
    qor_db_release(mDB);
    mDB = nullptr;
}

bool CVoyantaMsgManage::openDatabase()
{
    // A handle that failed is dropped: the next one opens the file anew.
    releaseDatabase();
    qor_db_new(&mDB, kDatabaseFile);
    if (mDB)
        qor_open_db(mDB);
    if (!databaseUsable() && keepAsideIfNotDatabase()) {
        qor_db_new(&mDB, kDatabaseFile);
        if (mDB)
            qor_open_db(mDB);
    }
    if (!databaseUsable()) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::openDatabase-->>database cannot be opened, tried again in"
                                 << storageRetryMs() << "ms false!!!";
        return false;
    }
    // A lock held by another process: give up after a short wait and try
    // again later rather than hold the HMI thread.
    dbWrite(QStringLiteral("PRAGMA busy_timeout=%1").arg(databaseBusyMs()));
    // The copies that show kept writes stay in memory, not in a file.
    dbWrite(QStringLiteral("PRAGMA temp_store=MEMORY"));
    return true;
}

bool CVoyantaMsgManage::keepAsideIfNotDatabase()
{
    const QString path = VoyantaPaths::resolve(QString::fromLatin1(kDatabaseFile));
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return false; // missing, empty or not a file: nothing to keep
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    file.close();
    if (head == QByteArray(kSqliteMagic, 16))
        return false; // a database that cannot be opened now (locked, read-only)

    // Not a database: kept byte for byte under another name, never deleted.
    releaseDatabase();
    const QString aside = path + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (!QFile::rename(path, aside)) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::openDatabase-->>cannot move" << path << "aside false!!!";
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::openDatabase-->>" << path << "is not a database: kept as" << aside
                             << ", a new one is made";
    m_databaseKeptAside = aside;
    emit sigDatabaseKeptAside(aside);
    return true;
}

QString CVoyantaMsgManage::databaseKeptAside() const
{
    return m_databaseKeptAside;
}

// ---- writes kept while the database cannot take them ---------------------------------

bool CVoyantaMsgManage::storeOrKeep(const QString& statement, const QVariantList& params)
{
    PendingWrite write;
    write.statement = statement;
    write.params = params;
    return storeOrKeep(write);
}

bool CVoyantaMsgManage::storeOrKeep(const PendingWrite& write)
{
    // Behind a kept write (or a kept cleaning) a later one waits its turn.
    if (!writesKept() && writeNow(write) == 0)
        return true;
    keepWrite(write);
    return false;
}

void CVoyantaMsgManage::keepWrite(const PendingWrite& write)
{
    m_pendingWrites.append(write);
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::storeOrKeep-->>database refused the write, kept in memory ("
                             << m_pendingWrites.size() << "waiting) false!!!";
    setStorageFailing(true);
}

int CVoyantaMsgManage::deleteNowOrKeep(PendingWrite write, const QStringList& now)
{
    write.deletion = true;
    // A delete made before a kept insert is stored would miss its row: it
    // goes behind them, in order.
    if (!writesKept()) {
        const int rc = now.isEmpty() ? writeNow(write) : writeInTransaction(now);
        if (rc != kNotTaken)
            return rc == 0 ? 0 : 1;
        // The database takes no write now (held elsewhere): the delete holds
        // for the user and is made once it does.
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteNowOrKeep-->>the database takes no write now,"
                                 << "the delete is kept";
    }
    keepWrite(write);
    return 0;
}

int CVoyantaMsgManage::writeNow(const PendingWrite& write)
{
    if (write.following.isEmpty() && !write.deletion)
        return dbWrite(write.statement, write.params) == 0 ? 0 : kNotTaken;
    const QString first = sqlText(write.statement, write.params);
    if (first.isEmpty())
        return write.deletion ? 1 : kNotTaken;
    // A delete in a transaction of its own: a transaction that does not
    // begin tells a database that takes no write from a statement that
    // fails (a table gone), which the database gives no code for.
    const int rc = writeInTransaction(QStringList{first} + write.following);
    return rc == 1 && !write.deletion ? kNotTaken : rc;
}

bool CVoyantaMsgManage::writeFirstKept()
{
    const PendingWrite& write = m_pendingWrites.first();
    const int rc = writeNow(write);
    if (rc == kNotTaken)
        return false;
    if (rc != 0) {
        // Tried again, it would fail for ever with every write behind it.
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::writeFirstKept-->>a kept delete fails on a database that"
                                 << "takes writes, dropped false!!!";
    }
    m_directoryStored = m_directoryStored || write.directory;
    m_pendingWrites.removeFirst();
    return true;
}

bool CVoyantaMsgManage::PendingWrite::writesShownTables() const
{
    if (shownTableHead(statement).isEmpty())
        return false;
    for (const QString& text : following) {
        if (shownTableHead(text).isEmpty())
            return false;
    }
    return true;
}

QString CVoyantaMsgManage::PendingWrite::shownTableHead(const QString& text)
{
    // Each statement begins with its own fixed text: the values come after
    // the table's name.
    const QString head = text.trimmed();
    for (const ShownCopy& shown : kShownCopies) {
        for (const char* verb : {"insert into ", "update ", "delete from "}) {
            const QString start = QLatin1String(verb) + QLatin1String(shown.table) + QLatin1Char(' ');
            if (head.startsWith(start))
                return start;
        }
    }
    return QString();
}

bool CVoyantaMsgManage::writesKept() const
{
    return !m_pendingWrites.isEmpty() || m_cleaningPending || !m_tablesReady;
}

bool CVoyantaMsgManage::unfinishedSendsKept() const
{
    // Kept at the start, before any other write: it is first while it waits.
    return !m_pendingWrites.isEmpty() && m_pendingWrites.first().unfinishedSends;
}

bool CVoyantaMsgManage::sendFailureKept(const QString& key) const
{
    for (const PendingWrite& write : m_pendingWrites) {
        if (write.failedSend == key)
            return true;
    }
    return false;
}

bool CVoyantaMsgManage::messageInsertKept(const QString& key) const
{
    for (const PendingWrite& write : m_pendingWrites) {
        if (write.insertsMessage() && write.params.at(0).toString() == key)
            return true;
    }
    return false;
}

QString CVoyantaMsgManage::pendingMessageDate(const QString& conversationId) const
{
    // Message inserts carry the conversation id second and the date fourth.
    for (int i = m_pendingWrites.size() - 1; i >= 0; --i) {
        const PendingWrite& write = m_pendingWrites.at(i);
        if (write.insertsMessage() && write.params.at(1).toString() == conversationId)
            return write.params.at(3).toString();
    }
    return QString();
}

int CVoyantaMsgManage::pendingWriteCount() const
{
    return m_pendingWrites.size() + (m_cleaningPending ? 1 : 0);
}

bool CVoyantaMsgManage::isStorageFailing() const
{
    return m_storageFailing;
}

void CVoyantaMsgManage::setStorageFailing(bool failing)
{
    if (failing && !m_storageRetry->isActive())
        m_storageRetry->start(storageRetryMs());
    if (failing == m_storageFailing)
        return;
    m_storageFailing = failing;
    emit sigStorageFailing(failing);
}

void CVoyantaMsgManage::retryStorage()
{
    if (!m_tablesReady) {
        if (!creatMsgTableIfNoHave()) {
            m_storageRetry->start(storageRetryMs());
            return;
        }
    } else if (!m_schemaCurrent) {
        // The schema steps go before the writes kept meanwhile.
        m_schemaCurrent = upgradeSchema();
    }
    // A kept cleaning came before every write kept after it.
    if (m_cleaningPending && runCleaning() != 0) {
        m_storageRetry->start(storageRetryMs());
        return;
    }
    // Each write waits for its sync: a long queue goes in slices, with the
    // HMI's events in between.
    QElapsedTimer slice;
    slice.start();
    while (!m_pendingWrites.isEmpty()) {
        if (slice.elapsed() >= kRetrySliceMs) {
            m_storageRetry->start(0);
            return;
        }
        if (!writeFirstKept()) {
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::retryStorage-->>still refused," << m_pendingWrites.size()
                                     << "writes waiting false!!!";
            m_storageRetry->start(storageRetryMs());
            return;
        }
    }
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::retryStorage-->>every kept write stored";
    // A summary the start could not make (the database held elsewhere) is
    // made now, rather than walking the history for the rest of the run.
    if (!m_summaryReady)
        m_summaryReady = ensureConversationSummary();
    if (m_directoryStored) {
        m_directoryStored = false;
        selUserMyList(); // the refresh that waited is shown now
    }
    setStorageFailing(false);
}

void CVoyantaMsgManage::writeKeptBeforeRead()
{
    // A list read shows what the table holds: what still waits in memory
    // goes in first when the database takes writes again and the timer has
    // not run yet. Without waiting on a lock (a held database leaves them
    // kept and the read as it is); a long queue is left to the timer.
    if (m_pendingWrites.isEmpty() || m_pendingWrites.size() > kMaxWritesBeforeRead || m_cleaningPending
        || !m_tablesReady)
        return;
    dbWrite(QStringLiteral("PRAGMA busy_timeout=0"));
    while (!m_pendingWrites.isEmpty() && writeFirstKept()) {}
    dbWrite(QStringLiteral("PRAGMA busy_timeout=%1").arg(databaseBusyMs()));
    if (m_pendingWrites.isEmpty())
        m_storageRetry->start(0); // it tells, out of this read, that all is in
}

// ---- reads that show the kept writes ---------------------------------------------------

int CVoyantaMsgManage::readMessages(const QString& statement, const QVariantList& params, const QString& conversationId)
{
    m_readShowsKept = false;
    QList<const PendingWrite*> kept;
    for (const PendingWrite& write : qAsConst(m_pendingWrites)) {
        if (write.writesShownTables())
            kept.append(&write);
    }
    if ((kept.isEmpty() && !m_cleaningPending) || !m_tablesReady)
        return dbRead(statement, params);

    // Fixed texts name the tables anywhere; a bound text (what follows a
    // first statement) names its table at its head only.
    auto onCopies = [](QString text, bool fixedText) {
        const QString head = fixedText ? text : PendingWrite::shownTableHead(text);
        QString onCopy = head;
        for (const ShownCopy& shown : kShownCopies)
            onCopy.replace(QLatin1String(shown.table), QLatin1String(shown.copy));
        return fixedText ? onCopy : onCopy + text.trimmed().mid(head.size());
    };
    auto dropCopies = [this]() {
        for (const ShownCopy& shown : kShownCopies)
            dbWrite(QStringLiteral("drop table if exists ") + QLatin1String(shown.copy));
    };
    dropCopies();
    bool made = true;
    for (const ShownCopy& shown : kShownCopies) {
        made = made
               && dbWrite(QStringLiteral("create table %1 as select * from main.%2 where 0")
                              .arg(QLatin1String(shown.copy), QLatin1String(shown.table)))
                      == 0;
        // A cleaning that waits removes every stored row first.
        for (size_t f = 0; made && !m_cleaningPending && f < shown.fill.size(); ++f)
            made = dbWrite(QString::fromLatin1(shown.fill[f]), {conversationId}) == 0;
    }
    for (int i = 0; made && i < kept.size(); ++i) {
        made = dbWrite(onCopies(kept.at(i)->statement, true), kept.at(i)->params) == 0;
        for (int f = 0; made && f < kept.at(i)->following.size(); ++f)
            made = dbWrite(onCopies(kept.at(i)->following.at(f), false)) == 0;
    }
    const int rc = made ? dbRead(onCopies(statement, true), params) : -1;
    // A read keeps its result through a write.
    dropCopies();
    if (!made) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::readMessages-->>kept writes cannot be shown, the stored"
                                 << "rows are read false!!!";
        return dbRead(statement, params);
    }
    m_readShowsKept = rc == 0;
    return rc;
}

bool CVoyantaMsgManage::keptDeleteRemoves(const QString& conversationId) const
{
    // Nothing is stored while writes wait: every stored row is older than
    // the kept delete.
    for (const PendingWrite& write : m_pendingWrites) {
        if (write.deletesAll || (!write.deletesConversation.isEmpty() && write.deletesConversation == conversationId))
            return true;
    }
    return false;
}

void CVoyantaMsgManage::dropConversationsEmptiedByKeptDeletes()
{
    QSet<QString> touched;
    for (const PendingWrite& write : qAsConst(m_pendingWrites)) {
        if (write.deletion && !write.deletesFromConversation.isEmpty())
            touched.insert(write.deletesFromConversation);
    }
    if (touched.isEmpty())
        return;
    // The reads below run on the copies with the kept writes in; what the
    // next decode shows of a send left by an earlier run stays as before.
    const bool showedKept = m_readShowsKept;
    for (int i = m_MsgListOfSelLast.size() - 1; i >= 0; --i) {
        auto* msg = qobject_cast<CVoyantaMsg*>(m_MsgListOfSelLast.at(i));
        if (!msg || !touched.contains(msg->getUser_id()))
            continue;
        const QString id = msg->getUser_id();
        if (readMessages(QStringLiteral("select count(*) from msgListTable where id=?1"), {id}, id) == 0 && dbRows() > 0
            && cellText(mDB->result, dbColumns()) == QLatin1String("0")) {
            QList<QObject*> gone{m_MsgListOfSelLast.takeAt(i)};
            releaseListItems(gone);
        }
    }
    m_readShowsKept = showedKept;
}

// ---- cleaning ------------------------------------------------------------------------

int CVoyantaMsgManage::cleanAllUserData()
{
    // Writes kept from before the cleaning belong to what it removes.
    m_pendingWrites.clear();
    m_cleaningPending = false;
    return runCleaning();
}

int CVoyantaMsgManage::runCleaning()
{
    // Chats, directory, contacts and their SMS go together or not at all.
    const int rc = m_tablesReady ? cleanUserTables() : 1;
    m_cleaningPending = rc != 0;
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::cleanAllUserData-->>cleaning kept for later false!!!";
        setStorageFailing(true);
        return 1;
    }
    emit sigCleaningDone();
    return 0;
}
