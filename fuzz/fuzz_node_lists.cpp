// The node lists of the directory and contact answers: groups (19) and
// friends (20) behind a result record with an inline result text, contacts
// (18) as the first node itself. Every fixed-width text field is filled with
// raw bytes, a terminator included or not, and no other byte of a node
// (padding, numbers) is zero.
//
// Each record ends where a page ends, an unreadable page behind it, so a read
// past a node is a fault. A read past a field that stays inside its node is
// not: it is caught by what the plug-in then shows, a text longer than the
// field it came from.
//
// Input: kind, code selector, node count, then per node its id and fields.
#include <QMetaObject>

#include <cstdlib>

#include "CListModel.h"
#include "CVoyantaCtrl.h"
#include "CVoyantaMyList.h"
#include "FuzzHost.h"
#include "VoyantaGuardedMemory.h"

namespace {

// A byte that is not zero where a node has no field: padding and numbers.
const unsigned char kFill = 0xA5;

// Stops the run: a text of the plug-in is longer than any field it came from.
void checkBound(const QString& text, size_t field)
{
    // Each byte of a field gives at most one UTF-16 unit (a bad byte one
    // replacement character, a four-byte sequence two units).
    if (size_t(text.size()) > field)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    CVoyantaCtrl* ctrl = FuzzHost::controller();
    FuzzHost::Reader in(data, size);
    VoyantaGuardedMemory arena;

    const uint8_t kind = in.byte() % 3;
    const uint8_t codeSelector = in.byte();
    const int code = codeSelector < 0xF0 ? (codeSelector % 2 ? APP_NET_HTTP_RESPONSE_SUCCESS : codeSelector % 4)
                                         : in.int32();
    const int count = in.byte() % 33;

    int id = 0;
    void* pData = nullptr;
    if (kind == 0) {
        id = APP_NET_ORGANIZATION_QUERY_RESULT;
        auto* result = arena.record<app_net_organization_query_result>(kFill);
        in.fill(result->result, sizeof result->result);
        app_net_organization_list** tail = &result->list;
        for (int i = 0; i < count; ++i) {
            auto* node = arena.record<app_net_organization_list>(kFill);
            node->id = in.int32();
            in.fill(node->name, sizeof node->name);
            *tail = node;
            tail = &node->next;
        }
        *tail = nullptr;
        pData = result;
    } else if (kind == 1) {
        id = APP_NET_FRIEND_MEMBER_QUERY_RESULT;
        auto* result = arena.record<app_net_friend_query_result>(kFill);
        in.fill(result->result, sizeof result->result);
        app_net_friend_list** tail = &result->list;
        for (int i = 0; i < count; ++i) {
            auto* node = arena.record<app_net_friend_list>(kFill);
            node->id = in.int32();
            in.fill(node->name, sizeof node->name);
            in.fill(node->nick, sizeof node->nick);
            in.fill(node->icon_path, sizeof node->icon_path);
            *tail = node;
            tail = &node->next;
        }
        *tail = nullptr;
        pData = result;
    } else {
        id = APP_NET_MAIL_LIST_QUERY_RESULT;
        app_net_mail_message* first = nullptr;
        app_net_mail_message** tail = &first;
        for (int i = 0; i < count; ++i) {
            auto* node = arena.record<app_net_mail_message>(kFill);
            node->id = in.int32();
            node->uid = in.int32();
            in.fill(node->name, sizeof node->name);
            in.fill(node->phone, sizeof node->phone);
            node->userid = in.int32();
            node->isuser = in.int32();
            *tail = node;
            tail = &node->next;
        }
        *tail = nullptr;
        pData = first;
    }

    QMetaObject::invokeMethod(ctrl, "processAppNetMsg", Qt::DirectConnection,
                              Q_ARG(app_net_login_callback_message_id, app_net_login_callback_message_id(id)),
                              Q_ARG(app_net_http_response_code, app_net_http_response_code(code)), Q_ARG(void*, pData));
    FuzzHost::settle();

    // Groups and friends as the directory shows them, contacts as the
    // contacts screen does: never longer than their fields.
    for (QObject* object : ctrl->getMyList()) {
        auto* item = static_cast<CVoyantaMyList*>(object);
        const bool group = item->getUser_type() == QLatin1String("3");
        checkBound(item->getUser_name(),
                   group ? sizeof(app_net_organization_list::name) : sizeof(app_net_friend_list::nick));
        checkBound(item->getIcon_path(), sizeof(app_net_friend_list::icon_path));
    }
    if (auto* contacts = qobject_cast<CListModel*>(ctrl->voyantaPhoneBookListModel())) {
        for (int row = 0; row < contacts->rowCount(); ++row) {
            checkBound(contacts->text(row, 0), sizeof(app_net_mail_message::name));
            checkBound(contacts->text(row, 1), sizeof(app_net_mail_message::phone));
        }
    }

    // Friend answers add to the directory (only a group answer empties it):
    // keep it from growing without end.
    if (++inputs % 100 == 0) {
        ctrl->deleteAllMylist();
        FuzzHost::settle();
    }
    return 0;
}
