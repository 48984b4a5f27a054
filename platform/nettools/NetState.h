// The simulated network of the stand-in ifconfig/route programs: interfaces
// and gateway routes kept in small text files under the root setting
// (VOYANTA_ROOT), so that a desktop run never touches the machine's network.
// Plain C++: the tools are short-lived programs started by the shell.
#pragma once

#include <string>
#include <vector>

namespace voyanta_nettools {

struct Interface {
    std::string name;
    bool up = false;
    std::string inet;  // IPv4 address, empty when none
    std::string mask;  // IPv4 netmask
    std::string inet6; // one global IPv6 address (/64), empty when none
};

struct Route {
    std::string family;  // "inet" or "inet6"
    std::string gateway; // only default routes through a gateway are kept here
    std::string iface;
};

struct State {
    std::vector<Interface> interfaces;
    std::vector<Route> routes; // as the kernel lists them: IPv4 newest first, IPv6 oldest first
};

// <root>/var/lib/voyanta-platform/net
std::string stateDir();

// Holds the state folder's lock for read-modify-write: tools started from two
// threads of the head unit at once must not lose each other's changes.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    State& state() { return m_state; }
    bool save(); // atomic replace of both files

private:
    int m_lockFd = -1;
    State m_state;
};

// The start of a fresh head unit: loopback and the TBox's usb0 (down, no address).
State initialState();

// Helpers shared by the tools and the control library.
Interface* findInterface(State& state, const std::string& name);
bool parseIPv4(const std::string& text, unsigned& address);
bool parseIPv6(const std::string& text, unsigned char out[16]);
std::string formatIPv4(unsigned address);
std::string classfulMask(unsigned address);
// The up interface whose IPv4 (or IPv6 /64) subnet holds `gateway`; nullptr if none.
const Interface* connectedInterfaceFor(const State& state, const std::string& family, const std::string& gateway);
// Removes the gateway routes through `iface` (interface down or gone).
void dropRoutesThrough(State& state, const std::string& iface);

// Route rows in the form both the control library and the tests compare:
// "default via G dev IF" and "NET/LEN dev IF", IPv4 first, in table order.
std::vector<std::string> describeRoutes(const State& state);

// Appends one line with the program's arguments to <state>/journal.
void appendJournal(int argc, char** argv);

} // namespace voyanta_nettools
