// Controller side of voice clips: recording times and length, sending the
// clip into the open conversation, playback, and the audio source whose
// interruption requests the controller answers.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlVoice_p.h"
#include "CVoyantaCtrl_p.h"

#include <QFileInfo>

#include "CVoyantaMsgManage.h"
#include "CVoyantaSpeech.h"
#include "VoyantaLog.h"
#include "app_source.h"

namespace {

// The connected-car voice source, the only one whose requests are answered.
constexpr source_specific_t kVoyantaSource = 26;

// Registered by address with the source manager; runs on its thread.
void voyantaSourceCallback(source_specific_t source, interrupt_source_action_t action)
{
    CMultileton<CVoyantaCtrl>::instance()->voyantaSource_callback(source, action);
}

} // namespace

void CVoyantaCtrl::getTimeForSpeechStart()
{
    m_voice->m_speechClock.start();
}

void CVoyantaCtrl::startSpeech()
{
    m_shell->m_speech->startSpeech();
}

void CVoyantaCtrl::getTimeForSpeechStop()
{
    // Whole seconds: a recording of 2.9 s counts 2. Without a start there is
    // no length.
    m_voice->m_speechSeconds = m_voice->m_speechClock.isValid() ? int(m_voice->m_speechClock.elapsed() / 1000) : 0;
    qCDebug(lcVoice).noquote() << "CVoyantaCtrl::getTimeForSpeechStop-->>seconds:" << m_voice->m_speechSeconds;
}

void CVoyantaCtrl::stopSpeech()
{
    // The length is the one the last getTimeForSpeechStop() measured.
    const QString path = m_shell->m_speech->stopSpeech();
    // Without a recorded file there is no clip: no path, a path with no file
    // behind it, or an empty file (a full disk, a service that recorded
    // nothing). Nothing is sent or stored, and the driver is told.
    const QFileInfo clip(path);
    if (path.isEmpty() || !clip.isFile() || clip.size() == 0) {
        qCDebug(lcVoice).noquote() << "CVoyantaCtrl::stopSpeech-->>no recorded clip" << path << ", nothing sent fail";
        showPromptInfo(tr("The voice message could not be recorded"), true);
        return;
    }
    m_shell->m_msgManage->sendMsgforSpeechRequest(m_shell->m_appNet, path, m_voice->m_speechSeconds);
}

void CVoyantaCtrl::playSpeech(QString File_Path_new)
{
    m_shell->m_speech->playSpeech(File_Path_new);
}

void CVoyantaCtrl::Voice::voyantaRegisterSourceCallBack(int source)
{
    Q_UNUSED(source);
    app_source_t* handle = nullptr;
    app_source_attach(&handle);
    m_audioSource.storeRelease(handle);
    if (!handle) {
        qCDebug(lcVoice).noquote() << "CVoyantaCtrl::voyantaRegisterSourceCallBack-->>app_source_attach fail";
        return;
    }
    if (app_source_register_callback_for_interrupt_source(handle, voyantaSourceCallback) != 0)
        qCDebug(lcVoice).noquote()
            << "CVoyantaCtrl::voyantaRegisterSourceCallBack-->>app_source_register_callback_for_interrupt_source fail";
}

void CVoyantaCtrl::voyantaSource_callback(int source, int action)
{
    qCDebug(lcVoice).noquote() << "CVoyantaCtrl::voyantaSource_callback-->>source:" << source << "action:" << action;
    if (source != kVoyantaSource)
        return;
    // Actions 0 and 1 are mirrored back; 2 and anything else get no answer.
    if (action != 0 && action != 1)
        return;
    app_source_t* handle = m_voice->m_audioSource.loadAcquire();
    if (!handle)
        return;
    app_source_interrupt_action_result(handle, kVoyantaSource, action, 0);
}
