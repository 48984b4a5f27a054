// Voice area: the audio source and the clip being recorded, and the
// registration of the source.
#pragma once

#include <QAtomicPointer>
#include <QElapsedTimer>

#include "CVoyantaCtrl.h"

struct app_source;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Voice {
    explicit Voice(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

    // Atomic: the audio-source manager's thread reads it for its answers.
    QAtomicPointer<struct app_source> m_audioSource;
    // Monotonic: setting the car's clock during a recording (GPS or network
    // time at ignition) must not change the clip's length.
    QElapsedTimer m_speechClock;
    int m_speechSeconds = 0;

    void voyantaRegisterSourceCallBack(int source);
};
