// Stand-in `ifconfig`: applies the interface commands the head unit uses to the
// simulated network under the root setting, with the messages and exit codes
// of the Debian net-tools program.
#include "NetState.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace voyanta_nettools;

namespace {

void print(const Interface& i)
{
    if (i.name == "lo")
        std::printf("%s: flags=%s  mtu 65536\n", i.name.c_str(), i.up ? "73<UP,LOOPBACK,RUNNING>" : "8<LOOPBACK>");
    else
        std::printf("%s: flags=%s  mtu 1500\n", i.name.c_str(),
                    i.up ? "4163<UP,BROADCAST,RUNNING,MULTICAST>" : "4098<BROADCAST,MULTICAST>");
    if (!i.inet.empty()) {
        unsigned a = 0, m = 0;
        parseIPv4(i.inet, a);
        parseIPv4(i.mask, m);
        std::printf("        inet %s  netmask %s  broadcast %s\n", i.inet.c_str(), i.mask.c_str(),
                    formatIPv4((a & m) | ~m).c_str());
    }
    if (!i.inet6.empty())
        std::printf("        inet6 %s  prefixlen 64  scopeid 0x0<global>\n", i.inet6.c_str());
    std::printf("\n");
}

// Hands the exit code back to main(), whose return then skips save().
int noDevice(const std::string& name)
{
    std::fprintf(stderr, "%s: ERROR while getting interface flags: No such device\n", name.c_str());
    return 255;
}

int usage()
{
    std::fprintf(stderr, "ifconfig: `--help' gives usage information.\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Journaled before the session opens, so calls that fail later are recorded too, and the entry
    // does not wait for the lock.
    appendJournal(argc, argv);
    Session session;
    State& st = session.state();

    if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "-a") == 0)) {
        for (const Interface& i : st.interfaces) {
            // Here argc == 2 means "-a", which lists downed interfaces as well; a bare call lists
            // those that are up.
            if (argc == 2 || i.up)
                print(i);
        }
        return 0;
    }
    const std::string name = argv[1];
    if (!name.empty() && name[0] == '-')
        return usage();
    // May be null, which the branches below report in their own way. The pointer stays valid
    // through the loop, since that changes routes and fields but does not add or remove
    // interfaces.
    Interface* iface = findInterface(st, name);
    if (argc == 2) {
        if (!iface) {
            std::fprintf(stderr, "%s: error fetching interface information: Device not found\n", name.c_str());
            return 1;
        }
        print(*iface);
        return 0;
    }

    for (int k = 2; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "up") {
            if (!iface)
                return noDevice(name);
            iface->up = true;
        } else if (arg == "down") {
            if (!iface)
                return noDevice(name);
            iface->up = false;
            dropRoutesThrough(st, name); // the kernel drops routes through a downed link
        } else if (arg == "netmask") {
            unsigned m = 0;
            // The bound is tested before argv is read, so a trailing "netmask" ends in the usage
            // message.
            if (k + 1 >= argc || !parseIPv4(argv[k + 1], m)) {
                std::fprintf(stderr, "%s: Unknown host\n", k + 1 < argc ? argv[k + 1] : "netmask");
                return usage();
            }
            if (!iface) {
                std::fprintf(stderr, "SIOCSIFNETMASK: No such device\n");
                return noDevice(name);
            }
            // Steps over the value, which would otherwise be taken as an address in the next
            // round.
            iface->mask = argv[++k];
        } else {
            unsigned a = 0;
            // A word that is no keyword must be a numeric IPv4 address; host names are not looked
            // up.
            if (!parseIPv4(arg, a)) {
                std::fprintf(stderr, "%s: Unknown host\n", arg.c_str());
                return usage();
            }
            if (!iface) {
                std::fprintf(stderr, "SIOCSIFADDR: No such device\n");
                return noDevice(name);
            }
            // Setting an address brings the link up, with the classful mask.
            if (iface->inet != arg)
                dropRoutesThrough(st, name);
            // Giving the same address again keeps the interface's routes but still resets its
            // mask.
            iface->inet = arg;
            iface->mask = classfulMask(a);
            iface->up = true;
        }
    }
    if (!session.save()) {
        std::fprintf(stderr, "ifconfig: cannot store the simulated network in %s\n", stateDir().c_str());
        return 1;
    }
    return 0;
}
