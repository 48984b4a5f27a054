// Sessions area: which session each request of the account client was sent
// in, so that an answer from an earlier session changes nothing.
#pragma once

#include <QString>

#include "CVoyantaCtrl.h"
#include "VoyantaAnswerQueue.h"

class QTimer;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Sessions {
    explicit Sessions(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

    // A session runs from a user's login to the next login or logout; the
    // answers of requests sent in an earlier one are logged and ignored.
    quint64 m_session = 1;
    VoyantaAnswerQueue m_answers;
    QTimer* m_answerTimer = nullptr;
    // The session a user logout was asked in (0: none asked).
    quint64 m_logoutSession = 0;

    // ---- helpers (CVoyantaCtrlSessions.cpp) ----
    void startSession();
    // Notes a request whose answer changes the user's state (sent: result 0).
    void expectAnswer(app_net_login_callback_message_id id, const QString& mac = QString(), bool bind = false);
    enum class AnswerOwner { Current, Earlier, Nobody };
    // Which request the answer of `id` belongs to; logs the ones ignored.
    AnswerOwner takeAnswer(app_net_login_callback_message_id id, VoyantaAnswerQueue::Request* request);
    void onAnswersOverdue();
    void restartAnswerTimer();
};
