// The settings a run of voyanta-sim gives the plug-in and the stand-ins, set
// before the plug-in is loaded: the root folder, the world file, the car
// account's password prefix, and the stored unique identifier.
#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

class QTemporaryDir;

class SimEnvironment
{
public:
    SimEnvironment();
    ~SimEnvironment();

    // Sets VOYANTA_ROOT (the given folder, created if missing, or a fresh
    // temporary one), VOYANTA_WORLD (when a world file is given) and
    // VOYANTA_CAR_PASSWORD_PREFIX (from the world, unless already set).
    bool prepare(const QString& rootOption, const QString& worldOption, QString* error);

    // Stores the world's `storedVin` as the unique identifier unless one is
    // stored already. Needs the root to be set (prepare()).
    void seedStoredIdentifier();

    // Removes the temporary root (also one that a restart handed on as
    // --root with VOYANTA_SIM_TEMPORARY_ROOT); a root given on the command
    // line stays.
    void cleanup();

    QString root() const { return m_root; }
    QJsonObject world() const { return m_world; }
    QString worldSource() const { return m_worldSource; }

private:
    static bool readWorld(const QString& path, QJsonObject* world, QString* error);
    static QJsonObject embeddedWorld();

    std::unique_ptr<QTemporaryDir> m_tempRoot;
    QString m_root;
    bool m_removeRoot = false;
    QJsonObject m_world;
    QString m_worldSource;
};
