/*
 * Puts a forwarding layer between SQLite and its default VFS that logs the bytes and file size
 * about to be lost, ahead of each write or shrinking of a database, WAL or main journal file.
 * install() registers it; from then on xOpen pairs each SQLite handle with one of the real VFS
 * and, for those files, an append-only log. xWrite and xTruncate go through record() before
 * touching the real file, and xSync empties the log after a real sync. rollBack() bypasses the
 * layer and replays the records with plain file calls. Both sides share RecordHead and the ".undo"
 * naming, so change them together.
 */
#include "PowerCutVfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace PowerCutVfs {

namespace {

// One undo record: what a write or truncation is about to replace.
//   'U', offset (int64), length (int32), size of the file before (int64), bytes
#pragma pack(push, 1)
struct RecordHead {
    // Packed, the head takes 21 bytes (1 + 8 + 4 + 8) and the old bytes follow directly, so heads
    // in a log are rarely aligned; rollBack copies them out with memcpy.
    char magic;
    int64_t offset;
    int32_t length;
    // Size of the whole file, not of the record: it lets rollBack cut off what an append added.
    int64_t oldSize;
};
#pragma pack(pop)

// SQLite keeps a pointer to this table once it is registered, so it needs static storage.
sqlite3_vfs g_vfs;
sqlite3_vfs* g_real = nullptr;
sqlite3_io_methods g_methods;
// The method table is shared by all handles and built from the first file that opens.
std::once_flag g_methodsOnce;
QByteArray g_undoDir;
bool g_dropSyncs = false;

struct UndoFile {
    // Has to stay the first member: SQLite only knows the sqlite3_file, and undo() casts its
    // pointer back to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;
    int undoFd;
    // A pointer because SQLite hands xOpen raw memory and runs no constructors; xOpen creates it
    // and xClose deletes it.
    std::mutex* mutex;
};

UndoFile* undo(sqlite3_file* file)
{
    return reinterpret_cast<UndoFile*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return undo(file)->real;
}

// Appends one record in a single write: a record cut short by the kill
// belongs to a write that never happened and is ignored when reading.
bool record(UndoFile* file, sqlite3_int64 offset, int length)
{
    // No log for this kind of file (a temporary one, say): true lets the caller go on with its
    // write.
    if (file->undoFd < 0)
        return true;
    sqlite3_int64 oldSize = 0;
    if (file->real->pMethods->xFileSize(file->real, &oldSize) != SQLITE_OK)
        return false;
    // Zero-filled to the full length, so the body always matches `length` even where the file had
    // no bytes yet. Appending 4096 bytes to a 4096-byte file logs 4096 zeros without a read, and
    // rollBack skips them.
    QByteArray old(length > 0 ? length : 0, '\0');
    if (length > 0 && offset < oldSize) {
        const int rc = file->real->pMethods->xRead(file->real, old.data(), length, offset);
        // A short read is normal for a write that crosses the end of the file.
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
            return false;
    }
    RecordHead head{'U', offset, length, oldSize};
    QByteArray block(reinterpret_cast<const char*>(&head), sizeof head);
    block += old;
    return ::write(file->undoFd, block.constData(), size_t(block.size())) == block.size();
}

int xClose(sqlite3_file* file)
{
    UndoFile* u = undo(file);
    const int rc = u->real->pMethods ? u->real->pMethods->xClose(u->real) : SQLITE_OK;
    // Only the descriptor goes; the log stays on disk, since closing a file does not sync it and
    // its records may still be needed.
    if (u->undoFd >= 0)
        ::close(u->undoFd);
    delete u->mutex;
    return rc;
}

int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    UndoFile* u = undo(file);
    // Held over both the logging and the write: a sync on this handle slipping in between would
    // empty the log, and the write would then happen with no record.
    std::lock_guard<std::mutex> lock(*u->mutex);
    if (!record(u, offset, amount))
        return SQLITE_IOERR_WRITE;
    return u->real->pMethods->xWrite(u->real, buffer, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    UndoFile* u = undo(file);
    std::lock_guard<std::mutex> lock(*u->mutex);
    sqlite3_int64 oldSize = 0;
    if (u->real->pMethods->xFileSize(u->real, &oldSize) != SQLITE_OK)
        return SQLITE_IOERR_TRUNCATE;
    // The cut-off tail is logged like an overwrite: shrinking 12288 bytes to 4096 records 8192
    // bytes at offset 4096.
    if (oldSize > size && !record(u, size, int(oldSize - size)))
        return SQLITE_IOERR_TRUNCATE;
    return u->real->pMethods->xTruncate(u->real, size);
}

int xSync(sqlite3_file* file, int flags)
{
    UndoFile* u = undo(file);
    std::lock_guard<std::mutex> lock(*u->mutex);
    if (g_dropSyncs && u->undoFd >= 0)
        return SQLITE_OK;
    // Sync first, empty the log second. The other way round, a kill in between would leave
    // unsynced data with no record to undo it. The log is opened with O_APPEND, so the next record
    // starts at offset 0 again.
    const int rc = u->real->pMethods->xSync(u->real, flags);
    // On disk now: nothing of it can be lost any more.
    if (rc == SQLITE_OK && u->undoFd >= 0 && ::ftruncate(u->undoFd, 0) != 0)
        return SQLITE_IOERR_FSYNC;
    return rc;
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int xLock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}

int xUnlock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}

int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int xFileControl(sqlite3_file* file, int op, void* arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int xSectorSize(sqlite3_file* file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int xShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out)
{
    return real(file)->pMethods->xShmMap(real(file), page, size, extend, out);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    real(file)->pMethods->xShmBarrier(real(file));
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}

// A null page with SQLITE_OK tells SQLite to use xRead instead.
int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    // Pages written through a memory map would bypass the undo log.
    Q_UNUSED(file);
    Q_UNUSED(offset);
    Q_UNUSED(amount);
    *out = nullptr;
    return SQLITE_OK;
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    Q_UNUSED(file);
    Q_UNUSED(offset);
    Q_UNUSED(page);
    return SQLITE_OK;
}

void buildMethods(const sqlite3_io_methods* realMethods)
{
    std::memset(&g_methods, 0, sizeof g_methods);
    // SQLite looks at the version before calling the later methods, so it must not promise more
    // than the real layer has; the memset leaves the others null.
    g_methods.iVersion = realMethods->iVersion;
    g_methods.xClose = xClose;
    g_methods.xRead = xRead;
    g_methods.xWrite = xWrite;
    g_methods.xTruncate = xTruncate;
    g_methods.xSync = xSync;
    g_methods.xFileSize = xFileSize;
    g_methods.xLock = xLock;
    g_methods.xUnlock = xUnlock;
    g_methods.xCheckReservedLock = xCheckReservedLock;
    g_methods.xFileControl = xFileControl;
    g_methods.xSectorSize = xSectorSize;
    g_methods.xDeviceCharacteristics = xDeviceCharacteristics;
    if (realMethods->iVersion >= 2) {
        g_methods.xShmMap = xShmMap;
        g_methods.xShmLock = xShmLock;
        g_methods.xShmBarrier = xShmBarrier;
        g_methods.xShmUnmap = xShmUnmap;
    }
    if (realMethods->iVersion >= 3) {
        g_methods.xFetch = xFetch;
        g_methods.xUnfetch = xUnfetch;
    }
}

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    Q_UNUSED(vfs);
    UndoFile* u = undo(file);
    // The real handle lives right behind this struct, in the extra space install() asks for
    // through szOsFile.
    u->real = reinterpret_cast<sqlite3_file*>(u + 1);
    u->undoFd = -1;
    u->mutex = nullptr;
    std::memset(u->real, 0, size_t(g_real->szOsFile));
    // The real VFS gets its own pointer, here and in the calls below, because it may find its
    // private data through it; g_vfs carries none.
    const int rc = g_real->xOpen(g_real, name, u->real, flags, outFlags);
    if (rc != SQLITE_OK || !u->real->pMethods) {
        if (u->real->pMethods)
            u->real->pMethods->xClose(u->real);
        // Null methods tell SQLite there is nothing to close, which is why the real handle is
        // closed here.
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    std::call_once(g_methodsOnce, [&] { buildMethods(u->real->pMethods); });
    u->mutex = new std::mutex;
    const bool durable = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL);
    if (durable && name) {
        // Only the base name is used: "/data/a.db-wal" logs to "a.db-wal.undo", and rollBack looks
        // for "a.db-wal" in its data folder.
        const QByteArray path = g_undoDir + '/' + QFileInfo(QString::fromUtf8(name)).fileName().toUtf8() + ".undo";
        u->undoFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (u->undoFd < 0) {
            u->real->pMethods->xClose(u->real);
            delete u->mutex;
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
    }
    file->pMethods = &g_methods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}

int xAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

void* xDlOpen(sqlite3_vfs*, const char* name)
{
    return g_real->xDlOpen(g_real, name);
}

void xDlError(sqlite3_vfs*, int size, char* out)
{
    g_real->xDlError(g_real, size, out);
}

// A function that returns a function pointer, the shape SQLite prescribes for this entry.
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}

void xDlClose(sqlite3_vfs*, void* handle)
{
    g_real->xDlClose(g_real, handle);
}

int xRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_real->xRandomness(g_real, size, out);
}

int xSleep(sqlite3_vfs*, int micros)
{
    return g_real->xSleep(g_real, micros);
}

int xCurrentTime(sqlite3_vfs*, double* out)
{
    return g_real->xCurrentTime(g_real, out);
}

int xGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}

int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

bool install(const QString& undoDir, bool dropSyncs)
{
    // A repeated call keeps the folder and sync mode of the first.
    if (g_real)
        return true;
    if (!QDir().mkpath(undoDir))
        return false;
    sqlite3_initialize();
    // Must come before the registration below: afterwards the default is this layer itself, and
    // every call would forward to itself.
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real)
        return false;
    g_undoDir = QFile::encodeName(undoDir);
    g_dropSyncs = dropSyncs;
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(UndoFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "voyanta-powercut";
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_vfs.xDlOpen = xDlOpen;
    g_vfs.xDlError = xDlError;
    g_vfs.xDlSym = xDlSym;
    g_vfs.xDlClose = xDlClose;
    g_vfs.xRandomness = xRandomness;
    g_vfs.xSleep = xSleep;
    g_vfs.xCurrentTime = xCurrentTime;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The 1 makes it the default, so connections opened without naming a VFS use it.
    return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}

int rollBack(const QString& undoDir, const QString& dataDir, QString* error)
{
    int undone = 0;
    const QStringList logs = QDir(undoDir).entryList({QStringLiteral("*.undo")}, QDir::Files);
    for (const QString& name : logs) {
        QFile log(undoDir + QLatin1Char('/') + name);
        if (!log.open(QIODevice::ReadOnly)) {
            *error = log.errorString();
            return -1;
        }
        const QByteArray data = log.readAll();
        log.close();
        struct Entry {
            RecordHead head;
            // Position of the old bytes in `data`, just past the head.
            int at;
        };
        std::vector<Entry> entries;
        int at = 0;
        while (at + int(sizeof(RecordHead)) <= data.size()) {
            RecordHead head;
            std::memcpy(&head, data.constData() + at, sizeof head);
            // An implausible head ends the reading; the records before it still count.
            if (head.magic != 'U' || head.length < 0 || head.offset < 0 || head.oldSize < 0)
                break;
            const int body = at + int(sizeof head);
            if (body + head.length > data.size())
                break; // cut short by the kill: its write never happened
            entries.push_back({head, body});
            at = body + head.length;
        }
        // Drops the 5 characters of ".undo".
        const QString target = dataDir + QLatin1Char('/') + name.left(name.size() - 5);
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            *error = QStringLiteral("cannot open %1").arg(target);
            return -1;
        }
        // Newest first, so the oldest record has the last word: for a byte changed from A to B to
        // C the log holds A, B, and the replay writes B, then A.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const RecordHead& head = it->head;
            // Only bytes that existed before are put back. With an old size of 5000, a 4096-byte
            // write at offset 4096 restores 904 bytes; the padding is left out.
            const int64_t keep = std::min<int64_t>(head.length, std::max<int64_t>(0, head.oldSize - head.offset));
            if (keep > 0
                && ::pwrite(fd, data.constData() + it->at, size_t(keep), off_t(head.offset)) != ssize_t(keep)) {
                ::close(fd);
                *error = QStringLiteral("cannot restore %1").arg(target);
                return -1;
            }
            // Cuts off what the write appended, or restores the length after a shrink.
            if (::ftruncate(fd, off_t(head.oldSize)) != 0) {
                ::close(fd);
                *error = QStringLiteral("cannot truncate %1").arg(target);
                return -1;
            }
            ++undone;
        }
        ::close(fd);
        // Removed only when all its records are applied; an error above leaves the log in place.
        QFile::remove(log.fileName());
    }
    // The shared-memory index lives in memory: gone with the power.
    const QStringList shm = QDir(dataDir).entryList({QStringLiteral("*-shm")}, QDir::Files);
    // SQLite rebuilds the index from the WAL; a leftover one could describe frames just undone.
    for (const QString& name : shm)
        QFile::remove(dataDir + QLatin1Char('/') + name);
    return undone;
}

// Needed before the next run, as xOpen appends to a log it finds: old records would take a later
// rollBack past this kill. The data files stay as they are.
void discard(const QString& undoDir)
{
    const QStringList logs = QDir(undoDir).entryList({QStringLiteral("*.undo")}, QDir::Files);
    for (const QString& name : logs)
        QFile::remove(undoDir + QLatin1Char('/') + name);
}

} // namespace PowerCutVfs
