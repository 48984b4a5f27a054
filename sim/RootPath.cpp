/*
 * Turns a path into a canonical one and refuses it unless it lies in the root, testing it once as
 * spelled and once with links resolved.
 */
#include "RootPath.h"

#include <QDir>
#include <QFileInfo>

namespace RootPath {

QString resolveExisting(const QString& root, const QString& path, QString* error)
{
    // Both tests compare text, so a root that is itself reached through a link must be resolved
    // first.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        *error = QStringLiteral("the root folder %1 does not exist").arg(root);
        return {};
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("empty path");
        return {};
    }
    const QString joined = QDir::cleanPath(QDir(canonicalRoot).absoluteFilePath(path));
    // The added slash keeps siblings out: with root /data/app, /data/app2/x shares the prefix but
    // fails. Root "/" needs its own case, since "//" would match no path.
    const auto inside = [&](const QString& p) {
        return p == canonicalRoot || p.startsWith(canonicalRoot + QLatin1Char('/'))
               || canonicalRoot == QLatin1String("/");
    };
    // Check the spelled path first, so "../x" is refused even when it exists.
    if (!inside(joined)) {
        *error = QStringLiteral("%1 is outside the root folder %2").arg(path, canonicalRoot);
        return {};
    }
    const QString canonical = QFileInfo(joined).canonicalFilePath();
    if (canonical.isEmpty()) {
        *error = QStringLiteral("%1 does not exist under the root folder %2").arg(path, canonicalRoot);
        return {};
    }
    if (!inside(canonical)) {
        *error = QStringLiteral("%1 leads outside the root folder %2").arg(path, canonicalRoot);
        return {};
    }
    return canonical;
}

} // namespace RootPath
