#include "CVoyantaConf.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "VoyantaLog.h"
#include "VoyantaPaths.h"

// The file layouts are part of the format: two readers locate sections by
// position (AccountList first, LoginFailInfo second).
const char default_conf[] =
    "[AccountList]\n"
    "name0=\n"
    "name1=\n"
    "name2=\n"
    "name3=\n"
    "name4=\n"
    "name5=\n"
    "name6=\n"
    "name7=\n"
    "name8=\n"
    "name9=\n"
    "\n"
    "[LoginFailInfo]\n"
    "locktime=19691231000000\n"
    "failcount=0\n"
    "[AutoLoginSet]\n"
    "state=\n"
    "[MobileData]\n"
    "mobileDatastatus=1\n"
    "[InternetUsage]\n"
    "currentflow=-1\n"
    "totalflow=-1\n"
    "[InternetWarning]\n"
    "warningvalue=-1\n"
    "[AutoDisconnect]\n"
    "disconnectvalue=-1\n"
    "status=1\n"
    "[NetWorkType]\n"
    "type=2\n";

const char default_conf_vin[] =
    "[Vin]\n"
    "vinStatus=0\n"
    "vinCode=\n"
    "vinForMd5=\n";

// Any value other than VincodeCfg gives the main file's name. The constructor picks the template
// by the same test, which keeps name and template paired.
const char* CVoyantaConf::fileName(File file)
{
    return file == VincodeCfg ? "vincode.cfg" : "voyanta.cfg";
}

CVoyantaConf::CVoyantaConf(File file, const char* openFailLine) : m_file(file)
{
    const char* templateText = file == VincodeCfg ? default_conf_vin : default_conf;
    qor_conf_t* handle = nullptr;
    if (qor_conf_open(&handle, fileName(file), templateText) != 0 || !handle) {
        if (openFailLine)
            qCDebug(lcConf).noquote() << openFailLine;
        else if (file == VincodeCfg)
            qCDebug(lcConf).noquote() << "open VINCODECFGFILE  faile----------------------------->>";
        else
            qCDebug(lcConf).noquote() << "CVoyantaCtrl::CreatLoginAccountListForWithout---->creat VOYANTACFGFILE faile";
        // A file the service cannot parse would fail every access for good:
        // it is set aside (nothing in it is lost) and the service makes a
        // new one from the template.
        handle = nullptr;
        if (!setDamagedFileAside(file) || qor_conf_open(&handle, fileName(file), templateText) != 0 || !handle)
            return;
        ++s_recreations;
        qCDebug(lcConf).noquote() << "CVoyantaConf-->>" << fileName(file) << "made anew from its template";
    }
    m_handle = handle;
}

int CVoyantaConf::s_recreations = 0;

int CVoyantaConf::recreations()
{
    return s_recreations;
}

bool CVoyantaConf::setDamagedFileAside(File file)
{
    // Where the configuration service keeps the files on this system.
    const QString path = VoyantaPaths::resolve(QStringLiteral("/etc/voyanta/") + QLatin1String(fileName(file)));
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false; // missing, a folder, or not ours to read: nothing to set aside
    const QString aside = path + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    if (!QFile::rename(path, aside)) {
        qCDebug(lcConf).noquote() << "CVoyantaConf-->>cannot set" << path << "aside, fail";
        return false;
    }
    qCDebug(lcConf).noquote() << "CVoyantaConf-->>unreadable" << fileName(file) << "kept as" << aside;
    return true;
}

CVoyantaConf::~CVoyantaConf()
{
    close();
}

void CVoyantaConf::close()
{
    if (!m_handle)
        return;
    // The member is cleared before the service is called, so a second close(), such as the
    // destructor's after an explicit one, returns at the first test.
    qor_conf_t* handle = m_handle;
    m_handle = nullptr;
    if (qor_conf_save_and_close(handle) != 0)
        qCDebug(lcConf).noquote() << "CVoyantaConf::close-->>save" << fileName(m_file) << "fail";
    if (m_groups) {
        qor_conf_release_groups(handle, m_groups);
        m_groups = nullptr;
        m_groupCount = 0;
    }
}

bool CVoyantaConf::loadGroups(const char* failLine)
{
    // A repeated call keeps the list already fetched, so names handed out by group() stay valid
    // until close() releases them. A failed fetch is not remembered and is tried again.
    if (m_groups)
        return true;
    if (!m_handle)
        return false;
    char** groups = nullptr;
    size_t count = 0;
    if (qor_conf_get_groups(m_handle, &groups, &count) != 0 || !groups) {
        qCDebug(lcConf).noquote() << (failLine ? failLine : "get  VOYANTACFGFILE groupsinfo fail");
        return false;
    }
    m_groups = groups;
    m_groupCount = count;
    return true;
}

const char* CVoyantaConf::group(int position) const
{
    // The sign is tested before the cast, since -1 as a size_t would become a huge number.
    if (!m_groups || position < 0 || static_cast<size_t>(position) >= m_groupCount)
        return nullptr;
    return m_groups[position];
}

bool CVoyantaConf::readString(const char* group, const char* key, char* buffer, size_t size, const char* failLine)
{
    if (!buffer || size < kValueBufferSize) {
        qCDebug(lcConf).noquote() << "CVoyantaConf::readString-->>buffer of" << size << "bytes for" << key
                                  << "too small fail";
        return false;
    }
    std::memset(buffer, 0, size);
    if (!m_handle)
        return false; // the open failure has been logged; the access is skipped
    if (!group || qor_conf_get_value_string(m_handle, group, key, buffer) != 0) {
        // A failed read yields an empty text, never a partial one.
        std::memset(buffer, 0, size);
        if (failLine)
            qCDebug(lcConf).noquote() << failLine;
        else
            qCDebug(lcConf).noquote() << "CVoyantaConf::readString-->>" << fileName(m_file)
                                      << (group ? group : "(none)") << key << "fail";
        return false;
    }
    buffer[size - 1] = '\0';
    return true;
}

bool CVoyantaConf::readInt(const char* group, const char* key, int* value, const char* failLine)
{
    int read = 0;
    if (!m_handle)
        return false;
    if (!group || qor_conf_get_value_integer(m_handle, group, key, &read) != 0) {
        if (failLine)
            qCDebug(lcConf).noquote() << failLine;
        else
            qCDebug(lcConf).noquote() << "CVoyantaConf::readInt-->>" << fileName(m_file) << (group ? group : "(none)")
                                      << key << "fail";
        return false;
    }
    if (value)
        *value = read;
    return true;
}

bool CVoyantaConf::writeString(const char* group, const char* key, const char* value, const char* failLine)
{
    if (!m_handle)
        return false;
    if (!group || qor_conf_set_value_string(m_handle, group, key, value ? value : "") != 0) {
        if (failLine)
            qCDebug(lcConf).noquote() << failLine;
        else
            qCDebug(lcConf).noquote() << "CVoyantaConf::writeString-->>" << fileName(m_file)
                                      << (group ? group : "(none)") << key << "fail";
        return false;
    }
    return true;
}

bool CVoyantaConf::writeInt(const char* group, const char* key, int value, const char* failLine)
{
    if (!m_handle)
        return false;
    if (!group || qor_conf_set_value_integer(m_handle, group, key, value) != 0) {
        if (failLine)
            qCDebug(lcConf).noquote() << failLine;
        else
            qCDebug(lcConf).noquote() << "CVoyantaConf::writeInt-->>" << fileName(m_file) << (group ? group : "(none)")
                                      << key << "fail";
        return false;
    }
    return true;
}
