// world.* controls of the speech service: what a recording holds, and what
// was recorded and played.
#include "WorldBridge.h"

#include <sim/speech_sim.h>

#include "RootPath.h"

#include <QObject>
#include <QStringList>

namespace {

const struct {
    const char* name;
    VoyantaSim::Speech::RecordFault fault;
} kRecordFaults[] = {{"", VoyantaSim::Speech::RecordFault::None},
                     {"nopath", VoyantaSim::Speech::RecordFault::NoPath},
                     {"nofile", VoyantaSim::Speech::RecordFault::NoFile},
                     {"empty", VoyantaSim::Speech::RecordFault::Empty}};

} // namespace

class WorldSpeech : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "speechLastRecording speechClipSeconds speechPlayed speechRecordFault")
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
    // What the next recordings hand out: "" the recording, "nopath" no path,
    // "nofile" the path of a file never written, "empty" an empty file.
    // False, with a warning, for another text.
    Q_INVOKABLE bool speechSetRecordFault(const QString& fault)
    {
        for (const auto& known : kRecordFaults) {
            if (fault == QLatin1String(known.name)) {
                VoyantaSim::Speech::setRecordFault(known.fault);
                return true;
            }
        }
        qWarning().noquote() << "world.speechSetRecordFault: no such fault" << fault;
        return false;
    }
    Q_INVOKABLE QString speechRecordFault()
    {
        const VoyantaSim::Speech::RecordFault now = VoyantaSim::Speech::recordFault();
        for (const auto& known : kRecordFaults) {
            if (known.fault == now)
                return QString::fromLatin1(known.name);
        }
        return QString();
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
