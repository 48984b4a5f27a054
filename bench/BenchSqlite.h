// Direct SQLite access for the benchmark: the reference cost of each
// measured statement (prepared once, stepped, every cell read), and the fast
// bulk fill of the plug-in's own tables.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace Bench {

// The settings the database service opens its connection with: write-ahead
// log and synchronous=FULL (one sync per commit). The reference work runs
// on a connection of its own with the same settings, on the same file.
extern const char kJournalMode[];
extern const char kSynchronous[];

class Sqlite
{
public:
    Sqlite() = default;
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Opens an existing file with the service's settings; `bulk` turns
    // syncing off and enlarges the cache (only for filling a database).
    bool open(const std::string& path, bool bulk = false);
    bool exec(const char* sql);
    // Prepared once, kept until close.
    sqlite3_stmt* prepare(const char* sql);
    // Binds the texts (nullptr binds NULL), steps to the end reading every
    // cell, resets. `perRow` sees each row before the next step. Returns the
    // row count, -1 on error.
    int run(sqlite3_stmt* stmt, std::initializer_list<const char*> params,
            const std::function<void(sqlite3_stmt*)>& perRow = {});
    int run(sqlite3_stmt* stmt, const std::vector<std::string>& params);
    std::string scalar(const char* sql);
    const char* error() const;
    sqlite3* handle() const { return m_db; }

private:
    int step(sqlite3_stmt* stmt, const std::function<void(sqlite3_stmt*)>& perRow);

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    uint64_t m_sink = 0; // keeps the cell reads from being optimised away
};

} // namespace Bench
