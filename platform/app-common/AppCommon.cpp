/*
 * Keeps one identifier in a file and gives it out through a small C interface, with a second set
 * of functions to store, read back and remove it. Both sides go through the same file reader and
 * nothing is cached, so a stored or cleared identifier shows in the next query.
 */
#include "app_common.h"

#include "VoyantaRoot.h"
#include "sim/app_common_sim.h"

#include <QLoggingCategory>

#include <glib.h>
#include <glib/gstdio.h>

#include <cstring>
#include <string>

Q_LOGGING_CATEGORY(lcAppCommon, "voyanta.platform.common", QtWarningMsg)

struct app_common {
    int reserved;
};

namespace {

constexpr size_t kIdentifierBufferSize = 20;

// The stored identifier up to its first NUL; false when none is stored.
bool readIdentifier(std::string& out)
{
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(VoyantaPlatform::uniqueIdPath().c_str(), &contents, &length, &error)) {
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
            qCWarning(lcAppCommon) << "unique identifier unreadable:" << error->message;
        g_clear_error(&error);
        return false;
    }
    out.assign(contents, strnlen(contents, length));
    g_free(contents);
    return true;
}

} // namespace

extern "C" {

int app_common_attach(app_common_t** handle)
{
    if (!handle)
        return -1;
    *handle = new app_common{0};
    return 0;
}

void app_common_dettach(app_common_t* handle)
{
    delete handle;
}

// The handle is only checked for null.
int app_common_get_unique_identifier(app_common_t* handle, char* buffer)
{
    if (!handle || !buffer)
        return -1;
    std::string identifier;
    if (!readIdentifier(identifier))
        return -1; // nothing stored: the buffer stays as the caller left it
    // At most 19 bytes are copied, which leaves one of the caller's 20 for a terminator.
    const size_t copied = VoyantaPlatform::copyUtf8Bounded(buffer, identifier.data(), identifier.size(),
                                                           kIdentifierBufferSize - 1);
    if (copied < identifier.size())
        qCWarning(lcAppCommon) << "unique identifier of" << identifier.size() << "bytes cut to" << copied;
    return 0;
}

} // extern "C"

namespace VoyantaSim {
namespace Common {

void setStoredIdentifier(const QByteArray& identifier)
{
    const std::string path = VoyantaPlatform::uniqueIdPath();
    gchar* dir = g_path_get_dirname(path.c_str());
    // g_file_set_contents does not create directories, so the parent has to exist first.
    g_mkdir_with_parents(dir, 0755);
    g_free(dir);
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), identifier.constData(), identifier.size(), &error)) {
        qCWarning(lcAppCommon) << "storing the unique identifier failed:" << error->message;
        g_clear_error(&error);
    }
}

// A null array means nothing is stored; a stored empty identifier gives an empty array that is not
// null.
QByteArray storedIdentifier()
{
    std::string identifier;
    if (!readIdentifier(identifier))
        return QByteArray();
    return QByteArray(identifier.data(), static_cast<int>(identifier.size()));
}

void clearStoredIdentifier()
{
    g_unlink(VoyantaPlatform::uniqueIdPath().c_str());
}

} // namespace Common
} // namespace VoyantaSim
