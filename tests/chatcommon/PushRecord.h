// A chat push record as the platform hands it over: an array of pointers to
// texts, ended by a null.
#pragma once

#include <QByteArray>
#include <QList>

#include <vector>

namespace {

// Chat push record: pointers to texts, null where a slot is null, then the
// null that ends the record. Slots up to `slotCount` that `texts` leaves out are
// empty texts (five: the most a kind reads); with 0, the record is `texts`
// and its null only.
struct PushRecord {
    explicit PushRecord(const QList<QByteArray>& texts, const QList<int>& nullSlots = {}, int slotCount = 5)
    {
        storage = texts;
        while (storage.size() < slotCount)
            storage << QByteArray();
        for (int i = 0; i < storage.size(); ++i)
            pointers.push_back(nullSlots.contains(i) ? nullptr : storage[i].constData());
        pointers.push_back(nullptr);
    }
    void* data() { return pointers.data(); }
    QList<QByteArray> storage;
    std::vector<const char*> pointers;
};

} // namespace
