/*
 * Converts usage answers to display texts and stored texts back to a remaining volume, without
 * keeping state. answerField cuts out one comma-separated field, displayText scales such a field
 * to a unit, and remainingMegabytes splits two stored texts into number and unit. Text is parsed
 * by number() throughout, so unreadable input counts as 0.
 */
#include "VoyantaFlowText.h"

#include <cmath>
#include <cstring>

namespace VoyantaFlowText {

double number(const QString& text, bool* isNumber)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(v);
    if (isNumber)
        *isNumber = ok;
    return ok ? v : 0.0;
}

QByteArray displayText(const QByteArray& field)
{
    static const QByteArray kZero("0.0KB");
    bool ok = false;
    const double v = number(QString::fromLatin1(field), &ok);
    if (!ok)
        return kZero;
    if (v < 0)
        return field.size() <= kMaxStoredText ? field : kZero;
    QByteArray text;
    // The unit is chosen before rounding: 1536 gives "1.5GB", 0.5 gives "512.0KB", but 1023.99
    // gives "1024.0MB".
    if (v >= 1024)
        text = QByteArray::number(v / 1024, 'f', 1) + "GB";
    else if (v >= 1)
        text = QByteArray::number(v, 'f', 1) + "MB";
    else
        text = QByteArray::number(v * 1024, 'f', 1) + "KB";
    // A text the configuration would cut is garbage to every later reader.
    return text.size() <= kMaxStoredText ? text : kZero;
}

QByteArray answerField(const char* text, int index)
{
    if (!text || index < 0)
        return QByteArray();
    // strnlen stops at the limit, so a text without a terminator is not read beyond it.
    const QByteArray bounded(text, int(strnlen(text, kMaxAnswerBytes)));
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int comma = bounded.indexOf(',', start);
        if (comma < 0)
            return QByteArray();
        start = comma + 1;
    }
    const int end = bounded.indexOf(',', start);
    // A length of -1 takes the rest, for the last field. "10,20,30" with index 1 has start 3 and
    // end 5, giving "20".
    return bounded.mid(start, end < 0 ? -1 : end - start);
}

double valueWithoutUnit(const QString& text)
{
    // "-1" loses both characters and so yields 0.
    return text.size() >= 2 ? number(text.left(text.size() - 2)) : 0.0;
}

QString unitOf(const QString& text)
{
    return text.right(2);
}

double remainingMegabytes(const QString& total, const QString& used)
{
    const double t = valueWithoutUnit(total);
    const double u = valueWithoutUnit(used);
    const QString tUnit = unitOf(total);
    const QString uUnit = unitOf(used);
    // Both sides are brought to megabytes: "1.5GB" less "512.0MB" is 1536 - 512 = 1024. Use above
    // the total gives a negative result.
    if (tUnit == QLatin1String("GB")) {
        if (uUnit == QLatin1String("GB"))
            return (t - u) * 1024;
        if (uUnit == QLatin1String("MB"))
            return t * 1024 - u;
        if (uUnit == QLatin1String("KB"))
            return t * 1024 - u / 1024;
    } else if (tUnit == QLatin1String("MB")) {
        if (uUnit == QLatin1String("MB"))
            return t - u;
        if (uUnit == QLatin1String("KB"))
            return t - u / 1024;
    } else if (tUnit == QLatin1String("KB")) {
        if (uUnit == QLatin1String("KB"))
            return (t - u) / 1024;
    }
    // Also reached when the total has the smaller unit, as "500.0MB" against "1.2GB".
    return 0.0;
}

} // namespace VoyantaFlowText
