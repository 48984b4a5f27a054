// Controller side of the friends-and-groups directory: the two queries and
// their results.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlSessions_p.h"
#include "CVoyantaCtrl_p.h"

#include <cstring>

#include "CVoyantaMsgManage.h"
#include "VoyantaLog.h"

// Refreshes the directory in two chained queries, groups first and friends second, and hands the
// answers to the message manager. Each accepted request is noted with m_sessions, so that its
// answer can later be told from one that belongs to an earlier session. The groups' answer starts
// the friends' query, and the friends' answer ends the refresh and closes the popup. When an
// answer is not usable, the pending refresh is dropped, except that a failed groups request still
// goes on to the friends.
void CVoyantaCtrl::deleteAllMylist()
{
    m_shell->m_msgManage->deleteAllMyList();
}

void CVoyantaCtrl::appOrganization_Request()
{
    setMylistpopShow(true);
    // Only an accepted request is noted: a refused one gets no answer, and an entry for it would
    // be matched with the answer to a later request.
    if (m_shell->m_msgManage->Appnet_Organization_Request(m_shell->m_appNet) == 0)
        m_sessions->expectAnswer(APP_NET_ORGANIZATION_QUERY_RESULT);
}

void CVoyantaCtrl::appFriend_Member_Request()
{
    setMylistpopShow(true);
    if (m_shell->m_msgManage->Appnet_Friend_Member_Request(m_shell->m_appNet) == 0)
        m_sessions->expectAnswer(APP_NET_FRIEND_MEMBER_QUERY_RESULT);
}

QList<QObject*> CVoyantaCtrl::getMyList()
{
    return m_shell->m_msgManage->getMyList();
}

void CVoyantaCtrl::selMyList()
{
    m_shell->m_msgManage->selUserMyList();
}

namespace {

// The inline result text of a query answer, never read past its field.
template <typename Record>
QString queryResultText(const Record* record)
{
    // There is no field to read without a record. Both callers compare the returned text with
    // "success" before they touch record->list.
    if (!record)
        return QString("");
    // The width comes from sizeof, so result must be an array in both record types; for a pointer
    // this would be the pointer's size.
    return QString::fromUtf8(record->result, int(qstrnlen(record->result, sizeof(record->result))));
}

} // namespace

void CVoyantaCtrl::onOrganizationResult(app_net_http_response_code response_code, void* appData)
{
    qCDebug(lcMsg).noquote() << "-------------------APP_NET_ORGANIZATION_QUERY_RESULT--------------------";
    // The previous user's directory is not this user's (its popup went
    // with that session).
    VoyantaAnswerQueue::Request request;
    // Taken before the response code is looked at, so that failed answers use up their entry as
    // well. Only an earlier session's answer is discarded.
    if (m_sessions->takeAnswer(APP_NET_ORGANIZATION_QUERY_RESULT, &request) == Sessions::AnswerOwner::Earlier)
        return;
    // Has to come before appFriend_Member_Request, which shows the popup again for the second
    // query; closing it afterwards would hide it while the friends are still awaited.
    setMylistpopShow(false);
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        // The old table stays; the friends are still fetched.
        appFriend_Member_Request();
        return;
    }
    const auto* record = static_cast<const app_net_organization_query_result*>(appData);
    const QString result = queryResultText(record);
    qCDebug(lcMsg).noquote() << "-------------pData_Group->result------------------------------" << result;
    if (result != QLatin1String("success")) {
        m_shell->m_msgManage->dropDirectoryRefresh();
        return;
    }
    // The groups are handed over before the friends are asked for, so they are in place when
    // onFriendMemberResult runs.
    m_shell->m_msgManage->getOrganizationList(record->list);
    appFriend_Member_Request();
}

void CVoyantaCtrl::onFriendMemberResult(app_net_http_response_code response_code, void* appData)
{
    qCDebug(lcMsg).noquote() << "-------------------APP_NET_FRIEND_MEMBER_QUERY_RESULT--------------------";
    VoyantaAnswerQueue::Request request;
    if (m_sessions->takeAnswer(APP_NET_FRIEND_MEMBER_QUERY_RESULT, &request) == Sessions::AnswerOwner::Earlier)
        return;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        // The last good directory is shown again (and announced once).
        if (m_shell->m_msgManage->dropDirectoryRefresh() != 0)
            emit sigMyListChanged();
        setMylistpopShow(false);
        // The chain ends here, so this failure is reported; a failed groups request is not,
        // because the friends' query still follows it.
        loginCallBackUnconventionality();
        return;
    }
    const auto* record = static_cast<const app_net_friend_query_result*>(appData);
    if (queryResultText(record) == QLatin1String("success"))
        m_shell->m_msgManage->getFriendList(record->list);
    else
        m_shell->m_msgManage->dropDirectoryRefresh();
    setMylistpopShow(false);
}
