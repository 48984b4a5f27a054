/*
 * Settles the root folder and the world of a run and passes them on through environment variables.
 * prepare() has to succeed first, since seedStoredIdentifier() reads the world it loaded and
 * cleanup() removes the root it chose. A restarted program gets its temporary root and its clock
 * offset back through variables that prepare() reads.
 */
#include "SimEnvironment.h"

#include "SimClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>


SimEnvironment::SimEnvironment() = default;
// Defined here because the header only declares QTemporaryDir, and destroying the unique_ptr needs
// the full type.
SimEnvironment::~SimEnvironment() = default;

// Fills *world only on success; on failure *error holds the reason and *world is untouched.
bool SimEnvironment::readWorld(const QString& path, QJsonObject* world, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the world file %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the world file %1 is no valid JSON at offset %2: %3")
                     .arg(path)
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return false;
    }
    // Valid JSON may also be an array, which has no named sections to look up.
    if (!doc.isObject()) {
        *error = QStringLiteral("the world file %1 holds no JSON object").arg(path);
        return false;
    }
    *world = doc.object();
    return true;
}

bool SimEnvironment::prepare(const QString& rootOption, const QString& worldOption, QString* error)
{
    if (!rootOption.isEmpty()) {
        // An absolute, cleaned path lets the comparison below work on plain text: "/tmp/a/../b/"
        // becomes "/tmp/b".
        const QString root = QDir::cleanPath(QFileInfo(rootOption).absoluteFilePath());
        if (!QDir().mkpath(root)) {
            *error = QStringLiteral("cannot create the root folder %1").arg(root);
            return false;
        }
        m_root = root;
        // A temporary root handed on by a restart of this program is still
        // removed at the end.
        if (QDir::cleanPath(qEnvironmentVariable("VOYANTA_SIM_TEMPORARY_ROOT")) == root)
            m_removeRoot = true;
    } else {
        // The QTemporaryDir owns this folder, so m_removeRoot stays false on this branch.
        m_tempRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/voyanta-sim-XXXXXX"));
        if (!m_tempRoot->isValid()) {
            *error = QStringLiteral("cannot create a temporary root folder: %1").arg(m_tempRoot->errorString());
            return false;
        }
        m_root = m_tempRoot->path();
    }
    qputenv("VOYANTA_ROOT", QFile::encodeName(m_root));
    // The car's clock keeps the offset it had before a restart.
    if (qEnvironmentVariableIsSet("VOYANTA_SIM_CLOCK_OFFSET")) {
        SimClock::move(qEnvironmentVariable("VOYANTA_SIM_CLOCK_OFFSET").toDouble());
        // Used once and then removed, so a second prepare() or a child process does not apply the
        // same offset again.
        qunsetenv("VOYANTA_SIM_CLOCK_OFFSET");
    }

    QString worldPath = worldOption;
    if (!worldPath.isEmpty()) {
        // Made absolute so that the variable still names the same file if the working directory
        // changes.
        worldPath = QFileInfo(worldPath).absoluteFilePath();
        qputenv("VOYANTA_WORLD", QFile::encodeName(worldPath));
    } else {
        worldPath = qEnvironmentVariable("VOYANTA_WORLD");
    }
    if (!worldPath.isEmpty()) {
        // Refuse a broken world here, with its reason, rather than run a
        // plug-in against a client that cannot serve it.
        if (!readWorld(worldPath, &m_world, error))
            return false;
        m_worldSource = worldPath;
    } else {
        m_world = embeddedWorld();
        m_worldSource = QStringLiteral("(embedded default world)");
    }

    // A variable that is set wins over the world, even when its value is empty.
    if (!qEnvironmentVariableIsSet("VOYANTA_CAR_PASSWORD_PREFIX")) {
        const QString prefix = m_world.value(QStringLiteral("vinPasswordPrefix")).toString();
        if (!prefix.isEmpty())
            qputenv("VOYANTA_CAR_PASSWORD_PREFIX", prefix.toUtf8());
    }
    return true;
}

// SimMain leaves through _exit(), which runs no destructors, so the temporary folder must be
// removed by this explicit call. A root that is neither temporary nor handed on by a restart is
// left alone.
void SimEnvironment::cleanup()
{
    m_tempRoot.reset(); // removes the folder
    if (m_removeRoot)
        QDir(m_root).removeRecursively();
}

#include <sim/app_common_sim.h>
#include <sim/app_net_sim.h>

QJsonObject SimEnvironment::embeddedWorld()
{
    // The account client serves its embedded world when no file is named.
    return VoyantaSim::Net::world();
}

void SimEnvironment::seedStoredIdentifier()
{
    const QString vin = m_world.value(QStringLiteral("storedVin")).toString();
    // Without a storedVin nothing is written, so no empty identifier gets stored.
    if (vin.isEmpty())
        return;
    if (VoyantaSim::Common::storedIdentifier().isNull())
        VoyantaSim::Common::setStoredIdentifier(vin.toUtf8());
}
