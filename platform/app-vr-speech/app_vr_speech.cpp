// Speech service stand-in. A recording is a real WAV file whose length is the
// time between start and stop: silence, a tone, or the samples of a source
// clip the world names. Playback blocks for the clip's length, as the head
// unit's service does. Control: sim/speech_sim.h.
#include "app_vr_speech.h"
#include "sim/speech_sim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

// Simulates voice recording and playback with WAV files and the clock. app_vr_speech_test_start
// notes the time; app_vr_speech_test_stop turns the elapsed seconds into samples through
// makeSamples, wraps them with wavFile and writes a new file under rootPath, keeping its name in
// Service::lastPath. app_vr_speech_test_play notes the path, measures the clip with readClip and
// sleeps for that long on the caller's thread. The control functions share the one Service and its
// mutex with these calls, choosing the tone or source clip and reading the state back.
Q_LOGGING_CATEGORY(lcSpeech, "voyanta.platform.speech", QtWarningMsg)

namespace {

constexpr int kRate = 16000;
constexpr int kChannels = 1;
constexpr int kBits = 16;

struct Clip {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    qint64 dataBytes = 0;
    QByteArray samples; // the PCM data chunk, when asked for
    // Bytes divided by bytes per second: 32000 bytes at 16000 Hz, mono, 16 bit give 32000 / (16000
    // * 1 * 2) = 1.0. Meaningful after readClip has succeeded, which ensures that no factor is
    // zero.
    double seconds() const { return double(dataBytes) / (double(rate) * channels * (bits / 8)); }
};

// Reads a PCM WAV file (8 or 16 bit). Only the header is needed for its
// length, but reading the file whole keeps one parser for every use.
bool readClip(const QString& path, Clip* clip, bool wantSamples)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() != 8)
            return false;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        if (id == "fmt ") {
            // The fields parsed below take 16 bytes; a longer chunk is read up to 64 and the rest
            // skipped by the seek.
            const QByteArray fmt = f.read(qMin<qint64>(size, 64));
            if (fmt.size() < 16)
                return false;
            const quint16 format = qFromLittleEndian<quint16>(fmt.constData());
            clip->channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            clip->rate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
            clip->bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            if (format != 1 || clip->channels < 1 || clip->rate < 1 || (clip->bits != 8 && clip->bits != 16))
                return false;
            haveFormat = true;
            // Steps back to the start of the chunk, then past its full size and the pad byte RIFF
            // adds after an odd size. For size 100, 64 bytes were read and the position moves on
            // by 36; for size 16 it stays put.
            f.seek(f.pos() - fmt.size() + size + (size & 1));
        } else if (id == "data") {
            if (!haveFormat)
                return false;
            // Limited to what the file holds, so a header that claims more than is there does not
            // lengthen the clip.
            clip->dataBytes = qMin<qint64>(size, f.size() - f.pos());
            if (wantSamples)
                clip->samples = f.read(clip->dataBytes);
            return true;
        } else {
            f.seek(f.pos() + size + (size & 1));
        }
    }
    return false;
}

QByteArray wavFile(int rate, int channels, int bits, const QByteArray& samples)
{
    QByteArray out;
    const int blockAlign = channels * bits / 8;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    u32(quint32(36 + samples.size()));
    out.append("WAVE");
    out.append("fmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * blockAlign));
    u16(quint16(blockAlign));
    u16(quint16(bits));
    out.append("data");
    u32(quint32(samples.size()));
    out.append(samples);
    return out;
}

struct Service {
    std::mutex mutex;
    bool recording = false;
    std::chrono::steady_clock::time_point startedAt;
    std::string lastPath; // what app_vr_speech_test_stop hands out
    int counter = 0;
    bool toneSet = false;
    int toneHz = 0;
    bool sourceSet = false;
    QString sourceFile;
    bool worldRead = false;
    QStringList played;
    std::atomic<int> playing{0};
    VoyantaSim::Speech::RecordFault fault = VoyantaSim::Speech::RecordFault::None;

    // The world's "speech" settings, read once; calls of the control header win.
    void readWorld()
    {
        if (worldRead)
            return;
        // Set before the checks, so a missing or unreadable world file is not tried again at the
        // next stop.
        worldRead = true;
        const QString world = qEnvironmentVariable("VOYANTA_WORLD");
        if (world.isEmpty())
            return;
        QFile f(world);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QJsonObject speech = QJsonDocument::fromJson(f.readAll()).object().value("speech").toObject();
        if (!toneSet && speech.contains("toneHz"))
            toneHz = speech.value("toneHz").toInt();
        if (!sourceSet && speech.contains("sourceFile")) {
            const QString name = speech.value("sourceFile").toString();
            // A relative name is taken from the world file's folder, not from the working
            // directory.
            sourceFile = name.isEmpty() ? QString() : QFileInfo(world).dir().absoluteFilePath(name);
        }
    }
};

Service& service()
{
    static Service s;
    return s;
}

QString rootPath(const QString& absolute)
{
    const QString root = qEnvironmentVariable("VOYANTA_ROOT", QStringLiteral("/"));
    // cleanPath collapses the doubled slashes: root "/tmp/t" with "/var/x" gives "/tmp/t/var/x",
    // and the default root gives "/var/x".
    return QDir::cleanPath(root + QLatin1Char('/') + absolute);
}

// Makes PCM data of the given length and reports its format through the last three pointers. A
// source clip wins over the tone and brings its own format; otherwise the k constants apply.
QByteArray makeSamples(double seconds, int toneHz, const Clip* source, int* rate, int* channels, int* bits)
{
    if (source) {
        *rate = source->rate;
        *channels = source->channels;
        *bits = source->bits;
        const int block = source->channels * source->bits / 8;
        // Rounded to whole frames before multiplying, so the data never ends inside a frame. 1.5 s
        // of an 8000 Hz stereo 16-bit source is 12000 frames of 4 bytes, 48000 bytes.
        const qint64 bytes = qint64(std::llround(seconds * source->rate)) * block;
        QByteArray out;
        out.reserve(int(bytes));
        // Repeats the source until the length is filled and cuts the last pass: 20000 bytes of
        // source fill 48000 as 20000 + 20000 + 8000. The source must not be empty, or the loop
        // would not end; app_vr_speech_test_stop checks this.
        while (out.size() < bytes)
            out.append(source->samples.left(int(qMin<qint64>(source->samples.size(), bytes - out.size()))));
        return out;
    }
    *rate = kRate;
    *channels = kChannels;
    *bits = kBits;
    const qint64 frames = std::llround(seconds * kRate);
    // Zero bytes are silence in signed 16-bit PCM, so a tone of 0 needs nothing more.
    QByteArray out(int(frames * 2), '\0');
    if (toneHz > 0) {
        for (qint64 i = 0; i < frames; ++i) {
            // The peak of 8000 is about a quarter of full scale. At 1000 Hz a period takes 16
            // frames, so frame 4 is sin(pi/2) and gets 8000.
            const auto v = qint16(std::lround(8000.0 * std::sin(2.0 * M_PI * toneHz * double(i) / kRate)));
            qToLittleEndian(v, out.data() + i * 2);
        }
    }
    return out;
}

} // namespace

extern "C" void app_vr_speech_test_start(void)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A second start without a stop just restarts the clock.
    s.recording = true;
    s.startedAt = std::chrono::steady_clock::now();
}

extern "C" const char* app_vr_speech_test_stop(void)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.recording)
        return nullptr;
    s.recording = false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.startedAt).count();
    s.readWorld();
    using VoyantaSim::Speech::RecordFault;
    if (s.fault == RecordFault::NoPath)
        return nullptr;

    Clip source;
    bool haveSource = false;
    if (!s.sourceFile.isEmpty()) {
        haveSource = readClip(s.sourceFile, &source, true) && !source.samples.isEmpty();
        if (!haveSource)
            qCWarning(lcSpeech).noquote()
                << "speech: source file is no PCM WAV clip, recording silence:" << s.sourceFile;
    }
    int rate = 0, channels = 0, bits = 0;
    const QByteArray samples = makeSamples(seconds, s.toneHz, haveSource ? &source : nullptr, &rate, &channels, &bits);

    const QString dir = rootPath(QStringLiteral("/var/lib/voyanta-platform/speech"));
    if (!QDir().mkpath(dir)) {
        qCWarning(lcSpeech).noquote() << "speech: cannot create" << dir;
        return nullptr;
    }
    const QString path = QStringLiteral("%1/voice_%2_%3.wav")
                             .arg(dir, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")))
                             .arg(++s.counter);
    if (s.fault == RecordFault::NoFile || s.fault == RecordFault::Empty) {
        // A path, and no file or an empty one behind it.
        QFile empty(path);
        if (s.fault == RecordFault::Empty && !empty.open(QIODevice::WriteOnly))
            qCWarning(lcSpeech).noquote() << "speech: cannot write" << path;
        s.lastPath = QFile::encodeName(path).toStdString();
        return s.lastPath.c_str();
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(wavFile(rate, channels, bits, samples)) < 0 || !out.commit()) {
        qCWarning(lcSpeech).noquote() << "speech: cannot write" << path;
        return nullptr;
    }
    s.lastPath = QFile::encodeName(path).toStdString();
    return s.lastPath.c_str();
}

extern "C" void app_vr_speech_test_play(const char* path)
{
    Service& s = service();
    // The service takes the path in Latin-1.
    const QString file = path ? QString::fromLatin1(path) : QString();
    {
        // Noted before the clip is checked, so playedFiles also lists empty and unplayable paths.
        // The lock is released before the sleep, leaving the other calls free to run during
        // playback.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.played.append(file);
    }
    Clip clip;
    if (file.isEmpty() || !readClip(file, &clip, false)) {
        qCWarning(lcSpeech).noquote() << "speech: not a playable clip:" << file;
        return;
    }
    // A count rather than a flag: with two threads playing, isPlaying stays true until the later
    // one ends.
    ++s.playing;
    std::this_thread::sleep_for(std::chrono::duration<double>(clip.seconds()));
    --s.playing;
}

namespace VoyantaSim {
namespace Speech {

void setTone(int hz)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.toneSet = true;
    // A negative frequency becomes 0, which makeSamples treats as no tone.
    s.toneHz = qMax(0, hz);
}

void setSourceFile(const QString& wavPath)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sourceSet = true;
    s.sourceFile = wavPath;
}

void setRecordFault(RecordFault fault)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fault = fault;
}

RecordFault recordFault()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fault;
}

QString recordingsDir()
{
    return rootPath(QStringLiteral("/var/lib/voyanta-platform/speech"));
}

// Empty until a recording has been written; a failed stop leaves the previous path in place.
QString lastRecording()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return QFile::decodeName(s.lastPath.c_str());
}

bool isRecording()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.recording;
}

// Returns -1 for a file readClip rejects, which differs from the 0 of a valid clip without
// samples.
double clipSeconds(const QString& wavPath)
{
    Clip clip;
    return readClip(wavPath, &clip, false) ? clip.seconds() : -1.0;
}

QStringList playedFiles()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.played;
}

bool isPlaying()
{
    return service().playing.load() > 0;
}

} // namespace Speech
} // namespace VoyantaSim
