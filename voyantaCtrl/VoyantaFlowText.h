// Data-usage texts: the service reports megabytes as decimal numbers, the
// configuration keeps display texts such as "1.5GB", and the HMI state follows
// from the remaining volume. One helper for every caller.
#pragma once

#include <QByteArray>
#include <QString>

namespace VoyantaFlowText {

// The longest display text the configuration gives back whole (its value
// buffer holds 19 bytes and the terminator).
constexpr int kMaxStoredText = 19;

// `text` as a number; 0 when it is not a number or not finite.
double number(const QString& text, bool* isNumber = nullptr);

// Display text of a field of megabytes: >= 1024 "x.xGB", >= 1 "x.xMB",
// >= 0 "x.xKB" (x 1024); a negative number keeps the field's text ("-1").
// A field that is not a number, overflows or would not fit the stored value
// counts as 0 and gives "0.0KB".
QByteArray displayText(const QByteArray& field);

// Field `index` (0-based) of the usage answer text, read over at most the
// first kMaxAnswerBytes bytes; empty when absent.
constexpr int kMaxAnswerBytes = 256;
QByteArray answerField(const char* text, int index);

// Remaining volume in megabytes from the stored total and used texts, by
// their two-letter units; 0 for any pair the table does not know.
double remainingMegabytes(const QString& total, const QString& used);

// The number of a stored text without its two-letter unit ("1.5GB" -> 1.5).
double valueWithoutUnit(const QString& text);
QString unitOf(const QString& text);

} // namespace VoyantaFlowText
