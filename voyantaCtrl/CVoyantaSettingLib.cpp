#include "CVoyantaSettingLib.h"

#include "VoyantaLog.h"

CVoyantaSettingLib* CVoyantaSettingLib::s_instance = nullptr;

CVoyantaSettingLib* CVoyantaSettingLib::instance()
{
    // Creation takes no lock, so the first call must not come from two threads at once.
    if (!s_instance)
        s_instance = new CVoyantaSettingLib;
    return s_instance;
}

void CVoyantaSettingLib::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaSettingLib::CVoyantaSettingLib() = default;
CVoyantaSettingLib::~CVoyantaSettingLib() = default;

int CVoyantaSettingLib::getCurrentBindBtMacList(app_net_t* net, const char* vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::getCurrentBindBtMacList-->>vin:"
                               << QString::fromLatin1(vin ? vin : "");
    // A null vin is replaced with an empty string, so the client never gets a null pointer for it.
    const int res = app_net_bt_bind_list_request(net, vin ? vin : "");
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::getCurrentBindBtMacList-->>res:" << res;
    return res;
}

int CVoyantaSettingLib::sendBindBtMac(app_net_t* net, const QString& mac, const char* vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::sendBindBtMac-->>mac:" << mac
                               << "vin:" << QString::fromLatin1(vin ? vin : "");
    const int res = app_net_bind_request(net, mac.toLatin1().constData(), vin ? vin : "");
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::sendBindBtMac-->>res:" << res;
    return res;
}

int CVoyantaSettingLib::sendDebindBtMac(app_net_t* net, const QString& mac, const char* vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::sendDebindBtMac-->>mac:" << mac
                               << "vin:" << QString::fromLatin1(vin ? vin : "");
    const int res = app_net_unbind_request(net, mac.toLatin1().constData(), vin ? vin : "");
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::sendDebindBtMac-->>res:" << res;
    return res;
}

int CVoyantaSettingLib::sendPasswordCheck(app_net_t* net, const QString& password)
{
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::sendPasswordCheck-->>";
    // The password is sent in the system's local encoding, and the log lines around the call leave
    // it out.
    const int res = app_net_psword_verify_request(net, password.toLocal8Bit().constData());
    qCDebug(lcLogin).noquote() << "CVoyantaSettingLib::sendPasswordCheck-->>res:" << res;
    return res;
}

int CVoyantaSettingLib::userLogout(app_net_t* net)
{
    qCDebug(lcLogin).noquote() << "logout";
    // The three logout methods differ only in this number and their log text: 1 here, 0 in
    // userLogoutforBack, 2 in userLogoutforAuto. Keep them distinct, since the number is all the
    // client gets to tell them apart.
    const int res = app_net_logout_request(net, 1);
    qCDebug(lcLogin).noquote() << "logout res " << res;
    return res;
}

int CVoyantaSettingLib::userLogoutforBack(app_net_t* net)
{
    qCDebug(lcLogin).noquote() << "logout back ";
    const int res = app_net_logout_request(net, 0);
    qCDebug(lcLogin).noquote() << "logout back res " << res;
    return res;
}

int CVoyantaSettingLib::userLogoutforAuto(app_net_t* net)
{
    qCDebug(lcLogin).noquote() << "logout auto ";
    const int res = app_net_logout_request(net, 2);
    qCDebug(lcLogin).noquote() << "logout auto res " << res;
    return res;
}
