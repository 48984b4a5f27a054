/*
 * Keeps one small record per watched file, keyed by inode, and later rewrites the files from those
 * records. begin() seeds the records, the two note functions update them as descriptors are opened
 * or synced, and rollBack() applies and then deletes them. The records are files, so they outlast
 * the killed process and pass its state to the one that rolls back. The hooks work only after
 * install() has set the two folder globals.
 */
#include "PowerCutFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace PowerCutFiles {

namespace {

QByteArray g_undoDir;
QByteArray g_watchedDir; // canonical, no trailing slash
std::mutex g_mutex;
// The hooks open files themselves, and those calls can come back into the hooks. Without this flag
// they would recurse, or lock g_mutex twice on one thread. Being per thread, it leaves other
// threads' calls recorded.
thread_local bool t_inHook = false;

// One record per inode: "D" (written since its last sync) or "S" and the
// content at the last sync. Replaced in one rename, so a kill leaves the old
// record or the new one.
QByteArray recordPath(const QByteArray& undoDir, ino_t inode)
{
    // Keyed by inode, not name, so a record follows its file through a rename: inode 1234 is
    // "conf-1234" under either name.
    return undoDir + "/conf-" + QByteArray::number(qulonglong(inode));
}

bool writeRecord(ino_t inode, const QByteArray& record)
{
    const QByteArray path = recordPath(g_undoDir, inode);
    // The temporary name is the same for every write to an inode, so the hooks hold g_mutex here.
    const QByteArray temporary = path + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, record.constData(), size_t(record.size())) == record.size();
    ::close(fd);
    return ok && ::rename(temporary.constData(), path.constData()) == 0;
}

// The watched regular file behind `fd`, or 0.
ino_t watchedInode(int fd, QByteArray* path)
{
    if (g_watchedDir.isEmpty())
        return 0;
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0)
        return 0;
    const QByteArray name(target, int(n));
    // The added slash keeps out siblings: "/r/etc" must not match "/r/etc2/x".
    if (!name.startsWith(g_watchedDir + '/'))
        return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // Hands back the /proc link, not the file name: opening it reaches the same file even after a
    // rename, with an offset of its own.
    if (path)
        *path = link;
    return st.st_ino;
}

QByteArray canonicalDir(const QString& dir)
{
    // Must come first, since canonicalFilePath() is empty for a missing folder. Links are resolved
    // because /proc shows resolved paths.
    QDir().mkpath(dir);
    return QFile::encodeName(QFileInfo(dir).canonicalFilePath());
}

} // namespace

bool begin(const QString& undoDir, const QString& watchedDir)
{
    // Taken here, not in the process under test: that one may be killed
    // before it has recorded everything.
    if (!QDir().mkpath(undoDir))
        return false;
    discard(undoDir);
    g_undoDir = QFile::encodeName(undoDir);
    for (const QFileInfo& file : QDir(watchedDir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(file.filePath());
        struct stat st;
        if (!f.open(QIODevice::ReadOnly) || ::fstat(f.handle(), &st) != 0 || !writeRecord(st.st_ino, "S" + f.readAll()))
            return false;
    }
    g_undoDir.clear();
    return true;
}

bool install(const QString& undoDir, const QString& watchedDir)
{
    if (!QDir().mkpath(undoDir))
        return false;
    g_undoDir = QFile::encodeName(undoDir);
    // A non-empty value switches the hooks on, so g_undoDir is set before it. Neither is locked,
    // so install() must run before other threads open files.
    g_watchedDir = canonicalDir(watchedDir);
    return true;
}

void noteOpenedForWriting(int fd)
{
    if (t_inHook)
        return;
    t_inHook = true;
    const ino_t inode = watchedInode(fd, nullptr);
    if (inode) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Replaces any synced content recorded earlier, so a kill from here until the next sync
        // rolls back to an empty file.
        writeRecord(inode, "D");
    }
    t_inHook = false;
}

void noteSync(int fd)
{
    if (t_inHook)
        return;
    t_inHook = true;
    QByteArray path;
    const ino_t inode = watchedInode(fd, &path);
    if (inode) {
        // Recorded before the real sync: a kill in between errs on the side
        // of keeping the data, never of losing it.
        QByteArray content;
        const int reader = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            char buffer[8192];
            ssize_t n;
            while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                content.append(buffer, int(n));
            ::close(reader);
            std::lock_guard<std::mutex> lock(g_mutex);
            writeRecord(inode, "S" + content);
        }
    }
    t_inHook = false;
}

int rollBack(const QString& undoDir, const QString& watchedDir, QString* error)
{
    int changed = 0;
    const QByteArray undo = QFile::encodeName(undoDir);
    for (const QFileInfo& file : QDir(watchedDir).entryInfoList(QDir::Files | QDir::Hidden)) {
        struct stat st;
        const QByteArray name = QFile::encodeName(file.filePath());
        if (::stat(name.constData(), &st) != 0)
            continue;
        QFile record(QString::fromLocal8Bit(recordPath(undo, st.st_ino)));
        QByteArray kept; // unsynced or never synced: nothing
        if (record.open(QIODevice::ReadOnly)) {
            const QByteArray content = record.readAll();
            // "Sabc" gives "abc"; "D" leaves it empty.
            if (content.startsWith('S'))
                kept = content.mid(1);
        }
        QFile target(file.filePath());
        if (!target.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + file.filePath();
            // The records stay on failure, so a repeated call can finish: files already restored
            // compare equal and are skipped.
            return -1;
        }
        const bool same = target.readAll() == kept;
        target.close();
        if (same)
            continue;
        // Truncating in place keeps the inode, and with it the match to the record.
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(kept) != kept.size()) {
            *error = QStringLiteral("cannot write ") + file.filePath();
            return -1;
        }
        ++changed;
    }
    discard(undoDir);
    return changed;
}

void discard(const QString& undoDir)
{
    // The pattern also catches a "conf-*.tmp" left by a kill before the rename.
    for (const QString& name : QDir(undoDir).entryList({QStringLiteral("conf-*")}, QDir::Files))
        QFile::remove(undoDir + QLatin1Char('/') + name);
}

} // namespace PowerCutFiles
