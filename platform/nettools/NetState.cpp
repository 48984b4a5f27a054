#include "NetState.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace voyanta_nettools {

namespace {

const char* kInterfacesFile = "interfaces";
const char* kRoutesFile = "routes";
const char* kJournalFile = "journal";
const char* kLockFile = "lock";

std::string joinPath(const std::string& dir, const char* leaf)
{
    return (fs::path(dir) / leaf).string();
}

// The text goes to a neighbouring .tmp file and rename() then swaps it in, so a reader opening the
// path finds the old content or the new, not half a file. The .tmp name is fixed, so writers must
// be kept apart by the Session lock.
bool writeAtomically(const std::string& path, const std::string& content)
{
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose() flushes the buffer, so a full disk may show only here. It is tested first so that
    // the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// "key=value" words after the first one.
std::string field(const std::string& word, const char* key)
{
    const std::string prefix = std::string(key) + "=";
    return word.rfind(prefix, 0) == 0 ? word.substr(prefix.size()) : std::string();
}

// Returns false, with the state untouched, only when the interfaces file cannot be opened. A
// missing routes file just means no routes.
bool loadState(const std::string& dir, State& state)
{
    std::ifstream ifs(joinPath(dir, kInterfacesFile));
    if (!ifs)
        return false;
    state = State();
    std::string line;
    while (std::getline(ifs, line)) {
        std::istringstream words(line);
        Interface iface;
        if (!(words >> iface.name))
            continue;
        std::string w;
        while (words >> w) {
            // Words may come in any order and unknown ones are ignored; a field without a word
            // keeps its default.
            if (w.rfind("up=", 0) == 0)
                iface.up = field(w, "up") == "1";
            else if (w.rfind("inet=", 0) == 0)
                iface.inet = field(w, "inet");
            else if (w.rfind("mask=", 0) == 0)
                iface.mask = field(w, "mask");
            else if (w.rfind("inet6=", 0) == 0)
                iface.inet6 = field(w, "inet6");
        }
        state.interfaces.push_back(iface);
    }
    std::ifstream rfs(joinPath(dir, kRoutesFile));
    while (rfs && std::getline(rfs, line)) {
        std::istringstream words(line);
        Route r;
        if (words >> r.family >> r.gateway >> r.iface)
            state.routes.push_back(r);
    }
    return true;
}

bool prefix64Equal(const unsigned char a[16], const unsigned char b[16])
{
    // The first 8 of the 16 bytes are the /64 network part.
    return std::memcmp(a, b, 8) == 0;
}

} // namespace

std::string stateDir()
{
    const char* root = std::getenv("VOYANTA_ROOT");
    std::string base = (root && *root) ? root : "/";
    // The right-hand part must stay relative: joining an absolute path would discard the root. An
    // unset or empty root means "/".
    return (fs::path(base) / "var/lib/voyanta-platform/net").string();
}

State initialState()
{
    State s;
    Interface lo;
    lo.name = "lo";
    lo.up = true;
    lo.inet = "127.0.0.1";
    lo.mask = "255.0.0.0";
    s.interfaces.push_back(lo);
    Interface usb;
    usb.name = "usb0";
    s.interfaces.push_back(usb);
    return s;
}

Session::Session()
{
    const std::string dir = stateDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    m_lockFd = ::open(joinPath(dir, kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_lockFd >= 0) {
        while (::flock(m_lockFd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    if (!loadState(dir, m_state))
        m_state = initialState();
}

Session::~Session()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

bool Session::save()
{
    const std::string dir = stateDir();
    std::ostringstream ifs;
    for (const Interface& i : m_state.interfaces) {
        ifs << i.name << " up=" << (i.up ? 1 : 0);
        if (!i.inet.empty())
            ifs << " inet=" << i.inet << " mask=" << i.mask;
        if (!i.inet6.empty())
            ifs << " inet6=" << i.inet6;
        ifs << '\n';
    }
    std::ostringstream rfs;
    for (const Route& r : m_state.routes)
        rfs << r.family << ' ' << r.gateway << ' ' << r.iface << '\n';
    // Routes first: a reader that sees the new interfaces sees routes that fit them.
    return writeAtomically(joinPath(dir, kRoutesFile), rfs.str())
           && writeAtomically(joinPath(dir, kInterfacesFile), ifs.str());
}

// The pointer goes into the vector, so adding or removing interfaces makes it invalid.
Interface* findInterface(State& state, const std::string& name)
{
    for (Interface& i : state.interfaces) {
        if (i.name == name)
            return &i;
    }
    return nullptr;
}

bool parseIPv4(const std::string& text, unsigned& address)
{
    in_addr a;
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

bool parseIPv6(const std::string& text, unsigned char out[16])
{
    return inet_pton(AF_INET6, text.c_str(), out) == 1;
}

std::string formatIPv4(unsigned address)
{
    in_addr a;
    a.s_addr = htonl(address);
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

std::string classfulMask(unsigned address)
{
    const unsigned top = address >> 24;
    if (top < 128)
        return "255.0.0.0";
    if (top < 192)
        return "255.255.0.0";
    return "255.255.255.0";
}

// The first match in table order wins, and the result points into the given state. A family other
// than "inet" is handled as IPv6.
const Interface* connectedInterfaceFor(const State& state, const std::string& family, const std::string& gateway)
{
    if (family == "inet") {
        unsigned gw = 0;
        if (!parseIPv4(gateway, gw))
            return nullptr;
        for (const Interface& i : state.interfaces) {
            unsigned addr = 0, mask = 0;
            // An empty address or mask fails to parse, so interfaces without IPv4 drop out here.
            if (!i.up || i.name == "lo" || !parseIPv4(i.inet, addr) || !parseIPv4(i.mask, mask))
                continue;
            if ((addr & mask) == (gw & mask))
                return &i;
        }
        return nullptr;
    }
    unsigned char gw[16];
    if (!parseIPv6(gateway, gw))
        return nullptr;
    for (const Interface& i : state.interfaces) {
        unsigned char addr[16];
        if (i.up && !i.inet6.empty() && parseIPv6(i.inet6, addr) && prefix64Equal(addr, gw))
            return &i;
    }
    return nullptr;
}

void dropRoutesThrough(State& state, const std::string& iface)
{
    std::vector<Route> kept;
    for (const Route& r : state.routes) {
        if (r.iface != iface)
            kept.push_back(r);
    }
    state.routes.swap(kept);
}

std::vector<std::string> describeRoutes(const State& state)
{
    std::vector<std::string> rows;
    for (const char* family : {"inet", "inet6"}) {
        for (const Route& r : state.routes) {
            if (r.family == family)
                rows.push_back("default via " + r.gateway + " dev " + r.iface);
        }
        for (const Interface& i : state.interfaces) {
            if (!i.up || i.name == "lo")
                continue;
            if (std::strcmp(family, "inet") == 0 && !i.inet.empty()) {
                unsigned addr = 0, mask = 0;
                if (!parseIPv4(i.inet, addr) || !parseIPv4(i.mask, mask))
                    continue;
                int len = 0;
                for (unsigned m = mask; m & 0x80000000u; m <<= 1)
                    ++len;
                rows.push_back(formatIPv4(addr & mask) + "/" + std::to_string(len) + " dev " + i.name);
            } else if (std::strcmp(family, "inet6") == 0 && !i.inet6.empty()) {
                unsigned char addr[16];
                if (!parseIPv6(i.inet6, addr))
                    continue;
                // Clearing the last 8 bytes leaves the network, so 2001:db8::5 is listed as
                // 2001:db8::/64.
                std::memset(addr + 8, 0, 8);
                char buf[INET6_ADDRSTRLEN] = {};
                inet_ntop(AF_INET6, addr, buf, sizeof buf);
                rows.push_back(std::string(buf) + "/64 dev " + i.name);
            }
        }
    }
    return rows;
}

void appendJournal(int argc, char** argv)
{
    // Only the file name of the program is kept, so a line reads the same from whichever folder
    // the tool was started. argv[0] must exist.
    std::string line = fs::path(argv[0]).filename().string();
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        line += argv[i];
    }
    // Keep the journal one line per call whatever the arguments hold.
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    line += '\n';
    const std::string dir = stateDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const int fd = ::open(joinPath(dir, kJournalFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t ignored = ::write(fd, line.data(), line.size()); // one write: lines of parallel calls never mix
    (void)ignored;
    ::close(fd);
}

} // namespace voyanta_nettools
