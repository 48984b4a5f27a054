// Controller side of the account: manual login and its results, the account
// name list, the failure lock, the automatic login with a bound phone, the
// car's own background login, logout and cleaning of the local user data.
#include "CVoyantaCtrl.h"

#include <cmath>
#include <cstring>

#include "CLoginName.h"
#include "CVoyantaConf.h"
#include "CVoyantaLoginLib.h"
#include "CVoyantaSendtoMobileLib.h"
#include "CVoyantaSettingLib.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"
#include "VoyantaSettings.h"

namespace {

const char kAccountList[] = "AccountList";
const char kLoginFailInfo[] = "LoginFailInfo";
const char kAutoLoginSet[] = "AutoLoginSet";
const char kLockTimeFormat[] = "yyyyMMddhhmmss";
// Stored lock end of "no lock": a time in the past.
const char kNoLockTime[] = "19691231000000";
// Account names are read back through 20-byte buffers.
constexpr int kNameBufferSize = 20;
constexpr int kLockTimeBufferSize = 32;
constexpr int kAccountSlots = 10;
constexpr int kMaxAutoLoginNames = 8;

QByteArray slotKey(int slot)
{
    return QByteArray("name") + QByteArray::number(slot);
}

// The bytes an account name is stored and compared as: UTF-8, cut to what a
// 20-byte read returns (19 bytes, at a character boundary). Comparing the
// cut form keeps a long name recognised as the same user on the next login.
QByteArray storedAccountName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() < kNameBufferSize)
        return bytes;
    int cut = kNameBufferSize - 1;
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    qCDebug(lcLogin).noquote() << "account name longer than" << (kNameBufferSize - 1)
                               << "bytes, stored cut to" << cut << "bytes";
    return bytes.left(cut);
}

// Login answers carry the token after "success"; only the word is logged.
QString redactedResult(const QString& text)
{
    if (text.startsWith(QLatin1String("success")) && text.size() > 7)
        return QStringLiteral("success<token redacted>");
    return text;
}

} // namespace

// ---- manual login -------------------------------------------------------------------

void CVoyantaCtrl::get_hmi_user_name_pswd(QString str_user_name, QString str_user_pwd)
{
    // The lock is enforced here, not only shown: while the stored lock end
    // lies ahead no request goes out, so a guess during the lock proves nothing.
    int remaining = 0;
    if (readRemainingLockTime(&remaining) && remaining >= 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::get_hmi_user_name_pswd-->>login locked,"
                                   << remaining << "s left, request not sent";
        m_isLoginLock = true;
        emit isLockChanged();
        setLogfailRemainingTimeText();
        return;
    }
    if (m_isLoginLock) {
        // The stored lock has run out: failures count (and lock) again.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::get_hmi_user_name_pswd-->>lock expired";
        m_isLoginLock = false;
        emit isLockChanged();
    }

    m_sUsername = str_user_name;
    qCDebug(lcLogin).noquote() << "m_VinOfCar" << m_VinOfCar;
    setIsLogining(true);
    const QByteArray name = str_user_name.toLocal8Bit();
    const QByteArray password = str_user_pwd.toLocal8Bit();
    const QByteArray vin = m_VinOfCar.toLocal8Bit();
    if (m_loginLib->send_name_pswd_vin(m_appNet, name.constData(), password.constData(),
                                       vin.constData())
        != 0) {
        // Refused by the client: no answer will come.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::get_hmi_user_name_pswd-->>request refused, fail";
        setIsLogining(false);
    }
}

void CVoyantaCtrl::onManualLoginResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MANUAL_STATUS_RESULT" << redactedResult(text);
    setIsLogining(false);
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        callBackFailed(APP_NET_LOGIN_MANUAL_STATUS_RESULT, response_code);
        return;
    }
    if (text.left(7) != QLatin1String("success")) {
        loginManualFailCount3times();
        return;
    }
    setTokenCode(text);
    loginCallBackSuccess();
    get_hmi_mac_list();
    m_loginType = 1;
    if (m_backstageLogin)
        m_settingLib->userLogoutforBack(m_appNet);
}

void CVoyantaCtrl::loginCallBackSuccess()
{
    m_loginFailCount = 0;
    m_isAlreadyLogin = true;
    emit isAlreadyLoginChanged();

    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    conf.writeString(kLoginFailInfo, "locktime", kNoLockTime);
    conf.writeInt(kLoginFailInfo, "failcount", 0);
    conf.loadGroups();
    char name0[kNameBufferSize];
    conf.readString(kAccountList, "name0", name0, sizeof name0);

    // An empty previous user counts as a different one.
    const QByteArray previous(name0);
    if (!previous.isEmpty() && previous == storedAccountName(m_sUsername)) {
        setIsLastUser(true);
    } else {
        setIsLastUser(false);
        deleteAllMsg();
        deleteAllMylist();
    }
    conf.close();
    save_user_name();
}

// ---- account name list ----------------------------------------------------------------

void CVoyantaCtrl::getAccountListDisplay()
{
    releaseListItems(m_nameList);

    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (!conf.isOpen())
        return;
    conf.loadGroups();
    // AccountList is the first section of the file.
    const char* group = conf.group(0);
    for (int i = 0; i < kAccountSlots; ++i) {
        char buffer[kNameBufferSize];
        conf.readString(group, slotKey(i).constData(), buffer, sizeof buffer);
        const QString name = QString::fromLocal8Bit(buffer);
        if (name.isEmpty())
            break;
        m_nameList.append(new CLoginName(name));
    }
    conf.close();
    emit nameListChanged();
}

QList<QObject*> CVoyantaCtrl::getNameList()
{
    return m_nameList;
}

int CVoyantaCtrl::setNameindex(int index)
{
    m_nameindex = index;
    qCDebug(lcLogin, "m_nameindex--->%d", m_nameindex);
    return m_nameindex;
}

QString CVoyantaCtrl::getUserName()
{
    if (m_nameindex < 0 || m_nameindex >= m_nameList.size())
        return QString(QLatin1String(""));
    const CLoginName* item = qobject_cast<const CLoginName*>(m_nameList.at(m_nameindex));
    return item ? item->getName() : QString(QLatin1String(""));
}

void CVoyantaCtrl::save_user_name()
{
    const QByteArray user = storedAccountName(m_sUsername);
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        if (conf.isOpen()) {
            conf.loadGroups();
            // Pass A: if the user is already listed, move the names above it
            // down by one, so that no duplicate arises.
            bool found = false;
            for (int i = kAccountSlots - 1; i >= 0; --i) {
                char buffer[kNameBufferSize];
                if (!conf.readString(kAccountList, slotKey(i).constData(), buffer, sizeof buffer,
                                     "[first read AccountList]  readname faile"))
                    break;
                if (found
                    && !conf.writeString(kAccountList, slotKey(i + 1).constData(), buffer,
                                         "----------->>>>write name faile"))
                    break;
                if (user == QByteArray(buffer))
                    found = true;
            }
            // Pass B: a new user: every name moves down, the tenth is dropped.
            if (!found) {
                for (int j = kAccountSlots - 2; j >= 0; --j) {
                    char buffer[kNameBufferSize];
                    if (!conf.readString(kAccountList, slotKey(j).constData(), buffer,
                                         sizeof buffer, "[second read AccountList]  readname faile"))
                        break;
                    conf.writeString(kAccountList, slotKey(j + 1).constData(), buffer,
                                     "----------->>>>write name faile");
                }
            }
            conf.writeString(kAccountList, "name0", user.constData(),
                             "----------->>>>write name0 faile");
        }
    }
    emit toShowMainPage();
}

void CVoyantaCtrl::delete_curUser_name()
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (!conf.isOpen())
        return;
    conf.loadGroups();
    for (int i = 1; i < kAccountSlots; ++i) {
        char buffer[kNameBufferSize];
        conf.readString(kAccountList, slotKey(i).constData(), buffer, sizeof buffer);
        conf.writeString(kAccountList, slotKey(i - 1).constData(), buffer,
                         "----------->>>>write name faile");
        if (i == kAccountSlots - 1)
            conf.writeString(kAccountList, slotKey(i).constData(), "",
                             "----------->>>>write name faile");
    }
}

// ---- failure lock -------------------------------------------------------------------------

void CVoyantaCtrl::loginManualFailCount3times()
{
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        conf.loadGroups();
        // LoginFailInfo is the second section of the file.
        int count = 0;
        if (conf.readInt(conf.group(1), "failcount", &count)) {
            m_loginFailCount = count;
            qCDebug(lcLogin, "[read LoginFailInfo]  readfailcount  success :%d", m_loginFailCount);
        }
    }

    if (!m_isLoginLock) {
        // Past 9 the count swings between 9 and 10; both lock for 24 hours.
        if (m_loginFailCount > 9)
            m_loginFailCount = 9;
        else
            ++m_loginFailCount;

        const QDateTime now = QDateTime::currentDateTime();
        if (m_loginFailCount <= 2) {
            saveLoginFailInfo(m_loginFailCount, now);
        } else if (m_loginFailCount <= 8) {
            m_lockSeconds = static_cast<int>(std::pow(2.0f, float(m_loginFailCount - 3)) * 1800.0f);
            m_locktime = now.addSecs(m_lockSeconds);
            saveLoginFailInfo(m_loginFailCount, m_locktime);
            m_isLoginLock = true;
            emit isLockChanged();
        } else {
            m_isLoginLock = true;
            emit isLockChanged();
            m_locktime = now.addSecs(86400);
            saveLoginFailInfo(m_loginFailCount, m_locktime);
        }
    }
    setlogfailtimesText();
}

void CVoyantaCtrl::setlogfailtimesText()
{
    const int count = m_loginFailCount;
    if (count >= 3 && count <= 8)
        m_lockHourTime = std::pow(2.0f, float(count - 3)) * 0.5f;
    else if (count > 8)
        m_lockHourTime = 24.0f;

    const QString text = tr("Password is incorrect.") + tr("Please try again after")
        + QString::number(double(m_lockHourTime), 'g') + tr("hours.");
    if (count == 1 || count == 2) {
        emit sigToShowLoginAgain();
    } else if (count > 2) {
        m_isLoginLock = true;
        emit isLockChanged();
        m_lockPromptText = text;
        showPromptInfo(text, false);
    }
}

bool CVoyantaCtrl::readRemainingLockTime(int* remaining)
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    conf.loadGroups();
    char buffer[kLockTimeBufferSize];
    conf.readString(conf.group(1), "locktime", buffer, sizeof buffer);
    conf.close();

    m_lockTimeText = QString::fromLatin1(buffer);
    m_readConfigDateTime = QDateTime::fromString(m_lockTimeText, QLatin1String(kLockTimeFormat));
    if (!m_readConfigDateTime.isValid()) {
        // An unreadable lock end must not lock sign-in for ever.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::readRemainingLockTime-->>locktime"
                                   << m_lockTimeText << "unusable, counts as unlocked";
        m_iRemainingTime = -1;
        *remaining = m_iRemainingTime;
        return false;
    }
    m_iRemainingTime = static_cast<int>(
        qBound<qint64>(-86400LL * 365, QDateTime::currentDateTime().secsTo(m_readConfigDateTime),
                       86400LL * 365));
    *remaining = m_iRemainingTime;
    return true;
}

void CVoyantaCtrl::judgeRemainingTime()
{
    int remaining = 0;
    readRemainingLockTime(&remaining);
    if (remaining < 0) {
        qCDebug(lcLogin).noquote() << "currentDateTime.secsTo(m_readConfigDateTime) < 0";
        m_isLoginLock = false;
    } else {
        m_isLoginLock = true;
    }
    emit isLockChanged();
}

void CVoyantaCtrl::setLogfailRemainingTimeText()
{
    int remaining = 0;
    readRemainingLockTime(&remaining);
    int seconds = 0;
    if (remaining > 86399) {
        m_iRemainingHour = 24;
        m_iRemainingMinute = 0;
        seconds = 0;
    } else {
        m_iRemainingHour = remaining / 3600;
        m_iRemainingMinute = (remaining / 60) % 60;
        seconds = remaining % 60;
    }
    const QString text = tr("Password is incorrect.") + tr("Please try again after")
        + QString::number(m_iRemainingHour) + tr("hour") + QString::number(m_iRemainingMinute)
        + tr("minutes") + QString::number(seconds) + tr("seconds");
    showPromptInfo(text, false);
}

void CVoyantaCtrl::saveLoginFailInfo(int loginfailcount, QDateTime locktime)
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (loginfailcount > 2)
        conf.writeString(kLoginFailInfo, "locktime",
                         locktime.toString(QLatin1String(kLockTimeFormat)).toLatin1().constData(),
                         "----------->>>>write m_locktime faile");
    conf.writeInt(kLoginFailInfo, "failcount", loginfailcount,
                  "----------->>>>write loginfailcount faile");
}

void CVoyantaCtrl::setloginToUnlock()
{
    qCDebug(lcLogin).noquote() << "setloginToUnlock--->>>";
    m_isLoginLock = false;
    emit isLockChanged();
}

// ---- automatic login ------------------------------------------------------------------------

bool CVoyantaCtrl::get_hmi_autologin_setting()
{
    int value = 1;
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        conf.loadGroups();
        conf.readInt(kAutoLoginSet, "state", &value, "get  autologinsetting state faile");
    }
    qCDebug(lcLogin, " VoyantaSetting autologin  is %d", value);
    return value == 1;
}

int CVoyantaCtrl::set_hmi_autologin_CloseAndOpen(int state)
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg, "open config file fail");
    if (!conf.isOpen())
        return 1;
    if (!conf.loadGroups("get  configfilej groupsinfo fail"))
        return 1;
    if (!conf.writeInt(kAutoLoginSet, "state", state, "set  configfile AutoLoginSet:state  fail"))
        return 1;
    conf.close();
    return 0;
}

bool CVoyantaCtrl::isSetAutoLoginInSetting()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::isSetAutoLoginInSetting-->>";
    return !get_hmi_autologin_setting();
}

void CVoyantaCtrl::requestIsMacAddrAllowed(QString macAddr, QString vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestIsMacAddrAllowed-->>" << macAddr << vin;
    m_loginLib->requestIsMacAddrAllowed(m_appNet, macAddr, vin);
}

void CVoyantaCtrl::onMacBindJudgeResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MAC_BIND_JUDGE" << int(response_code) << text;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        callBackFailed(APP_NET_LOGIN_MAC_BIND_JUDGE, response_code);
        return;
    }
    if (text == QLatin1String("true"))
        emit sigAskIsAutoLogin();
}

void CVoyantaCtrl::requestUsrNameList(QString macAddr, QString vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestUsrNameList-->>" << macAddr << vin;
    m_loginLib->requestUsrNameList(m_appNet, macAddr, vin);
}

void CVoyantaCtrl::onMacBindUserResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MAC_BIND_USER" << int(response_code) << text;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        callBackFailed(APP_NET_LOGIN_MAC_BIND_USER, response_code);
        return;
    }
    releaseListItems(m_autoLoginNameList);
    const QStringList fields = text.split(QLatin1Char(','));
    for (int i = 0; i < kMaxAutoLoginNames && i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        qCDebug(lcLogin).noquote() << "maclist " << i << "name" << field;
        if (field.isEmpty())
            break;
        m_autoLoginNameList.append(new CLoginName(field));
    }
    if (m_autoLoginNameList.size() == 1) {
        const QString name = static_cast<CLoginName*>(m_autoLoginNameList.first())->getName();
        requestAutoLogin(name, m_macAddrOfBTDevice, m_VinOfCar);
    } else if (m_autoLoginNameList.size() > 1) {
        emit sigToShowingUerList();
    }
}

QList<QObject*> CVoyantaCtrl::getUsrNameListOfAutoLogin()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::getUsrNameListOfAutoLogin-->>"
                               << m_autoLoginNameList.size();
    return m_autoLoginNameList;
}

void CVoyantaCtrl::requestAutoLogin(QString macAddr, QString vin, QString loginName)
{
    // By position: login name, phone MAC, VIN.
    const QString name = macAddr;
    const QString mac = vin;
    const QString carVin = loginName;
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestAutoLogin-->>" << name << mac << carVin;
    m_sUsername = name;
    setIsLogining(true);
    if (m_loginLib->requestAutoLogin(m_appNet, name, mac, carVin) != 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestAutoLogin-->>request refused, fail";
        setIsLogining(false);
    }
}

void CVoyantaCtrl::onAutoLoginResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MANUAL_FUN_LIST" << redactedResult(text);
    setIsLogining(false);
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        callBackFailed(APP_NET_LOGIN_AUTO_STATUS_RESULT, response_code);
        return;
    }
    // Any other text is a refusal; automatic logins do not count failures.
    if (text != QLatin1String("success"))
        return;
    loginCallBackSuccess();
    get_hmi_mac_list();
    m_loginType = 2;
    if (m_backstageLogin)
        m_settingLib->userLogoutforBack(m_appNet);
}

// ---- background login of the car's own account -------------------------------------------------

void CVoyantaCtrl::LoginWithVin()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl :: LoginWithVin --------------------start-------------";
    setIsLogining(true);
    m_VinOfCar = getVincodeFromCfg();
    if (m_VinOfCar.isEmpty()) {
        qCDebug(lcLogin).noquote() << "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!vin code is empty!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
        setIsLogining(false);
        return;
    }
    const QString prefix = VoyantaSettings::carPasswordPrefix();
    if (prefix.isEmpty()) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::LoginWithVin-->>VOYANTA_CAR_PASSWORD_PREFIX is not set,"
                                      " background login not started";
        setIsLogining(false);
        return;
    }
    m_vinPassword = createMd5Code(prefix + m_VinOfCar);
    // Every background login starts by creating the car's account.
    if (m_sendtoMobileLib->AppCreatUserWithVin(m_appNet, m_VinOfCar.toUtf8().constData(),
                                               m_vinPassword.toUtf8().constData())
        != 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::LoginWithVin-->>create request refused, fail";
        setIsLogining(false);
    }
}

void CVoyantaCtrl::onCreateUserResult(app_net_http_response_code response_code, void* appData)
{
    Q_UNUSED(response_code);
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "-------------------APP_NET_CREATE_NEW_USER_RESULT--------------------"
                               << text;
    if (text != QLatin1String("success") && text != QLatin1String("users already exist")) {
        // The attempt ends here; no answer will follow.
        setIsLogining(false);
        return;
    }
    setCreateUserSuccess();
    if (m_sendtoMobileLib->AppLoginWithVin(m_appNet, m_VinOfCar.toUtf8().constData(),
                                           m_vinPassword.toUtf8().constData())
        != 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::onCreateUserResult-->>login request refused, fail";
        setIsLogining(false);
    }
}

void CVoyantaCtrl::setCreateUserSuccess()
{
    CVoyantaConf conf(CVoyantaConf::VincodeCfg);
    conf.loadGroups();
    conf.writeInt("Vin", "vinStatus", 1, "set VINCODECFGFILE state faile");
}

void CVoyantaCtrl::onBackstageLoginResult(app_net_http_response_code response_code, void* appData)
{
    Q_UNUSED(response_code);
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "-------------------APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT--------------------"
                               << redactedResult(text);
    setIsLogining(false);
    if (text.left(7) != QLatin1String("success"))
        return;
    setTokenCode(text);
    m_backstageLogin = true;
    SendTelematicsStatus();
}

// ---- logout and cleaning -----------------------------------------------------------------------

void CVoyantaCtrl::set_hmi_user_logout()
{
    if (m_loginType == 1) {
        qCDebug(lcLogin).noquote() << "manual  logout----------------------------->>";
        m_settingLib->userLogout(m_appNet);
    } else if (m_loginType == 2) {
        qCDebug(lcLogin).noquote() << "auto   logout------------------------->>";
        m_settingLib->userLogoutforAuto(m_appNet);
    }
}

void CVoyantaCtrl::onLogoutResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_LOGON_RESULT_RETURN" << text;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        callBackFailed(APP_NET_LOGIN_LOGON_RESULT_RETURN, response_code);
        return;
    }
    if (text.left(14) != QLatin1String("logout success"))
        return;
    qCDebug(lcLogin).noquote() << "logout success ---------------->>";
    logoutResultDispose(text.section(QLatin1Char(':'), 1, 1));
}

void CVoyantaCtrl::logoutResultDispose(QString type)
{
    if (type == QLatin1String("1") || type == QLatin1String("2")) {
        setLogoutStatu(false);
        Logout();
        emit sig_isMaclistChanged();
        emit sig_isLogoutSuccess();
        LoginWithVin();
    } else if (type == QLatin1String("0")) {
        m_backstageLogin = false;
    }
}

void CVoyantaCtrl::Logout()
{
    releaseListItems(m_macList);
    m_bindMacCount = 0;
}

void CVoyantaCtrl::setLogoutStatu(bool status)
{
    m_isAlreadyLogin = status;
    emit isAlreadyLoginChanged();
}

void CVoyantaCtrl::hmi_clean_user_data()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::hmi_clean_user_data-->>";
    delete_curUser_name();
    setIsCleanCurName(true);
    setIsCleanPopupDisplay(false);
    deleteAllMsg();
    deleteAllMylist();
    cleanContactsandMsg();
    emit sig_cleanDataFinishChanged();
}
