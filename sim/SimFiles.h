// A full disk under chosen folders of the simulated car. voyanta-sim provides
// the C library's write calls itself (write, pwrite, writev, fallocate,
// copy_file_range, sendfile, mkdir; the names in SimClock.dynlist), so every
// writer in the process (the plug-in's picture copies, the speech service's
// recordings, Qt's files) meets the fault as the system reports it: a file
// under a full folder still opens, is renamed and removed, but takes no byte
// more (ENOSPC), and no folder is made there. Writes that the C library makes
// inside itself (stdio's buffers) do not come through here.
#pragma once

#include <QString>
#include <QStringList>

namespace SimFiles {

// Makes the file system under `folder` (an absolute path; the part of it that
// exists is taken by its real path) full, or gives its space back.
void setFull(const QString& folder, bool full);
// The folders full now, in the order they were made full.
QStringList fullFolders();
// Writes refused so far.
int refusedWrites();
// True when the process's write calls come through here.
bool active();

} // namespace SimFiles
