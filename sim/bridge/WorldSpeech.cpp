// world.* controls of the speech service: what a recording holds, and what
// was recorded and played.
#include "WorldBridge.h"

#include <sim/speech_sim.h>

#include "RootPath.h"

#include <QObject>
#include <QStringList>

class WorldSpeech : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "speechLastRecording speechClipSeconds speechPlayed")
public:
    using QObject::QObject;

    // Recordings hold a tone of `hz` (0: silence).
    Q_INVOKABLE void speechTone(int hz) { VoyantaSim::Speech::setTone(hz); }
    // Recordings hold the samples of this PCM WAV file (inside the root);
    // "" goes back to silence or the tone.
    Q_INVOKABLE bool speechSourceFile(const QString& path)
    {
        if (path.isEmpty()) {
            VoyantaSim::Speech::setSourceFile(QString());
            return true;
        }
        const QString root = qEnvironmentVariable("VOYANTA_ROOT", QStringLiteral("/"));
        QString error;
        const QString file = RootPath::resolveExisting(root, path, &error);
        if (file.isEmpty()) {
            qWarning().noquote() << "world.speechSourceFile:" << error;
            return false;
        }
        VoyantaSim::Speech::setSourceFile(file);
        return true;
    }
    // Path of the last recording, "" before the first.
    Q_INVOKABLE QString speechLastRecording() { return VoyantaSim::Speech::lastRecording(); }
    // Length in seconds of a WAV clip, -1 when the file is not one.
    Q_INVOKABLE double speechClipSeconds(const QString& path) { return VoyantaSim::Speech::clipSeconds(path); }
    // Every playback so far (paths as given), oldest first.
    Q_INVOKABLE QStringList speechPlayed() { return VoyantaSim::Speech::playedFiles(); }
};

VOYANTA_WORLD_AREA("speech", WorldSpeech)

#include "WorldSpeech.moc"
