// A model of a power cut for the database file, on top of SQLite's own file
// layer.
//
// A killed process loses nothing the kernel already has: every write() it
// made is in the page cache and reaches the disk later. A power cut loses all
// that was written but not yet synced. To model that, the process under test
// installs this layer as SQLite's default (the plug-in's database service
// then writes through it without knowing): before every write or truncation
// of a database or write-ahead-log file it appends the bytes about to be
// overwritten to an undo log beside the root, and a sync of the file empties
// that file's undo log. After the process was killed, rollBack() puts every
// unsynced byte back: the files are then what the disk would hold after the
// power went at that moment (the shared-memory index, never durable, goes
// too). What is synced survives; what is not, is gone.
//
// Not modelled: writes reordered or torn inside one sync interval, and the
// durability of directory entries.
#pragma once

#include <QString>

namespace PowerCutVfs {

// In the process under test, before the database is opened. With
// `dropSyncs` every sync is reported done but neither syncs nor empties the
// undo log: what a storage that ignores syncs would keep (a negative check).
bool install(const QString& undoDir, bool dropSyncs);

// In the checking process, after the process under test is gone: applies the
// undo logs of `undoDir` to the files of `dataDir`, newest first, removes the
// shared-memory index and the logs. Returns the number of writes undone, or
// -1 with `error` set.
int rollBack(const QString& undoDir, const QString& dataDir, QString* error);

// Throws the undo logs away (a plain kill: nothing is lost).
void discard(const QString& undoDir);

} // namespace PowerCutVfs
