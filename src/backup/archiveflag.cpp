/*
 * Tells whether a file changed since its last backup by comparing a recorded time and size with
 * its present ones. The backup takes the stamp before reading the file and records it once the
 * archive is complete, so a change in between leaves the flag set.
 */
#include "backup/archiveflag.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace tarvona::archive {
namespace {

constexpr char kAttr[] = "user.tarvona.archived";

QByteArray stampText(const FileStamp& s) {
    return QByteArray::number(s.mtimeNs) + ':' + QByteArray::number(s.size);
}

} // namespace

FileStamp fileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

bool archiveFlagSet(const QString& path) {
    char buf[64];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), kAttr, buf, sizeof buf);
    // An error, such as no attribute or a value longer than the buffer, counts as set, as does an
    // empty value.
    if (n <= 0)
        return true;
    return QByteArray(buf, int(n)) != stampText(fileStamp(path));
}

bool clearArchiveFlag(const QString& path, const FileStamp& stamp) {
    const QByteArray text = stampText(stamp);
    return ::setxattr(QFile::encodeName(path).constData(), kAttr, text.constData(), size_t(text.size()), 0) ==
           0;
}

void setArchiveFlag(const QString& path) {
    ::removexattr(QFile::encodeName(path).constData(), kAttr);
}

} // namespace tarvona::archive
