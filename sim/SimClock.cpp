#include "SimClock.h"

#include <QDateTime>
#include <QDebug>

#include <atomic>
#include <ctime>
#include <dlfcn.h>
#include <limits>
#include <sys/time.h>

namespace {

constexpr long long kNsPerSecond = 1000000000LL;

std::atomic<long long> g_offsetNs{0};
// The system's wall-clock time (ns) at which the car's clock was held; 0: it runs.
std::atomic<long long> g_heldNs{0};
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

// The car's time for the system's `realNs`.
long long carNs(long long realNs)
{
    const long long held = g_heldNs.load(std::memory_order_relaxed);
    return (held ? held : realNs) + g_offsetNs.load(std::memory_order_relaxed);
}

// Seconds as a time_t. Where time_t has 32 bits (armhf) it ends on
// 2038-01-19 03:14:07 UTC; a clock that would pass either end stays there
// rather than wrapping.
time_t toTimeT(long long seconds)
{
    if (seconds > static_cast<long long>(std::numeric_limits<time_t>::max()))
        return std::numeric_limits<time_t>::max();
    if (seconds < static_cast<long long>(std::numeric_limits<time_t>::min()))
        return std::numeric_limits<time_t>::min();
    return static_cast<time_t>(seconds);
}

long long realNowNs()
{
    static const ClockGettime real = next<ClockGettime>("clock_gettime");
    struct timespec ts = {};
    if (!real || real(CLOCK_REALTIME, &ts) != 0)
        return -1;
    return static_cast<long long>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

} // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts)
{
    static const ClockGettime real = next<ClockGettime>("clock_gettime");
    if (!real)
        return -1;
    const int rc = real(id, ts);
    if (rc == 0 && ts && isWallClock(id)) {
        g_used.store(true, std::memory_order_relaxed);
        const long long ns = carNs(static_cast<long long>(ts->tv_sec) * kNsPerSecond + ts->tv_nsec);
        ts->tv_sec = toTimeT(ns / kNsPerSecond);
        ts->tv_nsec = static_cast<long>(ns % kNsPerSecond);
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
        const long long us = carNs((static_cast<long long>(tv->tv_sec) * 1000000LL + tv->tv_usec) * 1000) / 1000;
        tv->tv_sec = toTimeT(us / 1000000);
        tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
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

double move(double seconds)
{
    // A clock that this target's time_t cannot carry is refused: the move
    // would otherwise end at the last second of time_t and stop there.
    const long long ns = static_cast<long long>(seconds * kNsPerSecond);
    const long long now = realNowNs();
    long long offset = g_offsetNs.load();
    for (;;) {
        long long wanted = 0;
        long long wall = 0;
        if (now < 0 || __builtin_add_overflow(offset, ns, &wanted) || __builtin_add_overflow(wanted, now, &wall)
            || wall / kNsPerSecond >= static_cast<long long>(std::numeric_limits<time_t>::max())
            || wall / kNsPerSecond <= static_cast<long long>(std::numeric_limits<time_t>::min())) {
            const QDateTime last = QDateTime::fromSecsSinceEpoch(std::numeric_limits<time_t>::max(), Qt::UTC);
            qWarning().noquote() << "world.moveClock: the car's clock cannot be set past" << last.toString(Qt::ISODate)
                                 << "on this target (its time_t ends there); it stays where it was";
            return double(offset) / kNsPerSecond;
        }
        if (g_offsetNs.compare_exchange_weak(offset, wanted))
            return double(wanted) / kNsPerSecond;
    }
}

double offsetSeconds()
{
    return double(g_offsetNs.load()) / kNsPerSecond;
}

void hold(bool held)
{
    const long long now = realNowNs();
    if (now < 0)
        return;
    const long long was = g_heldNs.load();
    if (held && !was) {
        g_heldNs.store(now);
    } else if (!held && was) {
        // On from where it stood: the time it stood still is taken off.
        g_offsetNs.fetch_sub(now - was);
        g_heldNs.store(0);
    }
}

bool held()
{
    return g_heldNs.load() != 0;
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
