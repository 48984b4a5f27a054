/*
 * Hands login requests to the account client through a single object made on first use. Each
 * request logs its arguments, makes one client call, then logs and returns that call's int
 * unchanged, so judging the result is left to the caller. The requests touch no member, and
 * nothing here emits the class's signals or sets m_loginResult.
 */
#include "CVoyantaLoginLib.h"

#include "VoyantaLog.h"

CVoyantaLoginLib* CVoyantaLoginLib::s_instance = nullptr;

CVoyantaLoginLib* CVoyantaLoginLib::instance()
{
    if (!s_instance)
        s_instance = new CVoyantaLoginLib;
    return s_instance;
}

// Deleting null does nothing, so this may run before instance() or twice; the reset pointer makes
// a later instance() build a new object instead of returning the deleted one.
void CVoyantaLoginLib::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaLoginLib::CVoyantaLoginLib() = default;
CVoyantaLoginLib::~CVoyantaLoginLib() = default;

int CVoyantaLoginLib::send_name_pswd_vin(app_net_t* net, const char* name, const char* password, const char* vin)
{
    // Only the log replaces a null name or vin with empty text; the client receives the pointers
    // as they were passed in.
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::send_name_pswd_vin-->>name:"
                               << QString::fromLocal8Bit(name ? name : "")
                               << "vin:" << QString::fromLocal8Bit(vin ? vin : "");
    const int res = app_net_login_manual_request(net, name, password, vin);
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::send_name_pswd_vin-->>res:" << res;
    return res;
}

int CVoyantaLoginLib::requestIsMacAddrAllowed(app_net_t* net, const QString& macAddr, const QString& vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::requestIsMacAddrAllowed-->>mac:" << macAddr << "vin:" << vin;
    // The temporary byte arrays live until this full expression ends, so the pointers are valid
    // only during the call.
    const int res = app_net_bind_check_request(net, macAddr.toLatin1().constData(), vin.toLatin1().constData());
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::requestIsMacAddrAllowed-->>res:" << res;
    return res;
}

int CVoyantaLoginLib::requestUsrNameList(app_net_t* net, const QString& macAddr, const QString& vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::requestUsrNameList-->>mac:" << macAddr << "vin:" << vin;
    const int res = app_net_user_list_request(net, macAddr.toLatin1().constData(), vin.toLatin1().constData());
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::requestUsrNameList-->>res:" << res;
    return res;
}

int CVoyantaLoginLib::requestAutoLogin(app_net_t* net, const QString& loginName, const QString& macAddr,
                                       const QString& vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::requestAutoLogin-->>name:" << loginName << "mac:" << macAddr
                               << "vin:" << vin;
    // The name as the manual login sends it: UTF-8, so that every name goes out whole.
    const int res = app_net_login_auto_request(net, loginName.toUtf8().constData(), macAddr.toLatin1().constData(),
                                               vin.toLatin1().constData());
    qCDebug(lcLogin).noquote() << "CVoyantaLoginLib::requestAutoLogin-->>res:" << res;
    return res;
}
