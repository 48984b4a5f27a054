#include "SimClock.h"

#include <atomic>
#include <ctime>
#include <dlfcn.h>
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

} // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts)
{
    static const ClockGettime real = next<ClockGettime>("clock_gettime");
    if (!real)
        return -1;
    const int rc = real(id, ts);
    if (rc == 0 && ts && isWallClock(id)) {
        g_used.store(true, std::memory_order_relaxed);
        const long long ns = carNs(ts->tv_sec * kNsPerSecond + ts->tv_nsec);
        ts->tv_sec = static_cast<time_t>(ns / kNsPerSecond);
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
        const long long us = carNs((tv->tv_sec * 1000000LL + tv->tv_usec) * 1000) / 1000;
        tv->tv_sec = static_cast<time_t>(us / 1000000);
        tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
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

double move(double seconds)
{
    const long long ns = static_cast<long long>(seconds * kNsPerSecond);
    return double(g_offsetNs.fetch_add(ns) + ns) / kNsPerSecond;
}

double offsetSeconds()
{
    return double(g_offsetNs.load()) / kNsPerSecond;
}

void hold(bool held)
{
    static const ClockGettime real = next<ClockGettime>("clock_gettime");
    struct timespec ts = {};
    if (!real || real(CLOCK_REALTIME, &ts) != 0)
        return;
    const long long now = ts.tv_sec * kNsPerSecond + ts.tv_nsec;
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
