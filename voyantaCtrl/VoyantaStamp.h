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
