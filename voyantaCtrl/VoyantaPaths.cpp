/*
 * Joins a fixed path to the configured root, or hands it back untouched when the root is "/".
 */
#include "VoyantaPaths.h"

#include <QDir>
#include <QtGlobal>

namespace VoyantaPaths {

QString root()
{
    const QString value = qEnvironmentVariable("VOYANTA_ROOT");
    return value.isEmpty() ? QStringLiteral("/") : value;
}

QString resolve(const QString& fixedPath)
{
    const QString base = root();
    if (base == QLatin1String("/"))
        return fixedPath;
    QString joined = QDir::cleanPath(base + QLatin1Char('/') + fixedPath);
    // cleanPath strips the trailing slash: with root "/tmp/t", "/var/voyanta/" would become
    // "/tmp/t/var/voyanta".
    if (fixedPath.endsWith(QLatin1Char('/')) && !joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    return joined;
}

} // namespace VoyantaPaths
