// world.* controls of the car's storage: another process's hold on the
// message database, coming and going.
#include "WorldBridge.h"

#include <QFile>
#include <QObject>

#include <sqlite3.h>

class WorldStorage : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "dbLocked")
public:
    using QObject::QObject;
    ~WorldStorage() override { dbUnlock(); }

    // Takes the database's write lock on a connection of its own and keeps
    // it until dbUnlock(): writers of the plug-in get "database is locked"
    // while readers still read (`exclusive`: readers are refused as well).
    // False when there is no database yet or the lock is held elsewhere.
    Q_INVOKABLE bool dbLock(bool exclusive = false)
    {
        if (m_db)
            return true;
        const QByteArray path = qgetenv("VOYANTA_ROOT") + "/var/database/voyanta.db";
        if (!QFile::exists(QFile::decodeName(path))) {
            qWarning().noquote() << "world.dbLock: no database yet";
            return false;
        }
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_db, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            qWarning().noquote() << "world.dbLock: the lock was not taken:" << sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        return true;
    }
    // Lets the lock go (nothing was written under it).
    Q_INVOKABLE void dbUnlock()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    Q_INVOKABLE bool dbLocked() { return m_db != nullptr; }

private:
    sqlite3* m_db = nullptr;
};

VOYANTA_WORLD_AREA("storage", WorldStorage)

#include "WorldStorage.moc"
