// The wall clock of the simulated car. voyanta-sim provides the C library's
// wall-clock reads itself (clock_gettime for CLOCK_REALTIME, gettimeofday,
// time), so the plug-in, Qt and everything else in the process read the
// system's time plus an offset that the world may move, as a driver who sets
// the car's clock would. Monotonic clocks (timers, time-outs) are untouched.
#pragma once

#include <QtGlobal>

namespace SimClock {

// Moves the wall clock by `seconds` (negative: back; fractions too); returns
// the offset from the system's time now. A move to a time the target's time_t
// cannot hold (past 2038-01-19 where it has 32 bits, armhf) is refused with a
// warning and leaves the offset.
double move(double seconds);
double offsetSeconds();
// Holds the wall clock where it is (it reads the same until moved) or lets it
// run on from where it stood.
void hold(bool held);
bool held();
// True when the process's wall-clock reads come through here (the symbols
// are exported by the executable and resolved to it).
bool active();

} // namespace SimClock
