// Answers whose record starts with a result text, as the account client
// delivers them: the login, bind, logout ("logout success:<kind>"), usage
// ("<used>,<remaining>,<total>"), car account, send-result ("success:<key>",
// or the key alone on failure), SMS and acknowledgement answers; the ids the
// controller does not handle; and any other id the client might send
// (except the three whose record is a node list: see fuzz_node_lists).
//
// Input: id selector, code selector, shape, then the result text.
#include <QMetaObject>

#include "CVoyantaCtrl.h"
#include "FuzzHost.h"

namespace {

const int kTextAnswers[] = {0,  1,  2,  3,  4, 7, 8,  9,  10, 11, 14, 17, 21, 22, 23,
                            24, 25, 26, 30, 5, 6, 12, 13, 15, 16, 27, 28, 29, 31};

bool isNodeList(int id)
{
    return id == APP_NET_MAIL_LIST_QUERY_RESULT || id == APP_NET_ORGANIZATION_QUERY_RESULT
           || id == APP_NET_FRIEND_MEMBER_QUERY_RESULT;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    CVoyantaCtrl* ctrl = FuzzHost::controller();
    FuzzHost::Reader in(data, size);
    FuzzHost::Arena arena;

    const uint8_t idSelector = in.byte();
    int id = idSelector < 0xF0 ? kTextAnswers[idSelector % (sizeof kTextAnswers / sizeof *kTextAnswers)] : in.int32();
    if (isNodeList(id))
        id = APP_NET_SEND2CAR_RESPONSE_RESULT;
    const uint8_t codeSelector = in.byte();
    const int code = codeSelector < 0xF0 ? codeSelector % 4 : in.int32();
    const uint8_t shape = in.byte();

    auto* record = arena.make<app_net_result>();
    record->result = arena.text(in.rest());
    void* pData = record;
    if (shape == 0xFF)
        pData = nullptr; // no record at all
    else if (shape == 0xFE)
        record->result = nullptr; // a record without its text

    QMetaObject::invokeMethod(ctrl, "processAppNetMsg", Qt::DirectConnection,
                              Q_ARG(app_net_login_callback_message_id, app_net_login_callback_message_id(id)),
                              Q_ARG(app_net_http_response_code, app_net_http_response_code(code)), Q_ARG(void*, pData));
    FuzzHost::settle();

    if (++inputs % 2000 == 0) {
        ctrl->deleteAllMsg();
        ctrl->cleanMsgListOfUserId();
        FuzzHost::settle();
    }
    return 0;
}
