/*
 * Puts the message database into the state a world asks for and can hold a write lock on it
 * through a connection kept open in g_holder. prepare() goes through folder, raw file text, SQL
 * and lock in that order, because its own statements would be turned away once the lock is held.
 * The path is worked out anew by each function that needs it, so the root has to be settled first
 * and stay the same while the lock is held.
 */
#include "SimDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <sqlite3.h>

#include <sim/qor_sim.h>

namespace {

sqlite3* g_holder = nullptr;

QString databasePath()
{
    return VoyantaSim::Qor::rootPath(QStringLiteral("/var/database/voyanta.db"));
}

bool run(sqlite3* db, const QString& statement, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = QStringLiteral("world.database: %1 in %2").arg(QString::fromUtf8(message ? message : "?"), statement);
    // The message was allocated by SQLite and is already copied into the error text, so it is
    // freed here.
    sqlite3_free(message);
    return false;
}

} // namespace

namespace SimDatabase {

bool prepare(const QJsonObject& world, QString* error)
{
    if (!world.contains(QLatin1String("database")))
        return true;
    const QJsonObject section = world.value(QLatin1String("database")).toObject();
    const QString path = databasePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("world.database: cannot create the folder of %1").arg(path);
        return false;
    }
    // The key's presence decides, so an empty text still truncates the file. The QFile goes out of
    // scope before SQLite opens the path, which flushes its buffered bytes.
    if (section.contains(QLatin1String("file"))) {
        QFile file(path);
        const QByteArray text = section.value(QLatin1String("file")).toString().toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
            *error = QStringLiteral("world.database: cannot write %1").arg(path);
            return false;
        }
    }
    const QJsonArray statements = section.value(QLatin1String("sql")).toArray();
    if (!statements.isEmpty()) {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
        if (!ok)
            *error = QStringLiteral("world.database: cannot open %1").arg(path);
        // Opening does not read the content yet, so a file that is no database is first noticed by
        // this statement.
        ok = ok && run(db, QStringLiteral("PRAGMA journal_mode=WAL"), error);
        // Stops at the first failing statement; what earlier ones committed stays in the file.
        for (int i = 0; ok && i < statements.size(); ++i)
            ok = run(db, statements.at(i).toString(), error);
        // SQLite can hand out a connection even when opening fails, so it is closed on both paths.
        sqlite3_close(db);
        if (!ok)
            return false;
    }
    if (section.value(QLatin1String("locked")).toBool() && !lock()) {
        *error = QStringLiteral("world.database: cannot take the lock of %1").arg(path);
        return false;
    }
    return true;
}

bool lock()
{
    // A repeated call does not nest: one unlock() gives the lock back however often lock() was
    // called.
    if (g_holder)
        return true;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(databasePath()).constData(), &db) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    g_holder = db;
    return true;
}

bool unlock()
{
    if (!g_holder)
        return false;
    // The transaction wrote nothing, so rolling it back only drops the lock.
    sqlite3_exec(g_holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(g_holder);
    g_holder = nullptr;
    return true;
}

bool locked()
{
    return g_holder != nullptr;
}

} // namespace SimDatabase
