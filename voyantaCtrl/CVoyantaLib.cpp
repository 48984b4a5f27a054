#include "CVoyantaLib.h"

#include "VoyantaExport.h"

#include <QThread>

#include "VoyantaHandoff.h"
#include "VoyantaLog.h"
#include "XXXAndNaviIntercation.h"

std::atomic<CVoyantaLib*> CVoyantaLib::m_instance{nullptr};

namespace {
// Second argument of every navigation registration.
constexpr int kNaviRegisterMode = 4;
}

// The first call fixes the link's thread, because a QObject belongs to the thread that constructs
// it and onLinkThread delivers there. It therefore has to come from the HMI thread.
CVoyantaLib* CVoyantaLib::instance()
{
    CVoyantaLib* link = m_instance.load(std::memory_order_acquire);
    if (!link) {
        link = new CVoyantaLib();
        // Published only once fully constructed: a callback that arrives
        // during construction finds no link and is dropped.
        m_instance.store(link, std::memory_order_release);
    }
    return link;
}

CVoyantaLib* CVoyantaLib::existingInstance()
{
    return m_instance.load(std::memory_order_acquire);
}

void CVoyantaLib::destroyInstance()
{
    // Cleared before the delete, so a callback that looks the link up during destruction finds
    // null. A repeated call deletes null, which does nothing.
    CVoyantaLib* link = m_instance.exchange(nullptr, std::memory_order_acq_rel);
    delete link;
}

CVoyantaLib::CVoyantaLib() : QObject(nullptr)
{
    if (app_net_attach(&m_appNet) != 0) {
        qCDebug(lcLink).noquote() << "CVoyantaLib::CVoyantaLib-->>app_net_attach fail";
    } else {
        registerCallBack();
    }
    registerCallBackForNavi();
    if (app_common_attach(&m_appCommon) != 0)
        qCDebug(lcLink).noquote() << "CVoyantaLib::CVoyantaLib-->>app_common_attach fail";
}

// This body runs before any member is destroyed, so both services are detached before m_usbRelease
// lets go of the USB media.
CVoyantaLib::~CVoyantaLib()
{
    app_net_dettach(m_appNet);
    app_common_dettach(m_appCommon);
}

void CVoyantaLib::registerCallBack()
{
    if (app_net_register_callback(m_appNet, hmiVoyantaCallBack) != 0)
        qCDebug(lcLink).noquote() << "CVoyantaLib::registerCallBack-->>app_net_register_callback fail";
    const int ret = app_net_mqtt_register_callback(m_appNet, hmiVoyantaCallBackForMqtt);
    if (ret != 0)
        qCDebug(lcLink).noquote() << "CVoyantaLib::registerCallBack-->>app_net_mqtt_register_callback fail" << ret;
}

void CVoyantaLib::registerCallBackForNavi()
{
    // Type 29 is only registered once type 32 has been accepted.
    if (XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, kNaviRegisterMode) != 0) {
        qCDebug(lcLink).noquote()
            << "CVoyantaLib::registerCallBackForNavi-->>register MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY fail";
        return;
    }
    if (XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_STATUS, kNaviRegisterMode) != 0) {
        qCDebug(lcLink).noquote() << "CVoyantaLib::registerCallBackForNavi-->>register MSG_TYPE_TELEMATICS_STATUS fail";
    }
}

void CVoyantaLib::onLinkThread(const std::function<void()>& emitSignal)
{
    if (QThread::currentThread() == thread()) {
        emitSignal();
        return;
    }
    // By address: Qt carries only the pointer, and the function (with what
    // it refers to on this thread's stack) is read after the hand-over.
    const VoyantaHandoff::PlatformSide handoff;
    // Invoked by name, which is why runOnLinkThread is Q_INVOKABLE. The caller resumes only after
    // the link's event loop has run it, so the link's thread must not be waiting for this caller
    // meanwhile, or both would stall.
    QMetaObject::invokeMethod(this, "runOnLinkThread", Qt::BlockingQueuedConnection,
                              Q_ARG(void*, const_cast<std::function<void()>*>(&emitSignal)));
}

// The cast is unchecked: the pointer must be the std::function<void()> address that onLinkThread
// passed.
void CVoyantaLib::runOnLinkThread(void* emitSignal)
{
    const VoyantaHandoff::HmiSide handoff;
    (*static_cast<const std::function<void()>*>(emitSignal))();
}

void CVoyantaLib::voyantaCallBack(app_net_login_callback_message_id message_id,
                                  app_net_http_response_code response_code, void* pData)
{
    // Capturing by reference works because onLinkThread returns only after the lambda has run, on
    // either path.
    onLinkThread([&] { emit callBackMsg(message_id, response_code, pData); });
}

void CVoyantaLib::voyantaCallBackForMqtt(app_net_mqtt_callback_message_id message_id, void* pData)
{
    onLinkThread([&] { emit callBackMsgForMqtt(message_id, pData); });
}

void CVoyantaLib::voyantaCallBackforNavi(int iMsgType, void* pBuf, int iBufSize)
{
    onLinkThread([&] { emit callBackMsgforNavi(iMsgType, pBuf, iBufSize); });
}

// ---- trampolines -------------------------------------------------------------
// They use the existing link only: a callback before the link exists, or after
// it is gone, is dropped.

VOYANTA_CTRL_EXPORT void hmiVoyantaCallBack(app_net_login_callback_message_id message_id,
                                            app_net_http_response_code response_code, void* pData)
{
    // Loaded once into a local, so the null check and the call below use the same pointer.
    CVoyantaLib* link = CVoyantaLib::existingInstance();
    if (!link) {
        qCDebug(lcLink).noquote() << "hmiVoyantaCallBack-->>no link, dropped message_id:" << int(message_id);
        return;
    }
    link->voyantaCallBack(message_id, response_code, pData);
}

VOYANTA_CTRL_EXPORT void hmiVoyantaCallBackForMqtt(app_net_mqtt_callback_message_id message_id, void* pData)
{
    CVoyantaLib* link = CVoyantaLib::existingInstance();
    if (!link) {
        qCDebug(lcLink).noquote() << "hmiVoyantaCallBackForMqtt-->>no link, dropped message_id:" << int(message_id);
        return;
    }
    link->voyantaCallBackForMqtt(message_id, pData);
}

VOYANTA_CTRL_EXPORT int hmiNaviCallBack(int iMsgType, void* pBuf, int iBufSize)
{
    CVoyantaLib* link = CVoyantaLib::existingInstance();
    if (!link) {
        qCDebug(lcLink).noquote() << "hmiNaviCallBack-->>no link, dropped iMsgType:" << iMsgType;
        // Tells the navigation side the message was dropped; 0 below means it was delivered,
        // whatever the handler did with it.
        return -1;
    }
    // Returns once processNaviMsg has run (blocking delivery).
    link->voyantaCallBackforNavi(iMsgType, pBuf, iBufSize);
    return 0;
}
