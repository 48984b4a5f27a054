// SQL text for the database service, which takes statements as text only:
// every value from outside becomes a string literal through one quoting.
#pragma once

#include <QString>
#include <QVariantList>

// `text` as an SQL string literal: in single quotes, each single quote
// doubled; nothing else is changed. A platform C string ends at its first
// NUL, and so does the literal: the text after a NUL is dropped, never the
// rest of the statement.
QString voyantaSqlQuote(const QString& text);

// `statement` with each parameter ?1 .. ?n outside the statement's own
// literals replaced by the literal of params[n - 1] (an invalid QVariant as
// NULL, anything else by its text). A null QString when the statement names
// a parameter that `params` does not hold, or a '?' without a number.
QString voyantaSqlBind(const QString& statement, const QVariantList& params);
