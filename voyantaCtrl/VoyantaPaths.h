// Root setting for the plug-in's own file operations. The system's fixed
// absolute paths ("/var/voyanta/", ...) are resolved under the folder named by
// VOYANTA_ROOT (default "/"), so a desktop run or a test never writes outside
// its own folder. Read at every call: the setting may change at run time.
#pragma once

#include <QString>

namespace VoyantaPaths {

// The root folder, "/" when the setting is unset or empty.
QString root();

// `fixedPath` (absolute, as the system names it) under the root. A trailing
// "/" is kept, so directory names stay directory names.
QString resolve(const QString& fixedPath);

} // namespace VoyantaPaths
