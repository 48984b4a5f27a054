// Binding area: the connected phone and the phones bound to the account.
#pragma once

#include <QList>
#include <QString>

#include "CVoyantaCtrl.h"

class QObject;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Binding {
    explicit Binding(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

    // ---- Bluetooth ----
    bool m_isBtConnected = false;
    QString m_nameOfBTDevice = QLatin1String("");
    QString m_macAddrOfBTDevice = QLatin1String("");

    // ---- bound phones ----
    bool m_isBindMac = false;
    bool m_bindPopupDisplay = false;
    QString m_selectedMac = QLatin1String("");
    QList<QObject*> m_macList;
    int m_currentIndex = 0;
    int m_bindMacCount = 0;

    // ---- helpers (CVoyantaCtrlBinding.cpp) ----
    void onBindMacListResult(app_net_http_response_code response_code, void* appData);
    void onPasswordVerifyResult(app_net_http_response_code response_code, void* appData);
    void onBindResult(app_net_http_response_code response_code, void* appData);
    void onUnbindResult(app_net_http_response_code response_code, void* appData);
    // Both answers: `bind` tells which.
    void onBindAnswer(app_net_login_callback_message_id id, bool bind, app_net_http_response_code response_code,
                      void* appData);
    void setMacList(const QString& list, int max);
    // Bind or unbind requests for the phone a confirmed password check named.
    void bind_hmi_user_btmac(const QString& mac);
    void debind_hmi_user_btmac(const QString& mac);
    // Ends a bind flow without a result: popup hidden, failure signalled.
    void bindFlowFailed();
    // The phone's row bound or not (a bound phone not listed yet is added),
    // the count following the rows.
    void markMacBound(const QString& mac, bool bound);
    // Stores the count and emits isBindMacCountChanged (property bindMacCount).
    void setBindMacCount(int count);
};
