// A file layer over the system's SQLite layer that makes the database's file
// system full or read-only on demand (VoyantaSim::Qor::setStorageFault). A
// full file system refuses each write of a database file, its log or its
// journal with SQLITE_FULL, as the system layer reports ENOSPC; a read-only
// one (remounted read-only under the running service) fails them with a
// write error, as EROFS does, and refuses to create a file. Reads, locks and
// the shared-memory index are passed on unchanged, so readers go on.
#include "QorFaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace {

using VoyantaSim::Qor::StorageFault;

std::atomic<int> g_fault{int(StorageFault::None)};
sqlite3_vfs g_vfs;
sqlite3_vfs* g_system = nullptr;
sqlite3_io_methods g_methods;

// Our file, followed in the same allocation by the system layer's own.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file)->real;
}

StorageFault fault()
{
    return StorageFault(g_fault.load(std::memory_order_relaxed));
}

// The code a refused write gets, SQLITE_OK when none is set.
int writeFault(int ioError)
{
    switch (fault()) {
    case StorageFault::Full: return SQLITE_FULL;
    case StorageFault::ReadOnly: return ioError;
    case StorageFault::None: break;
    }
    return SQLITE_OK;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), out, amount, offset);
}
int xWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = writeFault(SQLITE_IOERR_WRITE))
        return rc;
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    // Shrinking a file on a full file system gives space back.
    if (fault() == StorageFault::ReadOnly)
        return SQLITE_IOERR_TRUNCATE;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    if (fault() == StorageFault::ReadOnly)
        return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    if (real(f)->pMethods->iVersion < 3) {
        *out = nullptr; // no memory map: SQLite reads instead
        return SQLITE_OK;
    }
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    if (real(f)->pMethods->iVersion < 3)
        return SQLITE_OK;
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* ours = reinterpret_cast<FaultFile*>(file);
    ours->base.pMethods = nullptr;
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    if ((flags & SQLITE_OPEN_CREATE) && fault() == StorageFault::ReadOnly) {
        // An existing file still opens; a new one cannot be made.
        const int rc = g_system->xOpen(g_system, name, ours->real, flags & ~SQLITE_OPEN_CREATE, outFlags);
        if (rc != SQLITE_OK)
            return SQLITE_CANTOPEN;
    } else if (const int rc = g_system->xOpen(g_system, name, ours->real, flags, outFlags)) {
        return rc;
    }
    ours->base.pMethods = &g_methods;
    return SQLITE_OK;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    if (fault() == StorageFault::ReadOnly)
        return SQLITE_IOERR_DELETE;
    return g_system->xDelete(g_system, name, syncDir);
}

void registerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_system = sqlite3_vfs_find(nullptr);
        g_vfs = *g_system;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "qor-fault";
        g_vfs.szOsFile = int(sizeof(FaultFile)) + g_system->szOsFile;
        g_vfs.xOpen = xOpen;
        g_vfs.xDelete = xDelete;
        // The system layer's other entries are called with our vfs object, which
        // holds a copy of its own fields.
        g_methods = sqlite3_io_methods{3,
                                       xClose,
                                       xRead,
                                       xWrite,
                                       xTruncate,
                                       xSync,
                                       xFileSize,
                                       xLock,
                                       xUnlock,
                                       xCheckReservedLock,
                                       xFileControl,
                                       xSectorSize,
                                       xDeviceCharacteristics,
                                       xShmMap,
                                       xShmLock,
                                       xShmBarrier,
                                       xShmUnmap,
                                       xFetch,
                                       xUnfetch};
        sqlite3_vfs_register(&g_vfs, 0);
    });
}

} // namespace

const char* qorFaultVfsName()
{
    registerOnce();
    return g_vfs.zName;
}

void qorSetStorageFault(StorageFault fault)
{
    g_fault.store(int(fault), std::memory_order_relaxed);
}

StorageFault qorStorageFault()
{
    return fault();
}
