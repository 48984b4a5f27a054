// The login-failure lock: how the failure count grows, how long each count
// locks, the hours the prompt shows, and the bound on any lock end. Pure
// functions; the controller stores the count and the lock end.
#pragma once

#include <QDateTime>

namespace VoyantaLockSchedule {

// No lock lasts longer than this from now, whatever a file says.
constexpr int kMaxLockSeconds = 86400;

// The count after one more failure: past 9 it swings between 9 and 10.
int nextFailCount(int count);

// Seconds a count locks: none up to 2, 30 minutes doubling from 3 to 8
// (computed in single precision, as the hours shown), a day above.
int lockSeconds(int count);

// Hours the lock prompt shows for a count; counts without a lock keep
// `previous`.
float lockHours(int count, float previous);

// `end` bounded to kMaxLockSeconds from `now` (an invalid end stays invalid).
QDateTime boundedLockEnd(const QDateTime& end, const QDateTime& now);

} // namespace VoyantaLockSchedule
