// libFuzzer target for the archive reader: any bytes, read as an archive from a stream, must end
// in a result or a raised failure, never in a crash, an overrun or a write outside the folder.
// The first byte picks the settings: bit 0 full paths, bit 1 one thread, bit 2 scan only,
// bit 3 accept further volumes, bits 4-6 the restore mode.
#include "backup/backupfile.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

using namespace tarvona;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // tmpfs: restored files are synced, which must not cost a disk write per input.
    static QTemporaryDir root(QStringLiteral("/dev/shm/tarvona-fuzz-XXXXXX"));
    if (size < 1 || !root.isValid())
        return 0;
    const uint8_t flags = data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);

    const QString dir = root.filePath(QStringLiteral("out"));
    TBackupFile r;
    r.setInputStream(&in);
    r.setRestoreFullPath(flags & 1);
    r.setThreads(flags & 2 ? 1 : 2);
    r.setRestoreMode(TRestoreMode((flags >> 4 & 7) % 5));
    r.onNeedDisk = [&](TBackupFile&, quint16, bool& cont) { cont = flags & 8; };
    r.onRestoreFile = [&](TBackupFile&, QString& target, qint32, bool&) {
        if (!QDir::cleanPath(target).startsWith(dir + QLatin1Char('/')))
            std::abort();
    };
    r.onError = [](TBackupFile&, qint32, const QString&) {};
    try {
        if (flags & 4)
            r.scan(QStringLiteral(":STREAM"));
        else
            r.restore(QStringLiteral(":STREAM"), dir);
    } catch (const BackupException&) {
    }
    if (r.busy())
        std::abort();
    QDir(dir).removeRecursively();
    return 0;
}
