/*
 * Replaces the C library's wall-clock functions with versions that call the real ones and add a
 * shared offset in whole seconds. time() gets its value through the clock_gettime() defined here,
 * and the offset is atomic, so threads can read the clock while it is being moved.
 */
#include "SimClock.h"

#include <atomic>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

std::atomic<long long> g_offset{0};
std::atomic<bool> g_used{false};

template <typename Fn>
Fn next(const char* name)
{
    // RTLD_NEXT looks only behind this object in the search order; a default lookup could find the
    // replacements below, which would then call themselves.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using ClockGettime = int (*)(clockid_t, struct timespec*);
using Gettimeofday = int (*)(struct timeval*, void*);

bool isWallClock(clockid_t id)
{
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE;
}

} // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts)
{
    static const ClockGettime real = next<ClockGettime>("clock_gettime");
    if (!real)
        return -1;
    const int rc = real(id, ts);
    // Only the seconds move, so tv_nsec stays in its range. Other clocks, such as CLOCK_MONOTONIC,
    // pass through unchanged.
    if (rc == 0 && ts && isWallClock(id)) {
        g_used.store(true, std::memory_order_relaxed);
        ts->tv_sec += static_cast<time_t>(g_offset.load(std::memory_order_relaxed));
    }
    return rc;
}

extern "C" int gettimeofday(struct timeval* tv, void* tz)
{
    static const Gettimeofday real = next<Gettimeofday>("gettimeofday");
    if (!real)
        return -1;
    const int rc = real(tv, tz);
    if (rc == 0 && tv) {
        g_used.store(true, std::memory_order_relaxed);
        tv->tv_sec += static_cast<time_t>(g_offset.load(std::memory_order_relaxed));
    }
    return rc;
}

extern "C" time_t time(time_t* out)
{
    // clock_gettime() has already added the offset; adding it here again would count it twice.
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return static_cast<time_t>(-1);
    if (out)
        *out = ts.tv_sec;
    return ts.tv_sec;
}

namespace SimClock {

qint64 move(qint64 seconds)
{
    // fetch_add returns the value before the addition: at an offset of 3600, move(-600) returns
    // 3600 - 600 = 3000.
    return g_offset.fetch_add(seconds) + seconds;
}

qint64 offsetSeconds()
{
    return g_offset.load();
}

bool active()
{
    // A read through the process's own symbol: ours, if the executable
    // exports it.
    using Fn = int (*)(clockid_t, struct timespec*);
    const Fn resolved = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "clock_gettime"));
    return resolved == &clock_gettime;
}

} // namespace SimClock
