/*
 * Builds SQL text in one left-to-right pass over the statement, copying its own quoted parts as
 * they stand and turning numbered parameters into literals. Inserted values are not scanned again,
 * so a "?1" inside a value stays text.
 */
#include "VoyantaSql.h"

QString voyantaSqlQuote(const QString& text)
{
    const int nul = text.indexOf(QChar(0));
    QString literal = nul < 0 ? text : text.left(nul);
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

QString voyantaSqlBind(const QString& statement, const QVariantList& params)
{
    QString bound;
    bound.reserve(statement.size());
    QChar quoteChar; // the quote of the statement's own literal or name we are in
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (!quoteChar.isNull()) {
            // A doubled quote inside stays inside; the pair is copied as it stands.
            if (c == quoteChar)
                quoteChar = QChar();
            bound += c;
            continue;
        }
        // Also reopens after a doubled quote: in 'it''s' the second quote closes the literal and
        // the third opens it again at once.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoteChar = c;
            bound += c;
            continue;
        }
        if (c != QLatin1Char('?')) {
            bound += c;
            continue;
        }
        // Takes the whole run of digits, so ?12 means parameter 12, not ?1 followed by a 2.
        int end = i + 1;
        while (end < statement.size() && statement.at(end).isDigit())
            ++end;
        bool ok = false;
        const int number = statement.mid(i + 1, end - i - 1).toInt(&ok);
        if (!ok || number < 1 || number > params.size())
            return QString();
        const QVariant& value = params.at(number - 1);
        bound += value.isValid() ? voyantaSqlQuote(value.toString()) : QStringLiteral("NULL");
        // The loop's ++i then moves to the first character after the digits.
        i = end - 1;
    }
    return bound;
}
