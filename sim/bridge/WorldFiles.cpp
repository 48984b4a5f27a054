// world.* controls of the car's file system (see SimFiles.h): folders whose
// disk is full under the running plug-in and the platform services.
#include "WorldBridge.h"

#include "RootPath.h"
#include "SimFiles.h"

#include <QObject>
#include <QStringList>

class WorldFiles : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "filesFull filesRefusedWrites")
public:
    using QObject::QObject;

    // The disk under `path` (inside the root, relative to it or absolute;
    // it need not exist yet) is full: files there open, but take no byte
    // more, and no folder is made there. `full` false gives the space back.
    // False, with a warning, for a path outside the root, or when this
    // build's writes do not come through the host.
    Q_INVOKABLE bool filesSetFull(const QString& path, bool full)
    {
        if (!SimFiles::active()) {
            qWarning().noquote() << "world.filesSetFull: the process's writes do not come through the host";
            return false;
        }
        const QString root = qEnvironmentVariable("VOYANTA_ROOT", QStringLiteral("/"));
        QString error;
        const QString folder = RootPath::resolveInside(root, path, &error);
        if (folder.isEmpty()) {
            qWarning().noquote() << "world.filesSetFull:" << error;
            return false;
        }
        SimFiles::setFull(folder, full);
        return true;
    }
    // The full folders (real paths), and the writes refused so far.
    Q_INVOKABLE QStringList filesFull() { return SimFiles::fullFolders(); }
    Q_INVOKABLE int filesRefusedWrites() { return SimFiles::refusedWrites(); }
};

VOYANTA_WORLD_AREA("files", WorldFiles)

#include "WorldFiles.moc"
