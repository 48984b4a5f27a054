#include "SimClock.h"

#include <QDateTime>
#include <QDebug>

#include <atomic>
#include <ctime>
#include <dlfcn.h>
#include <limits>
#include <sys/time.h>

namespace {

std::atomic<long long> g_offset{0};
std::atomic<bool> g_used{false};

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using ClockGettime = int (*)(clockid_t, struct timespec*);
using Gettimeofday = int (*)(struct timeval*, void*);

ClockGettime realClockGettime()
{
    static const ClockGettime real = next<ClockGettime>("clock_gettime");
    return real;
}

bool isWallClock(clockid_t id)
{
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE;
}

// A read of the system's clock plus the offset, as a time_t. Where time_t
// has 32 bits (armhf) it ends on 2038-01-19 03:14:07 UTC; a clock that would
// pass either end stays there rather than wrapping.
time_t shifted(time_t seconds, long long offset)
{
    const long long sum = static_cast<long long>(seconds) + offset;
    if (sum > static_cast<long long>(std::numeric_limits<time_t>::max()))
        return std::numeric_limits<time_t>::max();
    if (sum < static_cast<long long>(std::numeric_limits<time_t>::min()))
        return std::numeric_limits<time_t>::min();
    return static_cast<time_t>(sum);
}

} // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts)
{
    const ClockGettime real = realClockGettime();
    if (!real)
        return -1;
    const int rc = real(id, ts);
    if (rc == 0 && ts && isWallClock(id)) {
        g_used.store(true, std::memory_order_relaxed);
        ts->tv_sec = shifted(ts->tv_sec, g_offset.load(std::memory_order_relaxed));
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
        tv->tv_sec = shifted(tv->tv_sec, g_offset.load(std::memory_order_relaxed));
    }
    return rc;
}

extern "C" time_t time(time_t* out)
{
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
    // A clock that this target's time_t cannot carry is refused: the move
    // would otherwise end at the last second of time_t and stop there.
    struct timespec now{};
    const ClockGettime real = realClockGettime();
    if (!real || real(CLOCK_REALTIME, &now) != 0)
        return g_offset.load();
    long long offset = g_offset.load();
    for (;;) {
        long long wanted = 0;
        long long wall = 0;
        if (__builtin_add_overflow(offset, seconds, &wanted) || __builtin_add_overflow(wanted, now.tv_sec, &wall)
            || wall > static_cast<long long>(std::numeric_limits<time_t>::max())
            || wall < static_cast<long long>(std::numeric_limits<time_t>::min())) {
            const QDateTime last = QDateTime::fromSecsSinceEpoch(std::numeric_limits<time_t>::max(), Qt::UTC);
            qWarning().noquote() << "world.moveClock: the car's clock cannot be set past" << last.toString(Qt::ISODate)
                                 << "on this target (its time_t ends there); it stays where it was";
            return offset;
        }
        if (g_offset.compare_exchange_weak(offset, wanted))
            return wanted;
    }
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
