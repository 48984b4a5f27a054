// Controller side of the Bluetooth phone binding: the settings page's phone
// list (the connected phone merged with the phones bound to the account),
// the password check and the bind and unbind requests with their answers.
#include "CVoyantaCtrl.h"

#include "CSettingMac.h"
#include "CVoyantaSettingLib.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"

namespace {

// Limits how many fields of the account's answer setMacList reads. The list can still hold nine
// rows: eight bound phones plus a connected one that is not among them.
constexpr int kMaxBoundPhones = 8;

// Gives the row at index, or null when the index is out of range or the object is not a
// CSettingMac. The result handlers rely on this, since they pass m_currentIndex without a range
// test of their own.
CSettingMac* macItem(const QList<QObject*>& list, int index)
{
    if (index < 0 || index >= list.size())
        return nullptr;
    return qobject_cast<CSettingMac*>(list.at(index));
}

// Returns the row of the first exact match, or -1 when there is none. Dashes and letter case
// count, so "AA-BB" does not match a row stored as "AABB".
int findMac(const QList<QObject*>& list, const QString& mac)
{
    for (int i = 0; i < list.size(); ++i) {
        const CSettingMac* item = macItem(list, i);
        if (item && item->getMacName() == mac)
            return i;
    }
    return -1;
}

} // namespace

// ---- phone list -------------------------------------------------------------------------

void CVoyantaCtrl::get_hmi_mac_list()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl :: get_hmi_mac_list ()-->m_VinOfCar:" << m_VinOfCar;
    // The temporary byte array lives until the end of this statement, so the VIN pointer is valid
    // only during the call.
    m_settingLib->getCurrentBindBtMacList(m_appNet, m_VinOfCar.toLatin1().constData());
}

void CVoyantaCtrl::onBindMacListResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_USER_BIND_MAC" << int(APP_NET_LOGIN_USER_BIND_MAC)
                               << int(response_code) << text;
    // On an error the text is not a phone list, so it must not reach setMacList, which would
    // rebuild the rows from it.
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        callBackFailed(APP_NET_LOGIN_USER_BIND_MAC, response_code);
        return;
    }
    setMacList(text, kMaxBoundPhones);
    emit sig_isMaclistChanged();
}

// Rebuilds the rows from a comma-separated list. With "AA-BB" connected and the list "AABB,CCDD",
// row 0 becomes AABB and is marked bound, CCDD follows as a second bound row, and the count is 2.
// If the list is only "CCDD", AABB stays in front as unbound and the count is 1.
void CVoyantaCtrl::setMacList(const QString& list, int max)
{
    const bool connected = m_isBtConnected;
    releaseListItems(m_macList);
    int bound = 0;

    QString current;
    if (connected) {
        current = m_macAddrOfBTDevice;
        // The fields are compared as plain text below, so the dashes have to go before the
        // connected phone can match its own entry.
        current.remove(QLatin1Char('-'));
        m_macList.append(new CSettingMac(current, false));
        qCDebug(lcLogin).noquote() << "current connected BT MAc" << current;
    }
    const QStringList fields = list.split(QLatin1Char(','));
    for (int i = 0; i < max && i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        // The first empty field ends the list. Splitting an empty string yields one empty field,
        // so an account without phones gives a count of 0 and no bound row.
        if (field.isEmpty())
            break;
        ++bound;
        if (connected && field == current) {
            // The connected phone was appended before any field was read, so first() is its row.
            // Marking that row instead of appending another keeps the phone from showing twice.
            qobject_cast<CSettingMac*>(m_macList.first())->setisBind(true);
            qCDebug(lcLogin).noquote() << "current change ture! ";
        } else {
            m_macList.append(new CSettingMac(field, true));
        }
    }
    setBindMacCount(bound);
}

void CVoyantaCtrl::setBindMacCount(int count)
{
    m_bindMacCount = count;
    emit isBindMacCountChanged();
}

QList<QObject*> CVoyantaCtrl::getMacList()
{
    return m_macList;
}

// Keeps an unbound connected phone as the front row. Connecting inserts it there if it is not
// listed yet; disconnecting takes it away, while a bound front row stays. Before login neither the
// list nor its signal is touched.
void CVoyantaCtrl::btConnectChange(bool bIsConnect, QString macAddr)
{
    qCDebug(lcLogin).noquote() << "[CVoyantaCtrl::btConnectChange]-->[begin]";
    if (!m_isAlreadyLogin)
        return;
    if (bIsConnect) {
        if (findMac(m_macList, macAddr) < 0)
            m_macList.insert(0, new CSettingMac(macAddr, false));
    } else {
        qCDebug(lcLogin).noquote() << "-----------maclist count-----------" << m_macList.size();
        const CSettingMac* first = macItem(m_macList, 0);
        // Only an unbound front row is dropped. takeFirst removes the pointer from the list before
        // the object is deleted, so the list never holds a deleted row.
        if (first && !first->getisBind())
            delete m_macList.takeFirst();
    }
    emit sig_isMaclistChanged();
}

// Works like the connect branch of btConnectChange, but strips the dashes first, so "AA-BB" is
// looked up and stored as "AABB".
void CVoyantaCtrl::btConnected(QString mac)
{
    QString stripped = mac;
    stripped.remove(QLatin1Char('-'));
    if (!m_isAlreadyLogin)
        return;
    if (findMac(m_macList, stripped) < 0)
        m_macList.insert(0, new CSettingMac(stripped, false));
    emit sig_isMaclistChanged();
}

// ---- binding and unbinding -------------------------------------------------------------------

void CVoyantaCtrl::set_hmi_selected_mac(QString mac)
{
    qCDebug(lcLogin).noquote() << "HMI SELECTED MAC = " << mac;
    // Both requests send this address, so it has to be set before the password check starts. The
    // row that changes afterwards is chosen separately, by m_currentIndex.
    m_selectedMac = mac;
}

QString CVoyantaCtrl::get_hmi_selected_mac()
{
    return m_selectedMac;
}

void CVoyantaCtrl::check_hmi_user_psd(QString psd)
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::check_hmi_user_psd-->>bind:" << m_isBindMac
                               << "mac:" << m_selectedMac;
    // Only the password goes out here. m_isBindMac is read when the answer arrives, so it must
    // keep its value until then.
    m_settingLib->sendPasswordCheck(m_appNet, psd);
}

void CVoyantaCtrl::onPasswordVerifyResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_PASSWORD_VERIFY_RESULT" << int(response_code) << text;
    if (response_code == APP_NET_HTTP_RESPONSE_SUCCESS) {
        // A success code only says that the check was carried out; the text tells whether the
        // password was right. If it was, the popup is left open here, and onBindResult or
        // onUnbindResult closes it.
        if (text == QLatin1String("true")) {
            if (m_isBindMac)
                bind_hmi_user_btmac();
            else
                debind_hmi_user_btmac();
        } else {
            setBindPopupDisplay(false);
            emit sig_bindStateChangeFail();
        }
        return;
    }
    callBackFailed(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT, response_code);
    setBindPopupDisplay(false);
    // An unreachable network gets callBackFailed and the closed popup, but no failure signal. The
    // bind and unbind answers follow the same rule.
    if (response_code != APP_NET_HTTP_RESPONSE_UNREACHABLE)
        emit sig_bindStateChangeFail();
}

void CVoyantaCtrl::bind_hmi_user_btmac()
{
    m_settingLib->sendBindBtMac(m_appNet, m_selectedMac, m_VinOfCar.toLatin1().constData());
    // Counted at once; a failed answer does not undo it.
    setBindMacCount(m_bindMacCount + 1);
}

void CVoyantaCtrl::debind_hmi_user_btmac()
{
    m_settingLib->sendDebindBtMac(m_appNet, m_selectedMac, m_VinOfCar.toLatin1().constData());
    // Lowered when the request is sent, not when it is answered. The next setMacList replaces the
    // figure with a fresh count.
    setBindMacCount(m_bindMacCount - 1);
}

void CVoyantaCtrl::onBindResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_BIND_RSULT_RETURN" << int(response_code) << text;
    if (response_code == APP_NET_HTTP_RESPONSE_SUCCESS && text == QLatin1String("1")) {
        // With m_currentIndex out of range no row changes, yet the popup still closes and both
        // signals go out.
        if (CSettingMac* item = macItem(m_macList, m_currentIndex))
            item->setisBind(true);
        setBindPopupDisplay(false);
        emit sig_isMaclistChanged();
        emit sig_bindStateChangeSuccess();
        return;
    }
    // A refusal (code 2, another text) is reported like an error code.
    callBackFailed(APP_NET_LOGIN_BIND_RSULT_RETURN, response_code);
    setBindPopupDisplay(false);
    if (response_code != APP_NET_HTTP_RESPONSE_UNREACHABLE)
        emit sig_bindStateChangeFail();
}

void CVoyantaCtrl::onUnbindResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_UNBIND_RSULT_RETURN" << int(response_code) << text;
    // Both conditions are needed: a success code with any text but "1" takes the failure path
    // below.
    if (response_code == APP_NET_HTTP_RESPONSE_SUCCESS && text == QLatin1String("1")) {
        // The flag is cleared before the signals, so directly connected slots already see the
        // phone as unbound. The row itself stays in the list.
        if (CSettingMac* item = macItem(m_macList, m_currentIndex))
            item->setisBind(false);
        setBindPopupDisplay(false);
        emit sig_bindStateChangeSuccess();
        emit sig_isMaclistChanged();
        return;
    }
    callBackFailed(APP_NET_LOGIN_UNBIND_RSULT_RETURN, response_code);
    setBindPopupDisplay(false);
    if (response_code != APP_NET_HTTP_RESPONSE_UNREACHABLE)
        emit sig_bindStateChangeFail();
}
