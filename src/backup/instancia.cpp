#include "backup/instancia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvona {
namespace {

// The locks this process holds, by the lock file's identity: a second flock on another descriptor
// of the same file would wait on ourselves.
using Key = std::pair<quint64, quint64>;
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<Key, std::weak_ptr<FolderLock>>& registry() {
    static std::map<Key, std::weak_ptr<FolderLock>> r;
    return r;
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString folderLockPath(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(kFolderLockName));
}

FolderLock::~FolderLock() {
    forget();
}

void FolderLock::forget() {
    if (m_fd < 0)
        return;
    {
        std::lock_guard<std::mutex> g(registryMutex());
        // The entry goes only if its object has expired: after exchange or a new take the same key
        // may point to a live lock.
        auto it = registry().find({m_dev, m_ino});
        if (it != registry().end() && it->second.expired())
            registry().erase(it);
    }
    // Closing the last descriptor releases the lock; the file stays, so that nobody can lock a
    // file about to disappear while another process locks its successor.
    ::close(m_fd);
    m_fd = -1;
}

std::shared_ptr<FolderLock> FolderLock::take(const QString& folder, QString* why, bool absentOk,
                                             bool* inUse) {
    if (inUse)
        *inUse = false;
    const QString path = folderLockPath(folder);
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int createError = fd < 0 ? errno : 0;
    const bool refused = createError == EACCES || createError == EROFS || createError == EPERM;
    if (refused)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // When the read-only try finds no file, the cause is the refused creation, not the missing file.
        const int error = refused && errno == ENOENT ? createError : errno;
        if (absentOk && error != ELOOP && !QFileInfo::exists(path) && QFileInfo(folder).isDir())
            return std::shared_ptr<FolderLock>(new FolderLock);
        if (why)
            *why = refused && errno == ENOENT
                       ? QStringLiteral("a pasta %1 não permite gravar (%2): o Tarvona precisa criar nela a "
                                        "trava %3; dê ao usuário permissão de escrita na pasta ou use outra "
                                        "pasta de dados")
                             .arg(QDir::toNativeSeparators(folder), systemText(error),
                                  QLatin1String(kFolderLockName))
                       : QStringLiteral("não foi possível criar a trava %1: %2").arg(path, systemText(error));
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("%1 não é um arquivo de trava").arg(path);
        return nullptr;
    }
    const Key key{quint64(st.st_dev), quint64(st.st_ino)};
    std::lock_guard<std::mutex> g(registryMutex());
    if (auto it = registry().find(key); it != registry().end())
        if (auto held = it->second.lock()) {
            ::close(fd);
            return held;
        }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (inUse)
            *inUse = error == EWOULDBLOCK;
        if (why)
            *why = error == EWOULDBLOCK
                       ? QStringLiteral("o Tarvona está aberto com a pasta %1, ou outro tarvona-backup "
                                        "trabalha nela")
                             .arg(QDir::toNativeSeparators(folder))
                       : QStringLiteral("não foi possível travar %1: %2").arg(path, systemText(error));
        return nullptr;
    }
    std::shared_ptr<FolderLock> lock(new FolderLock);
    lock->m_fd = fd;
    lock->m_dev = key.first;
    lock->m_ino = key.second;
    registry()[key] = lock;
    return lock;
}

void FolderLock::exchange(FolderLock& other) {
    // The registry must follow the swap under the same mutex, or take would return the object that
    // now locks the other folder.
    std::lock_guard<std::mutex> g(registryMutex());
    std::swap(m_fd, other.m_fd);
    std::swap(m_dev, other.m_dev);
    std::swap(m_ino, other.m_ino);
    if (m_fd >= 0)
        registry()[{m_dev, m_ino}] = weak_from_this();
    if (other.m_fd >= 0)
        registry()[{other.m_dev, other.m_ino}] = other.weak_from_this();
}

} // namespace tarvona
