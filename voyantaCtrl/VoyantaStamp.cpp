#include "VoyantaStamp.h"

#include <atomic>
#include <ctime>

namespace {

const char kStampFormat[] = "yyyyMMddhhmmss";
const int kStampLength = 14;
const qint64 kCurrentDateReuseMs = 1000;

// The 14 digits of a stamp; false for any other text.
bool stampDigits(const QString& text, int digits[kStampLength])
{
    if (text.size() != kStampLength)
        return false;
    for (int i = 0; i < kStampLength; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        digits[i] = c - '0';
    }
    return true;
}

int stampNumber(const int digits[kStampLength], int at, int width)
{
    int value = 0;
    for (int i = at; i < at + width; ++i)
        value = value * 10 + digits[i];
    return value;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// The zone offset found last: nearly every stamp shares it, so one
// localtime_r (which, unlike mktime, does not look at the zone file again)
// confirms the guess.
std::atomic<long> g_lastOffset{0};

} // namespace

bool voyantaStampToEpoch(const QString& text, qint64* secondsSinceEpoch)
{
    int digits[kStampLength];
    if (!stampDigits(text, digits))
        return false;
    const int year = stampNumber(digits, 0, 4);
    const int month = stampNumber(digits, 4, 2);
    const int day = stampNumber(digits, 6, 2);
    const int hour = stampNumber(digits, 8, 2);
    const int minute = stampNumber(digits, 10, 2);
    const int second = stampNumber(digits, 12, 2);
    // Qt treats years outside the 32-bit time_t range its own way; those
    // take the exact path, as do invalid dates and times.
    if (year < 1971 || year > 2037 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return false;
    const qint64 wall = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    long offset = g_lastOffset.load(std::memory_order_relaxed);
    // Around a transition the first guess may name the other side; a time in
    // a gap never matches and goes to the exact path.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const time_t t = time_t(wall - offset);
        std::tm local{};
        if (!localtime_r(&t, &local))
            return false;
        if (local.tm_year == year - 1900 && local.tm_mon == month - 1 && local.tm_mday == day && local.tm_hour == hour
            && local.tm_min == minute && local.tm_sec == second) {
            g_lastOffset.store(offset, std::memory_order_relaxed);
            *secondsSinceEpoch = qint64(t);
            return true;
        }
        if (local.tm_gmtoff == offset)
            return false;
        offset = local.tm_gmtoff;
    }
    return false;
}

bool voyantaStampDisplayText(const QString& text, const QDate& today, QString* display)
{
    qint64 seconds = 0;
    if (!today.isValid() || !voyantaStampToEpoch(text, &seconds))
        return false;
    const QChar* d = text.constData(); // yyyyMMddhhmmss
    const QDate date(text.midRef(0, 4).toInt(), text.midRef(4, 2).toInt(), text.midRef(6, 2).toInt());
    if (today.daysTo(date) < 0) {
        const QChar out[] = {d[8], d[9], ':',  d[10], d[11], ':',  d[12], d[13], '/', d[6],
                             d[7], '.',  d[4], d[5],  '.',   d[0], d[1],  d[2],  d[3]};
        *display = QString(out, int(sizeof out / sizeof out[0]));
    } else {
        const QChar out[] = {d[8], d[9], ':', d[10], d[11]};
        *display = QString(out, int(sizeof out / sizeof out[0]));
    }
    return true;
}

QDateTime voyantaStampToDateTime(const QString& text)
{
    int digits[kStampLength];
    if (stampDigits(text, digits)) {
        const QDate date(stampNumber(digits, 0, 4), stampNumber(digits, 4, 2), stampNumber(digits, 6, 2));
        const QTime time(stampNumber(digits, 8, 2), stampNumber(digits, 10, 2), stampNumber(digits, 12, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::LocalTime);
    }
    // Anything else gets the generic parser's answer.
    return QDateTime::fromString(text, QString::fromLatin1(kStampFormat));
}

QDate voyantaCurrentLocalDate()
{
    // Used on the HMI thread only.
    static qint64 readAt = 0;
    static QDate today;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!today.isValid() || now < readAt || now - readAt >= kCurrentDateReuseMs) {
        today = QDate::currentDate();
        readAt = now;
    }
    return today;
}
