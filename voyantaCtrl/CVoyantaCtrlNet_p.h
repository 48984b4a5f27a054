// Network area: the network state, the telematics status navigation was
// told, data usage and the mobile-data switch, and the helpers that keep
// them. HMI thread only.
#pragma once

#include <QMetaObject>

#include "CVoyantaCtrl.h"

class QTimer;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Net {
    explicit Net(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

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
    // TBox events to followDefaultRoutes(), made once however often the
    // service starts.
    QMetaObject::Connection m_tboxLinkFollow;

    void registerCoreHalCallBack();
    void onFlowQueryResult(app_net_http_response_code response_code, void* appData);
    // Telematics status to navigation (also after the background login's
    // answer): reported when it changed; starts the background login when
    // nobody is logged in and no login runs.
    void SendTelematicsStatus();
    // The status as things stand: 1 no network, 0 someone is logged in (a
    // user or the car), 2 nobody is.
    int telematicsStatusNow() const;
    // Sends the status when it differs from the one navigation has.
    void reportTelematicsStatus();
    // The network state follows the default routes in place now (after a
    // type switch, a TBox event, mobile data switched off or on, a WiFi
    // report).
    void followDefaultRoutes();
    // Usage answer fields 0 and 2 stored as display texts.
    void storeFlowAnswer(const void* appData);
    // The route goes and the HMI hears of it while mobile data is switched off.
    void cutNetworkAfterMobileDataOff();
    // The usage query after mobile data was switched off: its answer is
    // waited for, and a refused or unanswered one counts as failed.
    void queryFlowAfterMobileDataOff();
    // The steps of a usage answer asked for `reason` (the values of `flow`);
    // the route is cut only when `cut` allows it.
    void applyFlowAnswer(int reason, bool success, const void* appData, bool cut);
    // Stored network type into the network manager (constructor step).
    void getCurrentNetworkType();
    // The stored mobile-data switch into the network manager (constructor step).
    void loadMobileDataSwitch();
};

// Brings the TBox USB network link up.
void setTBoxup();
