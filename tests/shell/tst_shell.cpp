/*
 * Exercises the QML-facing shell of CVoyantaCtrl: its meta-object surface, its setters, the start
 * of the app-net service, the voyanta.cfg file, the vehicle identifier and the routing of platform
 * callbacks. One controller, published in initTestCase, serves all the tests, so whatever a test
 * changes and does not put back is what the next one finds. Callbacks are made either from another
 * thread through runOnPlatformThread or directly on the test thread, which plays the HMI thread.
 * Results are then read from properties, from signal spies and from the log lines written after a
 * remembered mark. The VoyantaSim services supply start counts, failures and stored values.
 */
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

#include <QQmlContext>
#include <QQmlEngine>

#include "CListModel.h"
#include "CMessageTransfer.h"
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlConfig_p.h"
#include "CVoyantaLib.h"
#include "XXXAndNaviIntercation.h"
#include "VoyantaCfgTemplate.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_common_sim.h"
#include "sim/navi_sim.h"
#include "sim/qor_sim.h"

using VoyantaTestHost::runOnPlatformThread;
using VoyantaTestHost::spinUntil;

using Getter = std::function<QVariant(CVoyantaCtrl*)>;
using Setter = std::function<void(CVoyantaCtrl*, const QVariant&)>;
// Registers the two function types with the meta-type system, because QTest::addColumn and QFETCH
// in propertySurface can only carry registered types.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Setter)

namespace {

using VoyantaCfgTemplate::kVoyantaCfg;

// Counts every signal of the controller.
class AllSignalsSpy
{
public:
    // Attaches one QSignalSpy to each signal declared by the object's own class. Recording begins
    // here, so create the spy after any setup whose signals should not be seen.
    explicit AllSignalsSpy(QObject* object)
    {
        const QMetaObject* mo = object->metaObject();
        // methodOffset() is the index of the first method that is not inherited, so destroyed()
        // and objectNameChanged() of QObject stay out of the result.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod method = mo->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace_back(new QSignalSpy(object, method));
        }
    }
    int total() const
    {
        int n = 0;
        for (const auto& spy : m_spies)
            n += spy->count();
        return n;
    }
    // Lists the signals that fired at least once, in order of declaration and not of emission; a
    // signal that fired twice still gives one entry. An entry is the full signature, for example
    // "sigMyListChanged()", so expected lists must include the parentheses.
    QStringList emitted() const
    {
        QStringList names;
        for (const auto& spy : m_spies) {
            if (spy->count())
                names << QString::fromLatin1(spy->signal());
        }
        return names;
    }

private:
    // Held by pointer because a QSignalSpy cannot be copied or moved when the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// Passed as the record of the login callbacks. Its text is visible in a result: the row for answer
// 30 in shellHandlers_data expects a log line that ends in "failed". Static storage keeps the
// pointer valid whichever thread reads it.
app_net_result g_failedRecord = {"failed"};

} // namespace

// The fixture. Qt Test runs the private slots in the order they are declared here and calls a slot
// ending in _data first to fill the table of its namesake. The order carries meaning: initialState
// needs an untouched controller, configCreatedFromTemplate needs a configuration file that still
// equals the template, and trampolinesWithoutLinkDrop leaves no link behind. m_ctrl, m_log, m_root
// and m_status come from the base class.
class tst_Shell : public VoyantaControllerSuite
{
    Q_OBJECT

private slots:
    void initTestCase();

    void initialState();
    void propertySurface_data();
    void propertySurface();
    void signalsInOrder();
    void invokableSurface();

    void plainSettersEmitEveryTime_data();
    void plainSettersEmitEveryTime();
    void sharedPopupFlag_data();
    void sharedPopupFlag();
    void silentSetters();
    void bluetoothNameAndMacIndependent();
    void btConnectedEmitsOnChangeOnly();
    void showPromptInfo();

    void hostStatusCallback();
    void appReadyWhenRunning();
    void appReadyAfterAsyncStart();
    void failedStartIsReportedNotReady();

    void configCreatedFromTemplate();
    void getConfValue_data();
    void getConfValue();
    void getConfValueOpensFileForUnknownSelector();
    void getConfValueBoundedRead();
    void getConfValueOpenFailure();

    void vinStoredAndRead();
    void vinMemberAndStoredIdentifierIndependent();
    void storedIdentifierCut_data();
    void storedIdentifierCut();
    void createMd5Code_data();
    void createMd5Code();

    void unhandledIdentifiers_data();
    void unhandledIdentifiers();
    void threeWayFailure_data();
    void threeWayFailure();
    void shellHandlers_data();
    void shellHandlers();
    void naviMessages_data();
    void naviMessages();
    void naviRegistrationRetry();

    void blockingDelivery_data();
    void blockingDelivery();
    void callbackOnHmiThreadRunsAtOnce_data();
    void callbackOnHmiThreadRunsAtOnce();
    void trampolinesWithoutLinkDrop();

private:
    QList<VoyantaLogLine> ctrlLinesSince(int mark) const;
};

// Prepares the suite and publishes the shared controller. If a check fails here, Qt Test runs none
// of the other tests.
void tst_Shell::initTestCase()
{
    QVERIFY(prepareSuite());
    // Set before the controller is published, so that nothing done during publication meets a
    // stopped service.
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QVERIFY(publishController());
    // Publication must report exactly once and with status 1; the list would also show a second
    // report.
    QCOMPARE(m_status.statuses, QList<int>{1});
}

// Returns the log lines from index mark onwards whose category starts with "voyanta.". Callers
// take the mark from m_log->size() just before the action, which keeps the lines of earlier tests
// out.
QList<VoyantaLogLine> tst_Shell::ctrlLinesSince(int mark) const
{
    QList<VoyantaLogLine> out;
    // Works on one copy, so the size and the entries agree even if something is logged during the
    // loop.
    const QList<VoyantaLogLine> all = m_log->lines();
    for (int i = mark; i < all.size(); ++i) {
        if (all.at(i).category.startsWith(QLatin1String("voyanta.")))
            out.append(all.at(i));
    }
    return out;
}

// ---- surface ------------------------------------------------------------------------

void tst_Shell::initialState()
{
    // These are the values of a controller that no test has touched yet, which is why this test
    // comes first: later ones overwrite several of them.
    QCOMPARE(m_ctrl->property("loginResult").toBool(), false);
    // The initial token is this literal text, so a check for an empty token does not recognise a
    // fresh controller.
    QCOMPARE(m_ctrl->property("tokenCode").toString(), QStringLiteral("I don't know"));
    QCOMPARE(m_ctrl->property("isMsgReaded").toBool(), true);
    QCOMPARE(m_ctrl->property("isDiaSend").toBool(), true);
    QCOMPARE(m_ctrl->property("isLogining").toBool(), false);
    QCOMPARE(m_ctrl->property("promptInfo").toString(), QString());
    // QCOMPARE takes a null and an empty QString as equal, so the difference needs a check of its
    // own: promptInfo starts empty but not null, while currentPhoneNum starts null.
    QVERIFY(!m_ctrl->property("promptInfo").toString().isNull());
    QVERIFY(m_ctrl->property("currentPhoneNum").toString().isNull());
    QCOMPARE(m_ctrl->property("networkType").toInt(), 2); // the stored type of a fresh file
    QCOMPARE(m_ctrl->getVinOfMachine(), QString());

    // The three contact models exist from the start, with 2, 2 and 3 fields.
    auto* phoneBook = qobject_cast<CListModel*>(m_ctrl->property("voyantaPhoneBookListModel").value<QObject*>());
    // Also checks the dynamic type: qobject_cast gives null if the property holds anything but a
    // CListModel.
    QVERIFY(phoneBook);
    QCOMPARE(phoneBook->fieldCount(), 2);
    QCOMPARE(phoneBook->count(), 0);
}

// Builds one row for each property, in declaration order. The index counts from the first property
// of the class itself, so a property inserted in the middle shifts the index of all the rows after
// it.
void tst_Shell::propertySurface_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("notify");
    // The two function columns call the accessors by their C++ names. The test can then compare
    // them with what the meta-object does under the property name.
    QTest::addColumn<Getter>("read");
    QTest::addColumn<Setter>("write"); // empty: read-only

// Row for a property without WRITE. The empty Setter() converts to false, and propertySurface
// compares that with isWritable(), so a property that gains a WRITE must move to RW.
#define RO(i, n, t, r, s) \
    QTest::newRow(n) << i << QStringLiteral(n) << QStringLiteral(t) << QStringLiteral(s) \
                     << Getter([](CVoyantaCtrl* c) { return QVariant::fromValue(c->r()); }) << Setter()
// Row for a writable property. T is given besides the type name t because v.value<T>() needs a
// real type: for currentIndex, t is the text "int" for the comparison and T is int for the call
// setCurrentIndex(v.value<int>()).
#define RW(i, n, t, r, w, s, T) \
    QTest::newRow(n) << i << QStringLiteral(n) << QStringLiteral(t) << QStringLiteral(s) \
                     << Getter([](CVoyantaCtrl* c) { return QVariant::fromValue(c->r()); }) \
                     << Setter([](CVoyantaCtrl* c, const QVariant& v) { c->w(v.value<T>()); })

    RO(0, "loginResult", "bool", getLoginResult, "sig_user_name_pwd_change");
    RO(1, "isLoginLock", "bool", getisLoginLock, "isLockChanged");
    RO(2, "isAlreadyLogin", "bool", get_isAlreadyLogin, "isAlreadyLoginChanged");
    // The connection flag, the device name and the device address share one notify signal, so a
    // change of one makes QML read all three again.
    RO(3, "isBtConnected", "bool", getIsBtConnected, "sigBTConStateChanged");
    RO(4, "nameOfBTDevice", "QString", getNameOfBTDevice, "sigBTConStateChanged");
    RO(5, "macAddrOfBTDevice", "QString", getMacAddrOfBTDevice, "sigBTConStateChanged");
    // promptInfo and isAutoDisappear are announced together, since showPromptInfo sets both in one
    // call.
    RO(6, "promptInfo", "QString", getPromptInfo, "sigShowPromptInfo");
    RO(7, "isAutoDisappear", "bool", getIsAutoDisappear, "sigShowPromptInfo");
    RW(8, "isBindMac", "bool", getIsBindMac, setIsBindMac, "isBindMacChanged", bool);
    RW(9, "currentIndex", "int", getCurrentIndex, setCurrentIndex, "isCurrentIndexChanged", int);
    RW(10, "bindPopupDisplay", "bool", getBindPopupDisplay, setBindPopupDisplay, "isBindPopupDisplayChanged", bool);
    RW(11, "isCleanPopupDisplay", "bool", getIsCleanPopupDisplay, setIsCleanPopupDisplay, "isCleanPopupDisplayChanged",
       bool);
    RW(12, "isCleanCurName", "bool", getIsCleanCurName, setIsCleanCurName, "isCleanCurNameChanged", bool);
    RO(13, "bindMacCount", "int", getBindMacCount, "isBindMacCountChanged");
    // Read-only as a property although setIsMsgReaded is invokable: QML has to call the method, an
    // assignment to the property fails. usb_Path with setUsbPath works the same way.
    RO(14, "isMsgReaded", "bool", getIsMsgReaded, "sigIsMsgReadedChanged");
    RW(15, "isLastUser", "bool", getIsLastUser, setIsLastUser, "sigIsLastUserChanged", bool);
    RW(16, "currentDialogName", "QString", getCurrentDialogName, setCurrentDialogName, "sigCurrentDialogNameChanged",
       QString);
    RW(17, "currentDialogType", "QString", getCurrentDialogtype, setCurrentDialogtype, "sigCurrentDialogTypeChanged",
       QString);
    RW(18, "isLogining", "bool", getIsLogining, setIsLogining, "isLoginingChanged", bool);
    RW(19, "isMylistpopShow", "bool", getMylistpopShow, setMylistpopShow, "isMylistpopShowChanged", bool);
    RO(20, "isUsbConnected", "bool", getIsUsbConnected, "isUsbConnectedChanged");
    RO(21, "usb_Path", "QString", getUsbPath, "sigUsbPathChanged");
    RW(22, "tokenCode", "QString", getTokenCode, setTokenCode, "sigIsTokenChanged", QString);
    // For the QObject* rows the later comparison is one of pointers, so the property and the
    // accessor must hand out the same model object.
    RO(23, "voyantaPhoneBookListModel", "QObject*", voyantaPhoneBookListModel, "voyantaPBListModelChanged");
    RO(24, "getPhoneListFromDB", "QObject*", getPhoneListFromDB, "getPhoneListFromDBChanged");
    RW(25, "currentPhoneNum", "QString", getCurrentPhoneNum, setCurrentPhoneNum, "sigCurrentPhoneNumChanged", QString);
    RW(26, "currentPhoneName", "QString", getCurrentPhoneName, setCurrentPhoneName, "sigCurrentPhoneNameChanged",
       QString);
    RW(27, "contactsChecked", "bool", getContactsChecked, setContactsChecked, "sigContactsCheckedChanged", bool);
    RO(28, "getVoyantaAllMsgListModel", "QObject*", getVoyantaAllMsgListModel, "getvoyantaAllMsgListModelChanged");
    RW(29, "voyantaselectContactsmsgname", "QString", getvoyantaselectContactsmsgname, setvoyantaselectContactsmsgname,
       "voyantaselectContactsmsgnameChanged", QString);
    RW(30, "voyantaselectContactsmsgphone", "QString", getvoyantaselectContactsmsgphone,
       setvoyantaselectContactsmsgphone, "voyantaselectContactsmsgphoneChanged", QString);
    RW(31, "isSynchroPopupDisplay", "bool", getIsSynchroPopupDisplay, setIsSynchroPopupDisplay,
       "isSynchroPopupDisplayChanged", bool);
    RW(32, "isDiaSend", "bool", getDiaSend, setDiaSend, "sigIsDiaSendChanged", bool);
    RO(33, "networkType", "int", getNetWorkTypeValue, "sigNetworkTypeChanged");
    RW(34, "disconnectNet", "int", getDisconnectNet, setDisconnectNet, "sigDisconnectNetChanged", int);
#undef RO
#undef RW
}

void tst_Shell::propertySurface()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, notify);
    QFETCH(Getter, read);
    QFETCH(Setter, write);

    const QMetaObject& mo = CVoyantaCtrl::staticMetaObject;
    // Matches the rows 0 to 34 above. A property added to the class fails every row here until
    // this count is raised, which is the moment to add its row as well.
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 35);
    // The offset skips objectName, which every QObject inherits, so index 0 is loginResult.
    const QMetaProperty prop = mo.property(mo.propertyOffset() + index);
    QCOMPARE(QString::fromLatin1(prop.name()), name);
    QCOMPARE(QString::fromLatin1(prop.typeName()), type);
    QVERIFY(prop.hasNotifySignal());
    QCOMPARE(QString::fromLatin1(prop.notifySignal().name()), notify);
    QCOMPARE(prop.isWritable(), bool(write));

    // The property reads through the named accessor.
    QCOMPARE(prop.read(m_ctrl), read(m_ctrl));

    if (write) {
        // Kept in order to put the shared controller back at the end of the row.
        const QVariant original = prop.read(m_ctrl);
        QVariant changed;
        // The new value has to differ from the old one, or a setter that does nothing would pass.
        // A bool is inverted, an int of 0 becomes 7, and a string becomes, for example, "value of
        // tokenCode".
        if (type == QLatin1String("bool"))
            changed = !original.toBool();
        else if (type == QLatin1String("int"))
            changed = original.toInt() + 7;
        else
            changed = QStringLiteral("value of %1").arg(name);
        // The named setter changes what the property reads, and the
        // property's WRITE is that setter.
        write(m_ctrl, changed);
        QCOMPARE(prop.read(m_ctrl), changed);
        // Goes the opposite way to the step above: written through the property and read through
        // the accessor. It also restores the original value.
        QVERIFY(prop.write(m_ctrl, original));
        QCOMPARE(read(m_ctrl), original);
    }
}

// Pins the names of the signals and their order of declaration, which the meta-object preserves. A
// signal that is added, renamed or moved must be changed in this list too.
void tst_Shell::signalsInOrder()
{
    const QStringList expected = {
        "sig_user_name_pwd_change",
        "isLockChanged",
        "sig_loginSuccessChanged",
        "nameListChanged",
        "isAlreadyLoginChanged",
        "sigToShowLoginAgain",
        "voyantaAppReady",
        "sig_loginFailToUnlock",
        "sigAskIsAutoLogin",
        "sigToShowingUerList",
        "toShowMainPage",
        "sigBTConStateChanged",
        "sigShowPromptInfo",
        "sig_cleanDataFinishChanged",
        "sig_bindStateChangeSuccess",
        "sig_bindStateChangeFail",
        "sig_passwordError",
        "sig_isLogoutSuccess",
        "sig_isMaclistChanged",
        "isBindMacChanged",
        "isCurrentIndexChanged",
        "isBindPopupDisplayChanged",
        "isCleanCurNameChanged",
        "isCleanPopupDisplayChanged",
        "isBindMacCountChanged",
        "newSendtoCarChanged",
        "sigIsMsgReadedChanged",
        "sigNewMsgListChanged",
        "sigIsTokenChanged",
        "sigAutoDisconnectChanged",
        "sigFlowRemindedChanged",
        "sigFlowNormalChanged",
        "sigFlowDefaultChanged",
        "sigNetworkOffChanged",
        "sigSynchroFaildChanged",
        "sigSynchroSuccessChanged",
        "sigContactsNotuploadChanged",
        "voyantaPBListModelChanged",
        "getPhoneListFromDBChanged",
        "voyantaselectmsgnameChanged",
        "voyantaMsgDiaListModelChanged",
        "getvoyantaAllMsgListModelChanged",
        "voyantaselectContactsmsgnameChanged",
        "voyantaselectContactsmsgphoneChanged",
        "sigMsgFailedChanged",
        "sigUpdateDBChanged",
        "sigCurrentPhoneNumChanged",
        "sigCurrentPhoneNameChanged",
        "sigContactsCheckedChanged",
        "sigSelectMsgAllListChanged",
        "isSynchroPopupDisplayChanged",
        "sigSelectDiaListChanged",
        "sigIsDiaSendChanged",
        "sigIsDiaSendOkChanged",
        "sigAutoGroupMsgListChanged",
        "sigAutoGrpMsgListForIdChanged",
        "sigIsLastUserChanged",
        "sigMyListChanged",
        "sigCurrentDialogNameChanged",
        "sigCurrentDialogTypeChanged",
        "isLoginingChanged",
        "isMylistpopShowChanged",
        "sigimageListChanged",
        "sig_folderListChanged",
        "isUsbConnectedChanged",
        "sigUsbPathChanged",
        "sigImageFileDownLoadSuccess",
        "sigAutoGroupMsgListReceiveUpdate",
        "sigNetworkTypeChanged",
        "sigWifiConnectChanged",
        "sigTBoxConnectChanged",
        "sigDisconnectNetChanged",
    };
    // Checks the list itself first, so that a slip made while editing it shows as a wrong count
    // and not as a mismatch somewhere in the long comparison.
    QCOMPARE(expected.size(), 72);

    const QMetaObject& mo = CVoyantaCtrl::staticMetaObject;
    QStringList declared;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod method = mo.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        // No signal carries an argument, so a receiver has to read the new state from the
        // controller after it is told of a change.
        QCOMPARE(method.parameterCount(), 0);
        declared << QString::fromLatin1(method.name());
    }
    QCOMPARE(declared, expected);
}

// Pins the set of method names that QML can call. Unlike signalsInOrder it ignores the order,
// because both lists are sorted before they are compared.
void tst_Shell::invokableSurface()
{
    // Everything QML may call: the invokable methods and the public slots.
    const QStringList expected = {"startVoyantaApp",
                                  "processAppNetMsg",
                                  "processNaviMsg",
                                  "registerCallBackForNavi",
                                  "showPromptInfo",
                                  "getConfValue",
                                  "getVinOfMachine",
                                  "setVinOfCar",
                                  "setVincodeToCfg",
                                  "getVincodeFromCfg",
                                  "get_hmi_user_name_pswd",
                                  "setIsLogining",
                                  "getIsLogining",
                                  "getAccountListDisplay",
                                  "getNameList",
                                  "setNameindex",
                                  "save_user_name",
                                  "getUserName",
                                  "delete_curUser_name",
                                  "setloginToUnlock",
                                  "saveLoginFailInfo",
                                  "loginManualFailCount3times",
                                  "setlogfailtimesText",
                                  "setLogfailRemainingTimeText",
                                  "judgeRemainingTime",
                                  "isSetAutoLoginInSetting",
                                  "requestIsMacAddrAllowed",
                                  "requestUsrNameList",
                                  "getUsrNameListOfAutoLogin",
                                  "requestAutoLogin",
                                  "get_hmi_autologin_setting",
                                  "set_hmi_autologin_CloseAndOpen",
                                  "LoginWithVin",
                                  "btConnectChange",
                                  "setIsBtConnected",
                                  "setMacAddrOfBTDevice",
                                  "setNameOfBTDevice",
                                  "set_hmi_selected_mac",
                                  "get_hmi_selected_mac",
                                  "check_hmi_user_psd",
                                  "getMacList",
                                  "get_hmi_mac_list",
                                  "getIsBindMac",
                                  "setIsBindMac",
                                  "getCurrentIndex",
                                  "setCurrentIndex",
                                  "btConnected",
                                  "getBindPopupDisplay",
                                  "setBindPopupDisplay",
                                  "getBindMacCount",
                                  "set_hmi_user_logout",
                                  "hmi_clean_user_data",
                                  "getIsCleanCurName",
                                  "setIsCleanCurName",
                                  "getIsCleanPopupDisplay",
                                  "setIsCleanPopupDisplay",
                                  "getAutoGroupList",
                                  "deleteAllMsg",
                                  "getAllMsgCount",
                                  "deleteMsgforId",
                                  "selAutoGroupListforId",
                                  "selAutoGroupListforGroup",
                                  "getAutoGroupListforId",
                                  "getAutoGroupListCount",
                                  "setAutoGrpMsgIndex",
                                  "getAutoGrpMsgIndex",
                                  "deleteMsgforOne",
                                  "setCurrentUseId",
                                  "getCurrentUseId",
                                  "setCurrentDialogName",
                                  "getCurrentDialogName",
                                  "setCurrentDialogtype",
                                  "getCurrentDialogtype",
                                  "loadMoreMsgforId",
                                  "loadMoreMsgforGroup",
                                  "getIsLastUser",
                                  "setIsLastUser",
                                  "updateMsgTblforReaded",
                                  "cleanMsgListOfUserId",
                                  "getCurrentTime",
                                  "getAutoGroupListForUpdate",
                                  "setCurrentDialogId",
                                  "appSendMsgText_Request",
                                  "appSendMsgRequest_Forward",
                                  "setForwardMsg",
                                  "setForwardType",
                                  "setForwardPlayTime",
                                  "appResendMsg_Request",
                                  "deleteAllMylist",
                                  "appOrganization_Request",
                                  "appFriend_Member_Request",
                                  "getMyList",
                                  "selMyList",
                                  "getMylistpopShow",
                                  "setMylistpopShow",
                                  "vYPphoneBookListModelClear",
                                  "sLPphoneBookListModelClear",
                                  "selectPhoneBookList",
                                  "getVYInitialSearchIndex",
                                  "voyantaPhoneBookListModel",
                                  "getPhoneListFromDB",
                                  "getIsSynchroPopupDisplay",
                                  "setIsSynchroPopupDisplay",
                                  "getVoyantaMsgContactUserid",
                                  "setContactsChecked",
                                  "setCurrentPhoneNum",
                                  "setCurrentPhoneName",
                                  "getVoyantaAllMsgListModel",
                                  "contactsMsgListModelClear",
                                  "clearAllMsgList",
                                  "deleteContactsMsgForOne",
                                  "setvoyantaselectContactsmsgname",
                                  "setvoyantaselectContactsmsgphone",
                                  "getvoyantaselectContactsmsgname",
                                  "getvoyantaselectContactsmsgphone",
                                  "getvoyantaContactsMsgDiaListModel",
                                  "voyantaContactsMsgSend",
                                  "clearCurrentPhoneNum",
                                  "clearCurrentPhoneName",
                                  "getDiaSend",
                                  "setDiaSend",
                                  "getContactsAllMsgCount",
                                  "cleanContactsandMsg",
                                  "getWifiConnectedValue",
                                  "setCurrentNetworkType",
                                  "getTboxConnectedValue",
                                  "autoDisconnect",
                                  "internetDisconnect",
                                  "setFlowIcon",
                                  "setInternetUsageValue",
                                  "setMobileData",
                                  "getDisconnectNet",
                                  "setDisconnectNet",
                                  "SetNetworkState",
                                  "GetNetworkState",
                                  "processMqttMsg",
                                  "getIsMsgReaded",
                                  "setIsMsgReaded",
                                  "ignoreItem",
                                  "addItem",
                                  "getNewMsgList",
                                  "getTokenCode",
                                  "setTokenCode",
                                  "get_rootFolder",
                                  "get_Folder_All",
                                  "get_Folder_Browse",
                                  "get_Folder_Image",
                                  "getImageList",
                                  "getFolderList",
                                  "getIsUsbConnected",
                                  "setIndexOfImgList",
                                  "appSendMsgImage_Request",
                                  "getUsbPath",
                                  "setUsbPath",
                                  "getUsbItemId",
                                  "getFatherFolder",
                                  "cleanListValue",
                                  "startSpeech",
                                  "stopSpeech",
                                  "playSpeech",
                                  "getTimeForSpeechStart",
                                  "getTimeForSpeechStop"};
    // The HMI contract's 161 and appResendMsg_Request (a failed message sent again).
    QCOMPARE(expected.size(), 162);

    const QMetaObject& mo = CVoyantaCtrl::staticMetaObject;
    QStringList callable;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod method = mo.method(i);
        // Signals count as public methods in the meta-object, so they have to be sifted out by
        // type. The access test drops slots that are protected or private, which QML has no
        // business with.
        if (method.methodType() == QMetaMethod::Signal || method.access() != QMetaMethod::Public)
            continue;
        const QString name = QString::fromLatin1(method.name());
        // A default argument adds an overload under the same name.
        if (!callable.contains(name))
            callable << name;
    }
    // The expected list is const and grouped by topic, so a copy is sorted.
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    callable.sort();
    QCOMPARE(callable, sortedExpected);
}

// ---- setters ---------------------------------------------------------------------------

void tst_Shell::plainSettersEmitEveryTime_data()
{
    // Each row names a property, a value to write twice and the signal that must follow both
    // writes. isCurrentIndexChanged and voyantaselectContactsmsgphoneChanged are absent because
    // their setters emit nothing; see silentSetters.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("signal");

    QTest::newRow("isBindMac") << "isBindMac" << QVariant(true) << "isBindMacChanged";
    QTest::newRow("bindPopupDisplay") << "bindPopupDisplay" << QVariant(true) << "isBindPopupDisplayChanged";
    QTest::newRow("isCleanCurName") << "isCleanCurName" << QVariant(true) << "isCleanCurNameChanged";
    QTest::newRow("isLastUser") << "isLastUser" << QVariant(true) << "sigIsLastUserChanged";
    QTest::newRow("currentDialogName") << "currentDialogName" << QVariant("Li Lei") << "sigCurrentDialogNameChanged";
    QTest::newRow("currentDialogType") << "currentDialogType" << QVariant("3") << "sigCurrentDialogTypeChanged";
    QTest::newRow("isLogining") << "isLogining" << QVariant(true) << "isLoginingChanged";
    QTest::newRow("isMylistpopShow") << "isMylistpopShow" << QVariant(true) << "isMylistpopShowChanged";
    QTest::newRow("tokenCode") << "tokenCode" << QVariant("success:abc") << "sigIsTokenChanged";
    QTest::newRow("currentPhoneNum") << "currentPhoneNum" << QVariant("13800000000") << "sigCurrentPhoneNumChanged";
    QTest::newRow("currentPhoneName") << "currentPhoneName" << QVariant("Han Meimei") << "sigCurrentPhoneNameChanged";
    QTest::newRow("contactsChecked") << "contactsChecked" << QVariant(true) << "sigContactsCheckedChanged";
    QTest::newRow("voyantaselectContactsmsgname")
        << "voyantaselectContactsmsgname" << QVariant("Zhang") << "voyantaselectContactsmsgnameChanged";
    // isDiaSend starts as true, so this row writes false to get a real change.
    QTest::newRow("isDiaSend") << "isDiaSend" << QVariant(false) << "sigIsDiaSendChanged";
    QTest::newRow("disconnectNet") << "disconnectNet" << QVariant(1) << "sigDisconnectNetChanged";
    // This row and the next write the same stored flag, yet each expects the signal of its own
    // property; see sharedPopupFlag.
    QTest::newRow("isCleanPopupDisplay") << "isCleanPopupDisplay" << QVariant(true) << "isCleanPopupDisplayChanged";
    QTest::newRow("isSynchroPopupDisplay")
        << "isSynchroPopupDisplay" << QVariant(true) << "isSynchroPopupDisplayChanged";
}

void tst_Shell::plainSettersEmitEveryTime()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, signal);

    const QByteArray name = property.toLatin1();
    const QVariant original = m_ctrl->property(name);
    // SIGNAL() puts the digit 2 in front of a signature. Building "2isBindMacChanged()" by hand
    // gives the same text with a name that is only known at run time.
    const QByteArray signature = "2" + signal.toLatin1() + "()";
    QSignalSpy spy(m_ctrl, signature.constData());
    // A misspelt signal name gives a spy that stays at 0. Checking it here tells that mistake
    // apart from a setter that does not emit.
    QVERIFY(spy.isValid());

    // The second write repeats the value and must still be announced, so these setters do not
    // compare with the old value first. A setter that emitted only on a change would stop at 1.
    QVERIFY(m_ctrl->setProperty(name, value));
    QVERIFY(m_ctrl->setProperty(name, value));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_ctrl->property(name), value);

    // Emits a third time, which no longer matters because the count has been checked.
    QVERIFY(m_ctrl->setProperty(name, original));
}

// Covers both directions, since each of the two properties has its own setter and its own signal.
void tst_Shell::sharedPopupFlag_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("writtenSignal");
    QTest::addColumn<QString>("otherSignal");
    QTest::newRow("synchro") << "isSynchroPopupDisplay"
                             << "isCleanPopupDisplay"
                             << "isSynchroPopupDisplayChanged"
                             << "isCleanPopupDisplayChanged";
    QTest::newRow("clean") << "isCleanPopupDisplay"
                           << "isSynchroPopupDisplay"
                           << "isCleanPopupDisplayChanged"
                           << "isSynchroPopupDisplayChanged";
}

// The two popup properties read one and the same flag, while a setter emits only the signal of the
// property it belongs to. A QML binding on the other property is therefore not told, although its
// value has changed.
void tst_Shell::sharedPopupFlag()
{
    QFETCH(QString, written);
    QFETCH(QString, other);
    QFETCH(QString, writtenSignal);
    QFETCH(QString, otherSignal);

    // Sets a known start before the spies exist. The write of true below is then a real change,
    // and this call is not counted.
    QVERIFY(m_ctrl->setProperty(written.toLatin1(), false));
    QSignalSpy writtenSpy(m_ctrl, ("2" + writtenSignal.toLatin1() + "()").constData());
    QSignalSpy otherSpy(m_ctrl, ("2" + otherSignal.toLatin1() + "()").constData());

    QVERIFY(m_ctrl->setProperty(written.toLatin1(), true));
    QCOMPARE(m_ctrl->property(other.toLatin1()).toBool(), true);
    QCOMPARE(writtenSpy.count(), 1);
    QCOMPARE(otherSpy.count(), 0);

    // The way back to false must behave the same: both properties follow and the other signal
    // stays at 0.
    QVERIFY(m_ctrl->setProperty(written.toLatin1(), false));
    QCOMPARE(m_ctrl->property(other.toLatin1()).toBool(), false);
    QCOMPARE(otherSpy.count(), 0);
}

// These two setters store their value without a signal, although both properties declare one for
// notification. Watching all the signals of the class shows that no other one fires in its place.
void tst_Shell::silentSetters()
{
    AllSignalsSpy all(m_ctrl);
    m_ctrl->setCurrentIndex(3);
    QCOMPARE(m_ctrl->getCurrentIndex(), 3);
    m_ctrl->setvoyantaselectContactsmsgphone(QStringLiteral("13912345678"));
    QCOMPARE(m_ctrl->getvoyantaselectContactsmsgphone(), QStringLiteral("13912345678"));
    QCOMPARE(all.emitted(), QStringList());
    m_ctrl->setCurrentIndex(0);
}

// Name and address are stored apart but announced by the same signal, even when the value is the
// same as before. The count is 2 after the first pair; the new name, the new address and the
// repeated address add one each, which makes 5.
void tst_Shell::bluetoothNameAndMacIndependent()
{
    QSignalSpy spy(m_ctrl, SIGNAL(sigBTConStateChanged()));
    m_ctrl->setMacAddrOfBTDevice(QStringLiteral("A4:C3:F0:85:1E:27"));
    m_ctrl->setNameOfBTDevice(QStringLiteral("Phone of Li"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_ctrl->property("macAddrOfBTDevice").toString(), QStringLiteral("A4:C3:F0:85:1E:27"));
    QCOMPARE(m_ctrl->property("nameOfBTDevice").toString(), QStringLiteral("Phone of Li"));

    m_ctrl->setNameOfBTDevice(QStringLiteral("Other phone"));
    QCOMPARE(m_ctrl->property("macAddrOfBTDevice").toString(), QStringLiteral("A4:C3:F0:85:1E:27"));
    m_ctrl->setMacAddrOfBTDevice(QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(m_ctrl->property("nameOfBTDevice").toString(), QStringLiteral("Other phone"));
    // The same value again still announces.
    m_ctrl->setMacAddrOfBTDevice(QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(spy.count(), 5);
}

// Here the setter does compare with the stored value: the first change emits, its repetition does
// not, and the way back emits again, so the count goes 1, 1, 2. Starting from the current value
// keeps the test independent of what ran before.
void tst_Shell::btConnectedEmitsOnChangeOnly()
{
    QSignalSpy spy(m_ctrl, SIGNAL(sigBTConStateChanged()));
    const bool start = m_ctrl->getIsBtConnected();
    m_ctrl->setIsBtConnected(!start);
    m_ctrl->setIsBtConnected(!start);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_ctrl->property("isBtConnected").toBool(), !start);
    m_ctrl->setIsBtConnected(start);
    QCOMPARE(spy.count(), 2);
}

// One call sets the text and the flag and emits a single signal for both, so a receiver finds the
// two values already matching.
void tst_Shell::showPromptInfo()
{
    QSignalSpy spy(m_ctrl, SIGNAL(sigShowPromptInfo()));
    const int mark = m_log->size();
    m_ctrl->showPromptInfo(QStringLiteral("Bind failed"), false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_ctrl->property("promptInfo").toString(), QStringLiteral("Bind failed"));
    QCOMPARE(m_ctrl->property("isAutoDisappear").toBool(), false);
    // contains() on a string list compares whole entries, so the message has to agree to the
    // letter, arrows and spacing included.
    QVERIFY(m_log->logsSince(mark).contains(QStringLiteral("CVoyantaCtrl::showPromptInfo-->>promptInfo Bind failed")));

    m_ctrl->showPromptInfo(QStringLiteral("Internet abnormal"), true);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_ctrl->property("isAutoDisappear").toBool(), true);
}

// ---- entry points and start --------------------------------------------------------------

void tst_Shell::hostStatusCallback()
{
    // Only the growth from here on is checked, because the suite has already published the
    // controller before.
    const int connections = CMessageTransfer::instance()->connectionCount();
    // A new engine has a root context in which no controller name is set yet. The engine dies with
    // this test and the controller does not, as a context does not own the objects set as its
    // properties.
    QQmlEngine second;

    // A second create reuses the controller, publishes it under the new name
    // and reports status 1 again.
    VoyantaTestHost::StatusRecorder recorder;
    QObject* published = VoyantaTestHost::createController(&CreateAppControl, second.rootContext(),
                                                           QStringLiteral("carCtrl"), &recorder);
    QCOMPARE(published, static_cast<QObject*>(m_ctrl));
    QCOMPARE(recorder.statuses, QList<int>{1});
    // Each create adds one connection, although the controller stays the same: 1 more here, 2
    // after the create that follows DestroyAppControl, and 3 after the one with a null callback.
    QCOMPARE(CMessageTransfer::instance()->connectionCount(), connections + 1);
    // The controller appears only under the name asked for, carCtrl; the earlier name belongs to
    // the other engine's context.
    QVERIFY(!second.rootContext()->contextProperty(QStringLiteral("voyantaCtrl")).isValid());

    // DestroyAppControl keeps everything alive; a later create still works.
    DestroyAppControl();
    CreateAppControl(second.rootContext(), QStringLiteral("voyantaCtrl"), &VoyantaTestHost::StatusRecorder::callback,
                     &recorder);
    // The recorder is handed over as the user pointer of a static callback, so the second report
    // joins the first in the same list.
    QCOMPARE(recorder.statuses, (QList<int>{1, 1}));
    QCOMPARE(qvariant_cast<QObject*>(second.rootContext()->contextProperty(QStringLiteral("voyantaCtrl"))),
             static_cast<QObject*>(m_ctrl));

    // startApp connects the message transfer whatever callback it gets, a
    // null one included; the missing status callback is simply not called.
    CreateAppControl(second.rootContext(), QStringLiteral("voyantaCtrl"), nullptr, nullptr);
    QCOMPARE(CMessageTransfer::instance()->connectionCount(), connections + 3);
}

// With the service already running, startVoyantaApp emits the ready signal before it returns and
// requests no start. QML must therefore be connected before it makes the call.
void tst_Shell::appReadyWhenRunning()
{
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    // Start counts add up over the run, so they are compared with the value from before the call.
    const int starts = VoyantaSim::Qor::startCount(QStringLiteral("app-net"));
    QSignalSpy spy(m_ctrl, SIGNAL(voyantaAppReady()));
    m_ctrl->startVoyantaApp();
    QCOMPARE(spy.count(), 1); // inside the call
    QCOMPARE(VoyantaSim::Qor::startCount(QStringLiteral("app-net")), starts);
}

// With the service stopped, startVoyantaApp requests a start and returns at once; voyantaAppReady
// follows when the start has completed. Two connections observe it: a direct one notes the
// emitting thread and a queued one shows the arrival on this thread.
void tst_Shell::appReadyAfterAsyncStart()
{
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), false);
    const int starts = VoyantaSim::Qor::startCount(QStringLiteral("app-net"));

    std::atomic<QThread*> emittedOn{nullptr};
    // A direct connection runs the lambda on the thread that emits, which is what is being
    // measured. The pointer is atomic because it is written there and read here.
    QMetaObject::Connection direct = connect(
        m_ctrl, &CVoyantaCtrl::voyantaAppReady, m_ctrl, [&] { emittedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    // The spy hears the signal on this thread, as QML does (QSignalSpy itself
    // is not made for a signal emitted on another thread).
    QObject relay;
    // objectNameChanged fires only when the name really changes, so each delivery appends a
    // character. One ready signal gives "x" and a count of 1; a second would give "xx" and 2.
    QSignalSpy spy(&relay, &QObject::objectNameChanged);
    QMetaObject::Connection queued = connect(
        m_ctrl, &CVoyantaCtrl::voyantaAppReady, &relay,
        [&relay] { relay.setObjectName(relay.objectName() + QLatin1Char('x')); }, Qt::QueuedConnection);
    const int mark = m_log->size();
    m_ctrl->startVoyantaApp();
    // A queued call needs the event loop of this thread, and that first runs inside spy.wait
    // below.
    QCOMPARE(spy.count(), 0);
    QVERIFY(m_log->logsSince(mark).contains(QStringLiteral("CVoyantaCtrl::startVoyantaApp-->>QOR_CAS_START_OK")));
    QCOMPARE(VoyantaSim::Qor::startCount(QStringLiteral("app-net")), starts + 1);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    // Emitted on the supervisor's thread, not the HMI thread.
    QVERIFY(emittedOn.load());
    QVERIFY(emittedOn.load() != QThread::currentThread());
    // The direct lambda refers to a local variable, while its context object is the controller,
    // which lives on. The connection has to be cut before the test returns.
    disconnect(direct);
    disconnect(queued);
    // Later tests expect the service to be running.
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
}

// The counterpart of appReadyAfterAsyncStart: the start is accepted but ends in failure. The ready
// signal must stay out, and a prompt and a log line take its place.
void tst_Shell::failedStartIsReportedNotReady()
{
    // A start the supervisor completes with a failure: the service is not
    // there, so QML must not begin; it is told and the log says why.
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), false);
    VoyantaSim::Qor::setStartFails(QStringLiteral("app-net"), true);
    QObject relay;
    QSignalSpy ready(&relay, &QObject::objectNameChanged);
    QMetaObject::Connection queued = connect(
        m_ctrl, &CVoyantaCtrl::voyantaAppReady, &relay,
        [&relay] { relay.setObjectName(relay.objectName() + QLatin1Char('x')); }, Qt::QueuedConnection);
    QSignalSpy prompt(m_ctrl, SIGNAL(sigShowPromptInfo()));
    const int mark = m_log->size();
    m_ctrl->startVoyantaApp();
    // The prompt is posted by the completion that would have emitted the
    // ready signal, so a ready one would have arrived by now as well.
    QVERIFY(prompt.wait(5000));
    // Delivers whatever is still queued for this thread, so that a ready signal emitted along with
    // the prompt would be counted before the check for 0.
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0);
    QCOMPARE(m_ctrl->getPromptInfo(), QStringLiteral("Internet abnormal"));
    QVERIFY(m_ctrl->getIsAutoDisappear());
    const QStringList logs = m_log->logsSince(mark);
    // Only the two ends of interest are matched, "start app-net" within the line and "fail" at its
    // end. If no line fits, the whole log since the mark is printed.
    QVERIFY2(std::any_of(logs.begin(), logs.end(),
                         [](const QString& line) {
                             return line.contains(QLatin1String("start app-net"))
                                    && line.endsWith(QLatin1String("fail"));
                         }),
             qPrintable(logs.join(QLatin1Char('\n'))));
    disconnect(queued);

    // The next start that works makes the service ready.
    VoyantaSim::Qor::setStartFails(QStringLiteral("app-net"), false);
    // A fresh spy counts from zero for the second attempt; the queued delivery lets wait() catch
    // the signal whether it is emitted inside the call or later.
    QSignalSpy readyAgain(&relay, &QObject::objectNameChanged);
    queued = connect(
        m_ctrl, &CVoyantaCtrl::voyantaAppReady, &relay,
        [&relay] { relay.setObjectName(relay.objectName() + QLatin1Char('y')); }, Qt::QueuedConnection);
    m_ctrl->startVoyantaApp();
    QVERIFY(readyAgain.wait(5000));
    disconnect(queued);
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
}

// ---- configuration ----------------------------------------------------------------------

void tst_Shell::configCreatedFromTemplate()
{
    // The constructor read the network type, which created the file.
    const QString path = VoyantaSim::Qor::confFilePath(QStringLiteral("voyanta.cfg"));
    // The path must lie under the temporary root, which keeps the suite away from a configuration
    // outside it.
    QVERIFY(path.startsWith(m_root.path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray created = file.readAll();
    file.close();
    // Equal byte for byte, which also shows that the tests before this one, setters included,
    // changed nothing in the file.
    QCOMPARE(created, QByteArray(kVoyantaCfg));
    // Counts the line ends separately, so a line lost from or added to the template itself is
    // noticed although the comparison above would still hold.
    QCOMPARE(created.count('\n'), 29);

    // stat() is used because QFileInfo gives neither the inode nor the nanoseconds of the
    // modification time.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // Selectors 0 to 5 are the defined ones and 6 lies just outside. Reading them, and networkType
    // after them, must leave the existing file alone.
    for (int selector = 0; selector <= 6; ++selector)
        m_ctrl->getConfValue(static_cast<CVoyantaCtrl::GET_CONF_VALUES>(selector));
    m_ctrl->property("networkType");

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), created);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // Not even rewritten with the same bytes: an atomic save would replace the inode.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The expected texts are the template's values: -1 for the first four selectors and 1 for the two
// status selectors. The two numbers on either side of the range 0 to 5 give an empty string.
void tst_Shell::getConfValue_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CONF_TOTAL_FLOW") << 0 << "-1";
    QTest::newRow("CONF_CURRENT_FLOW") << 1 << "-1";
    QTest::newRow("CONF_WARNING_VALUE") << 2 << "-1";
    QTest::newRow("CONF_DISCONNECT_VALUE") << 3 << "-1";
    QTest::newRow("CONF_DISCONNECT_STATUS") << 4 << "1";
    QTest::newRow("CONF_MOBILE_DATA_STATUS") << 5 << "1";
    QTest::newRow("6: outside") << 6 << "";
    QTest::newRow("-1: outside") << -1 << "";
}

void tst_Shell::getConfValue()
{
    QFETCH(int, selector);
    QFETCH(QString, expected);
    const QString value = m_ctrl->getConfValue(static_cast<CVoyantaCtrl::GET_CONF_VALUES>(selector));
    QCOMPARE(value, expected);
    // For an unknown selector the result is empty but not null, a difference that the comparison
    // above does not see.
    QVERIFY(!value.isNull());
}

void tst_Shell::getConfValueOpensFileForUnknownSelector()
{
    // Proof that selector 6 still opens (and creates) the file.
    const QString path = VoyantaSim::Qor::confFilePath(QStringLiteral("voyanta.cfg"));
    // With the file gone, its return is what shows the open. The empty result alone would not,
    // since selector 6 gives that in either case.
    QVERIFY(QFile::remove(path));
    QCOMPARE(m_ctrl->getConfValue(static_cast<CVoyantaCtrl::GET_CONF_VALUES>(6)), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(kVoyantaCfg));
}

void tst_Shell::getConfValueBoundedRead()
{
    const QString path = VoyantaSim::Qor::confFilePath(QStringLiteral("voyanta.cfg"));
    // Only one value of the template is replaced, by 30 digits, so the file stays well formed and
    // its other keys can still be read.
    QByteArray text(kVoyantaCfg);
    text.replace("totalflow=-1", "totalflow=123456789012345678901234567890");
    {
        // The inner block closes the file, and so flushes it, before the controller reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A 20-byte buffer: 19 bytes of the value come back, never more.
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_TOTAL_FLOW), QStringLiteral("1234567890123456789"));
    // The overlong value must not disturb the reading of another key.
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("-1"));

    // Deleting the file and reading once brings the template back for the tests that follow.
    QVERIFY(QFile::remove(path));
    m_ctrl->getConfValue(CVoyantaCtrl::CONF_TOTAL_FLOW); // recreated from the template
}

void tst_Shell::getConfValueOpenFailure()
{
    // A directory where the file should be: the service cannot open it.
    const QString path = VoyantaSim::Qor::confFilePath(QStringLiteral("voyanta.cfg"));
    // The file has to go first, because mkpath cannot create a directory where a file of that name
    // exists.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    const int mark = m_log->size();
    // A failed open gives an empty string, the same as an unknown selector, so a caller cannot
    // tell the two apart by the result; only the log line below does.
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_MOBILE_DATA_STATUS), QString());
    QVERIFY(m_log->logsSince(mark).contains(
        QStringLiteral("CVoyantaCtrl::CreatLoginAccountListForWithout---->creat VOYANTACFGFILE faile")));
    // rmdir removes only an empty directory, so this also shows that the failed open put nothing
    // into it.
    QVERIFY(QDir().rmdir(path));
    // Once the path is free, the next read creates the file and gives the template's value. The
    // earlier failure is not remembered.
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_MOBILE_DATA_STATUS), QStringLiteral("1"));
}

// ---- vehicle identity ----------------------------------------------------------------------

void tst_Shell::vinStoredAndRead()
{
    // Writes through the controller and looks into the simulated store directly, then reads back
    // through the controller. The 17 characters stay under the 19 bytes at which
    // storedIdentifierCut expects a cut.
    m_ctrl->setVincodeToCfg(QStringLiteral("LSVAU2180N2123456"));
    QCOMPARE(VoyantaSim::Common::storedIdentifier(), QByteArray("LSVAU2180N2123456"));
    QCOMPARE(m_ctrl->getVincodeFromCfg(), QStringLiteral("LSVAU2180N2123456"));

    // Clearing the store behind the controller's back shows that getVincodeFromCfg reads it on
    // each call and keeps no copy of the last value.
    VoyantaSim::Common::clearStoredIdentifier();
    QCOMPARE(m_ctrl->getVincodeFromCfg(), QString());
}

// There are two separate identifiers. setVinOfCar and getVinOfMachine work on a member,
// setVincodeToCfg and getVincodeFromCfg on the store; writing one must leave the other as it was.
// Using different values makes a mix-up visible.
void tst_Shell::vinMemberAndStoredIdentifierIndependent()
{
    VoyantaSim::Common::setStoredIdentifier("LSVAU2180N2000001");
    m_ctrl->setVinOfCar(QStringLiteral("LFV2A21K0A3000002"));
    QCOMPARE(m_ctrl->getVinOfMachine(), QStringLiteral("LFV2A21K0A3000002"));
    QCOMPARE(VoyantaSim::Common::storedIdentifier(), QByteArray("LSVAU2180N2000001"));

    m_ctrl->setVincodeToCfg(QStringLiteral("LSVAU2180N2000003"));
    QCOMPARE(m_ctrl->getVinOfMachine(), QStringLiteral("LFV2A21K0A3000002"));
    // Empties the member again, the state that initialState found.
    m_ctrl->setVinOfCar(QString());
}

void tst_Shell::storedIdentifierCut_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    // 19 bytes are the limit, so this value comes back whole, while the next one loses the last 11
    // of its 30 bytes.
    QTest::newRow("19 bytes") << QByteArray("ABCDEFGHIJKLMNOPQRS") << "ABCDEFGHIJKLMNOPQRS";
    QTest::newRow("30 bytes") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123") << "ABCDEFGHIJKLMNOPQRS";
    // 18 ASCII bytes and a two-byte character: cut before the character.
    QTest::newRow("utf-8 boundary") << QByteArray("ABCDEFGHIJKLMNOPQR\xc3\xa9") << "ABCDEFGHIJKLMNOPQR";
}

void tst_Shell::storedIdentifierCut()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    // Written straight to the store and not through setVincodeToCfg, so it is the reading side
    // that has to make the cut.
    VoyantaSim::Common::setStoredIdentifier(stored);
    QCOMPARE(m_ctrl->getVincodeFromCfg(), expected);
    VoyantaSim::Common::clearStoredIdentifier();
}

// The function returns the middle 16 of the 32 hex digits. For "abc", the full digest given beside
// the row loses 90015098 in front and 28e17f72 at the end, which leaves 3cd24fb0d6963f7d.
void tst_Shell::createMd5Code_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Offsets 8..23 of the RFC 1321 digests.
    QTest::newRow("empty") << ""
                           << "8f00b204e9800998"; // d41d8cd98f00b204e9800998ecf8427e
    QTest::newRow("abc") << "abc"
                         << "3cd24fb0d6963f7d"; // 900150983cd24fb0d6963f7d28e17f72
    QTest::newRow("fox") << "The quick brown fox jumps over the lazy dog"
                         << "372bb6826bd81d35"; // 9e107d9d372bb6826bd81d3542a419d6
    // Two characters that take six bytes in UTF-8; the digest matches only if the text is encoded
    // that way before hashing.
    QTest::newRow("utf-8") << QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87")
                           << "9fcdcb3a067903d8"; // a7bac2239fcdcb3a067903d8077c4a07
}

void tst_Shell::createMd5Code()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The leading :: is needed: inside this class the plain name finds the test method, which
    // takes no arguments and hides the free function.
    QCOMPARE(::createMd5Code(text), expected);
}

// ---- dispatch ----------------------------------------------------------------------------

void tst_Shell::unhandledIdentifiers_data()
{
    QTest::addColumn<int>("id");
    // These identifiers reach the controller but no handler. The number serves as the row name, so
    // a failure shows which identifier it was.
    for (int id : {5, 6, 12, 13, 15, 16, 27, 28, 29, 31})
        QTest::newRow(qPrintable(QString::number(id))) << id;
}

void tst_Shell::unhandledIdentifiers()
{
    QFETCH(int, id);
    // Created before the call so that it also catches signals emitted while the platform thread is
    // still inside the callback.
    AllSignalsSpy all(m_ctrl);
    const int mark = m_log->size();
    // The callback blocks its thread until the handler has run on this one, so the log and the
    // spies can be read as soon as this returns. blockingDelivery checks that rule.
    QVERIFY(runOnPlatformThread([id] {
        hmiVoyantaCallBack(static_cast<app_net_login_callback_message_id>(id), APP_NET_HTTP_RESPONSE_SUCCESS,
                           &g_failedRecord);
    }));
    QStringList messages;
    // Filtering by category keeps the lines of other components out, which makes an exact
    // comparison of the list possible.
    for (const VoyantaLogLine& line : ctrlLinesSince(mark))
        messages << line.message;
    // The complete trace of an unhandled identifier, in order. The success constant passed above
    // is logged as its number, 2. An extra log line anywhere on this path makes the test fail, so
    // new logging there needs an entry here.
    const QStringList expected = {
        QStringLiteral("CVoyantaCtrl::processAppNetMsg-->>"),
        QStringLiteral("message_id: %1").arg(id),
        QStringLiteral("response_code: 2"),
        QStringLiteral("---------message_id-----no valus-------->>"),
    };
    QCOMPARE(messages, expected);
    QCOMPARE(all.emitted(), QStringList());
}

// Code 1 means that the service could not be reached and 7 stands for any further error. Both show
// the same prompt, but only the latter writes a line with the name of the identifier. The success
// branch is not part of this table.
void tst_Shell::threeWayFailure_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("otherError");
    QTest::newRow("8, 1: unreachable") << 8 << "APP_NET_LOGIN_USER_BIND_MAC" << 1 << false;
    // Every identifier with the three-way pattern names itself in the other-error line.
    const QList<QPair<int, const char*>> threeWay{
        {0, "APP_NET_LOGIN_MAC_BIND_JUDGE"},         {1, "APP_NET_LOGIN_MAC_BIND_USER"},
        {2, "APP_NET_LOGIN_AUTO_STATUS_RESULT"},     {3, "APP_NET_LOGIN_MANUAL_STATUS_RESULT"},
        {7, "APP_NET_LOGIN_LOGON_RESULT_RETURN"},    {8, "APP_NET_LOGIN_USER_BIND_MAC"},
        {9, "APP_NET_LOGIN_PASSWORD_VERIFY_RESULT"}, {10, "APP_NET_LOGIN_BIND_RSULT_RETURN"},
        {11, "APP_NET_LOGIN_UNBIND_RSULT_RETURN"}};
    // Adds code 7 for each of the nine identifiers; 8 thus occurs twice, once with each code.
    for (const auto& entry : threeWay)
        QTest::newRow(qPrintable(QStringLiteral("%1, 7: other").arg(entry.first)))
            << entry.first << QString::fromLatin1(entry.second) << 7 << true;
}

void tst_Shell::threeWayFailure()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(bool, otherError);
    // Stores a different text and the opposite flag first, so the values checked below can only
    // come from the callback. The spy is created afterwards and does not count this call.
    m_ctrl->showPromptInfo(QStringLiteral("before"), false);
    QSignalSpy prompt(m_ctrl, SIGNAL(sigShowPromptInfo()));
    const int mark = m_log->size();
    QVERIFY(runOnPlatformThread([id, code] {
        hmiVoyantaCallBack(static_cast<app_net_login_callback_message_id>(id),
                           static_cast<app_net_http_response_code>(code), &g_failedRecord);
    }));
    QCOMPARE(prompt.count(), 1);
    QCOMPARE(m_ctrl->property("promptInfo").toString(), QStringLiteral("Internet abnormal"));
    QCOMPARE(m_ctrl->property("isAutoDisappear").toBool(), true);

    const QStringList lines = m_log->logsSince(mark);
    const QString otherLine = QStringLiteral("---------%1-----other error").arg(name);
    // One comparison serves both kinds of row: the line must be there for code 7 and must be
    // missing for code 1.
    QCOMPARE(lines.contains(otherLine), otherError);
    // The line was found above, so its index is at least 0. If the prompt line were missing, its
    // index would be -1 and the comparison would fail as well.
    if (otherError) // logged before the prompt
        QVERIFY(lines.indexOf(otherLine)
                < lines.indexOf(QStringLiteral("CVoyantaCtrl::showPromptInfo-->>promptInfo Internet abnormal")));
}

// The last column is the complete set of signals that an answer may cause. 21 and 26 are passed on
// as one signal each, while 30 leaves only a log line.
void tst_Shell::shellHandlers_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("21") << 21 << "-------------------APP_NET_FRIEND_ICON_DOWNLOAD_RESULT--------------------"
                        << QStringList{"sigMyListChanged()"};
    QTest::newRow("26") << 26 << "-------------------APP_NET_PICTURE_FILE_DOWNLOAD_RESULT--------------------"
                        << QStringList{"sigImageFileDownLoadSuccess()"};
    QTest::newRow("30") << 30 << "-------------------APP_NET_SEND2CAR_RESPONSE_RESULT-------------------- failed"
                        << QStringList();
}

void tst_Shell::shellHandlers()
{
    QFETCH(int, id);
    QFETCH(QString, line);
    QFETCH(QStringList, emitted);
    AllSignalsSpy all(m_ctrl);
    const int mark = m_log->size();
    QVERIFY(runOnPlatformThread([id] {
        hmiVoyantaCallBack(static_cast<app_net_login_callback_message_id>(id), APP_NET_HTTP_RESPONSE_SUCCESS,
                           &g_failedRecord);
    }));
    QVERIFY(m_log->logsSince(mark).contains(line));
    QCOMPARE(all.emitted(), emitted);
}

void tst_Shell::naviMessages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readAfter");
    QTest::newRow("29: status, ignored") << 29 << false;
    QTest::newRow("32: notice read") << 32 << true;
}

// Type 32 marks the notice as read and announces that once. Type 29 is accepted with the same
// result, 0, but changes nothing and emits nothing.
void tst_Shell::naviMessages()
{
    QFETCH(int, type);
    QFETCH(bool, readAfter);
    // Unread needs a listed notice.
    m_ctrl->addItem(CVoyantaCtrl::VOYANTA_MSG_SEND_TO_CAR);
    // Done before the spies exist, so that this change is not counted as an effect of the message.
    m_ctrl->setIsMsgReaded(false);
    QSignalSpy changed(m_ctrl, SIGNAL(sigIsMsgReadedChanged()));
    AllSignalsSpy all(m_ctrl);

    // Starts from a value the callback is not expected to return, so a result that was never
    // stored cannot pass for success.
    std::atomic<int> result{-99};
    char body[4] = {1, 2, 3, 4};
    QVERIFY(runOnPlatformThread([&] { result = hmiNaviCallBack(type, body, sizeof body); }));
    QCOMPARE(result.load(), 0);
    QCOMPARE(m_ctrl->property("isMsgReaded").toBool(), readAfter);
    QCOMPARE(changed.count(), readAfter ? 1 : 0);
    if (!readAfter)
        QCOMPARE(all.emitted(), QStringList());
    m_ctrl->ignoreItem(0);
}

void tst_Shell::naviRegistrationRetry()
{
    using namespace VoyantaSim;
    // Registered at construction: 32 first, then 29.
    QCOMPARE(Navi::registeredTypes(), (QList<int>{32, 29}));

    // Lets the next registration of 32 fail and drops the registrations made at construction, so
    // the call below starts from an empty channel.
    Navi::failRegistration(32, true);
    Navi::clear();
    // Read after clear(), so it makes no difference whether clearing resets the counters.
    const int attempts29 = Navi::registrationAttempts(29);
    const int attempts32 = Navi::registrationAttempts(32);
    const int mark = m_log->size();
    m_ctrl->registerCallBackForNavi();
    // 32 is tried first and fails, which ends the attempt. A half registration with 29 alone
    // therefore does not occur.
    QCOMPARE(Navi::registrationAttempts(32), attempts32 + 1);
    QCOMPARE(Navi::registrationAttempts(29), attempts29); // 29 not even tried
    QCOMPARE(Navi::registeredTypes(), QList<int>());
    // The lines are joined because only a part of a line is looked for, while contains() on the
    // list would need the whole line.
    QVERIFY(m_log->logsSince(mark).join('\n').contains(QLatin1String("MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY")));

    // The read notice cannot arrive now.
    QVERIFY(!Navi::sendRead());

    // Retried from QML once the channel accepts again.
    Navi::failRegistration(32, false);
    // Called by name through the meta-object, the way QML does it. The success after an earlier
    // failure shows that registration may be repeated, and the order is again 32, then 29.
    QVERIFY(QMetaObject::invokeMethod(m_ctrl, "registerCallBackForNavi"));
    QCOMPARE(Navi::registeredTypes(), (QList<int>{32, 29}));

    // And the notice now travels from the channel's own thread.
    m_ctrl->setIsMsgReaded(false);
    std::atomic<int> result{-99};
    // Has to run on another thread: it waits for the handler, and the handler needs this thread to
    // be free.
    QVERIFY(runOnPlatformThread([&] { result = Navi::sendReadAndWait(5000); }));
    QCOMPARE(result.load(), 0);
    QCOMPARE(m_ctrl->getIsMsgReaded(), true);
}

// ---- threads ------------------------------------------------------------------------------

// Runs the 50 ms "handler work" on whatever thread delivers the metacall, so
// that a trampoline which did not block would return before it is done.
class MetaCallProbe : public QObject
{
public:
    // Both members are written by the thread that delivers the event and read by the test threads,
    // hence atomic.
    std::atomic<QThread*> thread{nullptr};
    std::atomic<bool> done{false};

protected:
    // Sees the events of the watched object before the object does. A call handed over from
    // another thread arrives as a MetaCall event, whereas a direct call produces no event and
    // would leave done at false.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first call is slowed down and recorded; later ones pass without delay.
        if (event->type() == QEvent::MetaCall && !done) {
            thread = QThread::currentThread();
            QThread::msleep(50);
            // Set after the sleep, so a caller that did not wait finds it still false.
            done = true;
        }
        // The base class returns false, which lets the event go on to the link. The call is then
        // carried out, and the waiting platform thread is released.
        return QObject::eventFilter(watched, event);
    }
};

void tst_Shell::callbackOnHmiThreadRunsAtOnce_data()
{
    // Uses the rows of the other test. This works because addColumn and newRow fill the table of
    // whichever test is being prepared.
    blockingDelivery_data();
}

void tst_Shell::callbackOnHmiThreadRunsAtOnce()
{
    // A platform library that calls back inside a request, on the HMI
    // thread: the handler runs inside the call instead of waiting for a
    // thread that is itself waiting. A hang would be the failure; the
    // watchdog turns it into one.
    QFETCH(QString, path);
    std::atomic<bool> returned{false};
    // Runs on a thread of its own, because a hang would stop this thread together with its timers.
    // It looks every 5 ms for at most 10 s and then ends the whole process with qFatal.
    std::thread watchdog([&] {
        QDeadlineTimer deadline(10000);
        while (!returned && !deadline.hasExpired())
            QThread::msleep(5);
        if (!returned)
            qFatal("a callback made on the HMI thread waited for the HMI thread");
    });

    const int mark = m_log->size();
    QSignalSpy myList(m_ctrl, &CVoyantaCtrl::sigMyListChanged);
    int naviResult = -1;
    static const char* pushSlots[] = {"", "", "", "", "", "", "", ""};
    // The entry points are called directly here and not through runOnPlatformThread, so the caller
    // is the thread on which the handler has to run.
    if (path == QLatin1String("login")) {
        hmiVoyantaCallBack(APP_NET_FRIEND_ICON_DOWNLOAD_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS, &g_failedRecord);
    } else if (path == QLatin1String("navi")) {
        m_ctrl->setIsMsgReaded(false);
        // The read notice needs no body: null with length 0 is accepted and gives 0.
        naviResult = hmiNaviCallBack(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, nullptr, 0);
    } else {
        hmiVoyantaCallBackForMqtt(APP_NET_MQTT_RESERVED_6, pushSlots);
    }
    // The watchdog is stopped and joined before the checks. A failing QCOMPARE returns from this
    // function, and destroying a std::thread that is still joinable terminates the program.
    returned = true;
    watchdog.join();

    // Handled before the call returned, without an event loop in between.
    if (path == QLatin1String("login")) {
        QCOMPARE(myList.count(), 1);
    } else if (path == QLatin1String("navi")) {
        QCOMPARE(naviResult, 0);
        QVERIFY(m_ctrl->getIsMsgReaded());
    } else {
        QVERIFY(m_log->logsSince(mark).contains(QStringLiteral("CVoyantaCtrl::processMqttMsg-->>")));
    }
    m_ctrl->setIsMsgReaded(true);
}

void tst_Shell::blockingDelivery_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("login answer 21") << "login";
    QTest::newRow("push") << "push";
    QTest::newRow("navigation 32") << "navi";
}

// Checks two things for each entry point: the handler runs on this thread, and the platform thread
// waits until it has finished. The handler is slowed by 50 ms and sets its flag last, so an entry
// point that merely queued the call would return while the flag is still false.
void tst_Shell::blockingDelivery()
{
    QFETCH(QString, path);

    std::atomic<QThread*> handlerThread{nullptr};
    std::atomic<bool> handlerDone{false};
    auto slowHandler = [&] {
        handlerThread = QThread::currentThread();
        QThread::msleep(50);
        handlerDone = true;
    };

    MetaCallProbe probe;
    QMetaObject::Connection connection;
    std::function<void()> trampoline;
    // Static, so the lambda below can use it without capturing it.
    static const char* pushSlots[] = {"", "", "", "", "", "", "", ""};
    if (path == QLatin1String("login")) {
        // The slow handler hangs on a signal that the real handler emits. The direct connection
        // runs it inside that emission, which makes the real handler last as long.
        connection = connect(m_ctrl, &CVoyantaCtrl::sigMyListChanged, m_ctrl, slowHandler, Qt::DirectConnection);
        trampoline = [] {
            hmiVoyantaCallBack(APP_NET_FRIEND_ICON_DOWNLOAD_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS, &g_failedRecord);
        };
    } else if (path == QLatin1String("navi")) {
        // Makes the notice unread before the connection exists, so that slowHandler runs for the
        // message and not for this call.
        m_ctrl->setIsMsgReaded(false);
        connection = connect(m_ctrl, &CVoyantaCtrl::newSendtoCarChanged, m_ctrl, slowHandler, Qt::DirectConnection);
        trampoline = [] { hmiNaviCallBack(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, nullptr, 0); };
    } else {
        // The push slot's work belongs to its subsystem; the probe stands in
        // for it at the point where the HMI thread takes the call (the link
        // hands every callback over to its own thread, the HMI thread).
        CVoyantaLib::existingInstance()->installEventFilter(&probe);
        trampoline = [] { hmiVoyantaCallBackForMqtt(APP_NET_MQTT_RESERVED_6, pushSlots); };
    }

    // Plain variables are enough here, because they are read only after runOnPlatformThread has
    // returned.
    QThread* callerThread = nullptr;
    bool sawDoneOnReturn = false;
    QVERIFY(runOnPlatformThread([&] {
        callerThread = QThread::currentThread();
        trampoline();
        // Has to be read on the platform thread, directly after the entry point returns. Read
        // later on this thread, the flag would be true even if nothing had waited.
        sawDoneOnReturn = path == QLatin1String("push") ? probe.done.load() : handlerDone.load();
    }));
    // Runs for all three paths. Where no filter was installed, the request is ignored, and for the
    // push path the connection is empty, so disconnect just returns false.
    CVoyantaLib::existingInstance()->removeEventFilter(&probe);
    disconnect(connection);

    QThread* ranOn = path == QLatin1String("push") ? probe.thread.load() : handlerThread.load();
    // Makes sure that the call really came from another thread; otherwise the two checks below
    // would say nothing about the handover.
    QVERIFY(callerThread && callerThread != QThread::currentThread());
    QCOMPARE(ranOn, QThread::currentThread()); // the HMI thread
    QVERIFY2(sawDoneOnReturn, "the platform thread was not blocked until the handler returned");
    m_ctrl->setIsMsgReaded(true);
}

void tst_Shell::trampolinesWithoutLinkDrop()
{
    // Checked last: the link is gone after this. A callback without a link is
    // dropped instead of constructing one on a platform thread.
    CVoyantaLib::destroyInstance();
    QVERIFY(!CVoyantaLib::existingInstance());
    AllSignalsSpy all(m_ctrl);
    // Starts at 0, the result of a handled message, so that the -1 expected below can only come
    // from the callback.
    std::atomic<int> navi{0};
    QVERIFY(runOnPlatformThread([&] {
        hmiVoyantaCallBack(APP_NET_FRIEND_ICON_DOWNLOAD_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS, &g_failedRecord);
        hmiVoyantaCallBackForMqtt(APP_NET_MQTT_FRIEND_TEXT, nullptr);
        navi = hmiNaviCallBack(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, nullptr, 0);
    }));
    // None of the three callbacks may have brought the link back.
    QVERIFY(!CVoyantaLib::existingInstance());
    // The navigation entry point reports the dropped message with -1 to its caller. The missing
    // signals below show that the controller, which still exists, was not reached.
    QCOMPARE(navi.load(), -1);
    QCOMPARE(all.emitted(), QStringList());
}

// Supplies main() with an application object, which the event loops in the tests need. The moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(tst_Shell)
#include "tst_shell.moc"
