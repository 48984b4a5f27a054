/*
 * Fills in a copy of the template by replacing whole lines of text, and lists a template's groups
 * and keys by scanning it line by line.
 */
#include "VoyantaCfgTemplate.h"

namespace VoyantaCfgTemplate {

QByteArray voyantaCfg(const QStringList& names, int failcount, const QString& locktime, const QString& autoLoginState)
{
    QString text = QString::fromLatin1(kVoyantaCfg);
    for (int i = 0; i < 10; ++i) {
        const QString key = QStringLiteral("\nname%1=").arg(i);
        // The newlines on both sides limit the match to a line with an empty value. Past the end
        // of the list value(i) gives an empty string, so with two names the slots name2 to name9
        // stay empty.
        text.replace(key + QLatin1Char('\n'), key + names.value(i) + QLatin1Char('\n'));
    }
    text.replace(QStringLiteral("\nlocktime=19691231000000\n"), QStringLiteral("\nlocktime=%1\n").arg(locktime));
    text.replace(QStringLiteral("\nfailcount=0\n"), QStringLiteral("\nfailcount=%1\n").arg(failcount));
    text.replace(QStringLiteral("\nstate=\n"), QStringLiteral("\nstate=%1\n").arg(autoLoginState));
    return text.toUtf8();
}

QVector<QPair<QString, QStringList>> groupsAndKeys(const char* templateText)
{
    QVector<QPair<QString, QStringList>> groups;
    for (const QString& line : QString::fromLatin1(templateText).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            groups.append({line.mid(1, line.size() - 2), QStringList()});
        else if (line.contains(QLatin1Char('=')) && !groups.isEmpty())
            groups.last().second.append(line.section(QLatin1Char('='), 0, 0));
    }
    return groups;
}

} // namespace VoyantaCfgTemplate
