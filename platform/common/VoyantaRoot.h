// Root folder of the stand-ins' files. Every fixed absolute path of the
// system ("/var/database/voyanta.db", "/etc/voyanta/...") lives under the
// folder named by VOYANTA_ROOT (default "/"), so that tests and the desktop
// host never write outside a folder of their own. Read on every call: a test
// may point the root at a fresh folder at any time.
#pragma once

#include <cstdlib>
#include <string>

namespace VoyantaPlatform {

inline std::string rootDir()
{
    const char* root = std::getenv("VOYANTA_ROOT");
    if (!root || !*root)
        return "/";
    return root;
}

// Resolves an absolute system path under the root. Relative paths are left
// as they are (they already name a place chosen by the caller).
inline std::string underRoot(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::string root = rootDir();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        return path;
    return root + path;
}

// Directory that holds the configuration service's files.
inline std::string confDir()
{
    return underRoot("/etc/voyanta");
}

// Where the diagnostics service stores the head unit's unique identifier
// and where the common service reads it back.
inline std::string uniqueIdPath()
{
    return underRoot("/var/lib/voyanta-platform/unique_id");
}

// Copies at most `maxBytes` bytes of `text` (of length `length`) and a
// terminator into `out`, backing off so that no UTF-8 sequence is split.
// Returns the number of text bytes written. `out` must hold maxBytes + 1.
inline size_t copyUtf8Bounded(char* out, const char* text, size_t length, size_t maxBytes)
{
    size_t n = length < maxBytes ? length : maxBytes;
    if (n < length) {
        // Byte n starts the part that does not fit; if it continues a
        // sequence, that sequence's lead byte and tail go too.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = text[i];
    out[n] = '\0';
    return n;
}

} // namespace VoyantaPlatform
