/*
 * Runs SQL on one SQLite connection for reference measurements. A successful open has to come
 * first; statements from prepare belong to the object, and its destructor finalizes them before
 * closing the connection. Both run overloads bind their texts and hand over to step, which reads
 * every cell, then resets the statement and clears its bindings so that it can run again.
 */
#include "BenchSqlite.h"

#include <cstdio>

namespace Bench {

const char kJournalMode[] = "WAL";
const char kSynchronous[] = "FULL";

Sqlite::~Sqlite()
{
    for (sqlite3_stmt* stmt : m_statements)
        sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool Sqlite::open(const std::string& path, bool bulk)
{
    // One thread per connection, as the database service opens its own.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite normally sets the handle even when opening fails, so error() can still name the
        // cause and the destructor closes it.
        std::fprintf(stderr, "bench: cannot open %s: %s\n", path.c_str(), error());
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    // A negative cache_size counts KiB: -262144 is a cache of 256 MiB.
    const std::string settings = std::string("PRAGMA journal_mode=") + kJournalMode + "; PRAGMA synchronous="
                                 + (bulk ? "OFF" : kSynchronous) + ";" + (bulk ? " PRAGMA cache_size=-262144;" : "");
    return exec(settings.c_str());
}

bool Sqlite::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "bench: %s failed: %s\n", sql, message ? message : "");
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3_stmt* Sqlite::prepare(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench: prepare failed: %s in %s\n", error(), sql);
        return nullptr;
    }
    m_statements.push_back(stmt);
    return stmt;
}

int Sqlite::step(sqlite3_stmt* stmt, const std::function<void(sqlite3_stmt*)>& perRow)
{
    const int columns = sqlite3_column_count(stmt);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Fetched as text first, so that the byte count below is the length of that text.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            // A cell "abc" adds 3 + 97 = 100; a NULL cell adds 0.
            m_sink += uint64_t(sqlite3_column_bytes(stmt, c)) + (text ? text[0] : 0);
        }
        if (perRow)
            perRow(stmt);
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "bench: step failed: %s\n", error());
        rows = -1;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rows;
}

int Sqlite::run(sqlite3_stmt* stmt, std::initializer_list<const char*> params,
                const std::function<void(sqlite3_stmt*)>& perRow)
{
    int i = 1;
    for (const char* value : params) {
        // SQLITE_STATIC makes no copy: the caller's strings must outlive step, which clears the
        // bindings before it returns.
        if (value)
            sqlite3_bind_text(stmt, i, value, -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(stmt, i);
        ++i;
    }
    return step(stmt, perRow);
}

int Sqlite::run(sqlite3_stmt* stmt, const std::vector<std::string>& params)
{
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, int(i + 1), params[i].c_str(), int(params[i].size()), SQLITE_STATIC);
    return step(stmt, {});
}

std::string Sqlite::scalar(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        value = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
    return value;
}

const char* Sqlite::error() const
{
    return m_db ? sqlite3_errmsg(m_db) : "no connection";
}

} // namespace Bench
