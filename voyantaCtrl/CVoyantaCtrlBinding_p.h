// Binding area state: the connected phone, the bound phones and the answers
// of the account client by session.
#pragma once

#include <QList>
#include <QString>

#include "CVoyantaCtrl.h"
#include "VoyantaAnswerQueue.h"

class QObject;
class QTimer;

struct CVoyantaCtrl::Binding {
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

    // ---- answers and sessions ----
    // A session runs from a user's login to the next login or logout; the
    // answers of requests sent in an earlier one are logged and ignored.
    quint64 m_session = 1;
    VoyantaAnswerQueue m_answers;
    QTimer* m_answerTimer = nullptr;
    // The session a user logout was asked in (0: none asked).
    quint64 m_logoutSession = 0;
};
