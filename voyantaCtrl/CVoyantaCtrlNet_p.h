// Network area state: the network state, the telematics status navigation
// was told, data usage and the mobile-data switch. HMI thread only.
#pragma once

#include "CVoyantaCtrl.h"

class QTimer;

struct CVoyantaCtrl::Net {
    bool m_networkState = false;
    // The telematics status navigation got last; -1 before the first.
    int m_naviStatus = -1;
    int m_mobileDataMode = 0;
    // The usage answer after mobile data was switched off is waited for this
    // long; without it the route goes all the same.
    QTimer* m_flowAnswerTimer = nullptr;
    int m_disconnectNet = 0;
    // Why the next usage answer is expected: 0 none yet, 1 after a data-usage
    // warning push, 2 after mobile data was switched off. Never reset.
    int flow = 0;
    // 1 from switching mobile data off until switching it on again.
    int disconnectflag = 0;
};
