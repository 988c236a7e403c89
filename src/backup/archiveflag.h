#pragma once

#include <QString>

namespace tarvona::archive {

// Stand-in for the Windows archive attribute: clearing it records the file's modification time
// and size in the extended attribute "user.tarvona.archived"; the attribute counts as set while
// that record is missing or no longer matches the file. Where extended attributes cannot be
// written (file system without them, read-only file) it stays set, so an incremental backup
// takes the file again rather than missing it.
struct FileStamp {
    qint64 mtimeNs = 0;
    qint64 size = -1;
};

FileStamp fileStamp(const QString& path);
bool archiveFlagSet(const QString& path);
// Clears the flag for the file as it was when `stamp` was taken.
bool clearArchiveFlag(const QString& path, const FileStamp& stamp);
void setArchiveFlag(const QString& path);

} // namespace tarvona::archive
