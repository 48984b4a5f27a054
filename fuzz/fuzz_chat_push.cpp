// Pushes as the account client delivers them: the chat records (ids 0 to 5,
// an array of slot texts), the send-to-car notice (12, the text itself), the
// data-usage pushes (13, 14, a result record), the ids the controller does
// not handle, and any other value the client might send.
//
// Input: selector, screen, then the slot texts separated by NUL bytes (up to
// eight; the record holds exactly these, then a null).
#include <QMetaObject>

#include "CVoyantaCtrl.h"
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    CVoyantaCtrl* ctrl = FuzzHost::controller();
    FuzzHost::Reader in(data, size);
    FuzzHost::Arena arena;

    const uint8_t selector = in.byte();
    const int id = selector < 0xF0 ? selector % 16 : in.int32();
    const uint8_t screen = in.byte();

    QList<QByteArray> texts;
    while (!in.atEnd() && texts.size() < 8)
        texts.append(in.text());
    // The slots the input holds, as many or as few as it gives, then the
    // null that ends the record: a kind that reads more slots than the
    // record holds reads past the block.
    const int slotCount = int(texts.size());
    auto** record = static_cast<const char**>(arena.allocate(sizeof(char*) * size_t(slotCount + 1)));
    for (int i = 0; i < slotCount; ++i)
        record[i] = arena.text(texts.value(i));
    void* pData = record;
    if (id == APP_NET_MQTT_SEND2CAR) {
        pData = const_cast<char*>(arena.text(texts.value(0)));
    } else if (id == APP_NET_MQTT_FLOW_WARNING || id == APP_NET_MQTT_FLOW_LIMIT) {
        auto* result = arena.make<app_net_result>();
        result->result = arena.text(texts.value(0));
        pData = result;
    }

    // What the HMI shows decides where a message goes.
    switch (screen % 3) {
    case 0: ctrl->setCurrentDialogId(QStringLiteral("ChatInteraction")); break;
    case 1: ctrl->setCurrentDialogId(QString::fromUtf8(texts.value(0))); break;
    default: ctrl->setCurrentDialogId(QString()); break;
    }

    // Through the meta-object, as the blocking delivery calls the slot.
    QMetaObject::invokeMethod(ctrl, "processMqttMsg", Qt::DirectConnection,
                              Q_ARG(app_net_mqtt_callback_message_id, app_net_mqtt_callback_message_id(id)),
                              Q_ARG(void*, pData));
    FuzzHost::settle();

    // Keep the history and the lists from growing without end.
    if (++inputs % 2000 == 0) {
        ctrl->deleteAllMsg();
        ctrl->getAutoGroupList();
        ctrl->cleanMsgListOfUserId();
        FuzzHost::settle();
    }
    return 0;
}
