// The local database service on the system's SQLite: one connection per
// handle, write-ahead log, statements prepared once and kept by their text.
#include "qor.h"

#include "QorDb.h"
#include "QorLog.h"
#include "VoyantaRoot.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Enough for every fixed text of the message manager; the rest is evicted
// least recently used first.
constexpr size_t kStatementCacheSize = 64;
constexpr int kBusyTimeoutMs = 5000;

struct CachedStatement {
    std::string sql;
    sqlite3_stmt* stmt;
};

} // namespace

struct QorDb : qor_db_t {
    std::string path;
    sqlite3* db = nullptr;
    std::list<CachedStatement> lru; // front: most recently used
    std::unordered_map<std::string, std::list<CachedStatement>::iterator> cache;
    QorDbStats stats;
};

namespace {

QorDb* impl(qor_db_t* handle)
{
    return static_cast<QorDb*>(handle);
}

QString shortSql(const char* sql)
{
    QString text = QString::fromUtf8(sql ? sql : "(null)").simplified();
    if (text.size() > 160)
        text = text.left(160) + QStringLiteral("...");
    return text;
}

void freeResult(QorDb* db)
{
    // One block: the pointer table followed by the cell texts.
    std::free(db->result);
    db->result = nullptr;
    db->row = 0;
    db->column = 0;
}

void clearCache(QorDb* db)
{
    for (auto& entry : db->lru)
        sqlite3_finalize(entry.stmt);
    db->lru.clear();
    db->cache.clear();
}

bool onlySeparators(const char* tail)
{
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ';' && !g_ascii_isspace(*p))
            return false;
    }
    return true;
}

enum class Prepared { Ok, MultipleStatements, Failed };

// Looks the statement up in the cache or prepares it. A text that holds more
// than one statement is not cached and reported as such.
Prepared prepare(QorDb* db, const char* sql, sqlite3_stmt** out)
{
    *out = nullptr;
    auto found = db->cache.find(sql);
    if (found != db->cache.end()) {
        db->lru.splice(db->lru.begin(), db->lru, found->second);
        ++db->stats.reused;
        *out = found->second->stmt;
        return Prepared::Ok;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK || !stmt) {
        if (rc == SQLITE_OK)
            qCWarning(lcQorDb).noquote() << "qor_db: empty statement";
        else
            qCWarning(lcQorDb).noquote() << "qor_db: prepare failed:" << sqlite3_errmsg(db->db) << "in"
                                         << shortSql(sql);
        sqlite3_finalize(stmt);
        return Prepared::Failed;
    }
    if (!onlySeparators(tail)) {
        sqlite3_finalize(stmt);
        return Prepared::MultipleStatements;
    }
    ++db->stats.prepared;
    db->lru.push_front({sql, stmt});
    db->cache.emplace(db->lru.front().sql, db->lru.begin());
    while (db->lru.size() > kStatementCacheSize) {
        sqlite3_finalize(db->lru.back().stmt);
        db->cache.erase(db->lru.back().sql);
        db->lru.pop_back();
    }
    *out = stmt;
    return Prepared::Ok;
}

void finish(sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
}

// The service takes SQL text only: a statement with parameters has nothing to
// bind them to.
bool noParameters(sqlite3_stmt* stmt, const char* sql)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != 0) {
        qCWarning(lcQorDb).noquote() << "qor_db: statement takes" << expected << "parameters, the service binds none, in"
                                     << shortSql(sql);
        return false;
    }
    return true;
}

bool usable(qor_db_t* handle, const char* sql, const char* what)
{
    if (!handle || !impl(handle)->db) {
        qCWarning(lcQorDb) << what << "on a database that is not open";
        return false;
    }
    if (!sql) {
        qCWarning(lcQorDb) << what << "without a statement";
        return false;
    }
    return true;
}

int read(qor_db_t* handle, const char* sql)
{
    if (handle)
        freeResult(impl(handle));
    if (!usable(handle, sql, "qor_read_from_db"))
        return -1;
    QorDb* db = impl(handle);
    sqlite3_stmt* stmt = nullptr;
    const Prepared prepared = prepare(db, sql, &stmt);
    if (prepared == Prepared::MultipleStatements)
        qCWarning(lcQorDb).noquote() << "qor_read_from_db: one statement only:" << shortSql(sql);
    if (prepared != Prepared::Ok)
        return -1;
    if (!noParameters(stmt, sql)) {
        finish(stmt);
        return -1;
    }

    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(columns) * 8);
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        cells.emplace_back(name ? name : "");
    }
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // A NULL cell reads as "" so that no caller dereferences null.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int bytes = sqlite3_column_bytes(stmt, c);
            cells.emplace_back(text ? std::string(text, static_cast<size_t>(bytes)) : std::string());
        }
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        qCWarning(lcQorDb).noquote() << "qor_read_from_db: step failed:" << sqlite3_errmsg(db->db) << "in"
                                     << shortSql(sql);
        finish(stmt);
        return -1;
    }
    finish(stmt);

    size_t bytes = cells.size() * sizeof(char*);
    for (const auto& cell : cells)
        bytes += cell.size() + 1;
    char* block = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    if (!block) {
        qCWarning(lcQorDb) << "qor_read_from_db: out of memory for" << rows << "rows";
        return -1;
    }
    char** table = reinterpret_cast<char**>(block);
    char* text = block + cells.size() * sizeof(char*);
    for (size_t i = 0; i < cells.size(); ++i) {
        table[i] = text;
        std::memcpy(text, cells[i].c_str(), cells[i].size() + 1);
        text += cells[i].size() + 1;
    }
    db->result = table;
    db->row = rows;
    db->column = columns;
    return 0;
}

int write(qor_db_t* handle, const char* sql)
{
    if (!usable(handle, sql, "qor_write_to_db"))
        return -1;
    QorDb* db = impl(handle);
    sqlite3_stmt* stmt = nullptr;
    const Prepared prepared = prepare(db, sql, &stmt);
    if (prepared == Prepared::MultipleStatements) {
        // A script ("BEGIN; ...; COMMIT;") runs as a whole.
        char* message = nullptr;
        if (sqlite3_exec(db->db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            qCWarning(lcQorDb).noquote() << "qor_write_to_db: failed:" << (message ? message : "") << "in"
                                         << shortSql(sql);
            sqlite3_free(message);
            // Leave no transaction of the script open.
            if (!sqlite3_get_autocommit(db->db))
                sqlite3_exec(db->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return -1;
        }
        return 0;
    }
    if (prepared != Prepared::Ok)
        return -1;
    if (!noParameters(stmt, sql)) {
        finish(stmt);
        return -1;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        qCWarning(lcQorDb).noquote() << "qor_write_to_db: failed:" << sqlite3_errmsg(db->db) << "in" << shortSql(sql);
        finish(stmt);
        return -1;
    }
    finish(stmt);
    return 0;
}

std::string quoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

bool isTypeName(const std::string& type)
{
    for (char c : type) {
        if (!g_ascii_isalnum(c) && c != ' ' && c != '_')
            return false;
    }
    return true;
}

} // namespace

QorDbStats qorDbStats(qor_db_t* handle)
{
    if (!handle)
        return {};
    QorDbStats stats = impl(handle)->stats;
    stats.cached = static_cast<int>(impl(handle)->lru.size());
    return stats;
}

extern "C" {

int qor_db_new(qor_db_t** handle, const char* file_path)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    if (!file_path || !*file_path) {
        qCWarning(lcQorDb) << "qor_db_new: no file path";
        return -1;
    }
    const std::string path = VoyantaPlatform::underRoot(file_path);
    gchar* dir = g_path_get_dirname(path.c_str());
    const int made = g_mkdir_with_parents(dir, 0755);
    if (made != 0)
        qCWarning(lcQorDb).noquote() << "qor_db_new: cannot create" << dir;
    g_free(dir);
    if (made != 0)
        return -1;
    auto* db = new QorDb;
    db->result = nullptr;
    db->row = 0;
    db->column = 0;
    db->path = path;
    *handle = db;
    return 0;
}

int qor_open_db(qor_db_t* handle)
{
    if (!handle)
        return -1;
    QorDb* db = impl(handle);
    if (db->db)
        return 0; // one connection for the life of the handle
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(db->path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        qCWarning(lcQorDb).noquote() << "qor_open_db: cannot open" << QString::fromStdString(db->path) << ":"
                                     << (connection ? sqlite3_errmsg(connection) : "out of memory");
        sqlite3_close(connection);
        return -1;
    }
    sqlite3_busy_timeout(connection, kBusyTimeoutMs);
    sqlite3_extended_result_codes(connection, 1);
    // WAL: readers never block the writer. synchronous=FULL: every commit is
    // on disk when the call returns, so a message the HMI saw stored survives
    // a power cut or a killed process, at the price of one sync per commit.
    char* message = nullptr;
    if (sqlite3_exec(connection, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &message)
        != SQLITE_OK) {
        qCWarning(lcQorDb).noquote() << "qor_open_db: setting up" << QString::fromStdString(db->path) << "failed:"
                                     << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(connection);
        return -1;
    }
    db->db = connection;
    return 0;
}

int qor_is_db_table_exist(qor_db_t* handle, int reserved, const char* table, int* exists)
{
    (void)reserved;
    if (!exists || !table || !usable(handle, "", "qor_is_db_table_exist"))
        return -1;
    QorDb* db = impl(handle);
    sqlite3_stmt* stmt = nullptr;
    if (prepare(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1", &stmt) != Prepared::Ok)
        return -1;
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        qCWarning(lcQorDb).noquote() << "qor_is_db_table_exist: failed:" << sqlite3_errmsg(db->db);
        finish(stmt);
        return -1;
    }
    *exists = sqlite3_column_int(stmt, 0) > 0 ? 1 : 0;
    finish(stmt);
    return 0;
}

int qor_create_db_table(qor_db_t* handle, const char* table, const qor_db_column_t* columns, int count)
{
    if (!table || !*table || !columns || count <= 0 || !usable(handle, "", "qor_create_db_table")) {
        qCWarning(lcQorDb) << "qor_create_db_table: needs a table name and at least one column";
        return -1;
    }
    QorDb* db = impl(handle);
    std::string create = "CREATE TABLE " + quoteIdentifier(table) + " (";
    std::vector<std::string> indexes;
    for (int i = 0; i < count; ++i) {
        // The fields are fixed-width and need not be terminated.
        const std::string name(columns[i].name, strnlen(columns[i].name, sizeof columns[i].name));
        std::string type(columns[i].type, strnlen(columns[i].type, sizeof columns[i].type));
        if (type.empty())
            type = "TEXT";
        if (name.empty() || !isTypeName(type)) {
            qCWarning(lcQorDb).noquote() << "qor_create_db_table:" << table << "column" << i
                                         << "has no name or an invalid type";
            return -1;
        }
        if (i)
            create += ", ";
        create += quoteIdentifier(name) + " " + type;
        // The key flag gives an index, not a uniqueness constraint: two
        // messages of one conversation in the same second are both kept.
        if (columns[i].key)
            indexes.push_back("CREATE INDEX " + quoteIdentifier(std::string(table) + "_" + name + "_idx") + " ON "
                              + quoteIdentifier(table) + " (" + quoteIdentifier(name) + ")");
    }
    create += ")";

    char* message = nullptr;
    if (sqlite3_exec(db->db, "SAVEPOINT qor_create_table", nullptr, nullptr, &message) != SQLITE_OK) {
        qCWarning(lcQorDb).noquote() << "qor_create_db_table:" << (message ? message : "");
        sqlite3_free(message);
        return -1;
    }
    bool ok = sqlite3_exec(db->db, create.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    for (size_t i = 0; ok && i < indexes.size(); ++i)
        ok = sqlite3_exec(db->db, indexes[i].c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) {
        qCWarning(lcQorDb).noquote() << "qor_create_db_table:" << table << "failed:" << (message ? message : "");
        sqlite3_free(message);
        sqlite3_exec(db->db, "ROLLBACK TO qor_create_table; RELEASE qor_create_table", nullptr, nullptr, nullptr);
        return -1;
    }
    sqlite3_exec(db->db, "RELEASE qor_create_table", nullptr, nullptr, nullptr);
    return 0;
}

int qor_read_from_db(qor_db_t* handle, const char* statement)
{
    return read(handle, statement);
}

int qor_write_to_db(qor_db_t* handle, const char* statement)
{
    return write(handle, statement);
}

int qor_close_db(qor_db_t* handle)
{
    if (!handle)
        return -1;
    QorDb* db = impl(handle);
    clearCache(db);
    if (db->db) {
        if (sqlite3_close_v2(db->db) != SQLITE_OK)
            qCWarning(lcQorDb).noquote() << "qor_close_db:" << sqlite3_errmsg(db->db);
        db->db = nullptr;
    }
    return 0;
}

int qor_db_release(qor_db_t* handle)
{
    if (!handle)
        return -1;
    qor_close_db(handle);
    QorDb* db = impl(handle);
    freeResult(db);
    delete db;
    return 0;
}

} // extern "C"
