// Releasing the item objects of a list handed to QML.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace VoyantaItemsDetail {

// Deletes the items that still exist when it is deleted itself.
class ReleasedItems : public QObject
{
public:
    explicit ReleasedItems(QList<QPointer<QObject>> items) : m_items(std::move(items)) {}
    ~ReleasedItems() override
    {
        for (const QPointer<QObject>& item : qAsConst(m_items))
            delete item.data();
    }

private:
    QList<QPointer<QObject>> m_items;
};

} // namespace VoyantaItemsDetail

// QML may still hold its last copy of the list until it re-reads it, so the
// items go only once control returns to the event loop: all of them with one
// deferred deletion (one posted event per item would cost an allocation and
// a wake-up of the event loop each, a list of thousands many milliseconds).
template <typename T>
void releaseListItems(QList<T*>& list)
{
    if (list.isEmpty())
        return;
    QList<QPointer<QObject>> items;
    items.reserve(list.size());
    for (T* item : qAsConst(list))
        items.append(item);
    (new VoyantaItemsDetail::ReleasedItems(std::move(items)))->deleteLater();
    list.clear();
}
