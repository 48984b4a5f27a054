// world.* controls of the media index: USB storage (a folder under the root)
// and other devices coming and going, and files to put on the stick.
#include "WorldBridge.h"

#include <sim/media_sim.h>

#include "RootPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

QString simRoot()
{
    const QString root = qEnvironmentVariable("VOYANTA_ROOT");
    return root.isEmpty() ? QStringLiteral("/") : root;
}

} // namespace

class WorldMedia : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "usbDevices usbLiveDevices usbEvents")
public:
    using QObject::QObject;

    // A storage device whose root folder is `dir` (inside the root folder,
    // relative to it or absolute). The plug-in hears of it on media-hub's
    // thread. False, with a warning, for a folder outside the root or missing.
    Q_INVOKABLE bool usbAttach(const QString& dir)
    {
        QString error;
        const QString path = RootPath::resolveExisting(simRoot(), dir, &error);
        if (path.isEmpty() || !QFileInfo(path).isDir()) {
            qWarning().noquote() << "world.usbAttach:"
                                 << (error.isEmpty() ? dir + QStringLiteral(" is no folder") : error);
            return false;
        }
        return VoyantaSim::Media::usbAttach(path);
    }
    // A device of another type ("phone", "mtp", ...), which has no folders.
    Q_INVOKABLE void usbAttachDevice(const QString& type) { VoyantaSim::Media::usbAttachDevice(type); }
    // Every attached device goes; returns how many.
    Q_INVOKABLE int usbDetach() { return VoyantaSim::Media::usbDetach(); }

    // Writes `content` into the file `path` inside the root folder, creating
    // its folders: pictures and folders for a USB stick. False, with a
    // warning, for a path that leads outside the root.
    Q_INVOKABLE bool usbWriteFile(const QString& path, const QString& content = QString())
    {
        const QString root = QFileInfo(simRoot()).canonicalFilePath();
        const QString target = QDir::cleanPath(QDir(root).absoluteFilePath(path));
        const QString parent = QFileInfo(target).path();
        if (!target.startsWith(root + QLatin1Char('/')) || !QDir().mkpath(parent)) {
            qWarning().noquote() << "world.usbWriteFile:" << path << "is outside the root folder" << root;
            return false;
        }
        QString error;
        if (RootPath::resolveExisting(root, parent, &error).isEmpty()) {
            qWarning().noquote() << "world.usbWriteFile:" << error;
            return false;
        }
        QSaveFile f(target);
        if (!f.open(QIODevice::WriteOnly) || f.write(content.toUtf8()) < 0 || !f.commit()) {
            qWarning().noquote() << "world.usbWriteFile: cannot write" << target;
            return false;
        }
        return true;
    }
    // Makes `path` (inside the root, replacing what is there) a symbolic link
    // to `target` (an existing file or folder inside the root), as a stick may
    // carry one that leads off the stick. False, with a warning, otherwise.
    Q_INVOKABLE bool usbLink(const QString& path, const QString& target)
    {
        QString error;
        const QString to = RootPath::resolveExisting(simRoot(), target, &error);
        const QString at = placeInRoot(path, &error);
        if (to.isEmpty() || at.isEmpty()) {
            qWarning().noquote() << "world.usbLink:" << error;
            return false;
        }
        QFile::remove(at);
        return QFile::link(to, at);
    }
    // Puts a FIFO in the place of `path` (inside the root), as a stick's file
    // may be swapped after it was listed.
    Q_INVOKABLE bool usbMakeFifo(const QString& path)
    {
        QString error;
        const QString at = placeInRoot(path, &error);
        if (at.isEmpty()) {
            qWarning().noquote() << "world.usbMakeFifo:" << error;
            return false;
        }
        QFile::remove(at);
        return mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    }
    // Removes the file (or link, or FIFO) at `path` inside the root.
    Q_INVOKABLE bool usbRemove(const QString& path)
    {
        QString error;
        const QString at = placeInRoot(path, &error);
        return !at.isEmpty() && QFile::remove(at);
    }

    // The name the device reports for the file `path` (inside the root)
    // instead of its file name, as a stick's own metadata may name it.
    Q_INVOKABLE bool usbSetEntryName(const QString& path, const QString& name)
    {
        QString error;
        const QString file = RootPath::resolveExisting(simRoot(), path, &error);
        if (file.isEmpty()) {
            qWarning().noquote() << "world.usbSetEntryName:" << error;
            return false;
        }
        VoyantaSim::Media::usbSetEntryName(file, name);
        return true;
    }

    // Devices attached now, and device objects still alive (a detached one
    // the plug-in has not released yet included).
    Q_INVOKABLE int usbDevices() { return VoyantaSim::Media::attachedDevices(); }
    Q_INVOKABLE int usbLiveDevices() { return VoyantaSim::Media::liveDevices(); }
    // Device events handed to the plug-in so far (poll it to know one arrived).
    Q_INVOKABLE double usbEvents() { return double(VoyantaSim::Media::deliveredEvents()); }

private:
    // `path` as an entry in an existing folder inside the root (the entry
    // itself need not exist, and is not followed if it is a link).
    static QString placeInRoot(const QString& path, QString* error)
    {
        const QString root = QFileInfo(simRoot()).canonicalFilePath();
        const QString target = QDir::cleanPath(QDir(root).absoluteFilePath(path));
        const QString parent = RootPath::resolveExisting(root, QFileInfo(target).path(), error);
        if (parent.isEmpty() || !target.startsWith(root + QLatin1Char('/')))
            return QString();
        return QDir(parent).filePath(QFileInfo(target).fileName());
    }
};

VOYANTA_WORLD_AREA("media", WorldMedia)

#include "WorldMedia.moc"
