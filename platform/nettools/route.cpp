// Stand-in `route`: lists, adds and deletes the default route of the simulated
// network under the root setting, with the messages and exit codes of the
// Debian net-tools program (7: the kernel refused, 6: not an address, 4: usage).
#include "NetState.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace voyanta_nettools;

namespace {

// Hands back the exit code as well as printing, so every caller can end with `return usage();`.
int usage()
{
    std::fprintf(stderr,
                 "Usage: route [-n] [-A inet|inet6] [add|del] default [gw GATEWAY] [dev IF]\n"
                 "       (simulated network: only the default route can be changed)\n");
    return 4;
}

// The IPv4 table is built straight from the routes and interfaces of the state. The IPv6 table
// takes its default routes from the state too, but its connected networks from the text rows of
// describeRoutes().
void printTable(const State& st, const std::string& family)
{
    const std::vector<std::string> rows = describeRoutes(st);
    if (family == "inet") {
        std::printf("Kernel IP routing table\n");
        std::printf("Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n");
        for (const Route& r : st.routes) {
            if (r.family == "inet")
                std::printf("%-15s %-15s %-15s %-5s %-6d %-2d %7d %s\n", "0.0.0.0", r.gateway.c_str(), "0.0.0.0", "UG",
                            0, 0, 0, r.iface.c_str());
        }
        // Connected networks follow the default routes. An interface gives a row only when it is
        // up, is not the loopback and has both an address and a mask that parse.
        for (const Interface& i : st.interfaces) {
            unsigned a = 0, m = 0;
            if (!i.up || i.name == "lo" || !parseIPv4(i.inet, a) || !parseIPv4(i.mask, m))
                continue;
            std::printf("%-15s %-15s %-15s %-5s %-6d %-2d %7d %s\n", formatIPv4(a & m).c_str(), "0.0.0.0",
                        i.mask.c_str(), "U", 0, 0, 0, i.name.c_str());
        }
        return;
    }
    std::printf("Kernel IPv6 routing table\n");
    std::printf("Destination                    Next Hop                   Flag Met Ref  Use If\n");
    for (const Route& r : st.routes) {
        if (r.family == "inet6")
            std::printf("%-30s %-26s %-4s %-3d %-1d %6d %s\n", "::/0", r.gateway.c_str(), "UG", 1, 1, 0,
                        r.iface.c_str());
    }
    for (const std::string& row : rows) {
        // A colon marks an IPv6 row. Rows that begin with "default" are left out because the loop
        // above has already printed those routes from the state.
        if (row.find(':') != std::string::npos && row.rfind("default", 0) != 0) {
            // The first word of the row is the network and the last one the interface: "fd00::/64
            // dev eth0" would give "fd00::/64" and "eth0".
            const std::string net = row.substr(0, row.find(' '));
            const std::string dev = row.substr(row.rfind(' ') + 1);
            std::printf("%-30s %-26s %-4s %-3d %-1d %6d %s\n", net.c_str(), "::", "U", 256, 1, 0, dev.c_str());
        }
    }
    // The kernel's unreachable default of the loopback, always listed last.
    std::printf("%-30s %-26s %-4s %-3d %-1d %6d %s\n", "::/0", "::", "!n", -1, 1, 0, "lo");
}

bool isDefault(const std::string& target)
{
    return target == "default" || target == "0.0.0.0" || target == "::/0";
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before any parsing, so calls that end in a usage error are passed to the journal too.
    appendJournal(argc, argv);
    std::string family = "inet";
    std::vector<std::string> args;
    // Options may stand anywhere among the words: they are taken out here and the rest keeps its
    // order in `args`. When the family is given more than once, the last one counts.
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "-n" || a == "-e" || a == "-v")
            continue;
        if (a == "-A") {
            if (k + 1 >= argc)
                return usage();
            family = argv[++k];
            if (family != "inet" && family != "inet6")
                return usage();
            continue;
        }
        if (a == "-4" || a == "-6") {
            family = a == "-6" ? "inet6" : "inet";
            continue;
        }
        args.push_back(a);
    }

    Session session;
    // A reference into the session, so the edits below are what session.save() finds. Listing
    // returns without a save.
    State& st = session.state();
    if (args.empty()) {
        printTable(st, family);
        return 0;
    }
    const std::string verb = args[0];
    if (verb != "add" && verb != "del")
        return usage();
    size_t k = 1;
    if (k < args.size() && (args[k] == "-net" || args[k] == "-host"))
        ++k;
    if (k >= args.size() || !isDefault(args[k]))
        return usage();
    ++k;
    std::string gateway, dev;
    // Each keyword consumes the word after it. A keyword at the very end has no value, fails its
    // test and falls through to the usage error. A metric is accepted and dropped.
    for (; k < args.size(); ++k) {
        if (args[k] == "gw" && k + 1 < args.size())
            gateway = args[++k];
        else if (args[k] == "dev" && k + 1 < args.size())
            dev = args[++k];
        else if (args[k] == "metric" && k + 1 < args.size())
            ++k;
        else
            return usage();
    }

    const char* op = verb == "add" ? "SIOCADDRT" : "SIOCDELRT";
    // Checked before the verb is looked at, so a delete with a malformed gateway also ends with 6.
    // The parsed numbers are thrown away: routes keep and compare the gateway as text.
    if (!gateway.empty()) {
        unsigned v4 = 0;
        unsigned char v6[16];
        const bool valid = family == "inet" ? parseIPv4(gateway, v4) : parseIPv6(gateway, v6);
        if (!valid) {
            // The real tool would try to resolve the name; the simulation never
            // does. An IPv4 address in the inet6 family fails its resolver.
            if (family == "inet6" && parseIPv4(gateway, v4))
                std::fprintf(stderr, "%s: Resolver Error 0 (no error)\n", gateway.c_str());
            else
                std::fprintf(stderr, "%s: Unknown host\n", gateway.c_str());
            return 6;
        }
    }

    if (verb == "add") {
        if (gateway.empty())
            return usage();
        // Link-local addresses repeat on every link, so such a gateway says nothing about the
        // interface unless `dev` names it.
        if (family == "inet6" && gateway.rfind("fe80:", 0) == 0 && dev.empty()) {
            std::fprintf(stderr, "%s: Invalid argument\n", op);
            return 7;
        }
        const Interface* through = connectedInterfaceFor(st, family, gateway);
        // `dev` can only confirm the interface found from the gateway, not choose another one.
        if (!through || (!dev.empty() && through->name != dev)) {
            std::fprintf(stderr, "%s: %s\n", op, family == "inet" ? "Network is unreachable" : "No route to host");
            return 7;
        }
        for (const Route& r : st.routes) {
            if (r.family == family && r.gateway == gateway) {
                std::fprintf(stderr, "%s: File exists\n", op);
                return 7;
            }
        }
        // IPv4 lists the newest default first; IPv6 keeps them in the order
        // added (one multipath route), and a delete takes the first listed.
        if (family == "inet6")
            st.routes.push_back(Route{family, gateway, through->name});
        else
            st.routes.insert(st.routes.begin(), Route{family, gateway, through->name});
    } else {
        bool removed = false;
        // An omitted gateway or interface matches everything, so a plain `del default` removes the
        // first listed route of the family. The loop must stop after the erase, which invalidates
        // the iterator.
        for (auto it = st.routes.begin(); it != st.routes.end(); ++it) {
            if (it->family == family && (gateway.empty() || it->gateway == gateway)
                && (dev.empty() || it->iface == dev)) {
                st.routes.erase(it);
                removed = true;
                break;
            }
        }
        if (!removed) {
            std::fprintf(stderr, "%s: No such process\n", op);
            return 7;
        }
    }
    // Refused changes have returned by now, so only a changed state is saved.
    if (!session.save()) {
        std::fprintf(stderr, "route: cannot store the simulated network in %s\n", stateDir().c_str());
        return 1;
    }
    return 0;
}
