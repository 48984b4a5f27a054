// Controller side of the USB picture source: the browsing methods forward to
// the platform link; sending copies the selected picture into the library's
// own folder and hands the copy to the message manager.
#include "CVoyantaCtrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Byte copy into a temporary file beside `destination`, renamed over it when
// complete: an existing file of that name is replaced, never half-written,
// and a link in its place is replaced rather than followed.
bool copyFile(const QByteArray& source, const QString& destination, QString* error)
{
    const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    struct stat before;
    if (fd < 0 || ::fstat(fd, &before) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = in.errorString();
        ::close(fd);
        return false;
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    QByteArray chunk;
    qint64 copied = 0;
    while (!(chunk = in.read(64 * 1024)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            *error = out.errorString();
            out.cancelWriting();
            return false;
        }
        copied += chunk.size();
    }
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        out.cancelWriting();
        return false;
    }
    // A file that changed size while it was read (a stick pulled, a file
    // rewritten) gave a copy of no one version of it: the copy failed.
    struct stat after;
    if (copied != qint64(before.st_size) || ::fstat(in.handle(), &after) != 0 || after.st_size != before.st_size) {
        *error = QStringLiteral("the source changed while it was copied (%1 of %2 bytes)")
                     .arg(copied)
                     .arg(qint64(before.st_size));
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

void CVoyantaCtrl::registerMHCallBcak()
{
    m_voyantaLib->registerCallBackForUsb();
}

void CVoyantaCtrl::get_rootFolder()
{
    m_voyantaLib->get_rootFolder();
}

void CVoyantaCtrl::get_Folder_All(QString _folderID)
{
    m_voyantaLib->get_Folder_All(_folderID);
}

void CVoyantaCtrl::get_Folder_Browse()
{
    m_voyantaLib->get_Folder_Browse();
}

void CVoyantaCtrl::get_Folder_Image()
{
    m_voyantaLib->get_Folder_Image();
}

QList<QObject*> CVoyantaCtrl::getImageList()
{
    return m_voyantaLib->getImageList();
}

QList<QObject*> CVoyantaCtrl::getFolderList()
{
    return m_voyantaLib->getFolderList();
}

void CVoyantaCtrl::setIndexOfImgList(int index)
{
    m_voyantaLib->setIndexOfImgList(index);
}

void CVoyantaCtrl::setUsbPath(QString path)
{
    m_voyantaLib->setCurrentPath(path);
}

QString CVoyantaCtrl::getUsbItemId()
{
    return m_voyantaLib->getCurrentItemId();
}

void CVoyantaCtrl::getFatherFolder()
{
    m_voyantaLib->getFatherFolder();
}

void CVoyantaCtrl::cleanListValue()
{
    m_voyantaLib->cleanListValue();
}

void CVoyantaCtrl::appSendMsgImage_Request()
{
    const CVoyantaImage* image = m_voyantaLib->selectedImage();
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
    if (source.isEmpty() || fileName.isEmpty()) {
        qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>no usable file for"
                                 << image->getImgUri() << "fail";
        return;
    }

    const QString folder = VoyantaPaths::resolve(QStringLiteral("/var/voyanta/"));
    if (!QDir().mkpath(folder)) {
        qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>cannot create" << folder << "fail";
        return;
    }
    const QString destination = QDir(folder).filePath(fileName);
    QString error;
    if (!copyFile(source, destination, &error)) {
        // Nothing is sent or stored for a picture that is not in our folder.
        qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>copy" << QFile::decodeName(source) << "to"
                                 << destination << "fail:" << error;
        return;
    }
    qCDebug(lcUsb).noquote() << "CVoyantaCtrl::appSendMsgImage_Request-->>" << destination;
    m_msgManage->sendMsgforImageRequest(m_appNet, destination);
}
