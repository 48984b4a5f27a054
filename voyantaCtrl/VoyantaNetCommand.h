// Running the network tools (ifconfig, route) for the TBox link and the
// default route. Fixed command lines go through the system shell; a command
// that carries a value read from outside is started directly with an argument
// vector, so no shell ever interprets that value. Both wait for the tool and
// are safe to call from any thread (the hardware-event thread runs them too).
#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>

namespace VoyantaNetCommand {

// system(command): the tool's exit status (0 on success), or -1 when the shell
// could not be run or the tool died by a signal. With VOYANTA_NET_TOOLS set,
// the shell runs with that directory first on its search path (and is killed
// after `timeoutMs`), so the command line reaches the tools the setting names.
int runShell(const char* command, int timeoutMs = 10000);

// Starts `tool` from the directory named by VOYANTA_NET_TOOLS (the search path
// when unset) with `args`, without a shell. The tool's exit status, or -1 when
// it could not be started, was killed, or ran longer than `timeoutMs`.
int runTool(const char* tool, const QByteArrayList& args, int timeoutMs = 10000);

// runTool with the tool's standard output (at most kMaxToolOutput bytes kept)
// in `output`.
constexpr int kMaxToolOutput = 64 * 1024;
int runToolForOutput(const char* tool, const QByteArrayList& args, QByteArray* output, int timeoutMs = 10000);

// A default route through a gateway, as the route tool lists it.
struct DefaultRoute {
    bool ipv6 = false;
    QString gateway;
    QString iface;
};

// The default routes through a gateway in a listing of `route -n` (IPv4) or
// `route -n -A inet6` (IPv6), in the listing's order. Rows whose gateway or
// interface is no plain address or name are left out: they are handed to the
// route tool again.
QList<DefaultRoute> parseDefaultRoutes(const QByteArray& listing, bool ipv6);

// Every default route through a gateway now, IPv4 first.
QList<DefaultRoute> defaultRoutes();

// True when `text` is a numeric IPv4 or IPv6 address (no names, no scope, no
// surrounding text), the only gateway texts handed to the route tool.
bool isIpAddress(const QString& text);
bool isIpv6Address(const QString& text);
// Two address texts name the same address ("2001:DB8::1", "2001:db8:0::1").
bool sameAddress(const QString& a, const QString& b);

} // namespace VoyantaNetCommand
