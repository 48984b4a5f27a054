// Account-setting requests to the account client: bound-phone list, password
// check, bind and unbind, and the three logouts.
#pragma once

#include <QObject>
#include <QString>

#include "app_net.h"

class CVoyantaSettingLib : public QObject
{
    Q_OBJECT
public:
    static CVoyantaSettingLib* instance();
    static void destroyInstance();

    int getCurrentBindBtMacList(app_net_t* net, const char* vin);
    int sendBindBtMac(app_net_t* net, const QString& mac, const char* vin);
    int sendDebindBtMac(app_net_t* net, const QString& mac, const char* vin);
    // The password goes to the client only; it is never logged.
    int sendPasswordCheck(app_net_t* net, const QString& password);

    int userLogout(app_net_t* net);        // type 1: manual user
    int userLogoutforBack(app_net_t* net); // type 0: background car account
    int userLogoutforAuto(app_net_t* net); // type 2: automatic user

private:
    CVoyantaSettingLib();
    ~CVoyantaSettingLib() override;

    static CVoyantaSettingLib* s_instance;
};
