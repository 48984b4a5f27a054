// Controller side of the phone contacts and their SMS: the synchronisation
// with the account service, the list models QML shows, the letter bar, and
// sending an SMS with the record of its outcome.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlContacts_p.h"
#include "CVoyantaCtrlSessions_p.h"
#include "CVoyantaCtrl_p.h"

#include <QSet>

#include "CListModel.h"
#include "CVoyantaMsgManage.h"
#include "VoyantaLog.h"
#include "VoyantaNodeList.h"

namespace {

// Text of a fixed-width field of a platform record, never read past the
// field, with every double quote removed.
template <size_t N>
QString contactText(const char (&field)[N])
{
    QString text = QString::fromUtf8(field, int(qstrnlen(field, N)));
    text.remove(QLatin1Char('"'));
    return text;
}

void pushText(CListItem* item, const QString& text)
{
    item->pushData(DATA_TYPE_STRING, text.utf16(), text.size());
}

// Empties a model that has rows.
void clearModel(CListModel* model)
{
    if (model && model->rowCount(QModelIndex()) != 0)
        model->removeAll();
}

} // namespace

// ---- phone contacts ----------------------------------------------------------------

void CVoyantaCtrl::Contacts::vyPhoneInitial()
{
    // Every model has a parent, so that QML never takes one over. The
    // server contacts are the controller's; the contacts and conversations
    // read from the database are the manager's models, which it refills.
    m_phoneBookListModel = new CListModel(2, q);
    m_phoneListFromDBModel = q->m_shell->m_msgManage->contactsModel();
    m_allMsgListModel = q->m_shell->m_msgManage->contactsMsgModel();
}

void CVoyantaCtrl::selectPhoneBookList()
{
    // The contacts stay until a complete answer replaces them: a failed or
    // unanswered sync must not take them (and their SMS) away.
    const int rc = app_net_mail_list_query(m_shell->m_appNet);
    qCDebug(lcMsg).noquote() << "CVoyantaCtrl::selectPhoneBookList-->>app_net_mail_list_query" << rc;
    if (rc == 0)
        m_sessions->expectAnswer(APP_NET_MAIL_LIST_QUERY_RESULT);
}

QObject* CVoyantaCtrl::getPhoneListFromDB()
{
    sLPphoneBookListModelClear();
    m_contacts->selectPhoneBookListFromDB();
    return m_contacts->m_phoneListFromDBModel;
}

void CVoyantaCtrl::Contacts::selectPhoneBookListFromDB()
{
    q->m_shell->m_msgManage->selectContactsFromDB(); // refills m_phoneListFromDBModel
    fillInitialSearchIndex();
}

void CVoyantaCtrl::Contacts::fillInitialSearchIndex()
{
    // The model holds "A" to "Z" and then "#": a letter without contacts
    // points at the next section that has some, "#" at its own section.
    const int hashRow = q->m_shell->m_msgManage->contactsSectionRow(0);
    int next = hashRow >= 0 ? hashRow + 2 : 0;
    m_initialSearchIndex[0] = next;
    for (int i = 26; i >= 1; --i) {
        const int row = q->m_shell->m_msgManage->contactsSectionRow(i);
        if (row >= 0)
            next = row + 2;
        m_initialSearchIndex[i] = next;
    }
}

void CVoyantaCtrl::vYPphoneBookListModelClear()
{
    clearModel(m_contacts->m_phoneBookListModel);
}

void CVoyantaCtrl::sLPphoneBookListModelClear()
{
    clearModel(m_contacts->m_phoneListFromDBModel);
}

int CVoyantaCtrl::Contacts::getVYInitialIndex(QString SearchStr)
{
    if (SearchStr.size() == 1) {
        const QChar c = SearchStr.at(0);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return c.unicode() - 'A' + 1;
    }
    // "#" and everything else.
    return 0;
}

int CVoyantaCtrl::getVYInitialSearchIndex(QString SearchStr)
{
    const int entry = m_contacts->m_initialSearchIndex[Contacts::getVYInitialIndex(SearchStr)];
    const int row = entry > 0 ? entry - 2 : entry;
    qCDebug(lcMsg).noquote() << "CVoyantaCtrl::getVYInitialSearchIndex-->>" << SearchStr << row;
    return row;
}

void CVoyantaCtrl::Contacts::onMailListResult(app_net_http_response_code response_code, void* appData)
{
    qCDebug(lcMsg).noquote() << "-------------------APP_NET_MAIL_LIST_QUERY_RESULT--------------------";
    // The previous user's contacts are not this user's.
    VoyantaAnswerQueue::Request request;
    if (q->m_sessions->takeAnswer(APP_NET_MAIL_LIST_QUERY_RESULT, &request) == Sessions::AnswerOwner::Earlier)
        return;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        emit q->sigSynchroFaildChanged();
        q->setIsSynchroPopupDisplay(false);
        return;
    }
    auto* first = static_cast<app_net_mail_message*>(appData);
    QList<QStringList> contacts;
    QSet<int32_t> seen;
    const bool ended = VoyantaNodeList::walk(first, [&](app_net_mail_message* contact) {
        if (seen.contains(contact->id))
            return; // each contact once
        seen.insert(contact->id);
        contacts.append(vYphoneBookListModelDataSet(contact));
    });
    if (!ended)
        qCDebug(lcMsg).noquote() << "APP_NET_MAIL_LIST_QUERY_RESULT-->>list leads back to a contact, ended after"
                                 << seen.size() << "contacts false";
    // The whole answer replaces the table at once, or nothing changes.
    if (q->m_shell->m_msgManage->replaceContactsList(contacts) != 0) {
        emit q->sigSynchroFaildChanged();
        q->setIsSynchroPopupDisplay(false);
        return;
    }
    emit q->sigSynchroSuccessChanged();
    if (contacts.isEmpty()) {
        emit q->sigContactsNotuploadChanged();
    } else {
        q->vYPphoneBookListModelClear();
        for (const QStringList& contact : qAsConst(contacts)) {
            auto* item = new CListItem();
            pushText(item, contact.at(2));
            pushText(item, contact.at(3));
            m_phoneBookListModel->addItem(item);
        }
    }
    emit q->sigUpdateDBChanged();
    q->setIsSynchroPopupDisplay(false);
}

QStringList CVoyantaCtrl::Contacts::vYphoneBookListModelDataSet(app_net_mail_message* contact)
{
    const QString name = contactText(contact->name);
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---name=" << name;
    const QString pinyin = q->m_shell->m_msgManage->hanzitopinyin(name);
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---name_pinyin=" << pinyin;
    const QString phone = contactText(contact->phone);
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---phone=" << phone;

    const QString id = QString::number(contact->id);
    const QString isuser = QString::number(contact->isuser);
    const QString uid = QString::number(contact->uid);
    const QString userid = QString::number(contact->userid);
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---id=" << id;
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---isuser=" << isuser;
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---uid=" << uid;
    qCDebug(lcMsg).noquote() << "vYphoneBookListModelDataSet---userid=" << userid;
    return {id, uid, name, phone, userid, isuser, pinyin};
}

// ---- current contact -----------------------------------------------------------------

void CVoyantaCtrl::clearCurrentPhoneNum()
{
    setCurrentPhoneNum(QString(""));
}

void CVoyantaCtrl::clearCurrentPhoneName()
{
    setCurrentPhoneName(QString(""));
}

void CVoyantaCtrl::getVoyantaMsgContactUserid(QString phoneNum)
{
    m_shell->m_msgManage->getVoyantaMsgContactUserid(phoneNum);
}

// ---- SMS -------------------------------------------------------------------------------

void CVoyantaCtrl::voyantaContactsMsgSend(QString msgContect)
{
    m_contacts->m_lastSmsText = msgContect;
    m_shell->m_msgManage->getMsgCurrentUserid(m_contacts->m_lastSmsUserId);
    bool ok = false;
    const int userId = m_contacts->m_lastSmsUserId.toInt(&ok, 10);
    const Contacts::PendingSms sms{m_contacts->m_lastSmsUserId, m_contacts->m_currentPhoneNum, msgContect};
    // No result will come for a message that is not sent: it is recorded as
    // failed at once (put first, so that it is the one recorded now).
    auto failNow = [this, &sms]() {
        m_contacts->m_pendingSms.prepend(sms);
        m_contacts->smsSendResult(false);
    };

    // A contact without an account user id cannot be reached.
    if (!ok || userId == 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl::voyantaContactsMsgSend-->>no user id for"
                                 << m_contacts->m_currentPhoneNum << ", not sent false!!!";
        failNow();
        return;
    }

    const int rc = app_net_send_frind_sms(m_shell->m_appNet, userId, msgContect.toUtf8().constData());
    qCDebug(lcMsg).noquote() << "CVoyantaCtrl::voyantaContactsMsgSend-->>app_net_send_frind_sms" << rc;
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl::voyantaContactsMsgSend-->>request refused false!!!";
        failNow();
        return;
    }
    m_contacts->m_pendingSms.append(sms);
}

void CVoyantaCtrl::Contacts::onFriendSmsResult(app_net_http_response_code response_code, void* appData)
{
    const QString result = q->callBackResultText(appData);
    qCDebug(lcMsg).noquote() << "-------------------APP_NET_SEND_FRIEND_SMS_RESULT--------------------" << result;
    // The SMS of the user before a switch are not waited for any more: their
    // results are no record and no news of this user's.
    if (m_pendingSms.isEmpty()) {
        qCDebug(lcMsg).noquote() << "APP_NET_SEND_FRIEND_SMS_RESULT-->>no SMS waits for this result, ignored";
        return;
    }
    // Only the success code says the message went; any other code, whatever
    // its text, is a failure the HMI hears of.
    smsSendResult(response_code == APP_NET_HTTP_RESPONSE_SUCCESS && result != QLatin1String("failed"));
}

void CVoyantaCtrl::Contacts::smsSendResult(bool sent)
{
    if (!sent) {
        qCDebug(lcMsg).noquote() << "failed ---------------->>";
        emit q->sigMsgFailedChanged();
        m_smsSendStatus = 0;
    } else {
        m_smsSendStatus = 1;
    }
    insertContactsMsgListToDB();
    if (m_isDiaSend) {
        emit q->sigIsDiaSendOkChanged();
        // Reset without notifying: QML arms it again for the next send.
        m_isDiaSend = false;
    }
    emit q->sigSelectMsgAllListChanged();
}

void CVoyantaCtrl::Contacts::insertContactsMsgListToDB()
{
    // Recorded with the number and text it was sent with, whatever the HMI
    // shows now.
    if (m_pendingSms.isEmpty())
        return;
    const PendingSms sms = m_pendingSms.takeFirst();
    q->m_shell->m_msgManage->insertContactsMsgList(sms.userId, sms.phone, sms.text, QString::number(m_smsSendStatus));
}

// ---- conversation list and dialog view --------------------------------------------------

QObject* CVoyantaCtrl::getVoyantaAllMsgListModel()
{
    contactsMsgListModelClear();
    m_contacts->selectAllListFromDB();
    return m_contacts->m_allMsgListModel;
}

void CVoyantaCtrl::Contacts::selectAllListFromDB()
{
    q->m_shell->m_msgManage->selectContactsMsgFromDB(); // refills m_allMsgListModel
}

void CVoyantaCtrl::contactsMsgListModelClear()
{
    clearModel(m_contacts->m_allMsgListModel);
}

int CVoyantaCtrl::getContactsAllMsgCount()
{
    return m_shell->m_msgManage->getContactsMsgListOfSelLastCount();
}

QList<QObject*> CVoyantaCtrl::getvoyantaContactsMsgDiaListModel()
{
    return m_shell->m_msgManage->selectContactsMsgDiaListFromDB();
}

// ---- deletion --------------------------------------------------------------------------

void CVoyantaCtrl::clearAllMsgList()
{
    m_shell->m_msgManage->clearAllMsg();
    emit sigSelectMsgAllListChanged();
}

void CVoyantaCtrl::deleteContactsMsgForOne(QString phoneNum)
{
    m_shell->m_msgManage->deleteContactsMsgForOne(phoneNum);
    emit sigSelectMsgAllListChanged();
}

void CVoyantaCtrl::cleanContactsandMsg()
{
    if (m_shell->m_msgManage->cleanContactsandMsgAll() != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaCtrl :: cleanContactsandMsg----------fail--------->>";
    emit sigUpdateDBChanged();
}
