// Temporary definitions of the controller members whose subsystem is not in
// this build yet. Each entry only logs (answers of the three-way kind also run
// the common failure branch, so the user still sees the prompt). A subsystem
// deletes its entries here when it implements them in its own file.
#include "CVoyantaCtrl.h"

#include "CListModel.h"
#include "VoyantaLog.h"

// ---- contacts/SMS ----

void CVoyantaCtrl::onMailListResult(app_net_http_response_code response_code, void* appData)
{
    Q_UNUSED(response_code);
    Q_UNUSED(appData);
    qCDebug(lcMsg).noquote() << "APP_NET_MAIL_LIST_QUERY_RESULT not handled in this build";
}

void CVoyantaCtrl::onFriendSmsResult(app_net_http_response_code response_code, void* appData)
{
    Q_UNUSED(response_code);
    Q_UNUSED(appData);
    qCDebug(lcMsg).noquote() << "APP_NET_SEND_FRIEND_SMS_RESULT not handled in this build";
}

// Placeholder models until the message manager's models are handed out.
QObject* CVoyantaCtrl::getPhoneListFromDB()
{
    qCDebug(lcMsg).noquote() << "getPhoneListFromDB not handled in this build";
    return m_phoneListFromDBModel;
}

QObject* CVoyantaCtrl::getVoyantaAllMsgListModel()
{
    qCDebug(lcMsg).noquote() << "getVoyantaAllMsgListModel not handled in this build";
    return m_allMsgListModel;
}
