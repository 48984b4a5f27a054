// The controller's shell state: the helper objects every area calls, the
// prompt and the screen flags that belong to no single area.
#pragma once

#include <QString>

#include "CVoyantaCtrl.h"

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Shell {
    // ---- helper objects, in construction order ----
    CVoyantaLoginLib* m_loginLib = nullptr;
    CVoyantaSettingLib* m_settingLib = nullptr;
    CVoyantaLib* m_voyantaLib = nullptr;
    app_net_t* m_appNet = nullptr;
    app_common_t* m_appCommon = nullptr;
    CVoyantaSendtoMobileLib* m_sendtoMobileLib = nullptr;
    CVoyantaSpeech* m_speech = nullptr;
    CVoyantaMsgManage* m_msgManage = nullptr;
    CVoyantaNetManage* m_netManage = nullptr;

    // ---- prompt ----
    QString m_promptInfo = QLatin1String("");
    bool m_isAutoDisappear = false;
    // Faults found before the screens listened, and whether they listen.
    bool m_screensListen = false;
    bool m_startDatabaseDamaged = false;
    bool m_startStorageFailing = false;
    // The screens were told that the storage refuses writes.
    bool m_storageFailingShown = false;

    // ---- screen flags ----
    // One flag backs both the cleaning popup and the contact-sync popup.
    bool m_popupDisplay = false;
    bool m_isMylistpopShow = false;
};
