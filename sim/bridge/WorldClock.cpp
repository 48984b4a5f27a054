// world.* controls of the car's wall clock (see SimClock.h): the clock set
// forward or back, as a driver or a lost battery would.
#include "WorldBridge.h"

#include "SimClock.h"

#include <QObject>

class WorldClock : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "clockOffset clockHeld clockMovable")
public:
    using QObject::QObject;

    // Moves the wall clock by `seconds` (negative: back) and returns the
    // offset from the system's time now. Timers keep running as they were.
    Q_INVOKABLE double moveClock(double seconds) { return SimClock::move(seconds); }
    Q_INVOKABLE double clockOffset() { return SimClock::offsetSeconds(); }
    // The wall clock stands still (true: every read gives the same time until
    // it is moved) or runs on from where it stood (false), so that a test sets
    // exactly how much time a driver's action took.
    Q_INVOKABLE void holdClock(bool held) { SimClock::hold(held); }
    Q_INVOKABLE bool clockHeld() { return SimClock::held(); }
    // False when this build cannot move the clock (its reads do not come
    // through the host).
    Q_INVOKABLE bool clockMovable() { return SimClock::active(); }
};

VOYANTA_WORLD_AREA("clock", WorldClock)

#include "WorldClock.moc"
