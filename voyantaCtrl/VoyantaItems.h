// Releasing the item objects of a list handed to QML.
#pragma once

#include <QList>

// QML may still hold its last copy of the list until it re-reads it, so the
// items go only once control returns to the event loop.
template <typename T>
void releaseListItems(QList<T*>& list)
{
    for (T* item : qAsConst(list))
        item->deleteLater();
    list.clear();
}
