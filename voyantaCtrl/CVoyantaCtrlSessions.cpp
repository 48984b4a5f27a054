// Sessions and the answers they wait for: a session runs from a user's login
// to the next login or logout; the answers of requests sent in an earlier
// one are logged and ignored, and a request unanswered for the login time-out
// ends its flow.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlBinding_p.h"
#include "CVoyantaCtrlSessions_p.h"

#include <QElapsedTimer>
#include <QTimer>

#include <climits>
#include <limits>

#include "VoyantaLog.h"
#include "VoyantaSettings.h"

namespace {

// Milliseconds on the monotonic clock (HMI thread): a clock set by GPS or
// the network moves no wait.
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

void CVoyantaCtrl::Sessions::startSession()
{
    ++m_session;
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::startSession-->>session" << m_session;
    // The popups of the session that ended have no answer to wait for.
    if (q->m_binding->m_bindPopupDisplay)
        q->setBindPopupDisplay(false);
    if (q->getMylistpopShow())
        q->setMylistpopShow(false);
    if (q->getIsSynchroPopupDisplay())
        q->setIsSynchroPopupDisplay(false);
}

void CVoyantaCtrl::Sessions::expectAnswer(app_net_login_callback_message_id id, const QString& mac, bool bind)
{
    VoyantaAnswerQueue::Request request;
    request.id = int(id);
    request.session = m_session;
    request.mac = mac;
    request.bind = bind;
    request.due = monotonicMs() + VoyantaSettings::loginTimeoutMs();
    m_answers.expect(request);
    restartAnswerTimer();
}

CVoyantaCtrl::Sessions::AnswerOwner CVoyantaCtrl::Sessions::takeAnswer(app_net_login_callback_message_id id,
                                                                       VoyantaAnswerQueue::Request* request)
{
    if (!m_answers.take(int(id), request)) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::takeAnswer-->>no request waits for" << callBackName(id)
                                   << ", ignored";
        return AnswerOwner::Nobody;
    }
    restartAnswerTimer();
    if (request->session != m_session) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::takeAnswer-->>" << callBackName(id) << "answers session"
                                   << request->session << ", not the current" << m_session << ", ignored";
        return AnswerOwner::Earlier;
    }
    return AnswerOwner::Current;
}

void CVoyantaCtrl::Sessions::restartAnswerTimer()
{
    if (!m_answerTimer) {
        m_answerTimer = new QTimer(q);
        m_answerTimer->setSingleShot(true);
        QObject::connect(m_answerTimer, &QTimer::timeout, q, [this] { onAnswersOverdue(); });
    }
    const qint64 next = m_answers.nextDue();
    if (next == std::numeric_limits<qint64>::max()) {
        m_answerTimer->stop();
        return;
    }
    m_answerTimer->start(int(qBound<qint64>(0, next - monotonicMs(), INT_MAX)));
}

void CVoyantaCtrl::Sessions::onAnswersOverdue()
{
    const QList<VoyantaAnswerQueue::Request> overdue = m_answers.takeOverdue(monotonicMs());
    for (const VoyantaAnswerQueue::Request& request : overdue) {
        const auto id = app_net_login_callback_message_id(request.id);
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::onAnswersOverdue-->>" << callBackName(id) << "unanswered after"
                                   << VoyantaSettings::loginTimeoutMs() << "ms, fail";
        if (request.session != m_session)
            continue;
        // A password check, bind or unbind of this session: the flow ends
        // as on an unreachable service, and the failure is signalled.
        if (id == APP_NET_LOGIN_PASSWORD_VERIFY_RESULT || id == APP_NET_LOGIN_BIND_RSULT_RETURN
            || id == APP_NET_LOGIN_UNBIND_RSULT_RETURN) {
            q->loginCallBackUnconventionality();
            q->m_binding->bindFlowFailed();
        }
    }
    restartAnswerTimer();
}
