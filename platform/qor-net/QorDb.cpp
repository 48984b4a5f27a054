// The local database service on the system's SQLite: one connection per
// handle, write-ahead log, statements prepared once and kept by their text.
#include "qor.h"

#include "QorDb.h"
#include "QorFaultVfs.h"
#include "QorLog.h"
#include "VoyantaRoot.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <sys/statvfs.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Enough for every fixed text of the message manager; the rest is evicted
// least recently used first.
constexpr size_t kStatementCacheSize = 64;
constexpr int kBusyTimeoutMs = 5000;

// Write-ahead log pages after which the checkpointer copies the log into
// the database. Fewer, larger checkpoints disturb the commits' syncs less:
// a page written by many commits is copied once, and the database file is
// synced less often (scripts/bench, pushes at a million messages: the
// slowest hundredth of pushes took 2-2.9 ms at 250 pages, 1.4-1.7 ms at
// 1,000 and 0.9-1.1 ms at 4,000). The log stays below about 20 MB.
// QOR_DB_CHECKPOINT_PAGES sets another size (tests).
constexpr int kCheckpointPages = 4000;
// A writer that never pauses can keep the checkpointer from ever catching up
// (the log restarts only after a complete checkpoint), so past this many
// times that size the committing connection checkpoints itself: the log
// stays bounded.
constexpr int kInlineCheckpointFactor = 4;
// Result buffers up to this size are kept from read to read; larger ones
// are given back before the next read.
constexpr size_t kKeptResultBytes = size_t(16) << 20;

struct CachedStatement {
    std::string sql;
    sqlite3_stmt* stmt;
};

// A PASSIVE checkpoint of `name` (every database when null). Busy, while
// another connection checkpoints, is no fault.
void checkpoint(sqlite3* connection, const char* name)
{
    const int rc = sqlite3_wal_checkpoint_v2(connection, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        qCWarning(lcQorDb).noquote() << "qor_db: checkpoint failed:" << sqlite3_errmsg(connection);
}

// The checkpointers' state is guarded by one lock, so that a test's hold
// (holdCheckpointer) reaches every one of them.
std::mutex& checkpointerMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& checkpointerWake()
{
    static std::condition_variable* wake = new std::condition_variable;
    return *wake;
}

bool checkpointersHeld = false; // guarded by checkpointerMutex()

// Checkpoints on a thread of the service with a connection of its own, so a
// commit on the caller's thread pays only for its own sync: a checkpoint of
// a large database copies hundreds of pages and syncs the database file,
// which SQLite would otherwise do inside the commit that crossed the
// threshold. PASSIVE never waits for the caller's reads or writes.
class Checkpointer
{
public:
    explicit Checkpointer(std::string path) : m_path(std::move(path)), m_thread([this] { run(); }) {}
    ~Checkpointer()
    {
        {
            std::lock_guard<std::mutex> lock(checkpointerMutex());
            m_stop = true;
        }
        checkpointerWake().notify_all();
        m_thread.join();
    }
    void request()
    {
        {
            std::lock_guard<std::mutex> lock(checkpointerMutex());
            m_pending = true;
        }
        checkpointerWake().notify_all();
    }

private:
    void run()
    {
        sqlite3* connection = nullptr;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(checkpointerMutex());
                checkpointerWake().wait(lock, [this] { return (m_pending && !checkpointersHeld) || m_stop; });
                if (m_stop)
                    break;
                m_pending = false;
            }
            if (!connection) {
                if (sqlite3_open_v2(m_path.c_str(), &connection, SQLITE_OPEN_READWRITE, qorFaultVfsName())
                    != SQLITE_OK) {
                    qCWarning(lcQorDb).noquote()
                        << "qor_db: checkpointer cannot open" << QString::fromStdString(m_path);
                    sqlite3_close(connection);
                    connection = nullptr;
                    continue;
                }
                sqlite3_busy_timeout(connection, kBusyTimeoutMs);
                // The database file is synced before the log is reused.
                sqlite3_exec(connection, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            }
            checkpoint(connection, nullptr);
        }
        sqlite3_close_v2(connection);
    }

    const std::string m_path;
    bool m_pending = false; // guarded by checkpointerMutex()
    bool m_stop = false;    // guarded by checkpointerMutex()
    std::thread m_thread;   // last: starts once the members above exist
};

} // namespace

struct QorDb : qor_db_t {
    std::string path;
    std::string folder; // the file system the log takes its space from
    int pageBytes = 4096;
    int checkpointPages = kCheckpointPages;
    sqlite3* db = nullptr;
    std::list<CachedStatement> lru; // front: most recently used
    std::unordered_map<std::string, std::list<CachedStatement>::iterator> cache;
    QorDbStats stats;
    std::unique_ptr<Checkpointer> checkpointer;
    // The last read's result: the cell pointers and the texts they point into.
    std::vector<char*> resultCells;
    std::vector<char> resultText;
    std::vector<size_t> cellOffsets;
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
    db->result = nullptr;
    db->row = 0;
    db->column = 0;
    db->resultCells.clear();
    db->resultText.clear();
    db->cellOffsets.clear();
}

void trimResultBuffers(QorDb* db)
{
    if (db->resultText.capacity() > kKeptResultBytes) {
        db->resultText.shrink_to_fit();
        db->resultCells.shrink_to_fit();
        db->cellOffsets.shrink_to_fit();
    }
}

// Appends one cell (a NUL-terminated copy) to the result being built.
void appendCell(QorDb* db, const char* text, size_t bytes)
{
    db->cellOffsets.push_back(db->resultText.size());
    db->resultText.insert(db->resultText.end(), text, text + bytes);
    db->resultText.push_back('\0');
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
        qCWarning(lcQorDb).noquote() << "qor_db: statement takes" << expected
                                     << "parameters, the service binds none, in" << shortSql(sql);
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
    if (handle) {
        freeResult(impl(handle));
        trimResultBuffers(impl(handle));
    }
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

    // Every cell goes into one text buffer and the pointer table is made
    // once the buffer no longer moves: no allocation per cell.
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        appendCell(db, name ? name : "", name ? std::strlen(name) : 0);
    }
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // A NULL cell reads as "" so that no caller dereferences null.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int bytes = sqlite3_column_bytes(stmt, c);
            appendCell(db, text ? text : "", text ? static_cast<size_t>(bytes) : 0);
        }
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        qCWarning(lcQorDb).noquote() << "qor_read_from_db: step failed:" << sqlite3_errmsg(db->db) << "in"
                                     << shortSql(sql);
        finish(stmt);
        freeResult(db);
        return -1;
    }
    finish(stmt);

    db->resultCells.resize(db->cellOffsets.size() + 1);
    char* base = db->resultText.data();
    for (size_t i = 0; i < db->cellOffsets.size(); ++i)
        db->resultCells[i] = base + db->cellOffsets[i];
    db->resultCells.back() = nullptr;
    char** table = db->resultCells.data();
    db->result = table;
    db->row = rows;
    db->column = columns;
    return 0;
}

// The log takes its space from the file system the database needs for the
// checkpoint that copies the log into it. When the log is as large as the
// space still free, it is checkpointed whatever its size, so that it is
// written again from its start instead of taking the rest. That checkpoint
// is the committing connection's own, before its next commit: left to the
// checkpointer's thread, it could come after further commits had taken the
// space it needs to grow the database file by the pages that are only in
// the log, and then it fails and so does every commit, however much space
// the rest of the system gives back (the log holds it).
bool logOutgrowsFreeSpace(const QorDb* db, int pages)
{
    constexpr int kLeastPages = 16; // below this, not worth a look
    struct statvfs fs;
    if (pages < kLeastPages || statvfs(db->folder.c_str(), &fs) != 0)
        return false;
    return qint64(pages) * db->pageBytes >= qint64(fs.f_bavail) * qint64(fs.f_frsize);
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
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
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

void qorDbHoldCheckpointer(bool held)
{
    {
        std::lock_guard<std::mutex> lock(checkpointerMutex());
        checkpointersHeld = held;
    }
    checkpointerWake().notify_all();
}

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
    // One caller thread per handle (the HMI thread): no mutex around every
    // call, which a read of many cells would take twice per cell.
    if (sqlite3_open_v2(db->path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        qorFaultVfsName())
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
        qCWarning(lcQorDb).noquote() << "qor_open_db: setting up" << QString::fromStdString(db->path)
                                     << "failed:" << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(connection);
        return -1;
    }
    db->db = connection;
    gchar* folder = g_path_get_dirname(db->path.c_str());
    db->folder = folder;
    g_free(folder);
    sqlite3_stmt* pageSize = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA page_size", -1, &pageSize, nullptr) == SQLITE_OK
        && sqlite3_step(pageSize) == SQLITE_ROW && sqlite3_column_int(pageSize, 0) > 0)
        db->pageBytes = sqlite3_column_int(pageSize, 0);
    sqlite3_finalize(pageSize);
    const char* pages = std::getenv("QOR_DB_CHECKPOINT_PAGES");
    if (pages && std::atoi(pages) > 0)
        db->checkpointPages = std::atoi(pages);
    // Checkpoints leave the committing thread (see Checkpointer) unless the
    // log outgrows the checkpointer or the free space.
    db->checkpointer.reset(new Checkpointer(db->path));
    sqlite3_wal_autocheckpoint(connection, 0);
    sqlite3_wal_hook(
        connection,
        [](void* data, sqlite3* connection, const char* name, int pages) {
            QorDb* db = static_cast<QorDb*>(data);
            if (pages >= kInlineCheckpointFactor * db->checkpointPages || logOutgrowsFreeSpace(db, pages))
                checkpoint(connection, name);
            else if (pages >= db->checkpointPages)
                db->checkpointer->request();
            return SQLITE_OK;
        },
        db);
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
    // The last connection to close checkpoints what is left, on this thread.
    db->checkpointer.reset();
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
