#include "VoyantaStamp.h"

namespace {

const char kStampFormat[] = "yyyyMMddhhmmss";
const int kStampLength = 14;
const qint64 kCurrentDateReuseMs = 1000;

} // namespace

QDateTime voyantaStampToDateTime(const QString& text)
{
    if (text.size() == kStampLength) {
        int digits[kStampLength];
        bool allDigits = true;
        for (int i = 0; i < kStampLength && allDigits; ++i) {
            const ushort c = text.at(i).unicode();
            allDigits = c >= '0' && c <= '9';
            digits[i] = c - '0';
        }
        if (allDigits) {
            auto number = [&digits](int at, int width) {
                int value = 0;
                for (int i = at; i < at + width; ++i)
                    value = value * 10 + digits[i];
                return value;
            };
            const QDate date(number(0, 4), number(4, 2), number(6, 2));
            const QTime time(number(8, 2), number(10, 2), number(12, 2));
            if (date.isValid() && time.isValid())
                return QDateTime(date, time, Qt::LocalTime);
        }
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
