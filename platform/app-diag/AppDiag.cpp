/*
 * Stores the unique identifier on disk and answers VIN requests from that same file. A VIN request
 * tries the stored identifier first, then a value given to setTestVin, then the VOYANTA_TEST_VIN
 * setting and last a built-in VIN, so a non-null buffer gets 17 characters in each case. The test
 * VIN is shared state behind a mutex, while the file is read afresh for each request.
 */
#include "app_diag.h"

#include "VoyantaRoot.h"
#include "sim/app_common_sim.h"

#include <QLoggingCategory>

#include <glib.h>
#include <glib/gstdio.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

Q_LOGGING_CATEGORY(lcAppDiag, "voyanta.platform.diag", QtWarningMsg)

namespace {

constexpr size_t kVinLength = 17;
// Used when neither the stored identifier nor the setting gives a VIN.
constexpr char kFallbackTestVin[] = "VYNTA000000000001";

std::atomic<int> g_attachCount{0};

struct TestVin {
    std::mutex mutex;
    bool set = false;
    std::string vin;
};

TestVin& testVinState()
{
    // Created on first use and never deleted, so code that still runs during process exit can lock
    // the mutex.
    static TestVin* t = new TestVin;
    return *t;
}

std::string configuredTestVin()
{
    TestVin& t = testVinState();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.set)
            return t.vin;
    }
    const char* setting = std::getenv("VOYANTA_TEST_VIN");
    if (setting && std::strlen(setting) == kVinLength)
        return setting;
    // An unset or empty setting falls back silently; one of, say, 16 characters is reported first.
    if (setting && *setting)
        qCWarning(lcAppDiag) << "VOYANTA_TEST_VIN is no 17-character VIN; the built-in test VIN is used";
    return kFallbackTestVin;
}

} // namespace

extern "C" {

int app_diag_attach(void)
{
    ++g_attachCount;
    return 0;
}

int app_diag_set_unique_identifier(const char* identifier)
{
    if (!identifier)
        return -1;
    const std::string path = VoyantaPlatform::uniqueIdPath();
    gchar* dir = g_path_get_dirname(path.c_str());
    const int made = g_mkdir_with_parents(dir, 0755);
    g_free(dir);
    if (made != 0) {
        qCWarning(lcAppDiag) << "app_diag_set_unique_identifier: cannot create its folder:" << std::strerror(errno);
        return -1;
    }
    GError* error = nullptr;
    // Atomic and durable: a reader sees the old identifier or the new one.
    if (!g_file_set_contents_full(path.c_str(), identifier, static_cast<gssize>(std::strlen(identifier)),
                                  static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT
                                                                     | G_FILE_SET_CONTENTS_DURABLE),
                                  0644, &error)) {
        qCWarning(lcAppDiag) << "app_diag_set_unique_identifier: failed:" << error->message;
        g_clear_error(&error);
        return -1;
    }
    return 0;
}

int app_diag_get_vin_identifier(char* buffer)
{
    if (!buffer)
        return -1;
    std::string vin;
    gchar* contents = nullptr;
    gsize length = 0;
    // No error is asked for: an unreadable file leaves vin empty, and the length test below then
    // turns to the test VIN.
    if (g_file_get_contents(VoyantaPlatform::uniqueIdPath().c_str(), &contents, &length, nullptr)) {
        vin.assign(contents, strnlen(contents, length));
        g_free(contents);
    }
    // Length alone decides. A stored identifier of 17 bytes is used as the VIN whatever its
    // characters, and one of 16 or 20 bytes gives way to the test VIN.
    if (vin.size() != kVinLength)
        vin = configuredTestVin();
    // The caller's buffer must hold 18 bytes. vin has exactly 17 here from either source, which
    // keeps this copy inside it.
    std::memcpy(buffer, vin.data(), kVinLength);
    buffer[kVinLength] = '\0';
    return 0;
}

} // extern "C"

namespace VoyantaSim {
namespace Common {

void setTestVin(const QByteArray& vin)
{
    TestVin& t = testVinState();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Refusing other lengths keeps the rule that t.vin has 17 bytes once t.set is true, which the
    // copy in app_diag_get_vin_identifier relies on. A refused call leaves an earlier test VIN in
    // force.
    if (vin.size() != static_cast<int>(kVinLength)) {
        qCWarning(lcAppDiag) << "setTestVin: a VIN has 17 characters, got" << vin.size() << "; ignored";
        return;
    }
    t.set = true;
    t.vin = vin.toStdString();
}

QByteArray testVin()
{
    return QByteArray::fromStdString(configuredTestVin());
}

} // namespace Common
} // namespace VoyantaSim
