// Local time stamps in the text form the message tables store
// ("yyyyMMddhhmmss").
#pragma once

#include <QDateTime>
#include <QString>

// The stamp as a local date-time; invalid for a text that is no stamp.
// Gives what QDateTime::fromString(text, "yyyyMMddhhmmss") gives, but reads
// the common case (14 digits) directly: the generic parser costs several
// time-zone look-ups per call, and every list row and every push parses
// stamps.
QDateTime voyantaStampToDateTime(const QString& text);

// Today's local date. Reading the local time costs time-zone look-ups and a
// list read asks once per row, so the answer is reused for up to a second
// (never across a clock step backwards).
QDate voyantaCurrentLocalDate();

// Seconds since the epoch of a stamp read as local time, without the
// time-zone look-ups of mktime (which, with TZ unset, checks the zone file
// on every call): true only for a stamp in 1971-2037 that names a wall-clock
// time that exists in the local zone. False sends the caller to the exact
// path (voyantaStampToDateTime), which also handles gaps and other years.
bool voyantaStampToEpoch(const QString& text, qint64* secondsSinceEpoch);

// The display text of a stored stamp ("hh:mm" on `today` or later,
// "hh:mm:ss/dd.MM.yyyy" on an earlier day), built from the stamp's own
// digits when voyantaStampToEpoch accepts it. False: use the generic path.
bool voyantaStampDisplayText(const QString& text, const QDate& today, QString* display);
