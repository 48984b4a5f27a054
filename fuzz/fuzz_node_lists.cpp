// The node lists of the directory and contact answers: groups (19) and
// friends (20) behind a result record with an inline result text, contacts
// (18) as the first node itself. Every fixed-width text field is filled with
// raw bytes, a terminator included or not.
//
// Input: kind, code selector, node count, then per node its id and fields.
#include <QMetaObject>

#include "CVoyantaCtrl.h"
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    CVoyantaCtrl* ctrl = FuzzHost::controller();
    FuzzHost::Reader in(data, size);
    FuzzHost::Arena arena;

    const uint8_t kind = in.byte() % 3;
    const uint8_t codeSelector = in.byte();
    const int code = codeSelector < 0xF0 ? (codeSelector % 2 ? APP_NET_HTTP_RESPONSE_SUCCESS : codeSelector % 4)
                                         : in.int32();
    const int count = in.byte() % 33;

    int id = 0;
    void* pData = nullptr;
    if (kind == 0) {
        id = APP_NET_ORGANIZATION_QUERY_RESULT;
        auto* result = arena.make<app_net_organization_query_result>();
        in.fill(result->result, sizeof result->result);
        app_net_organization_list** tail = &result->list;
        for (int i = 0; i < count; ++i) {
            auto* node = arena.make<app_net_organization_list>();
            node->id = in.int32();
            in.fill(node->name, sizeof node->name);
            *tail = node;
            tail = &node->next;
        }
        pData = result;
    } else if (kind == 1) {
        id = APP_NET_FRIEND_MEMBER_QUERY_RESULT;
        auto* result = arena.make<app_net_friend_query_result>();
        in.fill(result->result, sizeof result->result);
        app_net_friend_list** tail = &result->list;
        for (int i = 0; i < count; ++i) {
            auto* node = arena.make<app_net_friend_list>();
            node->id = in.int32();
            in.fill(node->name, sizeof node->name);
            in.fill(node->nick, sizeof node->nick);
            in.fill(node->icon_path, sizeof node->icon_path);
            *tail = node;
            tail = &node->next;
        }
        pData = result;
    } else {
        id = APP_NET_MAIL_LIST_QUERY_RESULT;
        app_net_mail_message* first = nullptr;
        app_net_mail_message** tail = &first;
        for (int i = 0; i < count; ++i) {
            auto* node = arena.make<app_net_mail_message>();
            node->id = in.int32();
            node->uid = in.int32();
            in.fill(node->name, sizeof node->name);
            in.fill(node->phone, sizeof node->phone);
            node->userid = in.int32();
            node->isuser = in.int32();
            *tail = node;
            tail = &node->next;
        }
        pData = first;
    }

    QMetaObject::invokeMethod(
        ctrl, "processAppNetMsg", Qt::DirectConnection,
        Q_ARG(app_net_login_callback_message_id, app_net_login_callback_message_id(id)),
        Q_ARG(app_net_http_response_code, app_net_http_response_code(code)), Q_ARG(void*, pData));
    FuzzHost::settle();

    // Friend answers add to the directory (only a group answer empties it):
    // keep it from growing without end.
    if (++inputs % 100 == 0) {
        ctrl->deleteAllMylist();
        FuzzHost::settle();
    }
    return 0;
}
