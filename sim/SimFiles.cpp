/*
 * Stands in for the C library's write and mkdir functions and fails with ENOSPC when the target
 * lies under a folder marked by setFull(); other calls go on to the real function. Wrappers that
 * write to a descriptor ask refusedFd(), those that make a folder ask refusedPath(). Both look at
 * g_fullCount first, so with no full folder the check costs one atomic load. Marked folders and
 * targets are compared as real paths, which is why setFull() resolves its argument before storing
 * it.
 */
#include "SimFiles.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// Guards g_full, which any writing thread may search while setFull() changes it.
std::mutex g_mutex;
std::vector<std::string> g_full; // real paths, without a trailing "/"
// The size of g_full, kept apart so that the wrappers can read it without taking the mutex.
std::atomic<int> g_fullCount{0};
std::atomic<int> g_refused{0};

template <typename Fn>
Fn next(const char* name)
{
    // RTLD_NEXT finds the definition after this program's own, which is the C library's. Calling
    // the function by its plain name would land in the wrapper again and recurse.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool under(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const std::string& folder : g_full) {
        // The match must end at a path boundary. With the folder "/a/car" (6 characters), "/a/car"
        // and "/a/car/x" match, but "/a/carpet" has a "p" at index 6 and does not.
        if (path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/'))
            return true;
    }
    return false;
}

// The real path of `path` (absolute) as far as it exists, the rest appended
// as given; empty when not even "/" resolves.
std::string realPathOf(std::string path)
{
    std::string rest;
    // Moves one component at a time from path to rest until path resolves. If only "/a" exists,
    // "/a/b/c" leaves "/c" in rest, then "/b/c", and the result is the real path of "/a" followed
    // by "/b/c".
    for (;;) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // Given a null buffer, realpath() allocates the result with malloc, hence the free below.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            const std::string out(real);
            std::free(real);
            // When only "/" resolves, rest already starts with a slash, and joining both would
            // give "//x".
            return out == "/" && !rest.empty() ? rest : out + rest;
        }
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos || path == "/")
            return std::string();
        rest = path.substr(slash) + rest;
        // A slash at index 0 means the parent is the root, so that slash is kept: "/x" becomes
        // "/", not an empty string.
        path.erase(slash == 0 ? 1 : slash);
    }
}

// True (errno ENOSPC, counted) when `fd` is a file under a full folder.
bool refusedFd(int fd)
{
    // Relaxed order is enough because the count is only a shortcut; the list itself is read under
    // the mutex.
    if (g_fullCount.load(std::memory_order_relaxed) == 0)
        return false;
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // The link gives the file's present path, so a file renamed into or out of a full folder is
    // judged by where it is now. readlink() adds no terminator, so the length is passed on. Pipes
    // and sockets read like "pipe:[123]" and fail the test for a leading slash.
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0 || link[0] != '/' || !under(std::string(link, size_t(n))))
        return false;
    g_refused.fetch_add(1);
    errno = ENOSPC;
    return true;
}

// The mkdir counterpart of refusedFd(): the folder does not exist yet, so its path is built from
// the name and, for a relative one, from dirFd or the working directory.
bool refusedPath(int dirFd, const char* path)
{
    if (g_fullCount.load(std::memory_order_relaxed) == 0 || !path)
        return false;
    std::string full(path);
    if (full.empty() || full[0] != '/') {
        char base[PATH_MAX];
        ssize_t n = -1;
        if (dirFd == AT_FDCWD) {
            n = ::getcwd(base, sizeof base) ? ssize_t(std::char_traits<char>::length(base)) : -1;
        } else {
            const std::string proc = "/proc/self/fd/" + std::to_string(dirFd);
            n = ::readlink(proc.c_str(), base, sizeof base - 1);
        }
        // With no known base folder the real call decides and reports its own error.
        if (n <= 0)
            return false;
        full = std::string(base, size_t(n)) + "/" + full;
    }
    // A name that is taken gets EEXIST from the system, full disk or not.
    struct stat taken;
    // lstat() does not follow links, so a dangling link counts as taken, as it does for mkdir. For
    // a free name realPathOf() resolves the parent and appends the name.
    if (::lstat(full.c_str(), &taken) == 0 || !under(realPathOf(full)))
        return false;
    g_refused.fetch_add(1);
    errno = ENOSPC;
    return true;
}

} // namespace

// The C library's names, given by label: where off_t has 32 bits the headers
// map pwrite to pwrite64, and both must be ours.
extern "C" {
// Parameter widths must follow the C library's: the plain names take offsets as long, the 64 names
// as long long. Where long has 32 bits, a mismatch would misread the arguments.
ssize_t simWrite(int, const void*, size_t) __asm__("write");
ssize_t simPwrite(int, const void*, size_t, long) __asm__("pwrite");
ssize_t simPwrite64(int, const void*, size_t, long long) __asm__("pwrite64");
ssize_t simWritev(int, const struct iovec*, int) __asm__("writev");
ssize_t simPwritev(int, const struct iovec*, int, long) __asm__("pwritev");
ssize_t simPwritev64(int, const struct iovec*, int, long long) __asm__("pwritev64");
int simFallocate(int, int, long, long) __asm__("fallocate");
int simFallocate64(int, int, long long, long long) __asm__("fallocate64");
int simPosixFallocate(int, long, long) __asm__("posix_fallocate");
int simPosixFallocate64(int, long long, long long) __asm__("posix_fallocate64");
ssize_t simCopyFileRange(int, long long*, int, long long*, size_t, unsigned) __asm__("copy_file_range");
ssize_t simSendfile(int, int, long*, size_t) __asm__("sendfile");
ssize_t simSendfile64(int, int, long long*, size_t) __asm__("sendfile64");
int simMkdir(const char*, mode_t) __asm__("mkdir");
int simMkdirat(int, const char*, mode_t) __asm__("mkdirat");
}

ssize_t simWrite(int fd, const void* data, size_t size)
{
    // Looked up on the first call and kept; the language makes this initialisation safe between
    // threads.
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    // An empty write needs no space, so it goes through even in a full folder.
    if (size > 0 && refusedFd(fd))
        return -1;
    return real(fd, data, size);
}

ssize_t simPwrite(int fd, const void* data, size_t size, long offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, long)>("pwrite");
    // The offset plays no part: overwriting bytes the file already has is refused just like
    // growing it.
    if (size > 0 && refusedFd(fd))
        return -1;
    return real(fd, data, size, offset);
}

ssize_t simPwrite64(int fd, const void* data, size_t size, long long offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, long long)>("pwrite64");
    if (size > 0 && refusedFd(fd))
        return -1;
    return real(fd, data, size, offset);
}

ssize_t simWritev(int fd, const struct iovec* parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (count > 0 && refusedFd(fd))
        return -1;
    return real(fd, parts, count);
}

ssize_t simPwritev(int fd, const struct iovec* parts, int count, long offset)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int, long)>("pwritev");
    if (count > 0 && refusedFd(fd))
        return -1;
    return real(fd, parts, count, offset);
}

ssize_t simPwritev64(int fd, const struct iovec* parts, int count, long long offset)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int, long long)>("pwritev64");
    if (count > 0 && refusedFd(fd))
        return -1;
    return real(fd, parts, count, offset);
}

int simFallocate(int fd, int mode, long offset, long length)
{
    static const auto real = next<int (*)(int, int, long, long)>("fallocate");
    // Refused whatever the mode or length.
    if (refusedFd(fd))
        return -1;
    return real(fd, mode, offset, length);
}

int simFallocate64(int fd, int mode, long long offset, long long length)
{
    static const auto real = next<int (*)(int, int, long long, long long)>("fallocate64");
    if (refusedFd(fd))
        return -1;
    return real(fd, mode, offset, length);
}

// These two give the error as their result.
int simPosixFallocate(int fd, long offset, long length)
{
    static const auto real = next<int (*)(int, long, long)>("posix_fallocate");
    // Callers check the returned number, so -1 would not tell them the reason, although
    // refusedFd() sets errno as well.
    if (refusedFd(fd))
        return ENOSPC;
    return real(fd, offset, length);
}

int simPosixFallocate64(int fd, long long offset, long long length)
{
    static const auto real = next<int (*)(int, long long, long long)>("posix_fallocate64");
    if (refusedFd(fd))
        return ENOSPC;
    return real(fd, offset, length);
}

ssize_t simCopyFileRange(int in, long long* inOffset, int out, long long* outOffset, size_t size, unsigned flags)
{
    static const auto real = next<ssize_t (*)(int, long long*, int, long long*, size_t, unsigned)>("copy_file_range");
    // Only the target is judged; reading out of a full folder stays possible.
    if (size > 0 && refusedFd(out))
        return -1;
    return real(in, inOffset, out, outOffset, size, flags);
}

ssize_t simSendfile(int out, int in, long* offset, size_t size)
{
    static const auto real = next<ssize_t (*)(int, int, long*, size_t)>("sendfile");
    // The target comes first here, unlike in copy_file_range. It may be a socket, which
    // refusedFd() lets pass.
    if (size > 0 && refusedFd(out))
        return -1;
    return real(out, in, offset, size);
}

ssize_t simSendfile64(int out, int in, long long* offset, size_t size)
{
    static const auto real = next<ssize_t (*)(int, int, long long*, size_t)>("sendfile64");
    if (size > 0 && refusedFd(out))
        return -1;
    return real(out, in, offset, size);
}

int simMkdir(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    // AT_FDCWD makes a relative path start from the working directory, as mkdir itself does.
    if (refusedPath(AT_FDCWD, path))
        return -1;
    return real(path, mode);
}

int simMkdirat(int dirFd, const char* path, mode_t mode)
{
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    // An absolute path ignores dirFd, which refusedPath() respects by building a base only for
    // relative ones.
    if (refusedPath(dirFd, path))
        return -1;
    return real(dirFd, path, mode);
}

namespace SimFiles {

void setFull(const QString& folder, bool full)
{
    // Resolved like the targets; a folder reached through a symbolic link would otherwise match
    // none of them. The folder need not exist yet.
    const std::string real = realPathOf(QFile::encodeName(QDir::cleanPath(folder)).toStdString());
    if (real.empty() || real[0] != '/')
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_full.begin();
    while (it != g_full.end() && *it != real)
        ++it;
    // A folder is listed once, so one release undoes repeated calls. Nested folders are separate
    // entries: releasing "/a/b" changes nothing for its files while "/a" is still full.
    if (full && it == g_full.end())
        g_full.push_back(real);
    else if (!full && it != g_full.end())
        g_full.erase(it);
    // Stored while the mutex is held, so that the count cannot fall out of step with the list when
    // two calls overlap.
    g_fullCount.store(int(g_full.size()));
}

// Gives copies of the resolved paths, which can differ from the text passed to setFull().
QStringList fullFolders()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QStringList out;
    for (const std::string& folder : g_full)
        out.append(QFile::decodeName(folder.c_str()));
    return out;
}

int refusedWrites()
{
    // Refused mkdir calls count too, and nothing resets the number.
    return g_refused.load();
}

bool active()
{
    using Fn = ssize_t (*)(int, const void*, size_t);
    // RTLD_DEFAULT finds the "write" that the process's libraries are bound to by default. It is
    // simWrite only if the program exports that name ahead of the C library; the other names are
    // not checked.
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "write")) == &simWrite;
}

} // namespace SimFiles
