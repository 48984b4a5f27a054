// The one way the plug-in touches its two configuration files. An object is
// one access: the constructor opens the file (the configuration service
// creates a missing file from its template), the reads and writes go straight
// to the service, and the destructor saves, closes and releases the group
// list. Nothing is cached between accesses.
//
//     CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
//     char value[20];
//     conf.readString("MobileData", "mobileDatastatus", value, sizeof value);
//
// Every failure is logged; an access whose open failed reads nothing (buffers
// stay zeroed, integers keep their fallback) and writes nothing. A file that
// exists but cannot be opened is kept aside as "<name>.damaged-<time>" and
// the access goes on with a fresh copy of the template.
#pragma once

#include <cstddef>

#include "qor.h"

// Templates handed to the service on every open.
extern const char default_conf[];     // "voyanta.cfg"
extern const char default_conf_vin[]; // "vincode.cfg"

class CVoyantaConf
{
public:
    enum File { VoyantaCfg, VincodeCfg };

    // `openFailLine` replaces the file's standard failure line when given.
    explicit CVoyantaConf(File file, const char* openFailLine = nullptr);
    ~CVoyantaConf();

    CVoyantaConf(const CVoyantaConf&) = delete;
    CVoyantaConf& operator=(const CVoyantaConf&) = delete;

    bool isOpen() const { return m_handle != nullptr; }

    // The section names in file order, fetched once per access.
    bool loadGroups(const char* failLine = nullptr);
    int groupCount() const { return static_cast<int>(m_groupCount); }
    // Section name at `position`, null when out of range or not loaded.
    const char* group(int position) const;

    // The smallest value buffer: the service is not told the buffer's size
    // and writes a value of up to 19 bytes and its terminator.
    static constexpr size_t kValueBufferSize = QOR_CONF_VALUE_MAX;
    // Zero-fills `buffer` (at least kValueBufferSize bytes), reads the value
    // into it and ends it with a NUL in its last byte whatever the service
    // wrote.
    bool readString(const char* group, const char* key, char* buffer, size_t size, const char* failLine = nullptr);
    // `value` is left unchanged when the read fails.
    bool readInt(const char* group, const char* key, int* value, const char* failLine = nullptr);
    bool writeString(const char* group, const char* key, const char* value, const char* failLine = nullptr);
    bool writeInt(const char* group, const char* key, int value, const char* failLine = nullptr);

    // Saves, closes and releases now; the destructor then does nothing.
    void close();

    static const char* fileName(File file);

    // How many times a file that the service could not open was set aside
    // and made anew from its template in this process. What a reader finds
    // in such a file is the template, not what was stored before.
    static int recreations();

private:
    static bool setDamagedFileAside(File file);
    static int s_recreations;

    File m_file;
    qor_conf_t* m_handle = nullptr;
    char** m_groups = nullptr;
    size_t m_groupCount = 0;
};
