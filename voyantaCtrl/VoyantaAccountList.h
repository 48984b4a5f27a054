// The remembered account names ("voyanta.cfg" AccountList): ten slots, the
// latest login in slot 0, an empty slot ends the list. A value of the file
// comes back through a 20-byte buffer, so a name is kept in parts of at most
// 19 bytes: "name<slot>" holds the first part, "name<slot>.<n>" the rest.
// Pure functions; the controller reads and writes the file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace VoyantaAccountList {

constexpr int kSlots = 10;
// What one read returns: the buffer holds 19 bytes and the terminator.
constexpr int kPartBytes = 19;
constexpr int kMaxParts = 4;
// Every name of this length fits the parts (a cut at a character boundary
// leaves at least 16 bytes in a part).
constexpr int kMaxNameBytes = 64;

// The name can be stored and read back whole.
bool fits(const QString& name);

// The UTF-8 parts of `name`, each at most kPartBytes bytes and cut at a
// character boundary; an empty name gives one empty part.
QList<QByteArray> parts(const QString& name);

// A part after this one may follow: only a part cut short of a character
// boundary can be.
bool mayContinue(const QByteArray& part);

// The key of part `part` of slot `slot`: "name3", "name3.1", ...
QByteArray partKey(int slot, int part);

// The slots after `name` logged in: it moves to slot 0 and the names before
// it move down by one; a new name pushes every name down and the tenth is
// dropped. An entry that is `name` cut to one part (as names were stored
// before they were kept whole) is that name's old form: it goes.
QStringList movedToFront(const QStringList& names, const QString& name);

// The slots without slot 0: every name moves up, slot 9 becomes empty.
QStringList withoutFront(const QStringList& names);

} // namespace VoyantaAccountList
