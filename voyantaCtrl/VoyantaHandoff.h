// Order of a platform callback and its handler, stated for ThreadSanitizer.
//
// A platform thread hands every callback to the HMI thread through a blocking
// queued connection: all the thread did before the emission (building the
// record behind the void*) happens before the slot runs, and all the slot did
// happens before the emission returns (after which the platform frees the
// record). Qt provides that order with its own mutexes and semaphores, which
// ThreadSanitizer cannot see because the system's Qt is not built with it.
// In a ThreadSanitizer build these two guards state that order; in every
// other build they are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VOYANTA_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VOYANTA_TSAN_HANDOFF 1
#endif
#endif

#ifdef VOYANTA_TSAN_HANDOFF
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace VoyantaHandoff {

#ifdef VOYANTA_TSAN_HANDOFF
// One synchronisation point for every delivery: they are handled one at a
// time on the HMI thread anyway.
inline void* syncPoint()
{
    static char point;
    return &point;
}
#endif

// On the platform thread, around the emission.
class PlatformSide
{
public:
#ifdef VOYANTA_TSAN_HANDOFF
    PlatformSide()
    {
        __tsan_release(syncPoint());
    }
    ~PlatformSide()
    {
        __tsan_acquire(syncPoint());
    }
#else
    PlatformSide() {}
#endif
    PlatformSide(const PlatformSide&) = delete;
    PlatformSide& operator=(const PlatformSide&) = delete;
};

// On the HMI thread, around the slot body.
class HmiSide
{
public:
#ifdef VOYANTA_TSAN_HANDOFF
    HmiSide()
    {
        __tsan_acquire(syncPoint());
    }
    ~HmiSide()
    {
        __tsan_release(syncPoint());
    }
#else
    HmiSide() {}
#endif
    HmiSide(const HmiSide&) = delete;
    HmiSide& operator=(const HmiSide&) = delete;
};

} // namespace VoyantaHandoff
