/*
 * Passes the creation and login requests of the car's account to the network client and logs the
 * vin before and the result after each call. The object keeps no state of its own: the caller
 * brings the connection with every request.
 */
#include "CVoyantaSendtoMobileLib.h"

#include "VoyantaLog.h"

CVoyantaSendtoMobileLib* CVoyantaSendtoMobileLib::s_instance = nullptr;

CVoyantaSendtoMobileLib* CVoyantaSendtoMobileLib::instance()
{
    // Made on first use without a lock, so two threads must not make the first call together.
    if (!s_instance)
        s_instance = new CVoyantaSendtoMobileLib;
    return s_instance;
}

void CVoyantaSendtoMobileLib::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaSendtoMobileLib::CVoyantaSendtoMobileLib() = default;
CVoyantaSendtoMobileLib::~CVoyantaSendtoMobileLib() = default;

int CVoyantaSendtoMobileLib::AppCreatUserWithVin(app_net_t* net, const char* vin, const char* password)
{
    qCDebug(lcLogin).noquote() << "CVoyantaSendtoMobileLib::AppCreatUserWithVin-->>vin:"
                               << QString::fromUtf8(vin ? vin : "");
    // The client's result is returned as it is, neither interpreted nor retried here.
    const int res = app_net_create_new_user(net, vin, password);
    qCDebug(lcLogin).noquote() << "CVoyantaSendtoMobileLib::AppCreatUserWithVin-->>res:" << res;
    return res;
}

int CVoyantaSendtoMobileLib::AppLoginWithVin(app_net_t* net, const char* vin, const char* password)
{
    qCDebug(lcLogin).noquote() << "CVoyantaSendtoMobileLib::AppLoginWithVin-->>vin:"
                               << QString::fromUtf8(vin ? vin : "");
    const int res = app_net_login_backstage_request(net, vin, password);
    qCDebug(lcLogin).noquote() << "CVoyantaSendtoMobileLib::AppLoginWithVin-->>res:" << res;
    return res;
}
