#pragma once

#include <QString>

#include <memory>

namespace tarvona {

// The lock file inside a folder: its name, never archived nor restored.
inline constexpr char kFolderLockName[] = ".tarvona.lock";
QString folderLockPath(const QString& folder);

// An advisory lock (flock) on the lock file inside a folder. The program holds one on its data
// folder for its whole life; the backup window and every tarvona-backup command take the same one
// before they read or replace the folder. The lock belongs to the folder itself, so every
// spelling of it (a symbolic link, a relative path, a trailing slash) finds the same lock.
// Within one process the same folder gives the same lock: the window shares the program's.
class FolderLock : public std::enable_shared_from_this<FolderLock> {
public:
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The lock of `folder`, already held or taken now; nullptr when another process holds it or
    // the lock file cannot be made, with the reason in Portuguese in `why` (`inUse` tells the first
    // case apart). A folder whose lock file cannot be created (not ours to write) and does not exist
    // is locked by nobody: `absentOk` then gives an empty lock instead of failing.
    static std::shared_ptr<FolderLock> take(const QString& folder, QString* why, bool absentOk = false,
                                            bool* inUse = nullptr);

    // Swaps what the two objects lock. After two folders exchanged names, the object the program
    // holds for its data folder thus goes on locking whatever is now under that name.
    void exchange(FolderLock& other);

private:
    FolderLock() = default;
    void forget();

    int m_fd = -1;
    quint64 m_dev = 0;
    quint64 m_ino = 0;
};

} // namespace tarvona
