// A model of a power cut for the configuration files, the counterpart of
// PowerCutVfs.h for files written with plain system calls.
//
// In the process under test, install() starts watching the configuration
// folder: opening one of its files for writing marks the file's inode as
// holding unsynced data, and a sync records the file's content at that moment
// as what the disk keeps (powercut_file_hooks.cpp puts itself in front of the
// C library's open and fsync calls to see them). Files there when the
// checking process calls begin() count as synced. After the process was killed, rollBack() gives each file
// of the folder what the disk would hold after a power cut at that moment:
// its content at its last sync, or nothing at all (an empty file, as a
// journalling file system leaves a file whose data never reached the disk)
// when it was written since or never synced.
//
// Not modelled: the durability of directory entries (a rename counts as
// done), data that the file system happens to have written without a sync.
#pragma once

#include <QString>

namespace PowerCutFiles {

// In the checking process, before each start of the process under test:
// what the folder holds now is on the disk (recorded as synced).
bool begin(const QString& undoDir, const QString& watchedDir);

// In the process under test, before the plug-in starts.
bool install(const QString& undoDir, const QString& watchedDir);

// In the checking process: applies the records of `undoDir` to the files of
// `watchedDir` and removes the records. Returns the number of files whose
// content changed, or -1 with `error` set.
int rollBack(const QString& undoDir, const QString& watchedDir, QString* error);

// Throws the records away (a plain kill: nothing is lost).
void discard(const QString& undoDir);

// Called by the hooks, with the real calls already made (opened) or about to
// be made (sync).
void noteOpenedForWriting(int fd);
void noteSync(int fd);

} // namespace PowerCutFiles
