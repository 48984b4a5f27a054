#include "VoyantaAccountList.h"

namespace VoyantaAccountList {

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// `names` as exactly kSlots entries.
QStringList padded(QStringList names)
{
    while (names.size() < kSlots)
        names.append(QString(QLatin1String("")));
    return names.mid(0, kSlots);
}

// The one-part form of a name longer than a part.
QString legacyCut(const QString& name)
{
    const QList<QByteArray> all = parts(name);
    return all.size() > 1 ? QString::fromUtf8(all.first()) : QString();
}

} // namespace

bool fits(const QString& name)
{
    return name.toUtf8().size() <= kMaxNameBytes;
}

QList<QByteArray> parts(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    QList<QByteArray> out;
    int at = 0;
    while (at < bytes.size()) {
        int end = qMin(at + kPartBytes, int(bytes.size()));
        if (end < bytes.size()) {
            while (end > at && isContinuationByte(bytes.at(end)))
                --end;
            if (end == at) // no boundary in reach: not UTF-8 we wrote
                end = at + kPartBytes;
        }
        out.append(bytes.mid(at, end - at));
        at = end;
    }
    if (out.isEmpty())
        out.append(QByteArray());
    return out;
}

bool mayContinue(const QByteArray& part)
{
    // A character is at most 4 bytes: a part that had to stop earlier at a
    // boundary still holds at least kPartBytes - 3.
    return part.size() >= kPartBytes - 3;
}

QByteArray partKey(int slot, int part)
{
    QByteArray key = QByteArray("name") + QByteArray::number(slot);
    if (part > 0)
        key += '.' + QByteArray::number(part);
    return key;
}

QStringList movedToFront(const QStringList& names, const QString& name)
{
    QStringList list = padded(names);
    const QString oldForm = legacyCut(name);
    if (!oldForm.isEmpty()) {
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i) == oldForm) {
                list.removeAt(i);
                list.append(QString(QLatin1String("")));
            }
        }
    }
    // The last slot holding the name is the one that moves (the list is
    // searched from its end).
    int found = -1;
    for (int i = list.size() - 1; i >= 0; --i) {
        if (!list.at(i).isEmpty() && list.at(i) == name) {
            found = i;
            break;
        }
    }
    if (found >= 0)
        list.removeAt(found);
    else
        list.removeLast();
    list.prepend(name);
    return list;
}

QStringList withoutFront(const QStringList& names)
{
    QStringList list = padded(names);
    list.removeFirst();
    list.append(QString(QLatin1String("")));
    return list;
}

} // namespace VoyantaAccountList
