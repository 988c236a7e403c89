#include "backup/troca.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvona::troca {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool exists(const QString& path) {
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A rename is durable only once the folder holding the names is written out.
void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncParent(const QString& path) {
    syncFolder(QFileInfo(path).absolutePath());
}

bool renameTo(const QString& from, const QString& to, QString* why) {
    if (::rename(native(from).constData(), native(to).constData()) != 0) {
        if (why)
            *why =
                QStringLiteral("não foi possível renomear %1 para %2: %3").arg(from, to, systemText(errno));
        return false;
    }
    syncParent(to);
    return true;
}

// The two names exchanged in one step; false with errno EINVAL/ENOSYS when the file system cannot.
bool exchangeNames(const QString& a, const QString& b) {
#ifdef TARVONA_TEST_HOOKS
    if (qEnvironmentVariableIsSet("TARVONA_TESTE_SEM_EXCHANGE")) {
        errno = EINVAL;
        return false;
    }
#endif
    if (::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) != 0)
        return false;
    syncParent(a);
    return true;
}

bool exchangeUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

void removeTree(const QString& path) {
    if (exists(path))
        QDir(path).removeRecursively();
}

QString markPath(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(kMarkName));
}

constexpr char kMarkHeader[] = "tarvona: restauracao validada\n";

// The folder's identity on disk, which a rename keeps: the mark names the staging folder it was
// written in, so a mark that came from anywhere else (an archive, a copy, an older program) is
// never taken for this restore's.
QByteArray folderId(const QString& folder) {
    struct stat st;
    if (::lstat(native(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

QByteArray markText(const QString& folder) {
    return QByteArray(kMarkHeader) + "pasta " + folderId(folder) + "\nrestauracao " +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16) + "\nem " +
           QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + "\n";
}

// Only a mark the swap wrote for this very folder counts: a small regular file whose first lines
// say it was validated and name the folder it lies in.
bool hasMark(const QString& folder) {
    const QByteArray path = native(markPath(folder));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    char buf[512];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < qint64(sizeof buf))
        n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0)
        return false;
    const QByteArray text(buf, int(n));
    const QByteArray id = folderId(folder);
    return !id.isEmpty() && text.startsWith(kMarkHeader) && text.contains("\npasta " + id + "\n");
}

// A mark file that does not count is no data either.
void dropUntrustedMark(const QString& folder) {
    if (exists(markPath(folder)) && !hasMark(folder)) {
        if (!QFile::remove(markPath(folder)))
            QDir(markPath(folder)).removeRecursively();
    }
}

// Brings the swap as far as the folders show it went: a marked staging folder is put in place, the
// folder it replaced kept as D.anterior, the mark and D.descartada removed. False, with the data
// folder as it was, only when the one step that replaces the data folder fails.
bool advance(const QString& dir, QString* why) {
    const QString S = staging(dir), A = previous(dir), X = discarded(dir);
    // A mark in staging means the swap has not happened yet; after it the mark has travelled with
    // the folder and is found in D instead, so a second run skips this block.
    if (hasMark(S)) {
        if (exists(dir)) {
            step("troca");
            if (!exchangeNames(S, dir)) {
                const int error = errno;
                if (!exchangeUnsupported(error)) {
                    if (why)
                        *why = QStringLiteral("não foi possível trocar %1 por %2: %3")
                                   .arg(dir, S, systemText(error));
                    return false;
                }
                // Two renames: between them the data folder is missing, and the mark says what to do.
                if (exists(A)) {
                    // rename() does not replace a folder that has contents, so the older
                    // D.anterior has to give up its name before D can take it.
                    removeTree(X);
                    step("anterior");
                    if (!renameTo(A, X, why))
                        return false;
                }
                step("renomeia-dados");
                if (!renameTo(dir, A, why))
                    return false;
                step("renomeia-nova");
                if (!renameTo(S, dir, why)) {
                    renameTo(A, dir, nullptr);
                    return false;
                }
            }
        } else {
            // Reached when a crash fell between the two renames, or when there was no data folder
            // to begin with: only the second rename is left to do.
            step("renomeia-nova");
            if (!renameTo(S, dir, why))
                return false;
        }
    }
    // From here the restored folder is in place; what is left is tidying, done again by the next
    // recovery if it fails now.
    if (hasMark(dir)) {
        // After an exchange the staging name holds the replaced folder; after two renames it is
        // gone and D.anterior is already filled.
        if (exists(S)) {
            if (exists(A)) {
                removeTree(X);
                step("anterior");
                // Still a success, as the restored folder is in place; the mark stays, and that is
                // what brings recover() back here.
                if (!renameTo(A, X, nullptr))
                    return true;
            }
            step("guarda");
            if (!renameTo(S, A, nullptr))
                return true;
        }
        // The mark goes last. Were it removed while the staging name still held the replaced
        // folder, recover() would take that folder for an unfinished restore and delete the
        // previous data.
        step("desmarca");
        QFile::remove(QDir(dir).filePath(QLatin1String(kMarkName)));
        syncFolder(dir);
    }
    if (exists(X) && exists(dir)) {
        step("descarte");
        removeTree(X);
    }
    return true;
}

// Every file and folder below `folder` written out before the mark makes it count.
void syncTree(const QString& folder) {
    // Links are left out so the walk stays inside the folder; contents are synced before the
    // folder that lists them.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            syncTree(e.absoluteFilePath());
        } else if (e.isFile()) {
            const int fd = ::open(native(e.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
    }
    syncFolder(folder);
}

// Merges `from` into `to`: a file or link name already present in `to` is left as it is, and
// folders present on both sides are merged one level down. The first failure stops the copy, with
// what was copied so far left in place.
bool copyTree(const QString& from, const QString& to, bool top, QString* why) {
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        // Only the top level has a lock and a mark of its own; the same names deeper down are
        // copied like other files. A copied mark would declare the staging folder complete too
        // early.
        if (top && (name == QLatin1String(kFolderLockName) || name == QLatin1String(kMarkName)))
            continue;
        const QString target = QDir(to).filePath(name);
        if (e.isSymLink()) {
            if (exists(target))
                continue;
            char link[4096];
            const ssize_t n = ::readlink(native(e.absoluteFilePath()).constData(), link, sizeof link - 1);
            if (n < 0 || ::symlink(QByteArray(link, int(n)).constData(), native(target).constData()) != 0) {
                if (why)
                    *why = QStringLiteral("não foi possível copiar o link %1: %2")
                               .arg(e.absoluteFilePath(), systemText(errno));
                return false;
            }
        } else if (e.isDir()) {
            if (!exists(target) && ::mkdir(native(target).constData(), 0700) != 0) {
                if (why)
                    *why = QStringLiteral("não foi possível criar a pasta %1: %2")
                               .arg(target, systemText(errno));
                return false;
            }
            // The staging folder has something else under this name, a file or a link; it wins and
            // the source's sub-folder is skipped.
            if (!QFileInfo(target).isDir() || QFileInfo(target).isSymLink())
                continue;
            if (!copyTree(e.absoluteFilePath(), target, false, why))
                return false;
            // Set after the contents are in, because a folder without write permission could not
            // be filled.
            QFile::setPermissions(target, e.permissions());
        } else if (e.isFile()) {
            if (exists(target))
                continue;
            QFile source(e.absoluteFilePath());
            if (!source.copy(target)) {
                if (why)
                    *why = QStringLiteral("não foi possível copiar %1 para %2: %3")
                               .arg(e.absoluteFilePath(), target, source.errorString());
                return false;
            }
            QFile copy(target);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(e.lastModified(), QFileDevice::FileModificationTime);
        }
        // Sockets, pipes and devices are not data.
    }
    return true;
}

} // namespace

QString staging(const QString& dir) {
    return dir + QStringLiteral(".restaurando");
}
QString previous(const QString& dir) {
    return dir + QStringLiteral(".anterior");
}
QString discarded(const QString& dir) {
    return dir + QStringLiteral(".descartada");
}

QString canonicalFolder(const QString& dir) {
    // Renaming a symbolic link would move the link and not the folder behind it, and the sibling
    // names would land beside the link.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dir).absolutePath()) : canonical;
}

bool markComplete(const QString& S, QString* why) {
    // Whatever lies under the mark's name did not come from this swap.
    dropUntrustedMark(S);
    QFile mark(markPath(S));
    const QByteArray text = markText(S);
    if (!mark.open(QIODevice::WriteOnly) || mark.write(text) != text.size() || !mark.flush() ||
        ::fsync(mark.handle()) != 0) {
        if (why)
            *why = QStringLiteral("não foi possível gravar %1: %2").arg(mark.fileName(), mark.errorString());
        mark.close();
        mark.remove();
        return false;
    }
    mark.close();
    syncFolder(S);
    return true;
}

void step([[maybe_unused]] const char* name) {
#ifdef TARVONA_TEST_HOOKS
    static const QByteArray wanted = qgetenv("TARVONA_TESTE_ETAPA");
    if (!wanted.isEmpty() && wanted == name)
        ::raise(SIGKILL);
#endif
}

Outcome recover(const QString& dir) {
    const QString S = staging(dir), A = previous(dir), X = discarded(dir);
    const bool haveDir = exists(dir);
    if (!exists(S) && !(haveDir && (exists(markPath(dir)) || exists(X))))
        return {};
    // A process working on the folders holds their locks: its swap is its own to finish.
    QString why;
    std::shared_ptr<FolderLock> lockD, lockS;
    if (haveDir && !(lockD = FolderLock::take(dir, &why)))
        return {};
    if (exists(S) && !(lockS = FolderLock::take(S, &why)))
        return {};
    if (hasMark(S) || hasMark(dir)) {
        if (!advance(dir, &why))
            return {
                Outcome::Failed,
                QStringLiteral("Uma restauração de back-up foi interrompida e não pôde ser concluída:\r%1")
                    .arg(why)};
        return {
            Outcome::Finished,
            QStringLiteral("Uma restauração de back-up foi interrompida depois de gravada por inteiro e foi "
                           "concluída agora: a pasta de dados %1 é a restaurada; a anterior está em %2.")
                .arg(QDir::toNativeSeparators(dir), QDir::toNativeSeparators(A))};
    }
    if (exists(S)) {
        // Never complete, never in place: the data folder is as it was.
        QDir(S).removeRecursively();
        syncParent(S);
        if (haveDir)
            return {Outcome::Undone,
                    QStringLiteral("Uma restauração de back-up interrompida foi desfeita: a pasta "
                                   "de dados %1 ficou como estava.")
                        .arg(QDir::toNativeSeparators(dir))};
        return {};
    }
    if (haveDir && exists(X))
        removeTree(X);
    if (haveDir)
        dropUntrustedMark(dir);
    return {};
}

StagedRestore::StagedRestore(const QString& dir) : m_dir(canonicalFolder(dir)) {}

// A restore given up by an exception leaves no staging folder for the next start to undo.
StagedRestore::~StagedRestore() {
    abandon();
}

bool StagedRestore::begin(QString* why) {
    // recover() takes and releases the same locks, so it comes before this object takes its own.
    const Outcome earlier = recover(m_dir);
    if (earlier.kind == Outcome::Failed) {
        *why = earlier.text;
        return false;
    }
    // With no data folder there is nothing to lock, and m_lock stays empty; swapIn() relies on
    // that to tell the two cases apart.
    if (exists(m_dir) && !(m_lock = FolderLock::take(m_dir, why)))
        return false;
    const QString S = staging(m_dir);
    if (exists(S)) {
        // Left by recover(): another process is restoring into it now.
        if (!(m_stagingLock = FolderLock::take(S, why)))
            return false;
        m_stagingLock.reset();
        QDir(S).removeRecursively();
    }
    if (!QDir().mkpath(QFileInfo(S).absolutePath()) || ::mkdir(native(S).constData(), 0700) != 0) {
        *why = QStringLiteral("não foi possível criar a pasta %1: %2").arg(S, systemText(errno));
        return false;
    }
    m_stagingLock = FolderLock::take(S, why);
    if (!m_stagingLock) {
        QDir(S).removeRecursively();
        return false;
    }
    return true;
}

bool StagedRestore::carry(QString* why) {
    if (!exists(m_dir))
        return true;
    return copyTree(m_dir, staging(m_dir), true, why);
}

bool StagedRestore::swapIn(QString* why) {
    const QString S = staging(m_dir);
    syncTree(S);
    step("marca");
    if (!markComplete(S, why))
        return false;
    if (!advance(m_dir, why)) {
        // Not in place: without the mark no later recovery puts it there either.
        QFile::remove(QDir(S).filePath(QLatin1String(kMarkName)));
        if (!exists(m_dir) && exists(previous(m_dir)))
            renameTo(previous(m_dir), m_dir, nullptr);
        if (!exists(previous(m_dir)) && exists(discarded(m_dir)))
            renameTo(discarded(m_dir), previous(m_dir), nullptr);
        return false;
    }
    m_swapped = true;
    // The program's lock follows the data folder's name.
    if (m_lock)
        m_lock->exchange(*m_stagingLock);
    else
        m_lock.swap(m_stagingLock);
    return true;
}

bool StagedRestore::swapBack(QString* why) {
    if (!m_swapped)
        return true;
    const QString A = previous(m_dir);
    const QString refused = m_dir + QStringLiteral(".recusada");
    // D.recusada is a passing name: cleared here so the rename can succeed, and removed with the
    // restored folder in it once D is back.
    removeTree(refused);
    if (!exchangeNames(A, m_dir)) {
        if (!exchangeUnsupported(errno)) {
            *why = QStringLiteral("não foi possível trocar %1 por %2: %3").arg(m_dir, A, systemText(errno));
            return false;
        }
        if (!renameTo(m_dir, refused, why))
            return false;
        if (!renameTo(A, m_dir, why)) {
            renameTo(refused, m_dir, nullptr);
            return false;
        }
    } else if (!renameTo(A, refused, why)) {
        return false;
    }
    if (m_stagingLock)
        m_lock->exchange(*m_stagingLock);
    m_swapped = false;
    m_stagingLock.reset();
    removeTree(refused);
    return true;
}

void StagedRestore::abandon() {
    // After a swap the staging name can still hold the replaced folder, if its rename to
    // D.anterior failed; removing it would destroy the previous data.
    if (m_swapped)
        return;
    m_stagingLock.reset();
    removeTree(staging(m_dir));
}

} // namespace tarvona::troca
