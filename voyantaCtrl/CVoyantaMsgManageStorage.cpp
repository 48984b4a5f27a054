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

#include "VoyantaLog.h"
#include "VoyantaPaths.h"
#include "VoyantaSettings.h"

namespace {

const char kDatabaseFile[] = "/var/database/voyanta.db";
// Every SQLite file starts with these 16 bytes.
const char kSqliteMagic[] = "SQLite format 3";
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

int CVoyantaMsgManage::deleteNowOrBehindKept(const QString& statement, const QVariantList& params)
{
    // A delete made before a kept insert is stored would miss its row.
    if (!writesKept())
        return dbWrite(statement, params) == 0 ? 0 : 1;
    storeOrKeep(statement, params); // behind them, in order
    return 0;
}

int CVoyantaMsgManage::writeNow(const PendingWrite& write)
{
    if (write.following.isEmpty())
        return dbWrite(write.statement, write.params) == 0 ? 0 : 1;
    const QString first = sqlText(write.statement, write.params);
    if (first.isEmpty())
        return 1;
    return writeInTransaction(QStringList{first} + write.following);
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
        if (writeNow(m_pendingWrites.first()) != 0) {
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::retryStorage-->>still refused," << m_pendingWrites.size()
                                     << "writes waiting false!!!";
            m_storageRetry->start(storageRetryMs());
            return;
        }
        m_directoryStored = m_directoryStored || m_pendingWrites.first().directory;
        m_pendingWrites.removeFirst();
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
    while (!m_pendingWrites.isEmpty() && writeNow(m_pendingWrites.first()) == 0) {
        m_directoryStored = m_directoryStored || m_pendingWrites.first().directory;
        m_pendingWrites.removeFirst();
    }
    dbWrite(QStringLiteral("PRAGMA busy_timeout=%1").arg(databaseBusyMs()));
    if (m_pendingWrites.isEmpty())
        m_storageRetry->start(0); // it tells, out of this read, that all is in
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
