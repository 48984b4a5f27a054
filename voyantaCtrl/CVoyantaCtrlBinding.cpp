// Controller side of the Bluetooth phone binding: the settings page's phone
// list (the connected phone merged with the phones bound to the account),
// the password check and the bind and unbind requests with their answers.
//
// The rows and the count follow the service's success answers only, for the
// phone the request named (not the row the HMI points at when the answer
// comes). Addresses compare by their hex digits: the HMI writes them with
// dashes, the service with colons or none, in either case.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlBinding_p.h"
#include "CVoyantaCtrlLogin_p.h"
#include "CVoyantaCtrlSessions_p.h"
#include "CVoyantaCtrl_p.h"


#include "CSettingMac.h"
#include "CVoyantaSettingLib.h"
#include "VoyantaCodes.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"

namespace {

// Limits how many fields of the account's answer setMacList reads. The list can still hold nine
// rows: eight bound phones plus a connected one that is not among them.
constexpr int kMaxBoundPhones = 8;

// The address's hex digits, upper case ("" when it has none).
QString macDigits(const QString& mac)
{
    QString digits;
    for (const QChar c : mac) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))
            digits.append(c.toUpper());
    }
    return digits;
}

// Gives the row at index, or null when the index is out of range or the object is not a
// CSettingMac. The result handlers rely on this, since they pass m_currentIndex without a range
// test of their own.
CSettingMac* macItem(const QList<QObject*>& list, int index)
{
    if (index < 0 || index >= list.size())
        return nullptr;
    return qobject_cast<CSettingMac*>(list.at(index));
}

int findMac(const QList<QObject*>& list, const QString& mac)
{
    const QString wanted = macDigits(mac);
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        const CSettingMac* item = macItem(list, i);
        if (item && macDigits(item->getMacName()) == wanted)
            return i;
    }
    return -1;
}

int boundRows(const QList<QObject*>& list)
{
    int bound = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (const CSettingMac* item = macItem(list, i))
            bound += item->getisBind() ? 1 : 0;
    }
    return bound;
}

} // namespace

// ---- phone list -------------------------------------------------------------------------

void CVoyantaCtrl::get_hmi_mac_list()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl :: get_hmi_mac_list ()-->m_VinOfCar:" << m_login->m_VinOfCar;
    if (m_shell->m_settingLib->getCurrentBindBtMacList(m_shell->m_appNet, m_login->m_VinOfCar.toLatin1().constData())
        == 0)
        m_sessions->expectAnswer(APP_NET_LOGIN_USER_BIND_MAC);
}

void CVoyantaCtrl::Binding::onBindMacListResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_USER_BIND_MAC" << int(APP_NET_LOGIN_USER_BIND_MAC)
                               << int(response_code) << text;
    VoyantaAnswerQueue::Request request;
    const Sessions::AnswerOwner owner = q->m_sessions->takeAnswer(APP_NET_LOGIN_USER_BIND_MAC, &request);
    if (owner == Sessions::AnswerOwner::Earlier)
        return;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        q->callBackFailed(APP_NET_LOGIN_USER_BIND_MAC, response_code);
        return;
    }
    // A list nobody waits for may be an earlier session's.
    if (owner == Sessions::AnswerOwner::Nobody)
        return;
    setMacList(text, kMaxBoundPhones);
    emit q->sig_isMaclistChanged();
}

void CVoyantaCtrl::Binding::setMacList(const QString& list, int max)
{
    const bool connected = m_isBtConnected;
    releaseListItems(m_macList);

    if (connected) {
        QString current = m_macAddrOfBTDevice;
        current.remove(QLatin1Char('-'));
        m_macList.append(new CSettingMac(current, false));
        qCDebug(lcLogin).noquote() << "current connected BT MAc" << current;
    }
    const QStringList fields = list.split(QLatin1Char(','));
    for (int i = 0; i < max && i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        if (field.isEmpty())
            break;
        const int row = findMac(m_macList, field);
        if (row < 0) {
            m_macList.append(new CSettingMac(field, true));
        } else {
            // The connected phone, or the same phone written twice.
            macItem(m_macList, row)->setisBind(true);
            if (row == 0 && connected)
                qCDebug(lcLogin).noquote() << "current change ture! ";
        }
    }
    setBindMacCount(boundRows(m_macList));
}

void CVoyantaCtrl::Binding::setBindMacCount(int count)
{
    m_bindMacCount = count;
    emit q->isBindMacCountChanged();
}

QList<QObject*> CVoyantaCtrl::getMacList()
{
    return m_binding->m_macList;
}

void CVoyantaCtrl::btConnectChange(bool bIsConnect, QString macAddr)
{
    qCDebug(lcLogin).noquote() << "[CVoyantaCtrl::btConnectChange]-->[begin]";
    if (!m_login->m_isAlreadyLogin)
        return;
    if (bIsConnect) {
        if (findMac(m_binding->m_macList, macAddr) < 0)
            m_binding->m_macList.insert(0, new CSettingMac(macAddr, false));
    } else {
        qCDebug(lcLogin).noquote() << "-----------maclist count-----------" << m_binding->m_macList.size();
        // The phone that went away leaves the list unless it is bound.
        const int row = findMac(m_binding->m_macList, macAddr);
        const CSettingMac* item = macItem(m_binding->m_macList, row);
        if (item && !item->getisBind())
            delete m_binding->m_macList.takeAt(row);
    }
    emit sig_isMaclistChanged();
}

void CVoyantaCtrl::btConnected(QString mac)
{
    QString stripped = mac;
    stripped.remove(QLatin1Char('-'));
    if (!m_login->m_isAlreadyLogin)
        return;
    if (findMac(m_binding->m_macList, stripped) < 0)
        m_binding->m_macList.insert(0, new CSettingMac(stripped, false));
    emit sig_isMaclistChanged();
}

void CVoyantaCtrl::Binding::markMacBound(const QString& mac, bool bound)
{
    const int row = findMac(m_macList, mac);
    if (CSettingMac* item = macItem(m_macList, row))
        item->setisBind(bound);
    else if (bound && !macDigits(mac).isEmpty())
        m_macList.append(new CSettingMac(mac, true));
    setBindMacCount(boundRows(m_macList));
}

// ---- binding and unbinding -------------------------------------------------------------------

void CVoyantaCtrl::set_hmi_selected_mac(QString mac)
{
    qCDebug(lcLogin).noquote() << "HMI SELECTED MAC = " << mac;
    m_binding->m_selectedMac = mac;
}

QString CVoyantaCtrl::get_hmi_selected_mac()
{
    return m_binding->m_selectedMac;
}

void CVoyantaCtrl::check_hmi_user_psd(QString psd)
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::check_hmi_user_psd-->>bind:" << m_binding->m_isBindMac
                               << "mac:" << m_binding->m_selectedMac;
    // The phone and the direction are the ones chosen now, whatever the
    // HMI chooses before the answer comes.
    if (m_shell->m_settingLib->sendPasswordCheck(m_shell->m_appNet, psd) == 0) {
        m_sessions->expectAnswer(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT, m_binding->m_selectedMac,
                                 m_binding->m_isBindMac);
    } else {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::check_hmi_user_psd-->>request refused, fail";
        m_binding->bindFlowFailed();
    }
}

void CVoyantaCtrl::Binding::onPasswordVerifyResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_PASSWORD_VERIFY_RESULT" << int(response_code) << text;
    VoyantaAnswerQueue::Request request;
    const Sessions::AnswerOwner owner = q->m_sessions->takeAnswer(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT, &request);
    if (owner == Sessions::AnswerOwner::Earlier)
        return;
    if (response_code == APP_NET_HTTP_RESPONSE_SUCCESS) {
        // Without its request there is no phone to bind.
        if (owner == Sessions::AnswerOwner::Nobody)
            return;
        if (text == QLatin1String("true")) {
            if (request.bind)
                bind_hmi_user_btmac(request.mac);
            else
                debind_hmi_user_btmac(request.mac);
        } else {
            bindFlowFailed();
        }
        return;
    }
    q->callBackFailed(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT, response_code);
    if (owner == Sessions::AnswerOwner::Nobody)
        return;
    q->setBindPopupDisplay(false);
    if (response_code != APP_NET_HTTP_RESPONSE_UNREACHABLE)
        emit q->sig_bindStateChangeFail();
}

void CVoyantaCtrl::Binding::bind_hmi_user_btmac(const QString& mac)
{
    // The count changes with the success answer, not here.
    if (q->m_shell->m_settingLib->sendBindBtMac(q->m_shell->m_appNet, mac,
                                                q->m_login->m_VinOfCar.toLatin1().constData())
        == 0) {
        q->m_sessions->expectAnswer(APP_NET_LOGIN_BIND_RSULT_RETURN, mac, true);
    } else {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::bind_hmi_user_btmac-->>request refused, fail";
        bindFlowFailed();
    }
}

void CVoyantaCtrl::Binding::debind_hmi_user_btmac(const QString& mac)
{
    if (q->m_shell->m_settingLib->sendDebindBtMac(q->m_shell->m_appNet, mac,
                                                  q->m_login->m_VinOfCar.toLatin1().constData())
        == 0) {
        q->m_sessions->expectAnswer(APP_NET_LOGIN_UNBIND_RSULT_RETURN, mac, false);
    } else {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::debind_hmi_user_btmac-->>request refused, fail";
        bindFlowFailed();
    }
}

void CVoyantaCtrl::Binding::bindFlowFailed()
{
    q->setBindPopupDisplay(false);
    emit q->sig_bindStateChangeFail();
}

void CVoyantaCtrl::Binding::onBindResult(app_net_http_response_code response_code, void* appData)
{
    onBindAnswer(APP_NET_LOGIN_BIND_RSULT_RETURN, true, response_code, appData);
}

void CVoyantaCtrl::Binding::onUnbindResult(app_net_http_response_code response_code, void* appData)
{
    onBindAnswer(APP_NET_LOGIN_UNBIND_RSULT_RETURN, false, response_code, appData);
}

void CVoyantaCtrl::Binding::onBindAnswer(app_net_login_callback_message_id id, bool bind,
                                         app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << callBackName(id) << int(response_code) << text;
    const bool done = response_code == APP_NET_HTTP_RESPONSE_SUCCESS
                      && VoyantaCodes::decode<VoyantaCodes::BindAnswer>(text) == VoyantaCodes::BindAnswer::Done;
    VoyantaAnswerQueue::Request request;
    const Sessions::AnswerOwner owner = q->m_sessions->takeAnswer(id, &request);
    if (owner == Sessions::AnswerOwner::Earlier)
        return;
    if (owner == Sessions::AnswerOwner::Nobody && done) {
        // A change no request waits for any more (its wait ran out) may
        // still have changed the account: the list is fetched again.
        if (q->m_login->m_isAlreadyLogin)
            q->get_hmi_mac_list();
        return;
    }
    if (done) {
        markMacBound(request.mac, bind);
        q->setBindPopupDisplay(false);
        // The HMI hears of a bind's row first, of an unbind's result first.
        if (bind)
            emit q->sig_isMaclistChanged();
        emit q->sig_bindStateChangeSuccess();
        if (!bind)
            emit q->sig_isMaclistChanged();
        return;
    }
    // A refusal (code 2, another text) is reported like an error code.
    q->callBackFailed(id, response_code);
    if (owner == Sessions::AnswerOwner::Nobody)
        return;
    q->setBindPopupDisplay(false);
    if (response_code != APP_NET_HTTP_RESPONSE_UNREACHABLE)
        emit q->sig_bindStateChangeFail();
}
