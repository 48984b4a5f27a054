#include "VoyantaChatPush.h"

namespace VoyantaChatPush {

namespace {

// Slot of each field by kind, -1 where the kind has none.
struct Layout {
    int needed;
    int conversation; // slot of the conversation id
    int text;
    int location;
    int clipLength;
    VoyantaCodes::MsgKind kind;
    VoyantaCodes::UserType userType;
};

using VoyantaCodes::MsgKind;
using VoyantaCodes::UserType;
const Layout kLayouts[] = {
    {2, 0, 1, -1, -1, MsgKind::Text, UserType::Friend},    // 0 text from a friend
    {4, 3, 1, -1, -1, MsgKind::Text, UserType::Group},     // 1 text in a group
    {4, 0, -1, 2, 3, MsgKind::Voice, UserType::Friend},    // 2 voice clip from a friend
    {5, 2, -1, 3, 4, MsgKind::Voice, UserType::Group},     // 3 voice clip in a group
    {3, 0, -1, 2, -1, MsgKind::Picture, UserType::Friend}, // 4 picture from a friend
    {4, 2, -1, 3, -1, MsgKind::Picture, UserType::Group},  // 5 picture in a group
};

const Layout* layoutOf(int kind)
{
    if (kind < 0 || kind >= int(sizeof kLayouts / sizeof kLayouts[0]))
        return nullptr;
    return &kLayouts[kind];
}

} // namespace

int slotsNeeded(int kind)
{
    const Layout* layout = layoutOf(kind);
    return layout ? layout->needed : 0;
}

Record decode(int kind, const void* record)
{
    Record out;
    const Layout* layout = layoutOf(kind);
    if (!layout)
        return out;
    out.needed = layout->needed;
    out.kind = layout->kind;
    out.userType = layout->userType;

    QString texts[5];
    const auto* pointers = static_cast<const char* const*>(record);
    // Walk in order and stop at the first null: the record ends there.
    while (pointers && out.present < layout->needed && pointers[out.present]) {
        texts[out.present] = QString::fromUtf8(pointers[out.present]);
        ++out.present;
    }
    auto field = [&](int slot) { return slot >= 0 && slot < out.present ? texts[slot] : QString(""); };
    out.complete = out.present == layout->needed;
    out.usable = out.present > 0 && out.present > layout->conversation;
    out.senderId = field(0);
    out.conversationId = field(layout->conversation);
    out.text = field(layout->text);
    out.location = field(layout->location);
    out.clipLength = field(layout->clipLength);
    return out;
}

} // namespace VoyantaChatPush
