#include "VoyantaNetCommand.h"

#include "VoyantaLog.h"
#include "VoyantaSettings.h"

#include <QDir>
#include <QFile>
#include <QVector>

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace VoyantaNetCommand {

namespace {

int exitStatusOf(int waitStatus)
{
    if (waitStatus == -1 || !WIFEXITED(waitStatus))
        return -1;
    return WEXITSTATUS(waitStatus);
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
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs > timeoutMs) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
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

int runTool(const char* tool, const QByteArrayList& args, int timeoutMs)
{
    const QString dir = VoyantaSettings::netToolsDir();
    const QByteArray program = dir.isEmpty() ? QByteArray(tool) : QFile::encodeName(QDir(dir).filePath(QString::fromLatin1(tool)));

    QVector<char*> argv;
    QByteArray argv0(tool);
    argv.append(argv0.data());
    QByteArrayList owned = args; // argv needs writable storage for the spawn
    for (QByteArray& a : owned)
        argv.append(a.data());
    argv.append(nullptr);

    pid_t pid = -1;
    const int rc = dir.isEmpty() ? posix_spawnp(&pid, program.constData(), nullptr, nullptr, argv.data(), environ)
                                 : posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        qCDebug(lcNet).noquote() << "VoyantaNetCommand::runTool-->>cannot start" << QString::fromLocal8Bit(program)
                                 << "fail";
        return -1;
    }
    return waitFor(pid, timeoutMs);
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

} // namespace VoyantaNetCommand
