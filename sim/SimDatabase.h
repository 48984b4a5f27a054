// The message database as another process would hold it: the world's
// "database" section laid down under the root before the plug-in is loaded,
// and a write lock that a connection of the host takes and gives back.
//
//   "database": {
//     "file": "text",          the file holds this text: not a database
//     "sql": ["...", ...],     run on the database (made in WAL mode, as the service keeps it)
//     "locked": true           the write lock is held from before the plug-in starts
//   }
#pragma once

#include <QJsonObject>
#include <QString>

namespace SimDatabase {

// Applies the section of `world` under the root (VOYANTA_ROOT); false with
// the reason when it cannot (a statement that fails, a file not written).
bool prepare(const QJsonObject& world, QString* error);

// The write lock of the message database (BEGIN EXCLUSIVE on a connection
// of its own: readers go on, writers wait and give up).
bool lock();
// Gives it back; false when it was not held.
bool unlock();
bool locked();

} // namespace SimDatabase
