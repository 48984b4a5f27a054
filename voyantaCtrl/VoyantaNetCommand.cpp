#include "VoyantaNetCommand.h"

#include "VoyantaLog.h"
#include "VoyantaSettings.h"

#include <QDir>
#include <QFile>
#include <QVector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace VoyantaNetCommand {

namespace {

int exitStatusOf(int waitStatus)
{
    if (waitStatus == -1 || !WIFEXITED(waitStatus))
        return -1;
    return WEXITSTATUS(waitStatus);
}

long elapsedMsSince(const struct timespec& start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Waits for `pid` up to `timeoutMs`; kills it when the time is up.
int waitFor(pid_t pid, int timeoutMs)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return exitStatusOf(status);
        if (r == -1 && errno != EINTR)
            return -1;
        if (elapsedMsSince(start) > timeoutMs) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {}
            return -1;
        }
        struct timespec nap = {0, 2 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
}

} // namespace

int runShell(const char* command, int timeoutMs)
{
    const QString dir = VoyantaSettings::netToolsDir();
    if (dir.isEmpty())
        return exitStatusOf(std::system(command));

    // The tools the setting names must be the ones the shell finds, or a
    // command line would reach the machine's own ifconfig and route.
    QByteArray path = "PATH=" + QFile::encodeName(dir);
    // Qt containers, not std ones: their instantiations stay inside the plug-in.
    QByteArrayList env;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        if (entry.startsWith("PATH="))
            path += ':' + entry.mid(5);
        else
            env.append(entry);
    }
    env.append(path);
    QVector<char*> envp;
    for (QByteArray& entry : env)
        envp.append(entry.data());
    envp.append(nullptr);

    QByteArray sh("sh"), dashC("-c"), line(command ? command : "");
    char* argv[] = {sh.data(), dashC.data(), line.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) {
        qCDebug(lcNet).noquote() << "VoyantaNetCommand::runShell-->>cannot start /bin/sh fail";
        return -1;
    }
    return waitFor(pid, timeoutMs);
}

namespace {

// Starts `tool` (see runTool) with its standard output into `stdoutFd` when
// that is not -1; the child's pid, or -1.
pid_t spawnTool(const char* tool, const QByteArrayList& args, int stdoutFd)
{
    const QString dir = VoyantaSettings::netToolsDir();
    const QByteArray program = dir.isEmpty() ? QByteArray(tool)
                                             : QFile::encodeName(QDir(dir).filePath(QString::fromLatin1(tool)));

    QVector<char*> argv;
    QByteArray argv0(tool);
    argv.append(argv0.data());
    QByteArrayList owned = args; // argv needs writable storage for the spawn
    for (QByteArray& a : owned)
        argv.append(a.data());
    argv.append(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd != -1)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = dir.isEmpty() ? posix_spawnp(&pid, program.constData(), &actions, nullptr, argv.data(), environ)
                                 : posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        qCDebug(lcNet).noquote() << "VoyantaNetCommand::runTool-->>cannot start" << QString::fromLocal8Bit(program)
                                 << "fail";
        return -1;
    }
    return pid;
}

} // namespace

int runTool(const char* tool, const QByteArrayList& args, int timeoutMs)
{
    const pid_t pid = spawnTool(tool, args, -1);
    return pid == -1 ? -1 : waitFor(pid, timeoutMs);
}

int runToolForOutput(const char* tool, const QByteArrayList& args, QByteArray* output, int timeoutMs)
{
    output->clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawnTool(tool, args, fds[1]);
    close(fds[1]);
    if (pid == -1) {
        close(fds[0]);
        return -1;
    }
    // Read to the end while the tool runs: a full pipe would stop it.
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    char buffer[4096];
    for (;;) {
        const long left = timeoutMs - elapsedMsSince(start);
        if (left <= 0)
            break;
        struct pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // end of output
        if (output->size() < kMaxToolOutput)
            output->append(buffer, int(qMin<qint64>(n, kMaxToolOutput - output->size())));
    }
    close(fds[0]);
    return waitFor(pid, int(qMax<long>(0, timeoutMs - elapsedMsSince(start))));
}

namespace {

// inet_pton on the whole text: a NUL or a non-Latin-1 character inside it
// must not let a valid prefix pass.
bool parsesAs(int family, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    unsigned char buf[16];
    if (text.isEmpty() || bytes.contains('\0') || QString::fromLatin1(bytes) != text)
        return false;
    return inet_pton(family, bytes.constData(), buf) == 1;
}

} // namespace

bool isIpv6Address(const QString& text)
{
    return parsesAs(AF_INET6, text);
}

bool isIpAddress(const QString& text)
{
    return parsesAs(AF_INET, text) || parsesAs(AF_INET6, text);
}

bool sameAddress(const QString& a, const QString& b)
{
    for (int family : {AF_INET, AF_INET6}) {
        unsigned char x[16] = {}, y[16] = {};
        const QByteArray ta = a.toLatin1(), tb = b.toLatin1();
        if (parsesAs(family, a) && parsesAs(family, b) && inet_pton(family, ta.constData(), x) == 1
            && inet_pton(family, tb.constData(), y) == 1)
            return std::memcmp(x, y, sizeof x) == 0;
    }
    return false;
}

namespace {

// An interface name as the kernel allows it: 1 to 15 bytes, no blank or slash.
bool isInterfaceName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > 15)
        return false;
    for (char c : name) {
        if (c <= ' ' || c == '/' || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

QList<DefaultRoute> parseDefaultRoutes(const QByteArray& listing, bool ipv6)
{
    QList<DefaultRoute> routes;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // IPv4: Destination Gateway Genmask Flags Metric Ref Use Iface
        // IPv6: Destination Next-Hop Flag Met Ref Use If
        if (f.size() < (ipv6 ? 7 : 8))
            continue;
        const bool isDefault = ipv6 ? f.at(0) == "::/0" : (f.at(0) == "0.0.0.0" && f.at(2) == "0.0.0.0");
        const QByteArray& flags = f.at(ipv6 ? 2 : 3);
        if (!isDefault || !flags.contains('G') || !isInterfaceName(f.last()))
            continue;
        const QString gateway = QString::fromLatin1(f.at(1));
        if (!(ipv6 ? isIpv6Address(gateway) : parsesAs(AF_INET, gateway)) || sameAddress(gateway, QStringLiteral("::")))
            continue;
        routes.append({ipv6, gateway, QString::fromLatin1(f.last())});
    }
    return routes;
}

QList<DefaultRoute> defaultRoutes()
{
    QList<DefaultRoute> routes;
    QByteArray listing;
    if (runToolForOutput("route", {"-n"}, &listing) == 0)
        routes += parseDefaultRoutes(listing, false);
    if (runToolForOutput("route", {"-n", "-A", "inet6"}, &listing) == 0)
        routes += parseDefaultRoutes(listing, true);
    return routes;
}

} // namespace VoyantaNetCommand
