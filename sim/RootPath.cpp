/*
 * Turns a path into an absolute one and refuses it when it lies outside a given root. Both
 * resolvers check twice: spelledInside() judges the text once "." and ".." are worked out, then
 * the resolver judges the canonical path, in which links are followed. An empty return means
 * refused, and `error` must point to a string because it is written without a null test.
 */
#include "RootPath.h"

#include <QDir>
#include <QFileInfo>

namespace RootPath {

namespace {

// `path` spelled under the canonical root, refused when it leads out of it;
// empty with `error` set otherwise.
QString spelledInside(const QString& root, const QString& path, QString* canonicalRoot, QString* error)
{
    *canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot->isEmpty()) {
        *error = QStringLiteral("the root folder %1 does not exist").arg(root);
        return {};
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("empty path");
        return {};
    }
    // An absolute `path` is taken as it is and not appended to the root, so it has to start with
    // the root's canonical spelling to pass.
    const QString joined = QDir::cleanPath(QDir(*canonicalRoot).absoluteFilePath(path));
    // The spelled path first, so "../x" is refused even when it exists.
    if (!isInside(*canonicalRoot, joined)) {
        *error = QStringLiteral("%1 is outside the root folder %2").arg(path, *canonicalRoot);
        return {};
    }
    return joined;
}

} // namespace

// The added slash keeps siblings out: with root /srv/r, /srv/r/a is inside and /srv/r2 is not. For
// root "/" the prefix would be "//", which no clean path starts with, hence the last case.
bool isInside(const QString& canonicalRoot, const QString& path)
{
    return path == canonicalRoot || path.startsWith(canonicalRoot + QLatin1Char('/'))
           || canonicalRoot == QLatin1String("/");
}

QString resolveInside(const QString& root, const QString& path, QString* error)
{
    QString canonicalRoot;
    const QString joined = spelledInside(root, path, &canonicalRoot, error);
    if (joined.isEmpty())
        return {};
    // The part that exists by its real path, the rest as spelled.
    QString existing = joined;
    QString rest;
    // Moves names from the end into `rest` until what is left exists. For /srv/r/a/b/c.txt where
    // only /srv/r/a exists, `rest` grows from "/c.txt" to "/b/c.txt".
    while (QFileInfo(existing).canonicalFilePath().isEmpty()) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (!isInside(canonicalRoot, canonical)) {
        *error = QStringLiteral("%1 leads outside the root folder %2").arg(path, canonicalRoot);
        return {};
    }
    return canonical + rest;
}

QString resolveExisting(const QString& root, const QString& path, QString* error)
{
    QString canonicalRoot;
    const QString joined = spelledInside(root, path, &canonicalRoot, error);
    if (joined.isEmpty())
        return {};
    const QString canonical = QFileInfo(joined).canonicalFilePath();
    if (canonical.isEmpty()) {
        *error = QStringLiteral("%1 does not exist under the root folder %2").arg(path, canonicalRoot);
        return {};
    }
    if (!isInside(canonicalRoot, canonical)) {
        *error = QStringLiteral("%1 leads outside the root folder %2").arg(path, canonicalRoot);
        return {};
    }
    return canonical;
}

} // namespace RootPath
