// Voice area state: the audio source and the clip being recorded.
#pragma once

#include <QAtomicPointer>
#include <QElapsedTimer>

#include "CVoyantaCtrl.h"

struct app_source;

struct CVoyantaCtrl::Voice {
    // Atomic: the audio-source manager's thread reads it for its answers.
    QAtomicPointer<struct app_source> m_audioSource;
    // Monotonic: setting the car's clock during a recording (GPS or network
    // time at ignition) must not change the clip's length.
    QElapsedTimer m_speechClock;
    int m_speechSeconds = 0;
};
