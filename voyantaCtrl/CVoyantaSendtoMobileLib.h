// Requests of the car's own background account: creation and login.
#pragma once

#include <QObject>

#include "app_net.h"

class CVoyantaSendtoMobileLib : public QObject
{
    Q_OBJECT
public:
    static CVoyantaSendtoMobileLib* instance();
    static void destroyInstance();

    // The derived password goes to the client only; it is never logged.
    int AppCreatUserWithVin(app_net_t* net, const char* vin, const char* password);
    int AppLoginWithVin(app_net_t* net, const char* vin, const char* password);

private:
    CVoyantaSendtoMobileLib();
    ~CVoyantaSendtoMobileLib() override;

    static CVoyantaSendtoMobileLib* s_instance;
};
