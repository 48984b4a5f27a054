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
            qWarning().noquote() << "world.usbAttach:" << (error.isEmpty() ? dir + QStringLiteral(" is no folder") : error);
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
};

VOYANTA_WORLD_AREA("media", WorldMedia)

#include "WorldMedia.moc"
