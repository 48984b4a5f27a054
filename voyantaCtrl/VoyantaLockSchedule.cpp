/*
 * Maps a failure count to its lock time and caps lock ends; lockSeconds and lockHours must keep
 * the same count limits to agree.
 */
#include "VoyantaLockSchedule.h"

#include <cmath>

namespace VoyantaLockSchedule {

int nextFailCount(int count)
{
    return count > 9 ? 9 : count + 1;
}

int lockSeconds(int count)
{
    if (count <= 2)
        return 0;
    // Count 3 gives 1800 s, count 8 gives 32 * 1800 = 57600 s.
    if (count <= 8)
        return static_cast<int>(std::pow(2.0f, float(count - 3)) * 1800.0f);
    return kMaxLockSeconds;
}

float lockHours(int count, float previous)
{
    if (count >= 3 && count <= 8)
        return std::pow(2.0f, float(count - 3)) * 0.5f;
    if (count > 8)
        return 24.0f;
    return previous;
}

QDateTime boundedLockEnd(const QDateTime& end, const QDateTime& now)
{
    if (!end.isValid())
        return end;
    const QDateTime latest = now.addSecs(kMaxLockSeconds);
    return end > latest ? latest : end;
}

} // namespace VoyantaLockSchedule
