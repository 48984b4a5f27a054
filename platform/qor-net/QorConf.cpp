// Configuration files of the platform: sectioned text files parsed with
// GKeyFile. Saving rewrites only the lines of values that changed and keeps
// every other byte of the file (order, blank lines, comments) as it was, so
// a file created from its template stays in the template's layout.
#include "qor.h"

#include "QorLog.h"
#include "VoyantaRoot.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One open file in two forms: `keyFile` holds the current values and answers the getters, while
// `text` stays as it was loaded. serialize() merges them, with `changed` telling it which lines to
// rewrite. The handle owns the key file until qor_conf_save_and_close() frees both.
struct qor_conf {
    GKeyFile* keyFile = nullptr;
    std::string path;
    std::string text;                                      // the file as loaded
    std::set<std::pair<std::string, std::string>> changed; // (group, key)
};

namespace {

// The name is appended to the configuration directory, so a slash or ".." would lead out of it.
// The cast to unsigned matters: where char is signed, the bytes of a UTF-8 letter are negative and
// would count as control characters.
bool isBareFileName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    }
    return true;
}

// A bracket inside the name would end the "[group]" header early when the file is read again.
bool isGroupName(const char* group)
{
    if (!group || !*group)
        return false;
    for (const char* p = group; *p; ++p) {
        if (*p == '[' || *p == ']' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    }
    return true;
}

// Refuses names that would not read back as the same key: '#' starts a comment, '=' ends the key,
// a bracket can look like a header, and outer spaces are trimmed away.
bool isKeyName(const char* key)
{
    // The empty test has to come before the last one, which would otherwise index the byte before
    // the string.
    if (!key || !*key || *key == '#' || *key == ' ' || key[std::strlen(key) - 1] == ' ')
        return false;
    for (const char* p = key; *p; ++p) {
        if (*p == '=' || *p == '[' || *p == ']' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    }
    return true;
}

// The file is replaced as a whole, so a failed write leaves the old content in place. Failures are
// logged here; callers only pass on the result.
bool writeFileDurably(const std::string& path, const std::string& data)
{
    GError* error = nullptr;
    const gboolean ok = g_file_set_contents_full(path.c_str(), data.data(), static_cast<gssize>(data.size()),
                                                 static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT
                                                                                    | G_FILE_SET_CONTENTS_DURABLE),
                                                 0644, &error);
    if (!ok) {
        qCWarning(lcQorConf).noquote() << "qor_conf: writing" << QString::fromStdString(path)
                                       << "failed:" << (error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return ok;
}

// A save writes "<name>.XXXXXX" beside the file and renames it over the file;
// a process killed in between leaves that temporary file behind. Saves run
// inside the call that makes them, so at open no save of this file is under
// way and every such file is stale.
void removeStaleTemporaries(const std::string& dir, const char* fileName)
{
    GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
    if (!listing)
        return;
    const size_t nameLength = std::strlen(fileName);
    while (const gchar* entry = g_dir_read_name(listing)) {
        // Seven is the dot plus six characters: for "net.conf" (8 bytes) a candidate such as
        // "net.conf.A1b2C3" has 15. Testing the length first also keeps the index of the dot
        // within the entry.
        if (std::strlen(entry) != nameLength + 7 || std::strncmp(entry, fileName, nameLength) != 0
            || entry[nameLength] != '.')
            continue;
        bool templateChars = true;
        for (const gchar* p = entry + nameLength + 1; *p; ++p)
            templateChars = templateChars && g_ascii_isalnum(*p);
        // A suffix with any other character, as in "net.conf.my-old", is not a temporary name and
        // the file stays.
        if (!templateChars)
            continue;
        const std::string path = dir + "/" + entry;
        // A file that cannot be removed is passed over; the open goes on regardless.
        if (g_unlink(path.c_str()) == 0)
            qCDebug(lcQorConf).noquote() << "qor_conf_open: removed the stale temporary file"
                                         << QString::fromStdString(path);
    }
    g_dir_close(listing);
}

// Drops a trailing '\r' as well, so lines of a CRLF file are recognised like any others. The
// result serves for recognition only; serialize() writes from the untrimmed line.
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Gives the value as the file spells it, with escapes left in, which is the form needed for
// writing a line and for comparing. A missing key and an empty value both give "", so callers that
// must tell them apart ask for the key separately.
std::string rawValue(GKeyFile* kf, const std::string& group, const std::string& key)
{
    gchar* v = g_key_file_get_value(kf, group.c_str(), key.c_str(), nullptr);
    std::string out = v ? v : "";
    g_free(v);
    return out;
}

// Keys of `group` that the file text does not hold yet (set for the first time).
void appendNewKeys(const qor_conf* conf, const std::string& group,
                   const std::set<std::pair<std::string, std::string>>& written, std::string& out)
{
    // Lines before the first header belong to no group.
    if (group.empty())
        return;
    gsize n = 0;
    gchar** keys = g_key_file_get_keys(conf->keyFile, group.c_str(), &n, nullptr);
    for (gsize i = 0; keys && i < n; ++i) {
        // `written` holds the keys already met in the text, changed or not; without this test they
        // would appear twice.
        if (written.count({group, keys[i]}))
            continue;
        out += keys[i];
        out += '=';
        out += rawValue(conf->keyFile, group, keys[i]);
        out += '\n';
    }
    g_strfreev(keys);
}

// The saved text: the loaded text with changed values replaced in place,
// keys new to a group appended after its last key, new groups at the end.
std::string serialize(const qor_conf* conf)
{
    std::string out;
    std::string pending; // blank and comment lines not yet placed
    std::string group;
    std::set<std::string> groupsSeen;
    std::set<std::pair<std::string, std::string>> written;

    const std::string& text = conf->text;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const bool terminated = end != std::string::npos;
        // A last line without a newline is copied without one.
        if (!terminated)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        const std::string eol = terminated ? "\n" : "";
        pos = terminated ? end + 1 : end;

        const std::string stripped = trim(line);
        if (stripped.empty() || stripped[0] == '#') {
            // Comments above a group header belong to that group.
            pending += line + eol;
            continue;
        }
        if (stripped[0] == '[') {
            // The order matters: new keys of the group that ends here go before the held-back
            // lines. With y=2 added to group a, "[a] / x=1 / blank / [b]" becomes "[a] / x=1 / y=2
            // / blank / [b]", so the blank line still separates the groups.
            appendNewKeys(conf, group, written, out);
            out += pending;
            pending.clear();
            const size_t close = stripped.find(']');
            // For "[wifi]" the bracket is at index 5, so four characters from index 1 give "wifi".
            group = stripped.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            groupsSeen.insert(group);
            out += line + eol;
            continue;
        }
        // The next line is a key line, so the comments held back stay directly above it.
        out += pending;
        pending.clear();
        // Searched in the untrimmed line, because the position is used below to cut that same
        // line.
        const size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? std::string() : trim(line.substr(0, eq));
        if (!key.empty() && conf->changed.count({group, key})) {
            const bool cr = !line.empty() && line.back() == '\r';
            // Everything up to and including '=' is kept, then the new value follows at once:
            // "mode = 1" changed to 2 becomes "mode =2". A '\r' before the newline is put back so
            // that the line ending does not change.
            out += line.substr(0, eq + 1) + rawValue(conf->keyFile, group, key) + (cr ? "\r" : "") + eol;
        } else {
            out += line + eol;
        }
        if (!key.empty())
            written.insert({group, key});
    }
    appendNewKeys(conf, group, written, out);
    out += pending;

    gsize n = 0;
    gchar** groups = g_key_file_get_groups(conf->keyFile, &n);
    for (gsize i = 0; groups && i < n; ++i) {
        // What remains are groups made by a setter since the file was opened.
        if (groupsSeen.count(groups[i]))
            continue;
        // A new header must begin on a line of its own, even when the loaded text did not end with
        // a newline.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += std::string("[") + groups[i] + "]\n";
        appendNewKeys(conf, groups[i], written, out);
    }
    g_strfreev(groups);
    return out;
}

// The common gate of the getters and setters: after it, handle, group and key can be used without
// further tests. `what` is the caller's name for the log.
bool checkAccess(qor_conf_t* handle, const char* group, const char* key, const char* what)
{
    if (!handle || !handle->keyFile) {
        qCWarning(lcQorConf) << what << "without an open handle";
        return false;
    }
    if (!isGroupName(group) || !isKeyName(key)) {
        qCWarning(lcQorConf).noquote() << what << "with an invalid group or key name"
                                       << QString::fromUtf8(group ? group : "(null)")
                                       << QString::fromUtf8(key ? key : "(null)");
        return false;
    }
    return true;
}

// Records (group, key) as changed when the stored text differs from before.
void noteChange(qor_conf_t* handle, const char* group, const char* key, const std::string& before, bool existed)
{
    // Read back after the set, so both sides are compared in stored form. Setting a value to what
    // it already was records nothing. `existed` is needed for a new key with an empty value, where
    // both texts are "".
    const std::string after = rawValue(handle->keyFile, group, key);
    if (!existed || after != before)
        handle->changed.insert({group, key});
}

} // namespace

extern "C" {

// Returns 0 with a handle that the caller must give to qor_conf_save_and_close(), or -1 with
// `*handle` set to null. The template is used only when the file does not exist yet.
int qor_conf_open(qor_conf_t** handle, const char* file_name, const char* default_text)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    if (!isBareFileName(file_name)) {
        qCWarning(lcQorConf).noquote() << "qor_conf_open: not a bare file name:"
                                       << QString::fromUtf8(file_name ? file_name : "(null)");
        return -1;
    }
    const std::string dir = VoyantaPlatform::confDir();
    if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) {
        qCWarning(lcQorConf).noquote() << "qor_conf_open: cannot create" << QString::fromStdString(dir) << ":"
                                       << std::strerror(errno);
        return -1;
    }
    const std::string path = dir + "/" + file_name;
    removeStaleTemporaries(dir, file_name);

    std::string text;
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        text.assign(contents, length);
        g_free(contents);
    } else {
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        // Any failure other than a missing file ends the open, so a file that exists but cannot be
        // read is not replaced by the template.
        if (!missing || !default_text) {
            qCWarning(lcQorConf).noquote() << "qor_conf_open: cannot read" << QString::fromStdString(path) << ":"
                                           << (missing ? "missing and no template" : error->message);
            g_clear_error(&error);
            return -1;
        }
        // Also sets `error` back to null, which GLib requires before the parse below uses it
        // again.
        g_clear_error(&error);
        text = default_text;
        if (!writeFileDurably(path, text))
            return -1;
        qCDebug(lcQorConf).noquote() << "qor_conf_open: created" << QString::fromStdString(path) << "from its template";
    }

    GKeyFile* keyFile = g_key_file_new();
    if (!g_key_file_load_from_data(keyFile, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        // The file is left as it is: nothing in it is lost by a failed open.
        qCWarning(lcQorConf).noquote() << "qor_conf_open: malformed file" << QString::fromStdString(path) << ":"
                                       << error->message;
        g_clear_error(&error);
        g_key_file_free(keyFile);
        return -1;
    }

    auto* conf = new qor_conf;
    conf->keyFile = keyFile;
    conf->path = path;
    // Moved only now, since the parse above still needed the text.
    conf->text = std::move(text);
    *handle = conf;
    return 0;
}

// The list is a separate allocation that the caller frees with qor_conf_release_groups(). `count`
// may be null, as the list itself ends with a null pointer.
int qor_conf_get_groups(qor_conf_t* handle, char*** groups, size_t* count)
{
    if (!handle || !handle->keyFile || !groups)
        return -1;
    gsize n = 0;
    *groups = g_key_file_get_groups(handle->keyFile, &n);
    if (count)
        *count = n;
    return *groups ? 0 : -1;
}

// `value` must have room for QOR_CONF_VALUE_MAX bytes. When -1 is returned the buffer has not been
// touched, so a default placed there beforehand survives. A value that is too long is cut and
// still counts as success.
int qor_conf_get_value_string(qor_conf_t* handle, const char* group, const char* key, char* value)
{
    // The caller's buffer size is not passed: never more than the documented bound.
    const size_t size = QOR_CONF_VALUE_MAX;
    if (!value || !checkAccess(handle, group, key, "qor_conf_get_value_string"))
        return -1;
    GError* error = nullptr;
    // Unlike rawValue(), this resolves escapes such as "\n" and "\s". Errors other than the
    // encoding one, a missing key for example, are not retried.
    gchar* text = g_key_file_get_string(handle->keyFile, group, key, &error);
    if (!text && g_error_matches(error, G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_UNKNOWN_ENCODING)) {
        // Not UTF-8 (a file edited elsewhere): hand the stored bytes over as they are.
        g_clear_error(&error);
        text = g_key_file_get_value(handle->keyFile, group, key, &error);
    }
    if (!text) {
        qCDebug(lcQorConf).noquote() << "qor_conf_get_value_string:" << group << key << ":" << error->message;
        g_clear_error(&error);
        return -1;
    }
    const size_t length = std::strlen(text);
    // One byte of the bound is left for the terminating NUL.
    const size_t copied = VoyantaPlatform::copyUtf8Bounded(value, text, length, size - 1);
    if (copied < length)
        qCDebug(lcQorConf).noquote() << "qor_conf_get_value_string:" << group << key << "cut from" << length << "to"
                                     << copied << "bytes";
    g_free(text);
    return 0;
}

int qor_conf_get_value_integer(qor_conf_t* handle, const char* group, const char* key, int* value)
{
    if (!value || !checkAccess(handle, group, key, "qor_conf_get_value_integer"))
        return -1;
    GError* error = nullptr;
    const gint read = g_key_file_get_integer(handle->keyFile, group, key, &error);
    // The error has to be tested, not the number: 0 is returned on failure but is also a valid
    // value.
    if (error) {
        // An empty value ("state=") is no number: the caller keeps its own.
        qCDebug(lcQorConf).noquote() << "qor_conf_get_value_integer:" << group << key << ":" << error->message;
        g_clear_error(&error);
        return -1;
    }
    *value = read;
    return 0;
}

// Changes the value in memory only; the file follows in qor_conf_save_and_close().
int qor_conf_set_value_string(qor_conf_t* handle, const char* group, const char* key, const char* value)
{
    if (!value || !checkAccess(handle, group, key, "qor_conf_set_value_string"))
        return -1;
    // The old state must be taken before the set, which overwrites it.
    const gboolean existed = g_key_file_has_key(handle->keyFile, group, key, nullptr);
    const std::string before = rawValue(handle->keyFile, group, key);
    // Escapes the text for storage, so a newline in the value does not break the line structure of
    // the file.
    g_key_file_set_string(handle->keyFile, group, key, value);
    noteChange(handle, group, key, before, existed);
    return 0;
}

int qor_conf_set_value_integer(qor_conf_t* handle, const char* group, const char* key, int value)
{
    if (!checkAccess(handle, group, key, "qor_conf_set_value_integer"))
        return -1;
    const gboolean existed = g_key_file_has_key(handle->keyFile, group, key, nullptr);
    const std::string before = rawValue(handle->keyFile, group, key);
    g_key_file_set_integer(handle->keyFile, group, key, value);
    noteChange(handle, group, key, before, existed);
    return 0;
}

// Frees the handle whatever the result, so it must not be used again, not even to retry: after -1
// from a failed write the changes are gone.
int qor_conf_save_and_close(qor_conf_t* handle)
{
    if (!handle)
        return -1;
    int rc = 0;
    // Without a recorded change the file is not written at all.
    if (handle->keyFile && !handle->changed.empty()) {
        if (!writeFileDurably(handle->path, serialize(handle)))
            rc = -1;
    }
    if (handle->keyFile)
        g_key_file_free(handle->keyFile);
    delete handle;
    return rc;
}

int qor_conf_release_groups(qor_conf_t* handle, char** groups)
{
    // Callers release the list after closing the handle, so the handle is
    // never looked at here.
    (void)handle;
    // Accepts null, so a list that was never filled can be released too.
    g_strfreev(groups);
    return 0;
}

} // extern "C"
