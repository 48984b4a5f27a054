/*
 * Turns answers and pushes into the C structures that a client reads through a single data
 * pointer. Each block comes from allocate(), which records it in the NativeRecord, so the pointer
 * and everything reachable from it live as long as that object. Texts are either copied whole into
 * their own block or fitted into fixed-width fields on UTF-8 character borders.
 */
#include "NetRecords.h"

#include "app_net.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstdlib>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcAppNet)

namespace AppNet {

namespace {
// Chat pushes carry at least this many slots; unused ones are empty texts, so
// a client reading a slot its kind does not fill still reads valid memory.
constexpr int kMinPushSlots = 5;
} // namespace

// Frees the flat block list without following any next pointers, so the order of the nodes does
// not matter.
NativeRecord::~NativeRecord()
{
    for (void* block : m_blocks)
        std::free(block);
}

// The zero fill is relied on: it ends each linked list and terminates the texts made by
// copyText().
void* NativeRecord::allocate(size_t size)
{
    void* block = std::calloc(1, size);
    if (!block)
        std::abort(); // nothing sensible to answer without memory
    m_blocks.push_back(block);
    return block;
}

// An empty or null text still gets a block of one zero byte, so the result is never a null
// pointer.
const char* NativeRecord::copyText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    char* block = static_cast<char*>(allocate(static_cast<size_t>(utf8.size()) + 1));
    std::memcpy(block, utf8.constData(), static_cast<size_t>(utf8.size()));
    return block;
}

// Returns false when the text was cut. The field size must be at least 1, as the last byte is kept
// for the terminator. With a field of 4, "abé" takes 4 bytes, so n starts at 3; byte 3 is a
// continuation byte, n drops to 2 and "ab" is stored.
bool copyUtf8Field(char* field, size_t fieldSize, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    size_t n = static_cast<size_t>(utf8.size());
    bool whole = true;
    if (n > fieldSize - 1) {
        whole = false;
        n = fieldSize - 1;
        // Step back over continuation bytes to the start of the cut character.
        while (n > 0 && (static_cast<unsigned char>(utf8.at(static_cast<int>(n))) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, utf8.constData(), n);
    field[n] = '\0';
    return whole;
}

// The warning names the field and the id but leaves the text out of the log.
static void fitField(char* field, size_t size, const QString& text, const char* what, qint32 id)
{
    if (!copyUtf8Field(field, size, text))
        qCWarning(lcAppNet).noquote() << "app-net: record field" << what << "of" << id << "cut to" << (size - 1)
                                      << "bytes";
}

void NativeRecord::buildAnswer(const Answer& answer, NativeRecord* out)
{
    switch (answer.shape) {
    case Answer::Nothing: out->m_data = nullptr; return;
    case Answer::Text: {
        auto* rec = static_cast<app_net_result*>(out->allocate(sizeof(app_net_result)));
        rec->result = out->copyText(answer.text);
        out->m_data = rec;
        return;
    }
    case Answer::Organizations: {
        auto* rec = static_cast<app_net_organization_query_result*>(
            out->allocate(sizeof(app_net_organization_query_result)));
        fitField(rec->result, sizeof rec->result, answer.text, "result", answer.id);
        // The tail is the address of the link to fill next: first the record's list, then each
        // node's next. Nodes keep the order of the answer, and with no groups the list stays null.
        app_net_organization_list** tail = &rec->list;
        for (const Group& g : answer.groups) {
            auto* node = static_cast<app_net_organization_list*>(out->allocate(sizeof(app_net_organization_list)));
            node->id = g.id;
            fitField(node->name, sizeof node->name, g.name, "group name", g.id);
            *tail = node;
            tail = &node->next;
        }
        out->m_data = rec;
        return;
    }
    case Answer::Friends: {
        auto* rec = static_cast<app_net_friend_query_result*>(out->allocate(sizeof(app_net_friend_query_result)));
        fitField(rec->result, sizeof rec->result, answer.text, "result", answer.id);
        app_net_friend_list** tail = &rec->list;
        for (const Friend& f : answer.friends) {
            auto* node = static_cast<app_net_friend_list*>(out->allocate(sizeof(app_net_friend_list)));
            node->id = f.id;
            fitField(node->name, sizeof node->name, f.name, "friend name", f.id);
            fitField(node->nick, sizeof node->nick, f.nick, "friend nick", f.id);
            fitField(node->icon_path, sizeof node->icon_path, f.icon, "friend icon", f.id);
            *tail = node;
            tail = &node->next;
        }
        out->m_data = rec;
        return;
    }
    // There is no leading record here: the data pointer is the first node itself, or null when
    // there are no contacts.
    case Answer::Contacts: {
        app_net_mail_message* first = nullptr;
        app_net_mail_message** tail = &first;
        for (const Contact& c : answer.contacts) {
            auto* node = static_cast<app_net_mail_message*>(out->allocate(sizeof(app_net_mail_message)));
            node->id = c.id;
            node->uid = c.uid;
            fitField(node->name, sizeof node->name, c.name, "contact name", c.id);
            fitField(node->phone, sizeof node->phone, c.phone, "contact phone", c.id);
            node->userid = c.userid;
            node->isuser = c.isuser;
            *tail = node;
            tail = &node->next;
        }
        out->m_data = first;
        return;
    }
    }
}

// The id selects the layout: a bare text, a result record, or an array of text pointers. A missing
// slot text becomes an empty one.
void NativeRecord::buildPush(int id, const QStringList& slotTexts, NativeRecord* out)
{
    if (id == APP_NET_MQTT_SEND2CAR) {
        out->m_data = const_cast<char*>(out->copyText(slotTexts.value(0)));
        return;
    }
    if (id == APP_NET_MQTT_FLOW_WARNING || id == APP_NET_MQTT_FLOW_LIMIT) {
        auto* rec = static_cast<app_net_result*>(out->allocate(sizeof(app_net_result)));
        rec->result = out->copyText(slotTexts.value(0));
        out->m_data = rec;
        return;
    }
    // Two texts give count 5: slots 0 and 1 are filled, 2 to 4 hold empty texts, and a sixth
    // pointer is the closing null. Seven texts give eight pointers.
    const int count = qMax(kMinPushSlots, slotTexts.size());
    auto** slotArray = static_cast<const char**>(out->allocate(sizeof(const char*) * static_cast<size_t>(count + 1)));
    for (int i = 0; i < count; ++i)
        slotArray[i] = out->copyText(slotTexts.value(i));
    slotArray[count] = nullptr;
    out->m_data = slotArray;
}

} // namespace AppNet
