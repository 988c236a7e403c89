#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Pieces of the archive format that need no file: constants, volume names, file dates,
// percentages and the mapping between paths here and the names stored in archives.
namespace tarvona::archive {

constexpr int kBlockSize = 16384;
// One more block plus room for the markers around it must fit before a block is begun.
constexpr int kVolumeMargin = kBlockSize + 100;
// Smallest volume limit that lets a continuation volume take a block after its segment marker;
// anything smaller asks for new volumes forever.
constexpr int kMinVolumeSize = kVolumeMargin + 4 + 1;
// Longest stored name a reader accepts; longer ones only come from damaged archives.
constexpr int kMaxNameLength = 32767;
// Largest file-ID list a reader takes: about 80 thousand files, far beyond any data folder.
constexpr int kMaxFileList = 8 << 20;

inline constexpr char kSegmentMarker[4] = {'E', 'C', '2', '\0'};
inline constexpr char kFileListName[] = "FILE:LIST";
inline constexpr char kNextDisk[] = "NEXT:DISK";
inline constexpr char kStreamName[] = ":STREAM";

// "002" for 2; only the last three digits of larger numbers ("000" for 1000).
QString diskNumberText(int disk);
// A volume's name: the archive's name with its extension replaced by the volume's number text.
QString volumeName(const QString& archiveName, const QString& numberText);

// Local time packed as date << 16 | time, two-second resolution, clamped to 1980..2107.
quint32 toDosDateTime(const QDateTime& moment);
// Invalid when the value holds no real date (damaged archives).
QDateTime fromDosDateTime(quint32 value);

// done / total as a whole percentage, halves to even; 100 when there is nothing to do.
int percentage(quint32 done, quint32 total);

// Names inside archives are Windows paths: the root of this file system stands as drive c:,
// and every name keeps its own case (file names here are case-sensitive).
QString storedName(const QString& absolutePath);

// Where a stored name goes on restore; nullopt when the name cannot name a file below the
// destination (empty, "..", NUL characters).
std::optional<QString> restoreTarget(const QString& stored, const QString& restorePath, bool fullPath);

// Windows wildcards over one name: '*' and '?', and a pattern ending in ".*" also matches
// names without that extension, so "*.*" matches every file. Case-sensitive.
bool wildcardMatch(QStringView pattern, QStringView name);

} // namespace tarvona::archive
