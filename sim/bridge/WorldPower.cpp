// world.* controls of the car's power: the HMI process killed and started
// again on the same root.
#include "WorldBridge.h"

#include "SimClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>
#include <vector>

class WorldPower : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Kills this process as SIGKILL would and starts voyanta-sim again with
    // the same command line on the same root: the program image is replaced
    // at once (no destructor, no atexit handler, no flush of what the
    // plug-in and the platform hold in memory; every other thread ends; every
    // descriptor but the standard ones is closed, so the database's locks go).
    // `env` is set for the new run (a script learns from it that it was
    // restarted); the car's clock keeps its offset. Returns only on failure.
    Q_INVOKABLE bool killAndRestart(const QVariantMap& env = QVariantMap())
    {
        QStringList args = QCoreApplication::arguments();
        const QString root = QString::fromLocal8Bit(qgetenv("VOYANTA_ROOT"));
        if (!args.contains(QStringLiteral("--root"))) {
            // A temporary root: the next run is told to remove it at its end.
            args << QStringLiteral("--root") << root;
            qputenv("VOYANTA_SIM_TEMPORARY_ROOT", QFile::encodeName(root));
        }
        for (auto it = env.constBegin(); it != env.constEnd(); ++it)
            qputenv(it.key().toUtf8().constData(), it.value().toString().toUtf8());
        qputenv("VOYANTA_SIM_CLOCK_OFFSET", QByteArray::number(SimClock::offsetSeconds()));
        const QString program = QCoreApplication::applicationFilePath();

        std::vector<QByteArray> texts;
        for (const QString& arg : args)
            texts.push_back(QFile::encodeName(arg));
        std::vector<char*> argv;
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        const QByteArray path = QFile::encodeName(program);
        std::fflush(stdout);
        std::fflush(stderr);
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            const int n = fd.toInt();
            if (n > 2)
                ::close(n);
        }
        ::execv(path.constData(), argv.data());
        std::perror("world.killAndRestart: execv");
        return false;
    }
};

VOYANTA_WORLD_AREA("power", WorldPower)

#include "WorldPower.moc"
