/*
 * Gives a test process its own directory tree by creating a uniquely named folder and pointing
 * VOYANTA_ROOT at it for the object's lifetime. Paths are handed out joined onto that folder, and
 * destruction puts the variable back as it was found.
 */
#include "VoyantaTestRoot.h"

#include <QDir>

#include "sim/nettools_sim.h"

VoyantaTestRoot::VoyantaTestRoot(const QString& baseFolder)
    : m_dir((baseFolder.isEmpty() ? QDir::tempPath() : baseFolder) + QStringLiteral("/voyanta-test-XXXXXX"))
{
    m_hadPrevious = qEnvironmentVariableIsSet("VOYANTA_ROOT");
    m_previous = qgetenv("VOYANTA_ROOT");
    if (m_dir.isValid())
        qputenv("VOYANTA_ROOT", QFile::encodeName(m_dir.path()));
    VoyantaSim::NetTools::useStandIns();
}

VoyantaTestRoot::~VoyantaTestRoot()
{
    if (m_hadPrevious)
        qputenv("VOYANTA_ROOT", m_previous);
    else
        qunsetenv("VOYANTA_ROOT");
}

QString VoyantaTestRoot::filePath(const QString& fixedPath) const
{
    // cleanPath drops a trailing slash, so "/var/voyanta/" gets its slash back below.
    QString joined = QDir::cleanPath(m_dir.path() + QLatin1Char('/') + fixedPath);
    if (fixedPath.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    return joined;
}

QString VoyantaTestRoot::configDir() const
{
    return filePath(QStringLiteral("/etc/voyanta"));
}

QString VoyantaTestRoot::configFile(const QString& name) const
{
    return configDir() + QLatin1Char('/') + name;
}
