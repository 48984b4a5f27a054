// Chat push records (ids 0 to 5): an array of pointers to NUL-terminated UTF-8
// texts. The array carries no length; its first null pointer ends it, and no
// slot after that one is read. One decoder for every caller.
#pragma once

#include <QString>

#include "VoyantaCodes.h"

namespace VoyantaChatPush {

struct Record {
    // The kind was a chat kind and every slot that names the conversation
    // (the sender; for a group also its id) came before the end.
    bool usable = false;
    // Every slot the kind reads came before the end.
    bool complete = false;
    // Slots before the end, counted up to what the kind reads.
    int present = 0;
    // Slots the kind reads (0 for a kind that is not a chat kind).
    int needed = 0;

    VoyantaCodes::MsgKind kind = VoyantaCodes::MsgKind::Unknown;
    VoyantaCodes::UserType userType = VoyantaCodes::UserType::Unknown; // friend or group
    QString senderId;
    QString conversationId; // the sender for a friend, the group id for a group
    QString text;           // text kinds
    QString location;       // voice and picture kinds
    QString clipLength;     // voice kinds
};

// Slots a kind reads (slot n is the pointer at index n); 0 for other kinds.
int slotsNeeded(int kind);

// Decodes `record` for `kind`; a slot at or after the first null reads as
// absent (empty). A null record reads as one that ends at once.
Record decode(int kind, const void* record);

} // namespace VoyantaChatPush
