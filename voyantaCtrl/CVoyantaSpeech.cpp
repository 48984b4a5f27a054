#include "CVoyantaSpeech.h"

#include <QFile>

#include <atomic>

#include "VoyantaLog.h"
#include "app_vr_speech.h"

namespace {
// True while app_vr_speech_test_play runs. Atomic: the test-and-set below
// must let exactly one caller start a playback.
std::atomic<bool> play_state{false};
} // namespace

CVoyantaSpeech* CVoyantaSpeech::s_instance = nullptr;

CVoyantaSpeech* CVoyantaSpeech::instance()
{
    if (!s_instance)
        s_instance = new CVoyantaSpeech();
    return s_instance;
}

void CVoyantaSpeech::destroyInstance()
{
    // Deleting null does nothing, so a call without an instance is harmless; the reset lets a
    // later instance() build a new object.
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaSpeech::CVoyantaSpeech() : QObject(nullptr) {}

CVoyantaSpeech::~CVoyantaSpeech() = default;

bool CVoyantaSpeech::isPlaying()
{
    return play_state.load();
}

void CVoyantaSpeech::startSpeech()
{
    qCDebug(lcVoice).noquote() << "CVoyantaSpeech::startSpeech--------------------start-----------";
    app_vr_speech_test_start();
}

QString CVoyantaSpeech::stopSpeech()
{
    QString fileName = QStringLiteral(" ");
    qCDebug(lcVoice).noquote() << "CVoyantaSpeech::stopSpeech--------------------start-----------";
    const char* recorded = app_vr_speech_test_stop();
    // A null result becomes an empty string, replacing the single blank set above.
    fileName = recorded ? QString::fromUtf8(recorded) : QString(QLatin1String(""));
    qCDebug(lcVoice).noquote() << "CVoyantaSpeech ::stopSpeech-------------speech_file_name-------->>" << fileName;
    play_state = false;
    return fileName;
}

void CVoyantaSpeech::playSpeech(QString path)
{
    // Named so that the bytes outlive the service call, which gets a pointer into them.
    const QByteArray platformPath = path.toLatin1();
    qCDebug(lcVoice).noquote() << "CVoyantaSpeech::playSpeech--------------------start-----------";
    qCDebug(lcVoice).noquote() << "CVoyantaSpeech ::playSpeech-------------speech_file_name-------->>" << path;
    bool idle = false;
    // Tests and claims the flag in one step; on failure `idle` receives the current value, which
    // is not used again.
    if (play_state.compare_exchange_strong(idle, true)) {
        qCDebug(lcVoice).noquote() << "CVoyantaSpeech::playSpeech----------------play_state=1-----------";
        app_vr_speech_test_play(platformPath.constData());
        play_state = false;
        qCDebug(lcVoice).noquote() << "CVoyantaSpeech::playSpeech----------------play_state=0-----------";
        return;
    }
    // A clip is already playing: start nothing.
    QFile clip(path);
    // The open only decides whether the line is logged; the QFile closes itself on return.
    if (clip.open(QIODevice::ReadOnly))
        qCDebug(lcVoice).noquote() << "CVoyantaSpeech::playSpeech----------------close yuyin-----------";
}
