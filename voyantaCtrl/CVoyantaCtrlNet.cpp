// Controller side of connectivity: the TBox link, the network type and its
// routing, the data-usage display and automatic disconnect, and the
// telematics status reported to navigation.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlLogin_p.h"
#include "CVoyantaCtrlNet_p.h"
#include "CVoyantaCtrl_p.h"

#include <QMetaType>
#include <QTimer>

#include "CVoyantaConf.h"
#include "CVoyantaNetManage.h"
#include "VoyantaFlowAnswer.h"
#include "VoyantaFlowText.h"
#include "VoyantaLog.h"
#include "VoyantaNetCommand.h"
#include "VoyantaSettings.h"
#include "XXXAndNaviIntercation.h"

Q_DECLARE_METATYPE(char*)

namespace {

// Telematics status codes sent to navigation.
enum TelematicsErrorCode {
    TELEMATICS_ERRORCODE_OK = 0,
    TELEMATICS_ERRORCODE_NETWORK = 1,
    TELEMATICS_ERRORCODE_LOGIN = 2,
};

// setInternetUsageValue(char*, char*) is part of the HMI contract and is
// called from QML with strings: a JavaScript string converts to char* through
// this converter. The bytes live in a small per-thread ring, long enough for
// the call that the conversion is made for.
char* qmlStringToCharPointer(const QString& text)
{
    thread_local QByteArray ring[8];
    thread_local unsigned next = 0;
    QByteArray& slot = ring[next++ % 8];
    slot = text.toLatin1();
    return slot.data();
}

void registerCharPointerForQml()
{
    qRegisterMetaType<char*>("char*");
    // Through a lambda: the converter's instance then stays inside the plug-in.
    QMetaType::registerConverter<QString, char*>([](const QString& text) { return qmlStringToCharPointer(text); });
}
Q_CONSTRUCTOR_FUNCTION(registerCharPointerForQml)

// `text` read whole as an integer; false when it is none.
bool readsAs(const QString& text, int expected)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v == expected;
}

} // namespace

// ---- TBox link ---------------------------------------------------------------------------

void setTBoxup()
{
    static const char* const kSuccess[3] = {
        "~~~~~~~~~~~~~~~ctrl~~~~~~~~~~~~~~~~~up success~~~~~oh yeah~~~~~~~~~~~~~~~~~",
        "~~~~~~~~~~~~~~~ctrl~~~~~~~~~~~~~~~~~ip success~~~~~oh yeah~~~~~~~~~~~~~~~~",
        "~~~~~~~~~~~~~~~ctrl~~~~~~~~~~~~~~~~~gw success~~~~~oh yeah~~~~~~~~~~~~~~~~",
    };
    // A failed step is not fatal: the next ones still run.
    const int count = tboxLinkCommandsNow();
    for (int i = 0; i < count; ++i) {
        if (VoyantaNetCommand::runShell(kTBoxLinkCommands[i]) == 0)
            qCDebug(lcNet).noquote() << kSuccess[i];
    }
}

void CVoyantaCtrl::Net::registerCoreHalCallBack()
{
    // A TBox event re-runs the link commands on the service's thread; the
    // network state follows the routes they left, read here on the HMI thread
    // when the event's notice arrives (so a switch made meanwhile counts).
    if (!m_tboxLinkFollow)
        m_tboxLinkFollow = QObject::connect(q->m_shell->m_netManage, &CVoyantaNetManage::sigTBoxLinkChanged, q,
                                            [this]() { followDefaultRoutes(); });
    q->m_shell->m_netManage->registerCoreHalCallBack();
}

// ---- network type -------------------------------------------------------------------------

bool CVoyantaCtrl::getWifiConnectedValue()
{
    return m_shell->m_netManage->getWifiConnectedValue();
}

bool CVoyantaCtrl::getTboxConnectedValue()
{
    return m_shell->m_netManage->getToxConnectedValue();
}

void CVoyantaCtrl::setWifiConnectedValue(bool connected)
{
    m_shell->m_netManage->setWifiConnectedValue(connected);
}

void CVoyantaCtrl::wifiConnectionChanged(bool connected)
{
    qCDebug(lcNet).noquote() << "CVoyantaCtrl::wifiConnectionChanged-->>" << connected;
    setWifiConnectedValue(connected);
    // A WiFi that went takes its route with it.
    m_net->followDefaultRoutes();
}

void CVoyantaCtrl::setTboxConnectedValue(bool connected)
{
    qCDebug(lcNet).noquote() << "------setTboxConnectedValue--------------" << connected;
    m_shell->m_netManage->setTboxConnectedValue(connected);
}

QString CVoyantaCtrl::getDefaultGateway()
{
    return m_shell->m_netManage->getDefaultGateway();
}

int CVoyantaCtrl::setDefaultGateway(int which)
{
    return m_shell->m_netManage->setDefaultGateway(which);
}

void CVoyantaCtrl::setCurrentNetworkType(int type)
{
    if (type == m_shell->m_netManage->getNetWorkTypeValue())
        return;

    const int result = m_shell->m_netManage->switchInternetSerachType(type);
    if (result < 0) {
        // The routing was left as it was: the previous type stays in force and
        // is not announced, the state says whether a route is there, and the
        // driver hears that the switch failed.
        qCDebug(lcNet).noquote() << "-------switch internet type error------------------------";
        showPromptInfo(tr("The network could not be switched"), true);
        m_net->followDefaultRoutes();
        return;
    }
    // Whether a route is left, not what the type asked for: automatic with
    // neither link known changes no route, and the one there still works.
    m_net->followDefaultRoutes();

    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg,
                          "---CVoyantaNetManage :: setCurrentNetworkType-----open voyanta.cfg fail-----");
        if (!conf.isOpen())
            return;
        if (!conf.loadGroups("---CVoyantaNetManage :: setCurrentNetworkType-----get  configfile groupsinfo fail-----"))
            return;
        if (!conf.writeInt("NetWorkType", "type", type,
                           "---CVoyantaNetManage :: setCurrentNetworkType-----set  NetWorkType type fail-----"))
            return; // the routing has changed already; the type is not stored
    }
    m_shell->m_netManage->setNetWorkTypeValue(type);
}

void CVoyantaCtrl::Net::getCurrentNetworkType()
{
    static const char kOpenFail[] = "---CVoyantaNetManage :: getCurrentNetworkType-----open voyanta.cfg fail-----";
    static const char kGroupsFail[] =
        "---CVoyantaNetManage :: getCurrentNetworkType-----get  configfile groupsinfo fail-----";
    static const char kReadFail[] = "---CVoyantaNetManage :: getCurrentNetworkType-----get  NetWorkType type fail-----";

    qCDebug(lcNet).noquote() << "---CVoyantaNetManage :: getCurrentNetworkType-----start----------------";
    int type = -1;
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg, kOpenFail);
        // Each step is tried and logged even after an earlier one failed.
        const bool open = conf.isOpen();
        if (!conf.loadGroups(kGroupsFail) && !open)
            qCDebug(lcNet).noquote() << kGroupsFail;
        if (!conf.readInt("NetWorkType", "type", &type, kReadFail) && !open)
            qCDebug(lcNet).noquote() << kReadFail;
    }
    q->m_shell->m_netManage->setNetWorkTypeValue(type);
}

// ---- telematics status to navigation ---------------------------------------------------

void CVoyantaCtrl::SetNetworkState(bool state)
{
    qCDebug(lcNet).noquote() << "CVoyantaCtrl :: SetNetworkState-------------------------->>";
    m_net->m_networkState = state;
    // Reported also while a login runs: a user login's answer reports nothing
    // of the network, and navigation must not keep "usable" meanwhile.
    m_net->SendTelematicsStatus();
}

bool CVoyantaCtrl::GetNetworkState()
{
    return m_net->m_networkState;
}

void CVoyantaCtrl::Net::SendTelematicsStatus()
{
    reportTelematicsStatus();
    // Nobody logged in and the network up: the car's own account logs in,
    // unless a login (the user's or the car's) is on its way already.
    if (telematicsStatusNow() == TELEMATICS_ERRORCODE_LOGIN && !q->m_login->m_isLogining)
        q->LoginWithVin();
}

int CVoyantaCtrl::Net::telematicsStatusNow() const
{
    if (!m_networkState)
        return TELEMATICS_ERRORCODE_NETWORK;
    if (!q->m_login->m_backstageLogin && !q->m_login->m_isAlreadyLogin)
        return TELEMATICS_ERRORCODE_LOGIN;
    return TELEMATICS_ERRORCODE_OK;
}

void CVoyantaCtrl::Net::reportTelematicsStatus()
{
    int code = telematicsStatusNow();
    if (code == m_naviStatus)
        return; // navigation shows this already
    switch (code) {
    case TELEMATICS_ERRORCODE_NETWORK:
        qCDebug(lcNet).noquote() << "CVoyantaCtrl :: SendTelematicsStatus ----network error -------------------->>";
        break;
    case TELEMATICS_ERRORCODE_LOGIN:
        qCDebug(lcNet).noquote() << "CVoyantaCtrl :: SendTelematicsStatus ----login  error -------------------->>";
        break;
    default:
        qCDebug(lcNet).noquote()
            << "CVoyantaCtrl :: SendTelematicsStatus ----TELEMATICS_ERRORCODE_OK -------------------->>";
        break;
    }
    m_naviStatus = code;
    XXX_SEND_MSG_TO_NAVI(MSG_TYPE_TELEMATICS_STATUS, &code, sizeof code);
}

void CVoyantaCtrl::Net::followDefaultRoutes()
{
    const bool routed = q->m_shell->m_netManage->hasDefaultRoute();
    if (routed != m_networkState)
        qCDebug(lcNet).noquote() << "CVoyantaCtrl::followDefaultRoutes-->>default route" << (routed ? "back" : "gone");
    q->SetNetworkState(routed);
}

// ---- data usage --------------------------------------------------------------------------

void CVoyantaCtrl::setFlowIcon()
{
    const QString total = getConfValue(CONF_TOTAL_FLOW);
    const QString current = getConfValue(CONF_CURRENT_FLOW);
    const QString mobileData = getConfValue(CONF_MOBILE_DATA_STATUS);

    const double t = VoyantaFlowText::valueWithoutUnit(total);
    const double c = VoyantaFlowText::valueWithoutUnit(current);
    const double surplus = VoyantaFlowText::remainingMegabytes(total, current);
    const double warning = 0; // megabytes remaining at which the usage counts as used up
    qCDebug(lcNet).noquote() << "t----------------------->>t :" << t;
    qCDebug(lcNet).noquote() << "c----------------------->>c :" << c;
    qCDebug(lcNet).noquote() << "surplusFlowIcon----------------------->>surplusFlowIcon :" << surplus;
    qCDebug(lcNet).noquote() << "internetWarningIcon----------------------->>internetWarningIcon:"
                             << "0";

    bool totalIsNumber = false, currentIsNumber = false;
    const double wholeTotal = VoyantaFlowText::number(total, &totalIsNumber);
    const double wholeCurrent = VoyantaFlowText::number(current, &currentIsNumber);
    int notice = 0;
    if (totalIsNumber && currentIsNumber && wholeTotal == -1 && wholeCurrent == -1) {
        emit sigFlowDefaultChanged();
    } else if (readsAs(mobileData, 0)) {
        emit sigAutoDisconnectChanged();
        autoDisconnect();
        notice = 1;
    } else if (surplus > warning) {
        emit sigFlowNormalChanged();
    } else {
        emit sigFlowRemindedChanged();
    }
    app_net_set_carnet_switch_notice(m_shell->m_appNet, notice);
}

void CVoyantaCtrl::setInternetUsageValue(char* currentflowVale, char* totalflowVale)
{
    const char* current = currentflowVale ? currentflowVale : "";
    const char* total = totalflowVale ? totalflowVale : "";
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (!conf.writeString("InternetUsage", "currentflow", current, "----------->>>>write currentflowVale faile")
        && conf.isOpen())
        qCDebug(lcNet).noquote() << "currentflowVale----------------------->>currentflowVale :" << current;
    if (!conf.writeString("InternetUsage", "totalflow", total, "----------->>>>write totalflowVale faile")
        && conf.isOpen())
        qCDebug(lcNet).noquote() << "totalflowVale----------------------->>totalflowVale :" << total;
}

void CVoyantaCtrl::setMobileData(int sTatus, int mode)
{
    m_net->m_mobileDataMode = mode;
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        if (!conf.writeInt("MobileData", "mobileDatastatus", sTatus, "----------->>>>write mobileDatastatus faile")
            && conf.isOpen())
            qCDebug(lcNet).noquote() << "mobileDatastatus----------------------->>mobileDatastatus :" << sTatus;
    }

    // Decided on what is stored: after a failed write the previous status counts.
    const QString stored = getConfValue(CONF_MOBILE_DATA_STATUS);
    if (readsAs(stored, 0)) {
        m_shell->m_netManage->setMobileDataOff(true);
        m_net->flow = 2;
        m_net->queryFlowAfterMobileDataOff();
    } else if (readsAs(stored, 1)) {
        m_shell->m_netManage->setMobileDataOff(false);
        if (m_net->m_flowAnswerTimer)
            m_net->m_flowAnswerTimer->stop();
        // Only the TBox's route went when mobile data was switched off; where
        // the type routes through the TBox it is the only default route again.
        if (m_shell->m_netManage->routesThroughTBox()) {
            setTBoxup();
            m_shell->m_netManage->setDefaultGateway(0);
            app_net_set_carnet_switch_notice(m_shell->m_appNet, 0);
            m_net->followDefaultRoutes();
        }
        setFlowIcon();
        m_net->disconnectflag = 0;
        // Not a second one when the route's return started it already.
        if (!m_login->m_backstageLogin && !m_login->m_isAlreadyLogin && !m_login->m_isLogining)
            LoginWithVin();
    }
}

void CVoyantaCtrl::Net::queryFlowAfterMobileDataOff()
{
    // The route goes when the usage answer arrives. Set before the request:
    // a platform that answers at once answers inside it.
    disconnectflag = 1;
    if (!m_flowAnswerTimer) {
        m_flowAnswerTimer = new QTimer(q);
        m_flowAnswerTimer->setSingleShot(true);
        QObject::connect(m_flowAnswerTimer, &QTimer::timeout, q, [this]() {
            qCDebug(lcNet).noquote() << "CVoyantaCtrl::setMobileData-->>usage answer unanswered after"
                                     << VoyantaSettings::flowTimeoutMs() << "ms, the route goes without it, fail";
            applyFlowAnswer(2, false, nullptr, true);
        });
    }
    m_flowAnswerTimer->start(VoyantaSettings::flowTimeoutMs());
    if (app_net_flow_query_request(q->m_shell->m_appNet) != 0 && m_flowAnswerTimer->isActive()) {
        qCDebug(lcNet).noquote()
            << "CVoyantaCtrl::setMobileData-->>usage query refused, the route goes without it, fail";
        m_flowAnswerTimer->stop();
        applyFlowAnswer(2, false, nullptr, true);
    }
}

void CVoyantaCtrl::Net::loadMobileDataSwitch()
{
    // A restart keeps mobile data off when the user switched it off.
    q->m_shell->m_netManage->setMobileDataOff(readsAs(q->getConfValue(CONF_MOBILE_DATA_STATUS), 0));
}

void CVoyantaCtrl::autoDisconnect()
{
    // Mobile data goes, a WiFi route stays; automatic falls back to WiFi.
    m_shell->m_netManage->removeTBoxRoute();
    if (m_shell->m_netManage->getNetWorkTypeValue() == CVoyantaNetManage::TYPE_AUTO
        && m_shell->m_netManage->getWifiConnectedValue())
        m_shell->m_netManage->setDefaultGateway(1);
    setDisconnectNet(1);
    qCDebug(lcNet).noquote() << "disdisdisdis------------------->";
    m_net->followDefaultRoutes();
}

void CVoyantaCtrl::internetDisconnect()
{
    if (readsAs(getConfValue(CONF_DISCONNECT_STATUS), 1)) {
        qCDebug(lcNet).noquote() << "setMobileData------------------->";
        setMobileData(0, 0);
    } else {
        app_net_flow_query_request(m_shell->m_appNet); // only refresh the usage
    }
}

void CVoyantaCtrl::Net::storeFlowAnswer(const void* appData)
{
    const app_net_result* record = static_cast<const app_net_result*>(appData);
    const char* text = record ? record->result : nullptr;
    const QByteArray currentField = VoyantaFlowText::answerField(text, 0);
    const QByteArray totalField = VoyantaFlowText::answerField(text, 2);
    QByteArray current = VoyantaFlowText::displayText(currentField);
    QByteArray total = VoyantaFlowText::displayText(totalField);
    qCDebug(lcNet).noquote() << "current_t----------------------->>current_t :" << QString::fromLatin1(currentField);
    qCDebug(lcNet).noquote() << "current----------------------->>current :" << QString::fromLatin1(current);
    qCDebug(lcNet).noquote() << "totoal_t----------------------->>totoal_t :" << QString::fromLatin1(totalField);
    qCDebug(lcNet).noquote() << "total----------------------->>total :" << QString::fromLatin1(total);
    q->setInternetUsageValue(current.data(), total.data());
}

void CVoyantaCtrl::Net::cutNetworkAfterMobileDataOff()
{
    if (disconnectflag != 1)
        return;
    // Whatever the type: only the route through the TBox goes.
    q->autoDisconnect();
    app_net_set_carnet_switch_notice(q->m_shell->m_appNet, 1);
    emit q->sigAutoDisconnectChanged();
    emit q->sigNetworkOffChanged();
    qCDebug(lcNet).noquote() << "---------autoDisconnect-----";
}

void CVoyantaCtrl::Net::onFlowQueryResult(app_net_http_response_code response_code, void* appData)
{
    // Mobile data off cuts the route once: a second answer, or one after the
    // time limit cut it already, only stores and shows the usage.
    const bool awaited = flow == 2 && m_flowAnswerTimer && m_flowAnswerTimer->isActive();
    if (awaited)
        m_flowAnswerTimer->stop();
    applyFlowAnswer(flow, response_code == APP_NET_HTTP_RESPONSE_SUCCESS, appData, awaited);
}

void CVoyantaCtrl::Net::applyFlowAnswer(int reason, bool success, const void* appData, bool cut)
{
    const VoyantaFlowAnswer::Steps steps = VoyantaFlowAnswer::stepsFor(reason, m_mobileDataMode, success);
    if (steps.store)
        storeFlowAnswer(appData);
    if (steps.storeDisconnectValue) {
        QByteArray current = q->getConfValue(CONF_DISCONNECT_VALUE).toLatin1();
        QByteArray total = q->getConfValue(CONF_TOTAL_FLOW).toLatin1();
        q->setInternetUsageValue(current.data(), total.data());
    }
    if (steps.cut && cut)
        cutNetworkAfterMobileDataOff();
    if (steps.evaluate)
        q->setFlowIcon();
}
