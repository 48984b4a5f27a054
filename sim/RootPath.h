// Paths that a script names are confined to the root folder.
#pragma once

#include <QString>

namespace RootPath {

// Resolves `path` (relative to `root`, or absolute) to the canonical path of an
// existing file inside `root`. Symbolic links are followed before the check,
// so a link that points out of the root is refused as well. Returns an empty
// string and sets `error` when the path is outside the root or does not exist.
QString resolveExisting(const QString& root, const QString& path, QString* error);
// The same for a path that need not exist yet: the part of it that exists by
// its canonical path (inside `root`), the rest as spelled.
QString resolveInside(const QString& root, const QString& path, QString* error);
// True when `path` (clean, absolute) is `canonicalRoot` or lies under it.
bool isInside(const QString& canonicalRoot, const QString& path);

} // namespace RootPath
