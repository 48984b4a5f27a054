// Controller side of the chat: conversation lists, the open conversation,
// incoming-message routing, sending and send results.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrl_p.h"

#include "CVoyantaMsgManage.h"
#include "VoyantaLog.h"

namespace {
// Passes the HMI's chat calls on to the message manager and turns its return codes into signals
// that tell QML to read a list again. The signals carry no data, so a view fetches the rows itself
// afterwards. Sending is asynchronous: a request leaves through the manager with m_appNet, and
// onSendResult records its outcome later. The open dialog, the marked message and the content to
// forward are handed to the manager by setters, which must run before the calls that rely on them.
// This constant is the dialog id that listChangeSigEmit takes for the conversation list instead of
// a single conversation.
const char kChatListDialog[] = "ChatInteraction";
}

// ---- conversation lists ----------------------------------------------------------

QList<QObject*> CVoyantaCtrl::getAutoGroupList()
{
    return m_shell->m_msgManage->selMsgFromDB();
}

QList<QObject*> CVoyantaCtrl::getAutoGroupListForUpdate()
{
    return m_shell->m_msgManage->getAutoGroupListForUpdate();
}

int CVoyantaCtrl::getAllMsgCount()
{
    return m_shell->m_msgManage->getMsgListOfSelLastCount();
}

void CVoyantaCtrl::deleteAllMsg()
{
    if (m_shell->m_msgManage->cleanAllMessage() != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl :: deleteAllMsg----------fail--------->>";
    // Sent after a failed cleaning too, so the views read the list again either way;
    // deleteMsgforId signals only on success.
    emit sigAutoGroupMsgListChanged();
}

void CVoyantaCtrl::deleteMsgforId(int index, QString id)
{
    if (m_shell->m_msgManage->deleteMsgListForId(index, id) == 0)
        emit sigAutoGroupMsgListChanged();
    else
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl :: deleteMsgforId----------fail--------->>";
}

void CVoyantaCtrl::selAutoGroupListforId(QString id)
{
    if (m_shell->m_msgManage->selMsgFromDBforFriend(id) != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl :: selMsgFromDBforFriend----------fail--------->>";
}

void CVoyantaCtrl::selAutoGroupListforGroup(QString id)
{
    m_shell->m_msgManage->selMsgFromDBforGroup(id);
}

// Takes no id: the manager answers from what it selected before, so selAutoGroupListforId or
// selAutoGroupListforGroup has to run first.
QList<QObject*> CVoyantaCtrl::getAutoGroupListforId()
{
    return m_shell->m_msgManage->getMsgFromDBfoId();
}

int CVoyantaCtrl::getAutoGroupListCount()
{
    return m_shell->m_msgManage->getMsgFromDBfoId_count();
}

void CVoyantaCtrl::loadMoreMsgforId()
{
    if (m_shell->m_msgManage->loadMoreMsgforFriend() != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl ::loadMoreMsgforFriend-------------fail---->>";
}

void CVoyantaCtrl::loadMoreMsgforGroup()
{
    if (m_shell->m_msgManage->loadMoreMsgforGroup() != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl ::loadMoreMsgforGroup-------------fail---->>";
}

// Marks one message by its database index and its row in the list. deleteMsgforOne takes no
// arguments and reads this pair back.
void CVoyantaCtrl::setAutoGrpMsgIndex(QString dbIndex, int listIndex)
{
    m_shell->m_msgManage->setMsglistOfUseridIndex(dbIndex, listIndex);
}

void CVoyantaCtrl::getAutoGrpMsgIndex(QString& dbIndex, int& listIndex)
{
    m_shell->m_msgManage->getMsglistOfUseridIndex(dbIndex, listIndex);
}

// Deletes the message marked last through setAutoGrpMsgIndex, so the mark must be set before this
// call. Both values are out-parameters that the manager fills.
void CVoyantaCtrl::deleteMsgforOne()
{
    QString dbIndex;
    int listIndex = 0;
    m_shell->m_msgManage->getMsglistOfUseridIndex(dbIndex, listIndex);
    if (m_shell->m_msgManage->deleteMsgListForOne(dbIndex, listIndex) == 0) {
        // Two views can show the deleted message, the open conversation and the conversation list,
        // so each gets its own signal. A failed deletion sends neither.
        emit sigAutoGrpMsgListForIdChanged();
        emit sigAutoGroupMsgListChanged();
    }
}

void CVoyantaCtrl::updateMsgTblforReaded(QString id)
{
    m_shell->m_msgManage->updateMsgTblforReaded(id);
}

void CVoyantaCtrl::cleanMsgListOfUserId()
{
    m_shell->m_msgManage->cleanMsgListOfUserId();
}

void CVoyantaCtrl::setCurrentUseId(QString id)
{
    m_shell->m_msgManage->setCurrentUseId(id);
}

QString CVoyantaCtrl::getCurrentUseId()
{
    return m_shell->m_msgManage->getCurrentUserId();
}

// ---- incoming messages -------------------------------------------------------------

QDateTime CVoyantaCtrl::getCurrentTime()
{
    return m_shell->m_msgManage->getCurrentTime();
}

void CVoyantaCtrl::setCurrentDialogId(QString id)
{
    m_shell->m_msgManage->setCurrentDialogId(id);
}

// Picks the one view that a change in conversation id concerns. With the list open, any id
// refreshes the list; with conversation "42" open, id "42" refreshes that conversation, while id
// "43" emits nothing. This depends on setCurrentDialogId being kept up to date as the HMI changes
// pages.
void CVoyantaCtrl::listChangeSigEmit(QString id)
{
    const QString dialog = m_shell->m_msgManage->getCurrentDialogId();
    if (dialog == QLatin1String(kChatListDialog))
        emit sigAutoGroupMsgListReceiveUpdate();
    else if (dialog == id)
        emit sigAutoGrpMsgListForIdChanged();
}

// The date and time reach the manager as six separate parts, each passed on as given, so a caller
// setting a new time has to call all six setters.
void CVoyantaCtrl::setCurrentYear(int year)
{
    m_shell->m_msgManage->setCurrentYear(year);
}
void CVoyantaCtrl::setCurrentMonth(int month)
{
    m_shell->m_msgManage->setCurrentMonth(month);
}
void CVoyantaCtrl::setCurrentDay(int day)
{
    m_shell->m_msgManage->setCurrentDay(day);
}
void CVoyantaCtrl::setCurrentHour(int hour)
{
    m_shell->m_msgManage->setCurrentHour(hour);
}
void CVoyantaCtrl::setCurrentMinute(int minute)
{
    m_shell->m_msgManage->setCurrentMinute(minute);
}
void CVoyantaCtrl::setCurrentSecond(int second)
{
    m_shell->m_msgManage->setCurrentSecond(second);
}

// ---- sending ----------------------------------------------------------------------------

void CVoyantaCtrl::appSendMsgText_Request(QString msg)
{
    // No recipient is passed, so the manager takes it from its own state. Nothing is reported
    // here: the outcome arrives through onSendResult.
    m_shell->m_msgManage->sendMsgforTextRequest(m_shell->m_appNet, msg);
}

// Carries only the target's id and type. The content to forward is handed over separately by
// setForwardMsg, setForwardType and setForwardPlayTime, which therefore come first.
void CVoyantaCtrl::appSendMsgRequest_Forward(QString id, QString type)
{
    m_shell->m_msgManage->sendMsgforRequest_Forward(m_shell->m_appNet, id, type);
}

void CVoyantaCtrl::setForwardMsg(QString msg)
{
    m_shell->m_msgManage->setForwardMsg(msg);
}

void CVoyantaCtrl::setForwardType(QString type)
{
    m_shell->m_msgManage->setForwardType(type);
}

void CVoyantaCtrl::setForwardPlayTime(QString playtime)
{
    m_shell->m_msgManage->setForwardPlayTime(playtime);
}

void CVoyantaCtrl::appResendMsg_Request(QString dbIndex)
{
    // Zero means only that the resend was taken on, which is enough to refresh the list; whether
    // the message arrived is again for onSendResult to record.
    if (m_shell->m_msgManage->resendMsg(m_shell->m_appNet, dbIndex) == 0)
        emit sigAutoGroupMsgListChanged();
}

// Handles the answers to sent messages, whose text has two forms. After a success code it starts
// with "success" and the message key follows a colon; after any other code the whole text is the
// key. The response code therefore has to be judged before the text is taken apart.
void CVoyantaCtrl::onSendResult(app_net_login_callback_message_id message_id, app_net_http_response_code response_code,
                                void* appData)
{
    const QString result = callBackResultText(appData);
    qCDebug(lcMsg).noquote() << QStringLiteral("-------------------%1--------------------")
                                    .arg(QLatin1String(callBackName(message_id)))
                             << result;
    const bool delivered = response_code == APP_NET_HTTP_RESPONSE_SUCCESS;
    if (delivered && !result.startsWith(QLatin1String("success")))
        return; // the message stays "sending" until its wait ends
    if (!delivered) {
        // The whole text is the key of the message that failed. One that no
        // longer waits (it failed for want of an answer in time) or that is
        // no message of ours is left alone, without a prompt.
        if (!m_shell->m_msgManage->awaitingOutcome(result)) {
            qCDebug(lcMsg).noquote() << "CVoyantaCtrl::onSendResult-->>no message waits for" << result << ", ignored";
            return;
        }
        m_shell->m_msgManage->updateMsgTblforResult(result, VOYANTA_MSG_SEND_FAILED);
        loginCallBackUnconventionality();
        return;
    }
    // A late success changes nothing: only a message still sending takes it.
    const QString key = result.section(QLatin1Char(':'), 1, 1);
    if (message_id == APP_NET_SEND_MUSIC_MESSAGE_RESULT)
        qCDebug(lcMsg).noquote() << "-------------------APP_NET_SEND_MUSIC_MESSAGE_RESULT_success--------------------";
    // The key is the part between the first and second colon: "success:42" and "success:42:7" both
    // give "42".
    m_shell->m_msgManage->updateMsgTblforResult(key, VOYANTA_MSG_SEND_SUCCESS);
    emit sigAutoGroupMsgListChanged();
}
