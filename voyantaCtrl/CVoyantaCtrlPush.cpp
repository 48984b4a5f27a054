// Push dispatch and the notification centre.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlNet_p.h"
#include "CVoyantaCtrlPush_p.h"
#include "CVoyantaCtrl_p.h"

#include "CVoyantaMsgManage.h"
#include "CVoyantaNewMsgItem.h"
#include "VoyantaHandoff.h"
#include "VoyantaLog.h"

void CVoyantaCtrl::processMqttMsg(app_net_mqtt_callback_message_id message_id, void* pData)
{
    // Delivery order for ThreadSanitizer builds (see VoyantaHandoff.h).
    const VoyantaHandoff::HmiSide handoff;
    qCDebug(lcPush).noquote() << "CVoyantaCtrl::processMqttMsg-->>";
    qCDebug(lcPush).noquote() << QString::asprintf("CVoyantaCtrl::message_id-->>%d", int(message_id));

    switch (message_id) {
    case APP_NET_MQTT_FRIEND_TEXT:
    case APP_NET_MQTT_GROUP_TEXT:
    case APP_NET_MQTT_FRIEND_VOICE:
    case APP_NET_MQTT_GROUP_VOICE:
    case APP_NET_MQTT_FRIEND_PICTURE:
    case APP_NET_MQTT_GROUP_PICTURE: {
        static const char* const kindLines[] = {
            "Text Msg from friend--------------->",
            "Text Msg from group--------------->",
            nullptr,
            "Music from group--------------->",
            "Photo from friend--------------->",
            "Photo from group--------------->",
        };
        if (const char* line = kindLines[message_id])
            qCDebug(lcPush).noquote() << line;
        m_shell->m_msgManage->MsgRecv(message_id, pData);
        // A record that names no conversation was refused: no list changed.
        const QString conversation = CVoyantaMsgManage::chatPushConversationId(message_id, pData);
        if (!conversation.isEmpty())
            listChangeSigEmit(conversation);
        if (message_id == APP_NET_MQTT_FRIEND_TEXT)
            qCDebug(lcPush).noquote() << "friend text sig emit";
        else if (message_id == APP_NET_MQTT_GROUP_TEXT)
            qCDebug(lcPush).noquote() << "group text sig emit";
        break;
    }
    case APP_NET_MQTT_SEND2CAR: {
        // The record is the notice text itself; the client thread waits, so
        // it stays valid for the acknowledgement below.
        const char* notice = pData ? static_cast<const char*>(pData) : "";
        // Listed first: the notice is unread only while its item is there.
        addItem(VOYANTA_MSG_SEND_TO_CAR);
        setIsMsgReaded(false);
        qCDebug(lcPush).noquote() << "---------------------processMqttMsg-----------------"
                                  << QString::fromUtf8(notice);
        app_net_send2car_response(m_shell->m_appNet, notice);
        break;
    }
    case APP_NET_MQTT_FLOW_WARNING:
        emit sigFlowRemindedChanged();
        qCDebug(lcPush).noquote() << "flow warning------------------->";
        m_net->flow = 1;
        app_net_flow_query_request(m_shell->m_appNet);
        break;
    case APP_NET_MQTT_FLOW_LIMIT:
        qCDebug(lcPush).noquote() << "flow dis------------------->";
        internetDisconnect();
        break;
    default: break;
    }
}

void CVoyantaCtrl::addItem(voyanta_msg_type type)
{
    for (int i = 0; i < m_notices->m_newMsgList.count(); ++i) {
        if (static_cast<CVoyantaNewMsgItem*>(m_notices->m_newMsgList.at(i))->getType() == int(type)) {
            m_notices->m_newMsgList.move(i, 0);
            emit sigNewMsgListChanged();
            return;
        }
    }

    QString text;
    switch (type) {
    case VOYANTA_MSG_AUTOGROUP: text = QStringLiteral("AutoGroup"); break;
    case VOYANTA_MSG_CONTACTS: text = QStringLiteral("Contacts"); break;
    case VOYANTA_MSG_OTHER: text = QStringLiteral("Other"); break;
    case VOYANTA_MSG_SOFTWARE_UPDATE: text = QStringLiteral("Software version update"); break;
    case VOYANTA_MSG_SEND_TO_CAR: text = QStringLiteral("Send to Car"); break;
    default: qCDebug(lcPush).noquote() << "CVoyantaCtrl ::addItem type error--------->>" << int(type); return;
    }
    auto* item = new CVoyantaNewMsgItem();
    item->setItemtext(text);
    item->setType(int(type));
    m_notices->m_newMsgList.insert(0, item);
    emit sigNewMsgListChanged();
}

void CVoyantaCtrl::ignoreItem(int index)
{
    if (index < 0 || index >= m_notices->m_newMsgList.count())
        return;
    auto* item = static_cast<CVoyantaNewMsgItem*>(m_notices->m_newMsgList.takeAt(index));
    if (item->getType() == VOYANTA_MSG_SEND_TO_CAR)
        setIsMsgReaded(true);
    // QML may still hold the item from its last copy of the list.
    item->deleteLater();
    emit sigNewMsgListChanged();
}

bool CVoyantaCtrl::Notices::sendToCarListed() const
{
    for (const QObject* item : m_newMsgList) {
        if (static_cast<const CVoyantaNewMsgItem*>(item)->getType() == VOYANTA_MSG_SEND_TO_CAR)
            return true;
    }
    return false;
}

QList<QObject*> CVoyantaCtrl::getNewMsgList()
{
    return m_notices->m_newMsgList;
}
