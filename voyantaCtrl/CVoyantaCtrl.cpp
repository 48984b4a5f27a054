// Controller shell: entry points, construction and destruction, the start of
// the account-client process, the dispatch of platform callbacks, the
// property accessors and the prompt.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlBinding_p.h"
#include "CVoyantaCtrlContacts_p.h"
#include "CVoyantaCtrlLogin_p.h"
#include "CVoyantaCtrlNet_p.h"
#include "CVoyantaCtrlPush_p.h"
#include "CVoyantaCtrlSessions_p.h"
#include "CVoyantaCtrlVoice_p.h"
#include "CVoyantaCtrl_p.h"

#include <QMetaType>

#include "CListModel.h"
#include "CMessageTransfer.h"
#include "CVoyantaLib.h"
#include "CVoyantaLoginLib.h"
#include "CVoyantaMsgManage.h"
#include "CVoyantaNetManage.h"
#include "CVoyantaSendtoMobileLib.h"
#include "CVoyantaSettingLib.h"
#include "CVoyantaSpeech.h"
#include "VoyantaHandoff.h"
#include "VoyantaLog.h"
#include "XXXAndNaviIntercation.h"
#include "app_diag.h"
#include "qor.h"

namespace {

// Status callback and its argument from the last CreateAppControl.
void* loader_data = nullptr;
// Null until the first CreateAppControl. It is stored together with loader_data, because the
// callback gets that pointer back as its first argument; a further CreateAppControl replaces both.
CALLBACK_APP_STATUS loader_callback = nullptr;
// The host's message transfer, set by startApp.
CMessageTransfer* m_messageTransfer = nullptr;

// The account client did not start: the service is unreachable, and the HMI
// is told so (the prompt) rather than that it may begin.
void logAppStartFailure(int result)
{
    // Only logs. The callers raise the prompt themselves, as they run on different threads:
    // startVoyantaApp shows it directly, on_voyanta_app_start has to post it.
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::startVoyantaApp-->>start app-net result" << result << "fail";
}

// Completion of the asynchronous start of "app-net"; runs on a supervisor
// thread, so it only emits (QML receives it queued) or posts the prompt to
// the controller's thread.
void on_voyanta_app_start(qor_cas_int result)
{
    // The callback receives nothing but the result, so the controller is looked up through its
    // singleton. Without one there is nobody to tell and the result is dropped.
    CVoyantaCtrl* ctrl = CMultileton<CVoyantaCtrl>::instance();
    if (!ctrl)
        return;
    if (result != 0) {
        logAppStartFailure(result);
        // The method is found by name at run time, which works because showPromptInfo is
        // Q_INVOKABLE. Its name and its two parameter types must stay in step with these
        // arguments: a mismatch still compiles, but the call then fails with only a Qt warning and
        // no prompt appears.
        QMetaObject::invokeMethod(ctrl, "showPromptInfo", Qt::QueuedConnection,
                                  Q_ARG(QString, CVoyantaCtrl::tr("Internet abnormal")), Q_ARG(bool, true));
        return;
    }
    // Result 0 ends here, with the same signal startVoyantaApp emits when the process was already
    // up, so the screens need only one way to learn that the service can be used.
    emit ctrl->voyantaAppReady();
}

} // namespace

// ---- entry points -----------------------------------------------------------------

extern "C" VOYANTA_CTRL_EXPORT void CreateAppControl(void* context, QString objName, CALLBACK_APP_STATUS callback,
                                                     void* userData)
{
    CVoyantaCtrl* ctrl = CMultileton<CVoyantaCtrl>::instance();
    loader_data = userData;
    loader_callback = callback;
    if (ctrl) {
        // The temporary made by toLatin1() lives until the end of this statement, so the pointer
        // is valid for the log call; it must not be kept beyond it.
        qCDebug(lcCtrl, "--------CreateAppControl()-->>objName:%s", objName.toLatin1().constData());
        ctrl->createAppControl(context, objName, callback);
    }
    // A host without a status callback gets no report rather than a crash.
    if (loader_callback)
        loader_callback(loader_data, 1);
}

// The controller and its helpers live until the process ends.
extern "C" VOYANTA_CTRL_EXPORT void DestroyAppControl() {}

// ---- construction -------------------------------------------------------------------

CVoyantaCtrl::CVoyantaCtrl()
    : CAppControl()
    , CMultileton<CVoyantaCtrl>()
    , m_shell(std::make_unique<Shell>())
    , m_login(std::make_unique<Login>(this))
    , m_binding(std::make_unique<Binding>(this))
    , m_sessions(std::make_unique<Sessions>(this))
    , m_contacts(std::make_unique<Contacts>(this))
    , m_net(std::make_unique<Net>(this))
    , m_voice(std::make_unique<Voice>(this))
    , m_notices(std::make_unique<Notices>(this))
{
    // Queued delivery needs the argument types; callbacks can arrive as soon
    // as the link below has registered the trampolines.
    qRegisterMetaType<app_net_login_callback_message_id>("app_net_login_callback_message_id");
    // The registered names have to be spelled as in the signal signatures, since Qt looks queued
    // argument types up by that text.
    qRegisterMetaType<app_net_http_response_code>("app_net_http_response_code");
    qRegisterMetaType<app_net_mqtt_callback_message_id>("app_net_mqtt_callback_message_id");

    // The pointers are cached here once, and the connections below dereference them, so this block
    // comes first. m_appNet and m_appCommon are obtained from m_voyantaLib: they must be fetched
    // after it, and the destructor drops them together with it.
    m_shell->m_loginLib = CVoyantaLoginLib::instance();
    m_shell->m_settingLib = CVoyantaSettingLib::instance();
    m_shell->m_voyantaLib = CVoyantaLib::instance();
    m_shell->m_appNet = m_shell->m_voyantaLib->appNet();
    m_shell->m_appCommon = m_shell->m_voyantaLib->appCommon();
    m_shell->m_sendtoMobileLib = CVoyantaSendtoMobileLib::instance();
    m_shell->m_speech = CVoyantaSpeech::instance();
    m_shell->m_msgManage = CVoyantaMsgManage::instance();
    m_shell->m_netManage = CVoyantaNetManage::instance();

    // The link emits these three on the HMI thread (a platform thread waits
    // there until the slot has returned), so they are direct: a blocking
    // queued connection would never run a callback made on the HMI thread.
    connect(m_shell->m_voyantaLib,
            SIGNAL(callBackMsg(app_net_login_callback_message_id, app_net_http_response_code, void*)), this,
            SLOT(processAppNetMsg(app_net_login_callback_message_id, app_net_http_response_code, void*)),
            Qt::DirectConnection);
    // Connections written with SIGNAL and SLOT are matched as text at run time. A changed name or
    // parameter type still compiles and merely logs a warning, and the callbacks then no longer
    // arrive. Note the differing case: callBackMsgforNavi here, callBackMsgForMqtt below.
    connect(m_shell->m_voyantaLib, SIGNAL(callBackMsgforNavi(int, void*, int)), this,
            SLOT(processNaviMsg(int, void*, int)), Qt::DirectConnection);
    connect(m_shell->m_voyantaLib, SIGNAL(callBackMsgForMqtt(app_net_mqtt_callback_message_id, void*)), this,
            SLOT(processMqttMsg(app_net_mqtt_callback_message_id, void*)), Qt::DirectConnection);
    // Helper notifications relayed as the controller's own signals.
    connect(m_shell->m_msgManage, SIGNAL(sigMyListChanged()), this, SIGNAL(sigMyListChanged()));
    connect(m_shell->m_msgManage, SIGNAL(sigAutoGrpMsgListForIdChanged()), this,
            SIGNAL(sigAutoGrpMsgListForIdChanged()));
    // Signal connected to signal: no slot runs in between. The names on the two sides are not
    // always the same, here sig_imageListChangedEvent becomes sigimageListChanged, so take both
    // from the headers rather than deriving one from the other.
    connect(m_shell->m_voyantaLib, SIGNAL(sig_imageListChangedEvent()), this, SIGNAL(sigimageListChanged()));
    connect(m_shell->m_voyantaLib, SIGNAL(sig_folderListChangedEvent()), this, SIGNAL(sig_folderListChanged()));
    connect(m_shell->m_voyantaLib, SIGNAL(isUsbConnectedChanged()), this, SIGNAL(isUsbConnectedChanged()));
    connect(m_shell->m_voyantaLib, SIGNAL(sig_currentPathChanged()), this, SIGNAL(sigUsbPathChanged()));
    connect(m_shell->m_netManage, SIGNAL(sigNetworkTypeChanged()), this, SIGNAL(sigNetworkTypeChanged()));
    connect(m_shell->m_netManage, SIGNAL(sigWifiConnectChanged()), this, SIGNAL(sigWifiConnectChanged()));
    connect(m_shell->m_netManage, SIGNAL(sigTBoxConnectChanged()), this, SIGNAL(sigTBoxConnectChanged()));
    // Needs m_msgManage from the block above, since it reads the manager's present state as well
    // as connecting to it.
    connectStoragePrompts();

    m_net->getCurrentNetworkType();
    m_net->loadMobileDataSwitch();
    m_contacts->vyPhoneInitial();
    // Needs the models above: a cleaning cut short empties them as well.
    m_login->finishInterruptedCleaning();
    app_diag_attach();
}

// Defined in this source file because unique_ptr can delete the area structs only where they are
// complete types, which the private headers provide. When the body ends, the structs go in reverse
// order of declaration, m_notices first and m_shell last; the body may therefore still use every
// one of them.
CVoyantaCtrl::~CVoyantaCtrl()
{
    // The lists hold plain pointers, so qDeleteAll frees the objects but leaves the dangling
    // pointers in place; clear() has to follow.
    qDeleteAll(m_login->m_nameList);
    m_login->m_nameList.clear();
    qDeleteAll(m_login->m_autoLoginNameList);
    m_login->m_autoLoginNameList.clear();
    qDeleteAll(m_binding->m_macList);
    m_binding->m_macList.clear();

    CVoyantaSettingLib::destroyInstance();
    CVoyantaLoginLib::destroyInstance();
    CVoyantaLib::destroyInstance();
    CVoyantaSendtoMobileLib::destroyInstance();
    // Set to null after the helpers are destroyed, so that the accessors that test these pointers,
    // such as getIsUsbConnected and getLoginResult, fall back to a default instead of reaching a
    // deleted object.
    m_shell->m_settingLib = nullptr;
    m_shell->m_loginLib = nullptr;
    m_shell->m_voyantaLib = nullptr;
    m_shell->m_sendtoMobileLib = nullptr;
    m_shell->m_appNet = nullptr;
    m_shell->m_appCommon = nullptr;

    qDeleteAll(m_notices->m_newMsgList);
    m_notices->m_newMsgList.clear();

    // Each model has one owner, its QObject parent: the phone book's is the
    // controller's child (deleted with it), the other two are the manager's.
    for (CListModel** model :
         {&m_contacts->m_phoneBookListModel, &m_contacts->m_phoneListFromDBModel, &m_contacts->m_allMsgListModel}) {
        // The models are emptied but not deleted here, since deleting is left to the parent. The
        // loop runs over addresses of the members, not over copies, so that the null assigned at
        // the end reaches the members themselves.
        if (*model && (*model)->rowCount() > 0)
            (*model)->removeAll();
        *model = nullptr;
    }

    CVoyantaSpeech::destroyInstance();
    m_shell->m_speech = nullptr;

    // Later callers of instance() must not reach the deleted object.
    if (m_instance1 == this)
        m_instance1 = nullptr;
}

// Four flags in Shell steer the prompts. m_screensListen decides between remembering and showing;
// the two m_start flags hold what was found before that; m_storageFailingShown records that the
// screens saw a fault, so that its end is announced too. Passing this as the context object ends
// the connections when the controller goes.
void CVoyantaCtrl::connectStoragePrompts()
{
    // Storage faults reach the HMI as prompts; the messages are kept meanwhile.
    connect(m_shell->m_msgManage, &CVoyantaMsgManage::sigStorageFailing, this, [this](bool failing) {
        // What waited (messages, deletes) is in the table now: the list is read again.
        if (!failing)
            emit sigAutoGroupMsgListChanged();
        // Example: failing true and then false before the screens listen sets the start flag and
        // clears it again, so showStartupPrompts finds nothing to show. The same pair afterwards
        // gives two prompts, first the fault and then the recovery.
        if (!m_shell->m_screensListen) { // a fault that came and went unseen is not shown
            m_shell->m_startStorageFailing = failing;
        } else if (failing) {
            // The second argument is false, so this prompt is flagged not to disappear by itself,
            // while the recovery prompt below passes true.
            showPromptInfo(tr("Message storage abnormal, messages kept"), false);
            m_shell->m_storageFailingShown = true;
        } else if (m_shell->m_storageFailingShown) { // only the end of a fault the screens were told of
            showPromptInfo(tr("Message storage restored"), true);
            m_shell->m_storageFailingShown = false;
        }
    });
    connect(m_shell->m_msgManage, &CVoyantaMsgManage::sigDatabaseKeptAside, this, [this] {
        if (!m_shell->m_screensListen)
            m_shell->m_startDatabaseDamaged = true;
        else
            showPromptInfo(tr("Message database damaged, a new one was made"), false);
    });
    // What the message manager found while it was made, before any of this
    // was connected.
    m_shell->m_startDatabaseDamaged = !m_shell->m_msgManage->databaseKeptAside().isEmpty();
    // Asked directly, because a signal emitted before the connections existed has been lost; from
    // here on the handler above keeps the flag current.
    m_shell->m_startStorageFailing = m_shell->m_msgManage->isStorageFailing();
}

// Switches from remembering faults to showing them. It has an effect once: startVoyantaApp may be
// called again, but the flag set here makes later calls return at once. That flag is set before
// the prompts go out, so a slot that calls back in while they are emitted does not show them
// twice.
void CVoyantaCtrl::showStartupPrompts()
{
    if (m_shell->m_screensListen)
        return;
    m_shell->m_screensListen = true;
    // One line at a time: the damaged database, else the refused writes.
    if (m_shell->m_startDatabaseDamaged) {
        // Only one prompt can be held, as showPromptInfo overwrites the previous text. If both
        // flags are set, this one wins and m_storageFailingShown stays false; a later end of the
        // storage fault is then not announced, since the screens never heard of its beginning.
        showPromptInfo(tr("Message database damaged, a new one was made"), false);
    } else if (m_shell->m_startStorageFailing) {
        showPromptInfo(tr("Message storage abnormal, messages kept"), false);
        m_shell->m_storageFailingShown = true;
    }
    // Both flags have served their purpose: with m_screensListen set, the handlers show new faults
    // directly and do not write these again.
    m_shell->m_startDatabaseDamaged = false;
    m_shell->m_startStorageFailing = false;
}

// ---- host framework ----------------------------------------------------------------

void CVoyantaCtrl::doAction(int action)
{
    // An action number from the host has no effect on this controller.
    Q_UNUSED(action);
}

void CVoyantaCtrl::startApp(CALLBACK_APP_STATUS callback)
{
    // The status callback passed here is not kept; the one reported to is the one given to
    // CreateAppControl. Despite its prefix, m_messageTransfer is a variable of this source file
    // and not a member.
    Q_UNUSED(callback);
    m_messageTransfer = CMessageTransfer::instance();
    if (m_messageTransfer)
        m_messageTransfer->connectionVoyantaCtrl();
}

// ---- start of the service -------------------------------------------------------------

void CVoyantaCtrl::startVoyantaApp()
{
    // Every call from the screens runs the whole sequence: show what was remembered, register the
    // callbacks, then look at the process. The registrations come before the start, so they are in
    // place by the time voyantaAppReady tells the screens to begin.
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::startVoyantaApp-->>";
    // The screens call this: from now on they hear what the start found.
    showStartupPrompts();
    setTBoxup();
    m_net->registerCoreHalCallBack();
    m_voice->voyantaRegisterSourceCallBack(0);
    // USB browsing needs the media index; only the first call registers.
    registerMHCallBcak();
    // State 0 is taken as already running. The ready signal is then emitted from within this call,
    // so a screen must be connected to it before calling startVoyantaApp.
    if (qor_cas_get_proc_state(g_info, "app-net") == 0) {
        emit voyantaAppReady();
        return;
    }
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::startVoyantaApp-->>QOR_CAS_START_OK";
    // There are three outcomes. A nonzero return is handled below at once. After a zero return the
    // result comes later through on_voyanta_app_start, which either emits voyantaAppReady or posts
    // the prompt. This function must therefore not report success itself.
    const int rc = qor_cas_start_proc_async(g_info, "app-net", on_voyanta_app_start);
    if (rc != 0) { // refused at once: no completion will come
        logAppStartFailure(rc);
        showPromptInfo(tr("Internet abnormal"), true);
    }
}

void CVoyantaCtrl::registerCallBackForNavi()
{
    if (m_shell->m_voyantaLib)
        m_shell->m_voyantaLib->registerCallBackForNavi();
    // Navigation registers again after it restarted, and statuses go out only
    // when they change: tell it the one it missed.
    if (m_net->m_naviStatus != -1) {
        // The value -1 stands for nothing reported yet. If the last status sent was 1, resetting
        // it makes the same 1 count as a change, so it goes out again. If the field is already -1
        // there is nothing to repeat, and the block is skipped.
        m_net->m_naviStatus = -1;
        m_net->reportTelematicsStatus();
    }
}

// ---- dispatch ---------------------------------------------------------------------------

void CVoyantaCtrl::processAppNetMsg(app_net_login_callback_message_id message_id,
                                    app_net_http_response_code response_code, void* appData)
{
    // The guard has to be a named local: it then lives until the chosen handler has returned. An
    // unnamed temporary would be gone at the end of this line.
    const VoyantaHandoff::HmiSide handoff;
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::processAppNetMsg-->>";
    qCDebug(lcCtrl).noquote() << "message_id:" << int(message_id);
    qCDebug(lcCtrl).noquote() << "response_code:" << int(response_code);

    // The type behind appData depends on message_id, so each handler casts it for itself, and an
    // id routed to the wrong handler would misread the record. The handlers run inside this call;
    // whatever they need later has to be copied before they return.
    switch (message_id) {
    case APP_NET_LOGIN_MAC_BIND_JUDGE: m_login->onMacBindJudgeResult(response_code, appData); break;
    case APP_NET_LOGIN_MAC_BIND_USER: m_login->onMacBindUserResult(response_code, appData); break;
    case APP_NET_LOGIN_AUTO_STATUS_RESULT: m_login->onAutoLoginResult(response_code, appData); break;
    case APP_NET_LOGIN_MANUAL_STATUS_RESULT: m_login->onManualLoginResult(response_code, appData); break;
    case APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT: m_login->onBackstageLoginResult(response_code, appData); break;
    case APP_NET_LOGIN_LOGON_RESULT_RETURN: m_login->onLogoutResult(response_code, appData); break;
    case APP_NET_LOGIN_USER_BIND_MAC: m_binding->onBindMacListResult(response_code, appData); break;
    case APP_NET_LOGIN_PASSWORD_VERIFY_RESULT: m_binding->onPasswordVerifyResult(response_code, appData); break;
    case APP_NET_LOGIN_BIND_RSULT_RETURN: m_binding->onBindResult(response_code, appData); break;
    case APP_NET_LOGIN_UNBIND_RSULT_RETURN: m_binding->onUnbindResult(response_code, appData); break;
    case APP_NET_FLOW_QUERY_RESULT: m_net->onFlowQueryResult(response_code, appData); break;
    case APP_NET_CREATE_NEW_USER_RESULT: m_login->onCreateUserResult(response_code, appData); break;
    case APP_NET_MAIL_LIST_QUERY_RESULT: m_contacts->onMailListResult(response_code, appData); break;
    case APP_NET_ORGANIZATION_QUERY_RESULT: onOrganizationResult(response_code, appData); break;
    case APP_NET_FRIEND_MEMBER_QUERY_RESULT: onFriendMemberResult(response_code, appData); break;
    // This case and the picture download further down pass on neither code nor data: their
    // handlers just tell the screens to look again.
    case APP_NET_FRIEND_ICON_DOWNLOAD_RESULT: onFriendIconDownloadResult(); break;
    // Three kinds of message share one handler, which gets message_id as well so that it can tell
    // them apart.
    case APP_NET_SEND_TEXT_MESSAGE_RESULT:
    case APP_NET_SEND_PICTURE_MESSAGE_RESULT:
    case APP_NET_SEND_MUSIC_MESSAGE_RESULT: onSendResult(message_id, response_code, appData); break;
    case APP_NET_SEND_FRIEND_SMS_RESULT: m_contacts->onFriendSmsResult(response_code, appData); break;
    case APP_NET_PICTURE_FILE_DOWNLOAD_RESULT: onPictureFileDownloadResult(); break;
    case APP_NET_SEND2CAR_RESPONSE_RESULT: onSend2CarResponseResult(appData); break;
    default: qCDebug(lcCtrl).noquote() << "---------message_id-----no valus-------->>"; break;
    }
}

// Covers the same identifiers as the switch in processAppNetMsg. A new one needs a case in both,
// or its error line is logged without a name. The returned pointers are string literals: they stay
// valid and must not be freed.
const char* CVoyantaCtrl::callBackName(app_net_login_callback_message_id message_id)
{
    switch (message_id) {
    case APP_NET_LOGIN_MAC_BIND_JUDGE: return "APP_NET_LOGIN_MAC_BIND_JUDGE";
    case APP_NET_LOGIN_MAC_BIND_USER: return "APP_NET_LOGIN_MAC_BIND_USER";
    case APP_NET_LOGIN_AUTO_STATUS_RESULT: return "APP_NET_LOGIN_AUTO_STATUS_RESULT";
    case APP_NET_LOGIN_MANUAL_STATUS_RESULT: return "APP_NET_LOGIN_MANUAL_STATUS_RESULT";
    case APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT: return "APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT";
    case APP_NET_LOGIN_LOGON_RESULT_RETURN: return "APP_NET_LOGIN_LOGON_RESULT_RETURN";
    case APP_NET_LOGIN_USER_BIND_MAC: return "APP_NET_LOGIN_USER_BIND_MAC";
    case APP_NET_LOGIN_PASSWORD_VERIFY_RESULT: return "APP_NET_LOGIN_PASSWORD_VERIFY_RESULT";
    case APP_NET_LOGIN_BIND_RSULT_RETURN: return "APP_NET_LOGIN_BIND_RSULT_RETURN";
    case APP_NET_LOGIN_UNBIND_RSULT_RETURN: return "APP_NET_LOGIN_UNBIND_RSULT_RETURN";
    case APP_NET_FLOW_QUERY_RESULT: return "APP_NET_FLOW_QUERY_RESULT";
    case APP_NET_CREATE_NEW_USER_RESULT: return "APP_NET_CREATE_NEW_USER_RESULT";
    case APP_NET_MAIL_LIST_QUERY_RESULT: return "APP_NET_MAIL_LIST_QUERY_RESULT";
    case APP_NET_ORGANIZATION_QUERY_RESULT: return "APP_NET_ORGANIZATION_QUERY_RESULT";
    case APP_NET_FRIEND_MEMBER_QUERY_RESULT: return "APP_NET_FRIEND_MEMBER_QUERY_RESULT";
    case APP_NET_FRIEND_ICON_DOWNLOAD_RESULT: return "APP_NET_FRIEND_ICON_DOWNLOAD_RESULT";
    case APP_NET_SEND_TEXT_MESSAGE_RESULT: return "APP_NET_SEND_TEXT_MESSAGE_RESULT";
    case APP_NET_SEND_PICTURE_MESSAGE_RESULT: return "APP_NET_SEND_PICTURE_MESSAGE_RESULT";
    case APP_NET_SEND_MUSIC_MESSAGE_RESULT: return "APP_NET_SEND_MUSIC_MESSAGE_RESULT";
    case APP_NET_SEND_FRIEND_SMS_RESULT: return "APP_NET_SEND_FRIEND_SMS_RESULT";
    case APP_NET_PICTURE_FILE_DOWNLOAD_RESULT: return "APP_NET_PICTURE_FILE_DOWNLOAD_RESULT";
    case APP_NET_SEND2CAR_RESPONSE_RESULT: return "APP_NET_SEND2CAR_RESPONSE_RESULT";
    default: return "";
    }
}

QString CVoyantaCtrl::callBackResultText(const void* appData)
{
    // The record belongs to the client and is valid for this handler only;
    // the text is copied.
    const app_net_result* record = static_cast<const app_net_result*>(appData);
    // A missing record and a record without text are treated alike, so callers can log or compare
    // the result without a null check of their own.
    if (!record || !record->result)
        return QString(QLatin1String(""));
    return QString::fromUtf8(record->result);
}

void CVoyantaCtrl::callBackFailed(app_net_login_callback_message_id message_id,
                                  app_net_http_response_code response_code)
{
    // Only the log differs between the codes; the user sees the same prompt either way. With
    // APP_NET_LOGIN_BIND_RSULT_RETURN and a code other than unreachable, the line reads
    // "---------APP_NET_LOGIN_BIND_RSULT_RETURN-----other error".
    if (response_code != APP_NET_HTTP_RESPONSE_UNREACHABLE)
        qCDebug(lcCtrl).noquote() << QStringLiteral("---------%1-----other error")
                                         .arg(QLatin1String(callBackName(message_id)));
    loginCallBackUnconventionality();
}

void CVoyantaCtrl::loginCallBackUnconventionality()
{
    // The text is also the lookup key for translations, and the two failure paths of the app-net
    // start use it as well. A new wording has to be changed in those places and in the translation
    // files together.
    showPromptInfo(tr("Internet abnormal"), true);
}

void CVoyantaCtrl::onFriendIconDownloadResult()
{
    qCDebug(lcCtrl).noquote() << "-------------------APP_NET_FRIEND_ICON_DOWNLOAD_RESULT--------------------";
    // The handler is not told whose icon arrived, so it announces the whole list as changed, with
    // the same signal that is relayed from the message manager.
    emit sigMyListChanged();
}

void CVoyantaCtrl::onPictureFileDownloadResult()
{
    qCDebug(lcCtrl).noquote() << "-------------------APP_NET_PICTURE_FILE_DOWNLOAD_RESULT--------------------";
    emit sigImageFileDownLoadSuccess();
}

void CVoyantaCtrl::onSend2CarResponseResult(void* appData)
{
    // The answer is only logged: no state changes and no signal goes out.
    qCDebug(lcCtrl).noquote() << "-------------------APP_NET_SEND2CAR_RESPONSE_RESULT--------------------"
                              << callBackResultText(appData);
}

void CVoyantaCtrl::processNaviMsg(int iMsgType, void* pBuf, int iBufSize)
{
    const VoyantaHandoff::HmiSide handoff;
    // The message type alone carries the notice, so the buffer is not read and may have any
    // content or length.
    Q_UNUSED(pBuf);
    Q_UNUSED(iBufSize);
    // Navigation has read the sent-to-car notice; every other type is ignored.
    if (iMsgType == MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY)
        setIsMsgReaded(true);
}

// ---- prompt --------------------------------------------------------------------------------

void CVoyantaCtrl::showPromptInfo(QString promptInfo, bool isAutoDisappear)
{
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::showPromptInfo-->>promptInfo" << promptInfo;
    // Text and flag are both stored before the signal, because it is the NOTIFY of both properties
    // and QML reads them as soon as it fires. There is one place for a prompt and no queue: a
    // second call replaces the first. Nothing is locked, so other threads must post the call, as
    // on_voyanta_app_start does.
    m_shell->m_promptInfo = promptInfo;
    m_shell->m_isAutoDisappear = isAutoDisappear;
    emit sigShowPromptInfo();
}

QString CVoyantaCtrl::getPromptInfo()
{
    return m_shell->m_promptInfo;
}

bool CVoyantaCtrl::getIsAutoDisappear()
{
    return m_shell->m_isAutoDisappear;
}

// ---- properties: login ---------------------------------------------------------------------

bool CVoyantaCtrl::getLoginResult()
{
    // Each read asks the login library again, and m_loginResult keeps the answer. The member is
    // therefore only as recent as the last read; without a library the result is false.
    m_login->m_loginResult = m_shell->m_loginLib ? m_shell->m_loginLib->loginResult() : false;
    return m_login->m_loginResult;
}

bool CVoyantaCtrl::getisLoginLock()
{
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::getisLoginLock()";
    return m_login->m_isLoginLock;
}

bool CVoyantaCtrl::get_isAlreadyLogin()
{
    return m_login->m_isAlreadyLogin;
}

void CVoyantaCtrl::setIsLogining(bool flag)
{
    // Emits even when the value stays the same, as most simple setters here do. A handler of the
    // signal that writes the property back would therefore call itself without end.
    m_login->m_isLogining = flag;
    emit isLoginingChanged();
}

bool CVoyantaCtrl::getIsLogining()
{
    return m_login->m_isLogining;
}

bool CVoyantaCtrl::getIsLastUser()
{
    return m_login->m_isLastUser;
}

void CVoyantaCtrl::setIsLastUser(bool flag)
{
    m_login->m_isLastUser = flag;
    emit sigIsLastUserChanged();
}

// ---- properties: Bluetooth and binding -------------------------------------------------

bool CVoyantaCtrl::getIsBtConnected()
{
    return m_binding->m_isBtConnected;
}

// One signal serves three properties: connection state, device name and address. A repeated state
// is filtered out here, but the name and address setters do not filter: reporting connected twice
// emits once, setting the same name twice emits twice.
void CVoyantaCtrl::setIsBtConnected(bool isConnected)
{
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::setIsBtConnected-->>" << isConnected;
    if (m_binding->m_isBtConnected == isConnected)
        return;
    m_binding->m_isBtConnected = isConnected;
    emit sigBTConStateChanged();
}

QString CVoyantaCtrl::getNameOfBTDevice()
{
    return m_binding->m_nameOfBTDevice;
}

void CVoyantaCtrl::setNameOfBTDevice(QString name)
{
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::setNameOfBTDevice-->>" << name;
    m_binding->m_nameOfBTDevice = name;
    emit sigBTConStateChanged();
}

QString CVoyantaCtrl::getMacAddrOfBTDevice()
{
    return m_binding->m_macAddrOfBTDevice;
}

void CVoyantaCtrl::setMacAddrOfBTDevice(QString macAddr)
{
    qCDebug(lcCtrl).noquote() << "CVoyantaCtrl::setMacAddrOfBTDevice-->>" << macAddr;
    m_binding->m_macAddrOfBTDevice = macAddr;
    emit sigBTConStateChanged();
}

bool CVoyantaCtrl::getIsBindMac()
{
    return m_binding->m_isBindMac;
}

void CVoyantaCtrl::setIsBindMac(bool bind)
{
    m_binding->m_isBindMac = bind;
    emit isBindMacChanged();
}

int CVoyantaCtrl::getCurrentIndex()
{
    return m_binding->m_currentIndex;
}

void CVoyantaCtrl::setCurrentIndex(int index)
{
    // Stored only: isCurrentIndexChanged is declared for QML, never emitted.
    m_binding->m_currentIndex = index;
}

bool CVoyantaCtrl::getBindPopupDisplay()
{
    return m_binding->m_bindPopupDisplay;
}

void CVoyantaCtrl::setBindPopupDisplay(bool isDisplay)
{
    m_binding->m_bindPopupDisplay = isDisplay;
    emit isBindPopupDisplayChanged();
}

int CVoyantaCtrl::getBindMacCount()
{
    return m_binding->m_bindMacCount;
}

// ---- properties: cleaning and the shared popup flag -----------------------------------

bool CVoyantaCtrl::getIsCleanCurName()
{
    return m_login->m_isCleanCurName;
}

void CVoyantaCtrl::setIsCleanCurName(bool isCurName)
{
    m_login->m_isCleanCurName = isCurName;
    emit isCleanCurNameChanged();
}

bool CVoyantaCtrl::getIsCleanPopupDisplay()
{
    return m_shell->m_popupDisplay;
}

// The cleaning popup and the synchronising popup share m_popupDisplay. After
// setIsCleanPopupDisplay(true), getIsSynchroPopupDisplay() returns true as well, yet only the
// cleaning signal is emitted, so a QML binding on the other property is not evaluated again by
// this call.
void CVoyantaCtrl::setIsCleanPopupDisplay(bool isDisplay)
{
    m_shell->m_popupDisplay = isDisplay;
    emit isCleanPopupDisplayChanged();
}

bool CVoyantaCtrl::getIsSynchroPopupDisplay()
{
    return m_shell->m_popupDisplay;
}

void CVoyantaCtrl::setIsSynchroPopupDisplay(bool isDisplay)
{
    // Writes the flag that the cleaning popup reads too; closing one popup with false also clears
    // the value seen by the other.
    m_shell->m_popupDisplay = isDisplay;
    emit isSynchroPopupDisplayChanged();
}

// ---- properties: conversation -------------------------------------------------------------

QString CVoyantaCtrl::getCurrentDialogName()
{
    return m_shell->m_msgManage->getCurrentUsername();
}

void CVoyantaCtrl::setCurrentDialogName(QString name)
{
    // The name and the type of the conversation are kept by the message manager, not by the
    // controller, so the manager's own code sees the change too. The two are set by separate calls
    // with separate signals; between them, a reader can meet the new name with the old type.
    m_shell->m_msgManage->setCurrentUsername(name);
    emit sigCurrentDialogNameChanged();
}

QString CVoyantaCtrl::getCurrentDialogtype()
{
    return m_shell->m_msgManage->getCurrentUsertype();
}

void CVoyantaCtrl::setCurrentDialogtype(QString type)
{
    m_shell->m_msgManage->setCurrentUsertype(type);
    emit sigCurrentDialogTypeChanged();
}

bool CVoyantaCtrl::getMylistpopShow()
{
    return m_shell->m_isMylistpopShow;
}

void CVoyantaCtrl::setMylistpopShow(bool flag)
{
    m_shell->m_isMylistpopShow = flag;
    emit isMylistpopShowChanged();
}

// ---- properties: contacts and SMS ------------------------------------------------------------

QObject* CVoyantaCtrl::voyantaPhoneBookListModel()
{
    // QML gets the controller's own pointer. The model has a QObject parent, so the QML engine
    // does not take ownership of it and callers must not delete it.
    return m_contacts->m_phoneBookListModel;
}

QString CVoyantaCtrl::getCurrentPhoneNum()
{
    return m_contacts->m_currentPhoneNum;
}

void CVoyantaCtrl::setCurrentPhoneNum(QString phone)
{
    // Number and name of the selected contact are independent fields: setting one neither clears
    // nor looks up the other.
    m_contacts->m_currentPhoneNum = phone;
    emit sigCurrentPhoneNumChanged();
}

QString CVoyantaCtrl::getCurrentPhoneName()
{
    return m_contacts->m_currentPhoneName;
}

void CVoyantaCtrl::setCurrentPhoneName(QString name)
{
    m_contacts->m_currentPhoneName = name;
    emit sigCurrentPhoneNameChanged();
}

bool CVoyantaCtrl::getContactsChecked()
{
    return m_contacts->m_contactsChecked;
}

void CVoyantaCtrl::setContactsChecked(bool check)
{
    m_contacts->m_contactsChecked = check;
    emit sigContactsCheckedChanged();
}

QString CVoyantaCtrl::getvoyantaselectContactsmsgname()
{
    return m_contacts->m_selectContactsMsgName;
}

void CVoyantaCtrl::setvoyantaselectContactsmsgname(QString name)
{
    m_contacts->m_selectContactsMsgName = name;
    emit voyantaselectContactsmsgnameChanged();
}

QString CVoyantaCtrl::getvoyantaselectContactsmsgphone()
{
    return m_contacts->m_selectContactsMsgPhone;
}

void CVoyantaCtrl::setvoyantaselectContactsmsgphone(QString phone)
{
    // Stored only: its change signal is declared for QML, never emitted.
    m_contacts->m_selectContactsMsgPhone = phone;
}

bool CVoyantaCtrl::getDiaSend()
{
    return m_contacts->m_isDiaSend;
}

void CVoyantaCtrl::setDiaSend(bool isDiaSend)
{
    m_contacts->m_isDiaSend = isDiaSend;
    emit sigIsDiaSendChanged();
}

// ---- properties: network, notices, USB -----------------------------------------------------

int CVoyantaCtrl::getNetWorkTypeValue()
{
    // Read through to the network manager without a copy here; the property's change signal is
    // relayed from the same manager by the constructor.
    return m_shell->m_netManage->getNetWorkTypeValue();
}

int CVoyantaCtrl::getDisconnectNet()
{
    return m_net->m_disconnectNet;
}

void CVoyantaCtrl::setDisconnectNet(int flag)
{
    m_net->m_disconnectNet = flag;
    emit sigDisconnectNetChanged();
}

bool CVoyantaCtrl::getIsMsgReaded()
{
    return m_notices->m_isMsgReaded;
}

void CVoyantaCtrl::setIsMsgReaded(bool state)
{
    // Unread means a "Send to Car" item is listed: without one there is
    // nothing to read.
    if (!state && !m_notices->sendToCarListed()) {
        qCDebug(lcPush).noquote() << "CVoyantaCtrl::setIsMsgReaded-->>no Send to Car item listed, stays read";
        state = true;
    }
    // The two signals differ on purpose of use: sigIsMsgReadedChanged marks a change of the flag,
    // newSendtoCarChanged goes out on each call. If the flag is already unread and another item is
    // reported, only the second one fires. The item must be listed before this is called with
    // false, otherwise the request is turned into read.
    if (m_notices->m_isMsgReaded != state) {
        m_notices->m_isMsgReaded = state;
        emit sigIsMsgReadedChanged();
    }
    emit newSendtoCarChanged();
}

QString CVoyantaCtrl::getTokenCode()
{
    return m_login->m_tokenCode;
}

void CVoyantaCtrl::setTokenCode(QString str)
{
    // The token is a secret: stored, never logged.
    m_login->m_tokenCode = str;
    emit sigIsTokenChanged();
}

bool CVoyantaCtrl::getIsUsbConnected()
{
    // Without the library, as after the destructor has cleared the pointer, no stick is reported;
    // getUsbPath likewise returns an empty path.
    return m_shell->m_voyantaLib ? m_shell->m_voyantaLib->getIsUsbConnected() : false;
}

QString CVoyantaCtrl::getUsbPath()
{
    return m_shell->m_voyantaLib ? m_shell->m_voyantaLib->getCurrentPath() : QString();
}
