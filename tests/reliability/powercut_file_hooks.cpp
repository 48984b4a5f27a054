// The calls through which the configuration service writes its files, seen
// before the C library makes them (this program's definitions come first in
// symbol lookup). Linked into the power-cut child only.
//
// Both entry points are defined here: `open` and the large-file `open64`,
// which code built with 64-bit file offsets (the whole tree, and libraries
// on a 32-bit target) calls in its place. With _FILE_OFFSET_BITS=64 the C
// library's header renames `open` to `open64`, so this file is built with
// the plain names to keep the two apart.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include "PowerCutFiles.h"

namespace {

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_TRUNC | O_CREAT)) != 0;
}

int openWith(const char* name, const char* path, int flags, va_list args)
{
    using Open = int (*)(const char*, int, ...);
    static const Open real = next<Open>(name);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = mode_t(va_arg(args, int));
    const int fd = real(path, flags, mode);
    if (fd >= 0 && writes(flags))
        PowerCutFiles::noteOpenedForWriting(fd);
    return fd;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openWith("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openWith("open64", path, flags, args);
    va_end(args);
    return fd;
}

int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = next<Sync>("fsync");
    PowerCutFiles::noteSync(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = next<Sync>("fdatasync");
    PowerCutFiles::noteSync(fd);
    return real(fd);
}

} // extern "C"
