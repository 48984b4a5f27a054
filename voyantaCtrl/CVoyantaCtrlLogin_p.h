// Login area state: manual, automatic and the car's login, the failure lock,
// the account list, logout and cleaning.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "CVoyantaCtrl.h"

class QObject;
class QTimer;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Login {
    explicit Login(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

    // ---- login waits ----
    // A user login (manual or automatic) and the car's login each wait for
    // their answer for the login time-out at most; isLogining is true while
    // either waits.
    int m_loginWaits = 0;
    QTimer* m_userLoginTimer = nullptr;
    QTimer* m_carLoginTimer = nullptr;
    // The names the last manual and automatic requests carried.
    QString m_manualLoginName;
    QString m_autoLoginName;
    // The user whose login answer set the token ("": the car's or none).
    QString m_tokenUser;

    // ---- failure lock ----
    // Times the configuration file was made anew (lockStoreLost()).
    int m_lockConfRecreations = 0;
    QDateTime m_readConfigDateTime;
    int m_iRemainingTime = 0;
    int m_iRemainingHour = 0;
    int m_iRemainingMinute = 0;
    int m_loginFailCount = 0;
    int m_lockSeconds = 0;
    // End of the lock this run started (invalid: none); kept when the file
    // cannot keep it.
    QDateTime m_locktime;
    QString m_lockTimeText = QLatin1String("");
    bool m_isLoginLock = false;
    QString m_lockPromptText = QLatin1String("");
    float m_lockHourTime = 0.0f;

    // ---- account list and login state ----
    int m_nameindex = 0;
    bool m_loginResult = false;
    bool m_isAlreadyLogin = false;
    QList<QObject*> m_nameList;
    QString m_sUsername = QLatin1String("");
    QList<QObject*> m_autoLoginNameList;
    bool m_isLogining = false;
    int m_loginType = 0;
    bool m_isLastUser = false;
    bool m_isCleanCurName = false;

    // ---- the car's own account ----
    QString m_VinOfCar = QLatin1String("");
    bool m_backstageLogin = false;
    QString m_vinPassword;
    QString m_tokenCode = QStringLiteral("I don't know");

    // ---- helpers (CVoyantaCtrlLogin.cpp) ----
    void onMacBindJudgeResult(app_net_http_response_code response_code, void* appData);
    void onMacBindUserResult(app_net_http_response_code response_code, void* appData);
    void onAutoLoginResult(app_net_http_response_code response_code, void* appData);
    void onManualLoginResult(app_net_http_response_code response_code, void* appData);
    void onBackstageLoginResult(app_net_http_response_code response_code, void* appData);
    void onLogoutResult(app_net_http_response_code response_code, void* appData);
    void onCreateUserResult(app_net_http_response_code response_code, void* appData);
    // Steps of every successful user login (manual or automatic).
    void loginCallBackSuccess();
    void setCreateUserSuccess();
    void logoutResultDispose(QString type);
    // Empties the phone list after a user logout.
    void Logout();
    void setLogoutStatu(bool status);
    // Completes a cleaning that a kill or a power loss cut short (start-up step).
    void finishInterruptedCleaning();
    // Seconds until the lock end in force (the stored one, bounded to 24 h
    // from now; the one kept in memory when the file cannot say); false when
    // there is none.
    bool readRemainingLockTime(int* remaining);
    // Refuses (with a prompt) a name the account list could not keep whole.
    bool refuseUnstorableName(const QString& name);
    // Empties every table, list, model and picture copy of the previous user.
    void forgetPreviousUser();
    // The lists, models and picture copies of the user's data (not the tables).
    void forgetUserViews();
    // A user login (manual or automatic) and the car's login each wait for
    // their answer for the login time-out at most; isLogining is true while
    // either waits.
    enum LoginWait { WaitUser = 1, WaitCar = 2 };
    void startLoginWait(LoginWait kind, bool announce = true);
    void endLoginWait(LoginWait kind);
    void onLoginTimeout(LoginWait kind);
    // The configuration file was made anew since the lock was last stored.
    bool lockStoreLost() const;
};
