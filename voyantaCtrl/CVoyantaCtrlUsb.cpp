// Controller side of the USB picture source: the browsing methods forward to
// the platform link; sending copies the selected picture into the library's
// own folder and hands the copy to the message manager.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrl_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CVoyantaImage.h"
#include "CVoyantaLib.h"
#include "CVoyantaMsgManage.h"
#include "VoyantaLog.h"
#include "VoyantaPaths.h"

namespace {

// Longest file name the file systems take, in bytes.
constexpr int kMaxFileNameBytes = 255;

// `name` as one plain file name: any directory part is dropped, and so are
// control characters (NUL included); blanks and punctuation stay. Empty when
// nothing usable is left ("", ".", "..").
QString plainFileName(const QString& name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        cleaned.append(c);
    }
    cleaned = cleaned.section(QLatin1Char('/'), -1);
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return QString();
    // Too long for a file name: shorten the stem, keep the extension.
    if (cleaned.toUtf8().size() > kMaxFileNameBytes) {
        const int dot = cleaned.lastIndexOf(QLatin1Char('.'));
        QString ext = dot > 0 ? cleaned.mid(dot) : QString();
        if (ext.toUtf8().size() > 16)
            ext.clear();
        QString stem = dot > 0 && !ext.isEmpty() ? cleaned.left(dot) : cleaned;
        // (reliability) A name that fits holds at most 255 UTF-16 units: cut
        // there first, so that a megabyte-long name from a stick costs no
        // more than a short one in the loop below.
        if (stem.size() > kMaxFileNameBytes)
            stem.truncate(kMaxFileNameBytes);
        while (!stem.isEmpty() && (stem + ext).toUtf8().size() > kMaxFileNameBytes) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
                stem.chop(1);
        }
        cleaned = stem + ext;
    }
    return cleaned;
}

// The local file behind a location as media-hub gives it (a file:// URI or
// a plain absolute path), as the file system's own bytes: a name that is not
// UTF-8 travels percent-encoded in the URI and is opened by those bytes.
QByteArray localFileOf(const QString& location)
{
    if (location.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(location);
        if (!url.isLocalFile())
            return QByteArray();
        return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    }
    return QDir::isAbsolutePath(location) ? QFile::encodeName(location) : QByteArray();
}

// The name for the n-th copy of `name` (n from 1): the name itself, then
// "stem (n).ext", shortened to stay a valid file name.
QString candidateName(const QString& name, int n)
{
    if (n <= 1)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    while (!stem.isEmpty() && (stem + suffix + ext).toUtf8().size() > kMaxFileNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix + ext;
}

// The canonical path of an existing `path` (bytes), empty when there is none.
QByteArray canonicalPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    const QByteArray out = real ? QByteArray(real) : QByteArray();
    std::free(real);
    return out;
}

// A picture file on the stick, opened for reading: only a regular file
// whose real path lies inside the stick's folder, never through a link as
// its last part, and without blocking (a FIFO would wait for a writer).
class StickFile
{
public:
    StickFile(const QByteArray& path, const QByteArray& stickFolder)
    {
        const QByteArray root = stickFolder.isEmpty() ? QByteArray() : canonicalPath(stickFolder);
        if (root.isEmpty()) {
            m_error = QStringLiteral("no storage attached");
            return;
        }
        m_fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (::fstat(m_fd, &m_opened) != 0 || !S_ISREG(m_opened.st_mode)) {
            fail(QStringLiteral("not a regular file"));
            return;
        }
        // The path of what was opened: a folder link on the way may lead off the stick.
        const QByteArray real = realPathOf(path);
        if (real.isEmpty() || !real.startsWith(root + '/'))
            fail(QStringLiteral("not inside the USB storage"));
    }
    ~StickFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StickFile(const StickFile&) = delete;
    StickFile& operator=(const StickFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The file's size when it was opened.
    qint64 size() const { return qint64(m_opened.st_size); }
    QString error() const { return m_error; }

private:
    void fail(const QString& why)
    {
        m_error = why;
        ::close(m_fd);
        m_fd = -1;
    }
    QByteArray realPathOf(const QByteArray& path) const
    {
        char link[PATH_MAX];
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
        const ssize_t n = ::readlink(proc.constData(), link, sizeof link - 1);
        if (n > 0)
            return QByteArray(link, int(n));
        // Without /proc: the canonical path, if it is the file that was opened.
        const QByteArray canonical = canonicalPath(path);
        struct stat now;
        if (canonical.isEmpty() || ::stat(canonical.constData(), &now) != 0 || now.st_dev != m_opened.st_dev
            || now.st_ino != m_opened.st_ino)
            return QByteArray();
        return canonical;
    }

    int m_fd = -1;
    struct stat m_opened = {};
    QString m_error;
};

// Gives the complete file `temporary` in `folder` the first free name of
// `name`'s candidates: a picture sent earlier under that name stays as it was.
bool storeUnderFreeName(const QString& temporary, const QString& folder, const QString& name, QString* stored,
                        QString* error)
{
    const QByteArray from = QFile::encodeName(temporary);
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = QDir(folder).filePath(candidateName(name, n));
        const QByteArray to = QFile::encodeName(candidate);
        int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the exclusive rename: a hard link is exclusive too.
            rc = ::link(from.constData(), to.constData());
            if (rc == 0)
                ::unlink(from.constData());
        }
        if (rc == 0) {
            *stored = candidate;
            return true;
        }
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    *error = QStringLiteral("no free name");
    return false;
}

// Copies the open picture into `folder` under a name of its own (see
// storeUnderFreeName); the copy is written to a temporary file first, so no
// half-written picture ever carries a name.
bool copyToOwnName(const StickFile& source, const QString& folder, const QString& name, QString* destination,
                   QString* error)
{
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".usb-copy-XXXXXX")));
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    // Readable by the account client as a copied file would be.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(source.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno)); // a pulled stick: EIO
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            *error = out.errorString(); // a full disk
            return false;
        }
        copied += n;
    }
    // A file that changed size while it was read (a stick pulled, a file
    // rewritten) gave a copy of no one version of it: the copy failed.
    struct stat after;
    if (copied != source.size() || ::fstat(source.fd(), &after) != 0 || qint64(after.st_size) != source.size()) {
        *error =
            QStringLiteral("the source changed while it was copied (%1 of %2 bytes)").arg(copied).arg(source.size());
        return false;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        *error = out.errorString();
        return false;
    }
    if (!storeUnderFreeName(out.fileName(), folder, name, destination, error))
        return false;
    out.setAutoRemove(false); // renamed: nothing left to remove
    return true;
}

} // namespace

void CVoyantaCtrl::registerMHCallBcak()
{
    m_shell->m_voyantaLib->registerCallBackForUsb();
}

void CVoyantaCtrl::get_rootFolder()
{
    m_shell->m_voyantaLib->get_rootFolder();
}

void CVoyantaCtrl::get_Folder_All(QString _folderID)
{
    m_shell->m_voyantaLib->get_Folder_All(_folderID);
}

void CVoyantaCtrl::get_Folder_Browse()
{
    m_shell->m_voyantaLib->get_Folder_Browse();
}

void CVoyantaCtrl::get_Folder_Image()
{
    m_shell->m_voyantaLib->get_Folder_Image();
}

QList<QObject*> CVoyantaCtrl::getImageList()
{
    return m_shell->m_voyantaLib->getImageList();
}

QList<QObject*> CVoyantaCtrl::getFolderList()
{
    return m_shell->m_voyantaLib->getFolderList();
}

void CVoyantaCtrl::setIndexOfImgList(int index)
{
    m_shell->m_voyantaLib->setIndexOfImgList(index);
}

void CVoyantaCtrl::setUsbPath(QString path)
{
    m_shell->m_voyantaLib->setCurrentPath(path);
}

QString CVoyantaCtrl::getUsbItemId()
{
    return m_shell->m_voyantaLib->getCurrentItemId();
}

void CVoyantaCtrl::getFatherFolder()
{
    m_shell->m_voyantaLib->getFatherFolder();
}

void CVoyantaCtrl::cleanListValue()
{
    m_shell->m_voyantaLib->cleanListValue();
}

void CVoyantaCtrl::appSendMsgImage_Request()
{
    const CVoyantaImage* image = m_shell->m_voyantaLib->selectedImage();
    if (!image) {
        qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>no image at the selected index";
        return;
    }
    const QByteArray source = localFileOf(image->getImgUri());
    // The entry's name comes from the device: only its last part is used,
    // and the file's own name when that part is unusable.
    QString fileName = plainFileName(image->getImgName());
    if (fileName.isEmpty())
        fileName = plainFileName(QFileInfo(QFile::decodeName(source)).fileName());
    QString error;
    QString destination;
    const QString folder = VoyantaPaths::resolve(QStringLiteral("/var/voyanta/"));
    if (source.isEmpty() || fileName.isEmpty()) {
        error = QStringLiteral("no usable file");
    } else if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create ") + folder;
    } else {
        const StickFile file(source, localFileOf(m_shell->m_voyantaLib->storageRootUri()));
        if (!file.isOpen())
            error = file.error();
        else
            copyToOwnName(file, folder, fileName, &destination, &error);
    }
    if (destination.isEmpty()) {
        // Nothing is sent or stored for a picture that is not in our folder.
        qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>copy" << image->getImgUri() << "to"
                                 << folder << "fail:" << error;
        showPromptInfo(tr("The picture could not be copied from the USB storage"), true);
        return;
    }
    qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>" << destination;
    m_shell->m_msgManage->sendMsgforImageRequest(m_shell->m_appNet, destination);
}
