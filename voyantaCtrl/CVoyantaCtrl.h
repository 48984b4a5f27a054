// The controller the HMI host publishes to QML. Its properties, signals and
// invokable methods are the HMI contract: names, types and order are fixed.
//
// This header is installed and holds the contract only. The definitions are
// split by area: CVoyantaCtrl.cpp holds the shell (entry points,
// construction, dispatch, properties, prompts), the other
// CVoyantaCtrl<Area>.cpp files one area each. An area's state and private
// helpers live in its own struct, declared in its private header
// CVoyantaCtrl<Area>_p.h and owned by the controller (CONTRIBUTING.md, "An
// area of the controller").
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "CAppControl.h"
#include "CMultileton.h"
#include "VoyantaExport.h"
#include "app_common.h"
#include "app_net.h"


// The host's entry points, under plain names.
extern "C" VOYANTA_CTRL_EXPORT void CreateAppControl(void* context, QString objName, CALLBACK_APP_STATUS callback,
                                                     void* userData);
extern "C" VOYANTA_CTRL_EXPORT void DestroyAppControl();

class CListModel;
class CMessageTransfer;
class CVoyantaLib;
class CVoyantaLoginLib;
class CVoyantaMsgManage;
class CVoyantaNetManage;
class CVoyantaSendtoMobileLib;
class CVoyantaSettingLib;
class CVoyantaSpeech;
class QTimer;

class VOYANTA_CTRL_EXPORT CVoyantaCtrl : public CAppControl, public CMultileton<CVoyantaCtrl>
{
    Q_OBJECT

    Q_PROPERTY(bool loginResult READ getLoginResult NOTIFY sig_user_name_pwd_change)
    Q_PROPERTY(bool isLoginLock READ getisLoginLock NOTIFY isLockChanged)
    Q_PROPERTY(bool isAlreadyLogin READ get_isAlreadyLogin NOTIFY isAlreadyLoginChanged)
    Q_PROPERTY(bool isBtConnected READ getIsBtConnected NOTIFY sigBTConStateChanged)
    Q_PROPERTY(QString nameOfBTDevice READ getNameOfBTDevice NOTIFY sigBTConStateChanged)
    Q_PROPERTY(QString macAddrOfBTDevice READ getMacAddrOfBTDevice NOTIFY sigBTConStateChanged)
    Q_PROPERTY(QString promptInfo READ getPromptInfo NOTIFY sigShowPromptInfo)
    Q_PROPERTY(bool isAutoDisappear READ getIsAutoDisappear NOTIFY sigShowPromptInfo)
    Q_PROPERTY(bool isBindMac READ getIsBindMac WRITE setIsBindMac NOTIFY isBindMacChanged)
    Q_PROPERTY(int currentIndex READ getCurrentIndex WRITE setCurrentIndex NOTIFY isCurrentIndexChanged)
    Q_PROPERTY(
        bool bindPopupDisplay READ getBindPopupDisplay WRITE setBindPopupDisplay NOTIFY isBindPopupDisplayChanged)
    Q_PROPERTY(bool isCleanPopupDisplay READ getIsCleanPopupDisplay WRITE setIsCleanPopupDisplay NOTIFY
                   isCleanPopupDisplayChanged)
    Q_PROPERTY(bool isCleanCurName READ getIsCleanCurName WRITE setIsCleanCurName NOTIFY isCleanCurNameChanged)
    Q_PROPERTY(int bindMacCount READ getBindMacCount NOTIFY isBindMacCountChanged)
    Q_PROPERTY(bool isMsgReaded READ getIsMsgReaded NOTIFY sigIsMsgReadedChanged)
    Q_PROPERTY(bool isLastUser READ getIsLastUser WRITE setIsLastUser NOTIFY sigIsLastUserChanged)
    Q_PROPERTY(QString currentDialogName READ getCurrentDialogName WRITE setCurrentDialogName NOTIFY
                   sigCurrentDialogNameChanged)
    Q_PROPERTY(QString currentDialogType READ getCurrentDialogtype WRITE setCurrentDialogtype NOTIFY
                   sigCurrentDialogTypeChanged)
    Q_PROPERTY(bool isLogining READ getIsLogining WRITE setIsLogining NOTIFY isLoginingChanged)
    Q_PROPERTY(bool isMylistpopShow READ getMylistpopShow WRITE setMylistpopShow NOTIFY isMylistpopShowChanged)
    Q_PROPERTY(bool isUsbConnected READ getIsUsbConnected NOTIFY isUsbConnectedChanged)
    Q_PROPERTY(QString usb_Path READ getUsbPath NOTIFY sigUsbPathChanged)
    Q_PROPERTY(QString tokenCode READ getTokenCode WRITE setTokenCode NOTIFY sigIsTokenChanged)
    Q_PROPERTY(QObject* voyantaPhoneBookListModel READ voyantaPhoneBookListModel NOTIFY voyantaPBListModelChanged)
    Q_PROPERTY(QObject* getPhoneListFromDB READ getPhoneListFromDB NOTIFY getPhoneListFromDBChanged)
    Q_PROPERTY(
        QString currentPhoneNum READ getCurrentPhoneNum WRITE setCurrentPhoneNum NOTIFY sigCurrentPhoneNumChanged)
    Q_PROPERTY(
        QString currentPhoneName READ getCurrentPhoneName WRITE setCurrentPhoneName NOTIFY sigCurrentPhoneNameChanged)
    Q_PROPERTY(bool contactsChecked READ getContactsChecked WRITE setContactsChecked NOTIFY sigContactsCheckedChanged)
    Q_PROPERTY(
        QObject* getVoyantaAllMsgListModel READ getVoyantaAllMsgListModel NOTIFY getvoyantaAllMsgListModelChanged)
    Q_PROPERTY(QString voyantaselectContactsmsgname READ getvoyantaselectContactsmsgname WRITE
                   setvoyantaselectContactsmsgname NOTIFY voyantaselectContactsmsgnameChanged)
    Q_PROPERTY(QString voyantaselectContactsmsgphone READ getvoyantaselectContactsmsgphone WRITE
                   setvoyantaselectContactsmsgphone NOTIFY voyantaselectContactsmsgphoneChanged)
    Q_PROPERTY(bool isSynchroPopupDisplay READ getIsSynchroPopupDisplay WRITE setIsSynchroPopupDisplay NOTIFY
                   isSynchroPopupDisplayChanged)
    Q_PROPERTY(bool isDiaSend READ getDiaSend WRITE setDiaSend NOTIFY sigIsDiaSendChanged)
    Q_PROPERTY(int networkType READ getNetWorkTypeValue NOTIFY sigNetworkTypeChanged)
    Q_PROPERTY(int disconnectNet READ getDisconnectNet WRITE setDisconnectNet NOTIFY sigDisconnectNetChanged)

public:
    // Selector of getConfValue(); registered so that QML may pass a number.
    // Its int base keeps every number QML passes (-1, 6, ...) a defined value
    // that the reader can refuse.
    enum GET_CONF_VALUES : int {
        CONF_TOTAL_FLOW = 0,
        CONF_CURRENT_FLOW = 1,
        CONF_WARNING_VALUE = 2,
        CONF_DISCONNECT_VALUE = 3,
        CONF_DISCONNECT_STATUS = 4,
        CONF_MOBILE_DATA_STATUS = 5,
    };
    Q_ENUM(GET_CONF_VALUES)

    ~CVoyantaCtrl() override;

    // ---- host framework ----
    void doAction(int action) override;
    void startApp(CALLBACK_APP_STATUS callback) override;

    // ---- shell (CVoyantaCtrl.cpp) ----
    Q_INVOKABLE void startVoyantaApp();
    Q_INVOKABLE void registerCallBackForNavi();
    Q_INVOKABLE void showPromptInfo(QString promptInfo, bool isAutoDisappear);

    // ---- configuration and vehicle identity (CVoyantaCtrlConfig.cpp) ----
    Q_INVOKABLE QString getConfValue(GET_CONF_VALUES getconfvalus);
    Q_INVOKABLE QString getVinOfMachine();
    Q_INVOKABLE void setVinOfCar(QString vinOfCar);
    Q_INVOKABLE void setVincodeToCfg(QString vin);
    Q_INVOKABLE QString getVincodeFromCfg();
    QString getVinFromDiag();

    // ---- property accessors (CVoyantaCtrl.cpp) ----
    // Listed as invokables in the HMI contract:
    Q_INVOKABLE void setIsLogining(bool flag);
    Q_INVOKABLE bool getIsLogining();
    Q_INVOKABLE bool getIsBindMac();
    Q_INVOKABLE void setIsBindMac(bool bind);
    Q_INVOKABLE int getCurrentIndex();
    Q_INVOKABLE void setCurrentIndex(int index);
    Q_INVOKABLE bool getBindPopupDisplay();
    Q_INVOKABLE void setBindPopupDisplay(bool isDisplay);
    Q_INVOKABLE int getBindMacCount();
    Q_INVOKABLE void setIsBtConnected(bool isConnected);
    Q_INVOKABLE void setMacAddrOfBTDevice(QString macAddr);
    Q_INVOKABLE void setNameOfBTDevice(QString name);
    Q_INVOKABLE bool getIsCleanCurName();
    Q_INVOKABLE void setIsCleanCurName(bool isCurName);
    Q_INVOKABLE bool getIsCleanPopupDisplay();
    Q_INVOKABLE void setIsCleanPopupDisplay(bool isDisplay);
    Q_INVOKABLE void setCurrentDialogName(QString name);
    Q_INVOKABLE QString getCurrentDialogName();
    Q_INVOKABLE void setCurrentDialogtype(QString type);
    Q_INVOKABLE QString getCurrentDialogtype();
    Q_INVOKABLE bool getIsLastUser();
    Q_INVOKABLE void setIsLastUser(bool flag);
    Q_INVOKABLE bool getMylistpopShow();
    Q_INVOKABLE void setMylistpopShow(bool flag);
    Q_INVOKABLE QObject* voyantaPhoneBookListModel();
    Q_INVOKABLE QObject* getPhoneListFromDB();
    Q_INVOKABLE bool getIsSynchroPopupDisplay();
    Q_INVOKABLE void setIsSynchroPopupDisplay(bool isDisplay);
    Q_INVOKABLE void setContactsChecked(bool check);
    Q_INVOKABLE void setCurrentPhoneNum(QString phone);
    Q_INVOKABLE void setCurrentPhoneName(QString name);
    Q_INVOKABLE QObject* getVoyantaAllMsgListModel();
    Q_INVOKABLE void setvoyantaselectContactsmsgname(QString name);
    Q_INVOKABLE void setvoyantaselectContactsmsgphone(QString phone);
    Q_INVOKABLE QString getvoyantaselectContactsmsgname();
    Q_INVOKABLE QString getvoyantaselectContactsmsgphone();
    Q_INVOKABLE bool getDiaSend();
    Q_INVOKABLE void setDiaSend(bool isDiaSend);
    Q_INVOKABLE int getDisconnectNet();
    Q_INVOKABLE void setDisconnectNet(int flag);
    Q_INVOKABLE bool getIsMsgReaded();
    Q_INVOKABLE void setIsMsgReaded(bool state);
    Q_INVOKABLE QString getTokenCode();
    Q_INVOKABLE void setTokenCode(QString str);
    Q_INVOKABLE bool getIsUsbConnected();
    Q_INVOKABLE QString getUsbPath();
    // Read accessors only:
    bool getLoginResult();
    bool getisLoginLock();
    bool get_isAlreadyLogin();
    bool getIsBtConnected();
    QString getNameOfBTDevice();
    QString getMacAddrOfBTDevice();
    QString getPromptInfo();
    bool getIsAutoDisappear();
    QString getCurrentPhoneNum();
    QString getCurrentPhoneName();
    bool getContactsChecked();
    int getNetWorkTypeValue();

    // ---- login (CVoyantaCtrlLogin.cpp) ----
    // Manual login; refused while the stored failure lock lies ahead.
    Q_INVOKABLE void get_hmi_user_name_pswd(QString str_user_name, QString str_user_pwd);
    // Account name list ("voyanta.cfg" AccountList, name0 the latest).
    Q_INVOKABLE void getAccountListDisplay();
    Q_INVOKABLE QList<QObject*> getNameList();
    Q_INVOKABLE int setNameindex(int index);
    Q_INVOKABLE void save_user_name();
    Q_INVOKABLE QString getUserName();
    Q_INVOKABLE void delete_curUser_name();
    // Failure lock (LoginFailInfo).
    Q_INVOKABLE void loginManualFailCount3times();
    Q_INVOKABLE void setlogfailtimesText();
    Q_INVOKABLE void setLogfailRemainingTimeText();
    Q_INVOKABLE void judgeRemainingTime();
    // Automatic login with a bound phone, and the car's background login.
    Q_INVOKABLE bool isSetAutoLoginInSetting();
    Q_INVOKABLE void requestIsMacAddrAllowed(QString macAddr, QString vin);
    Q_INVOKABLE void requestUsrNameList(QString macAddr, QString vin);
    Q_INVOKABLE QList<QObject*> getUsrNameListOfAutoLogin();
    // The HMI contract names the parameters (macAddr, vin, loginName) but
    // passes them as (login name, phone MAC, VIN).
    Q_INVOKABLE void requestAutoLogin(QString macAddr, QString vin, QString loginName);
    Q_INVOKABLE bool get_hmi_autologin_setting();
    Q_INVOKABLE int set_hmi_autologin_CloseAndOpen(int state);
    Q_INVOKABLE void LoginWithVin();
    // Logout and cleaning of the local user data.
    Q_INVOKABLE void set_hmi_user_logout();
    Q_INVOKABLE void hmi_clean_user_data();
    // ---- end of login ----

    // ---- binding (CVoyantaCtrlBinding.cpp) ----
    Q_INVOKABLE void btConnectChange(bool bIsConnect, QString macAddr);
    Q_INVOKABLE void set_hmi_selected_mac(QString mac);
    Q_INVOKABLE QString get_hmi_selected_mac();
    // Sends the account password for checking; it is never logged.
    Q_INVOKABLE void check_hmi_user_psd(QString psd);
    Q_INVOKABLE QList<QObject*> getMacList();
    Q_INVOKABLE void get_hmi_mac_list();
    Q_INVOKABLE void btConnected(QString mac);
    // ---- end of binding ----

    // ---- chat (CVoyantaCtrlChat.cpp) ----
    Q_INVOKABLE QList<QObject*> getAutoGroupList();
    Q_INVOKABLE void deleteAllMsg();
    Q_INVOKABLE int getAllMsgCount();
    Q_INVOKABLE void deleteMsgforId(int index, QString id);
    Q_INVOKABLE void selAutoGroupListforId(QString id);
    Q_INVOKABLE void selAutoGroupListforGroup(QString id);
    Q_INVOKABLE QList<QObject*> getAutoGroupListforId();
    Q_INVOKABLE int getAutoGroupListCount();
    Q_INVOKABLE void setAutoGrpMsgIndex(QString dbIndex, int listIndex);
    Q_INVOKABLE void getAutoGrpMsgIndex(QString& dbIndex, int& listIndex);
    Q_INVOKABLE void deleteMsgforOne();
    Q_INVOKABLE void setCurrentUseId(QString id);
    Q_INVOKABLE QString getCurrentUseId();
    Q_INVOKABLE void loadMoreMsgforId();
    Q_INVOKABLE void loadMoreMsgforGroup();
    Q_INVOKABLE void updateMsgTblforReaded(QString id);
    Q_INVOKABLE void cleanMsgListOfUserId();
    Q_INVOKABLE QDateTime getCurrentTime();
    Q_INVOKABLE QList<QObject*> getAutoGroupListForUpdate();
    Q_INVOKABLE void setCurrentDialogId(QString id);
    Q_INVOKABLE void appSendMsgText_Request(QString msg);
    Q_INVOKABLE void appSendMsgRequest_Forward(QString id, QString type);
    Q_INVOKABLE void setForwardMsg(QString msg);
    Q_INVOKABLE void setForwardType(QString type);
    Q_INVOKABLE void setForwardPlayTime(QString playtime);
    // Sends a failed message of the user's (by its Index) again; it moves to
    // the end of its conversation under a new key.
    Q_INVOKABLE void appResendMsg_Request(QString dbIndex);
    // Tells QML which chat list a push changed (after every chat push).
    void listChangeSigEmit(QString id);
    // The settable clock; not for QML.
    void setCurrentYear(int year);
    void setCurrentMonth(int month);
    void setCurrentDay(int day);
    void setCurrentHour(int hour);
    void setCurrentMinute(int minute);
    void setCurrentSecond(int second);
    // ---- end of chat ----

    // ---- directory (CVoyantaCtrlDirectory.cpp) ----
    Q_INVOKABLE void deleteAllMylist();
    Q_INVOKABLE void appOrganization_Request();
    Q_INVOKABLE void appFriend_Member_Request();
    Q_INVOKABLE QList<QObject*> getMyList();
    Q_INVOKABLE void selMyList();
    // ---- end of directory ----

    // ---- contacts/SMS (CVoyantaCtrlContacts.cpp) ----
    // Phone contacts and the letter bar.
    Q_INVOKABLE void vYPphoneBookListModelClear();
    Q_INVOKABLE void sLPphoneBookListModelClear();
    Q_INVOKABLE void selectPhoneBookList();
    Q_INVOKABLE int getVYInitialSearchIndex(QString SearchStr);
    // SMS to contacts.
    Q_INVOKABLE void getVoyantaMsgContactUserid(QString phoneNum);
    Q_INVOKABLE void contactsMsgListModelClear();
    Q_INVOKABLE void clearAllMsgList();
    Q_INVOKABLE void deleteContactsMsgForOne(QString phoneNum);
    Q_INVOKABLE QList<QObject*> getvoyantaContactsMsgDiaListModel();
    Q_INVOKABLE void voyantaContactsMsgSend(QString msgContect);
    Q_INVOKABLE void clearCurrentPhoneNum();
    Q_INVOKABLE void clearCurrentPhoneName();
    Q_INVOKABLE int getContactsAllMsgCount();
    // Also run when the user data is cleaned.
    Q_INVOKABLE void cleanContactsandMsg();
    // ---- end of contacts/SMS ----

    // ---- push and notification centre (CVoyantaCtrlPush.cpp) ----
    // Notification kinds; registered so that QML may pass a number (the int
    // base keeps any number a defined value).
    enum voyanta_msg_type : int {
        VOYANTA_MSG_AUTOGROUP = 1,
        VOYANTA_MSG_CONTACTS = 2,
        VOYANTA_MSG_OTHER = 3,
        VOYANTA_MSG_SOFTWARE_UPDATE = 4,
        VOYANTA_MSG_SEND_TO_CAR = 5,
    };
    Q_ENUM(voyanta_msg_type)
    Q_INVOKABLE void ignoreItem(int index);
    Q_INVOKABLE void addItem(voyanta_msg_type type);
    Q_INVOKABLE QList<QObject*> getNewMsgList();
    // ---- end of push and notification centre ----

    // ---- network and usage (CVoyantaCtrlNet.cpp) ----
    Q_INVOKABLE bool getWifiConnectedValue();
    Q_INVOKABLE void setCurrentNetworkType(int type);
    Q_INVOKABLE bool getTboxConnectedValue();
    Q_INVOKABLE void autoDisconnect();
    Q_INVOKABLE void internetDisconnect();
    Q_INVOKABLE void setFlowIcon();
    Q_INVOKABLE void setInternetUsageValue(char* currentflowVale, char* totalflowVale);
    Q_INVOKABLE void setMobileData(int sTatus, int mode);
    Q_INVOKABLE void SetNetworkState(bool state);
    Q_INVOKABLE bool GetNetworkState();
    // Plain forwards to the network manager.
    void setWifiConnectedValue(bool connected);
    void setTboxConnectedValue(bool connected);
    QString getDefaultGateway();
    int setDefaultGateway(int which);
    // ---- end of network and usage ----

    // ---- USB (CVoyantaCtrlUsb.cpp) ----
    Q_INVOKABLE void get_rootFolder();
    Q_INVOKABLE void get_Folder_All(QString _folderID);
    Q_INVOKABLE void get_Folder_Browse();
    Q_INVOKABLE void get_Folder_Image();
    Q_INVOKABLE QList<QObject*> getImageList();
    Q_INVOKABLE QList<QObject*> getFolderList();
    Q_INVOKABLE void setIndexOfImgList(int index);
    Q_INVOKABLE void appSendMsgImage_Request();
    Q_INVOKABLE void setUsbPath(QString path);
    Q_INVOKABLE QString getUsbItemId();
    Q_INVOKABLE void getFatherFolder();
    Q_INVOKABLE void cleanListValue();
    // Not for QML: the registration with the media index, made once at start.
    void registerMHCallBcak();
    // ---- end of USB ----

    // ---- voice (CVoyantaCtrlVoice.cpp) ----
    Q_INVOKABLE void startSpeech();
    Q_INVOKABLE void stopSpeech();
    Q_INVOKABLE void playSpeech(QString File_Path_new);
    Q_INVOKABLE void getTimeForSpeechStart();
    Q_INVOKABLE void getTimeForSpeechStop();
    // Interruption request of the audio-source manager (source_specific_t,
    // interrupt_source_action_t), on the manager's thread: reads only the
    // audio-source handle.
    void voyantaSource_callback(int source, int action);
    // ---- end of voice ----

public slots:
    void processAppNetMsg(app_net_login_callback_message_id message_id, app_net_http_response_code response_code,
                          void* appData);
    void processNaviMsg(int iMsgType, void* pBuf, int iBufSize);
    void processMqttMsg(app_net_mqtt_callback_message_id message_id, void* pData);

    // ---- slots: login (CVoyantaCtrlLogin.cpp) ----
    void setloginToUnlock();
    void saveLoginFailInfo(int loginfailcount, QDateTime locktime);
    // ---- end of slots: login ----

signals:
    void sig_user_name_pwd_change();
    void isLockChanged();
    void sig_loginSuccessChanged();
    void nameListChanged();
    void isAlreadyLoginChanged();
    void sigToShowLoginAgain();
    void voyantaAppReady();
    void sig_loginFailToUnlock();
    void sigAskIsAutoLogin();
    void sigToShowingUerList();
    void toShowMainPage();
    void sigBTConStateChanged();
    void sigShowPromptInfo();
    void sig_cleanDataFinishChanged();
    void sig_bindStateChangeSuccess();
    void sig_bindStateChangeFail();
    void sig_passwordError();
    void sig_isLogoutSuccess();
    void sig_isMaclistChanged();
    void isBindMacChanged();
    void isCurrentIndexChanged();
    void isBindPopupDisplayChanged();
    void isCleanCurNameChanged();
    void isCleanPopupDisplayChanged();
    void isBindMacCountChanged();
    void newSendtoCarChanged();
    void sigIsMsgReadedChanged();
    void sigNewMsgListChanged();
    void sigIsTokenChanged();
    void sigAutoDisconnectChanged();
    void sigFlowRemindedChanged();
    void sigFlowNormalChanged();
    void sigFlowDefaultChanged();
    void sigNetworkOffChanged();
    void sigSynchroFaildChanged();
    void sigSynchroSuccessChanged();
    void sigContactsNotuploadChanged();
    void voyantaPBListModelChanged();
    void getPhoneListFromDBChanged();
    void voyantaselectmsgnameChanged();
    void voyantaMsgDiaListModelChanged();
    void getvoyantaAllMsgListModelChanged();
    void voyantaselectContactsmsgnameChanged();
    void voyantaselectContactsmsgphoneChanged();
    void sigMsgFailedChanged();
    void sigUpdateDBChanged();
    void sigCurrentPhoneNumChanged();
    void sigCurrentPhoneNameChanged();
    void sigContactsCheckedChanged();
    void sigSelectMsgAllListChanged();
    void isSynchroPopupDisplayChanged();
    void sigSelectDiaListChanged();
    void sigIsDiaSendChanged();
    void sigIsDiaSendOkChanged();
    void sigAutoGroupMsgListChanged();
    void sigAutoGrpMsgListForIdChanged();
    void sigIsLastUserChanged();
    void sigMyListChanged();
    void sigCurrentDialogNameChanged();
    void sigCurrentDialogTypeChanged();
    void isLoginingChanged();
    void isMylistpopShowChanged();
    void sigimageListChanged();
    void sig_folderListChanged();
    void isUsbConnectedChanged();
    void sigUsbPathChanged();
    void sigImageFileDownLoadSuccess();
    void sigAutoGroupMsgListReceiveUpdate();
    void sigNetworkTypeChanged();
    void sigWifiConnectChanged();
    void sigTBoxConnectChanged();
    void sigDisconnectNetChanged();

private slots:
    // ---- host routes: network (CVoyantaCtrlNet.cpp) ----
    // The host reports that WiFi connected or dropped (the WiFi flag). A
    // private slot: reached through the meta-object by name, as the host's
    // message routes are, and not part of what QML sees.
    void wifiConnectionChanged(bool connected);
    // ---- end of host routes: network ----

private:
    friend class CMultileton<CVoyantaCtrl>;
    CVoyantaCtrl();

    // ---- private: shell (CVoyantaCtrl.cpp) ----
    // The prompt every account answer shows when the service is unreachable.
    void loginCallBackUnconventionality();
    // Failure branch of the three-way answers: code 1 shows the prompt; any
    // other code first logs "---------<identifier>-----other error".
    void callBackFailed(app_net_login_callback_message_id message_id, app_net_http_response_code response_code);
    // The identifier's name as the log lines spell it ("" when unnamed).
    static const char* callBackName(app_net_login_callback_message_id message_id);
    // The result text at the start of most answer records ("" when absent).
    static QString callBackResultText(const void* appData);
    void onFriendIconDownloadResult();
    void onPictureFileDownloadResult();
    void onSend2CarResponseResult(void* appData);
    // Storage faults as prompts. Until the screens listen (the first
    // startVoyantaApp) they are remembered and shown then, once.
    void connectStoragePrompts();
    void showStartupPrompts();
    // ---- end of private: shell ----

    // ---- private: chat (CVoyantaCtrlChat.cpp) ----
    void onSendResult(app_net_login_callback_message_id message_id, app_net_http_response_code response_code,
                      void* appData);
    // ---- end of private: chat ----

    // ---- private: directory (CVoyantaCtrlDirectory.cpp) ----
    void onOrganizationResult(app_net_http_response_code response_code, void* appData);
    void onFriendMemberResult(app_net_http_response_code response_code, void* appData);
    // ---- end of private: directory ----

    // ---- state, one owner per area (CVoyantaCtrl_p.h, CVoyantaCtrl<Area>_p.h) ----
    struct Shell;
    struct Login;
    struct Binding;
    struct Sessions;
    struct Contacts;
    struct Net;
    struct Voice;
    struct Notices;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<Login> m_login;
    std::unique_ptr<Binding> m_binding;
    std::unique_ptr<Sessions> m_sessions;
    std::unique_ptr<Contacts> m_contacts;
    std::unique_ptr<Net> m_net;
    std::unique_ptr<Voice> m_voice;
    std::unique_ptr<Notices> m_notices;
};
