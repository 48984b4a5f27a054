// Login requests to the account client: manual login, and the three steps of
// the automatic login with a bound phone (bind check, bound accounts, login).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include "app_net.h"

class CVoyantaLoginLib : public QObject
{
    Q_OBJECT
public:
    static CVoyantaLoginLib* instance();
    static void destroyInstance();

    bool loginResult() const { return m_loginResult; }

    // The password goes to the client only; it is never logged or kept.
    int send_name_pswd_vin(app_net_t* net, const char* name, const char* password, const char* vin);
    int requestIsMacAddrAllowed(app_net_t* net, const QString& macAddr, const QString& vin);
    int requestUsrNameList(app_net_t* net, const QString& macAddr, const QString& vin);
    int requestAutoLogin(app_net_t* net, const QString& loginName, const QString& macAddr, const QString& vin);

signals:
    void sendLoginManualRequestChange(bool isSuccess);
    void sig_saveLoginFailInfo(int loginfailcount, QDateTime locktime);

private:
    CVoyantaLoginLib();
    ~CVoyantaLoginLib() override;

    static CVoyantaLoginLib* s_instance;
    bool m_loginResult = false;
};
