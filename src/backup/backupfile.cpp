#include "backup/backupfile.h"

#include "backup/archive.h"
#include "backup/archiveflag.h"
#include "backup/blockcodec.h"
#include "backup/instancia.h"
#include "backup/troca.h"
#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

namespace tarvona {

using namespace archive;

QString backupErrorText(qint32 code) {
    switch (code) {
    case beReadFile:
        return QStringLiteral("Cannot read file");
    case beOverwrite:
        return QStringLiteral("Overwriting file failed");
    case beReadArchive:
        return QStringLiteral("Cannot read archive");
    case beWriteArchive:
        return QStringLiteral("Cannot write to archive");
    case beArchiveType:
        return QStringLiteral("Invalid archive type");
    case beCompression:
        return QStringLiteral("Compression error");
    case beFileIdList:
        return QStringLiteral("Cannot create temporary file to save the file IDs");
    case beVolumeSize:
        return QStringLiteral("Maximum volume size must be 0 or at least %1 bytes").arg(kMinVolumeSize);
    case beMismatch:
        return QStringLiteral("Archive volumes do not match");
    default:
        return {};
    }
}

namespace {

QString defaultDetail(qint32 code) {
    switch (code) {
    case beReadFile:
        return QStringLiteral("não foi possível ler ou gravar um arquivo");
    case beReadArchive:
        return QStringLiteral("não foi possível ler o arquivo de back-up");
    case beWriteArchive:
        return QStringLiteral("não foi possível gravar o arquivo de back-up");
    case beArchiveType:
        return QStringLiteral("o arquivo não é um back-up válido");
    case beCompression:
        return QStringLiteral("dados compactados danificados");
    case beFileIdList:
        return QStringLiteral("não foi possível criar a lista de arquivos");
    case beVolumeSize:
        return QStringLiteral("tamanho máximo de volume inválido (0 ou ao menos %1 bytes)")
            .arg(kMinVolumeSize);
    case beMismatch:
        return QStringLiteral("os volumes do back-up não conferem");
    default:
        return {};
    }
}

// Archives and restored files hold the database and its password: their owner only.
void ownerOnly(QFileDevice& f) {
    if (f.handle() >= 0)
        ::fchmod(f.handle(), S_IRUSR | S_IWUSR);
}

// Read once from start to end: a larger read-ahead.
void sequential(QFileDevice& f) {
#ifdef __linux__
    if (f.handle() >= 0)
        ::posix_fadvise(f.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
#else
    (void)f;
#endif
}

// Restored files are synced before they count as written. Handing the disk each stretch as soon as
// it is written lets it work while the next blocks are decoded, so the final sync waits only for
// the tail.
constexpr qint64 kWriteBehind = 8 << 20;
void startWriteBack(QFileDevice& f, qint64 from, qint64 to) {
#ifdef __linux__
    if (f.handle() >= 0 && to > from)
        ::sync_file_range(f.handle(), from, to - from, SYNC_FILE_RANGE_WRITE);
#else
    (void)f, (void)from, (void)to;
#endif
}

// What is wrong in Portuguese, the component's own code text after it.
[[noreturn]] void raise(qint32 code, const QString& what = {}) {
    throw BackupException(
        QStringLiteral("%1 (%2)").arg(what.isEmpty() ? defaultDetail(code) : what, backupErrorText(code)));
}

const QString kTruncated = QStringLiteral("os dados terminam antes do fim (arquivo cortado ou danificado)");

// A name as it can be shown: control characters (a NUL among them) written as \xNN.
QString shownName(const QString& name) {
    QString out;
    for (QChar ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

// A volume is read only when it is a regular file: a FIFO would block the open and the reads, a
// folder or a device holds no archive. Opened without blocking, checked, then read as usual.
std::unique_ptr<QFile> openVolumeFile(const QString& name, QString* why) {
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("não foi possível abrir o volume %1: %2")
                   .arg(QDir::toNativeSeparators(name), QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("o volume %1 não é um arquivo comum (é %2)")
                   .arg(QDir::toNativeSeparators(name), S_ISDIR(st.st_mode) ? QStringLiteral("uma pasta")
                                                        : S_ISFIFO(st.st_mode)
                                                            ? QStringLiteral("um FIFO")
                                                            : QStringLiteral("um dispositivo ou soquete"));
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto f = std::make_unique<QFile>();
    if (!f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("não foi possível abrir o volume %1: %2")
                   .arg(QDir::toNativeSeparators(name), f->errorString());
        return nullptr;
    }
    return f;
}

int zlibLevel(TCompressionLevel level) {
    switch (level) {
    case clNone:
        return 0;
    case clDefault:
        return -1;
    case clMax:
        return 9;
    case clFastest:
        break;
    }
    return 1;
}

int threadCount(int wanted) {
    if (wanted > 0)
        return wanted;
    return std::max(1u, std::thread::hardware_concurrency());
}

QString absolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct BusyGuard {
    explicit BusyGuard(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyGuard() { m_busy = false; }
    bool& m_busy;
};

bool readExact(QIODevice* in, char* data, qint64 size) {
    while (size > 0) {
        const qint64 n = in->read(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool readInt(QIODevice* in, qint32& value) {
    unsigned char b[4];
    if (!readExact(in, reinterpret_cast<char*>(b), 4))
        return false;
    value = qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
    return true;
}

qint32 readInt(QIODevice* in) {
    qint32 value = 0;
    if (!readInt(in, value))
        raise(beReadArchive, kTruncated);
    return value;
}

// One spec of the file list; " /s" at its end (any case) asks for every subfolder as well.
struct Gatherer {
    QStringList names;
    QSet<QString> seen;
    QString archive; // canonical; the set's further volumes share its name up to the extension
    bool incremental = false;

    bool isArchive(const QString& canonical) const {
        if (archive.isEmpty())
            return false;
        if (canonical == archive)
            return true;
        const QString base = volumeName(archive, QString());
        return canonical.size() == base.size() + 3 && canonical.startsWith(base) &&
               std::all_of(canonical.end() - 3, canonical.end(), [](QChar ch) { return ch.isDigit(); });
    }

    void add(const QString& spec) {
        static const QRegularExpression subfolders(QStringLiteral("\\s+/s$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        QString pattern = spec.trimmed();
        const bool recurse = pattern.contains(subfolders);
        if (recurse)
            pattern = pattern.remove(subfolders).trimmed();
        gather(pattern, recurse);
    }

    void gather(const QString& pattern, bool recurse) {
        const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
        const QString folder = absolutePath(slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1));
        const QString filePart = pattern.mid(slash + 1);
        const QDir dir(folder);
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (recurse) {
            // Symbolic links to folders are not followed: they could lead round in a circle.
            const auto subs = dir.entryList(
                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
            for (const QString& sub : subs)
                gather(prefix + sub + QLatin1Char('/') + filePart, true);
        }
        // The archive is compared by the folder it is really in: reached through a symbolic link
        // it would otherwise store itself.
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        // Regular files only: a FIFO or device would never end.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (!wildcardMatch(filePart, name) || name == QLatin1String(kFolderLockName) ||
                name == QLatin1String(troca::kMarkName))
                continue;
            const QString full = prefix + name;
            if (seen.contains(full) || isArchive(canonicalFolder + QLatin1Char('/') + name))
                continue;
            if (incremental && !archiveFlagSet(full))
                continue;
            seen.insert(full);
            names.append(full);
        }
    }
};

} // namespace

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

void TBackupFile::setBackupMode(TBackupMode mode) {
    if (mode == bmIncremental && m_backupMode != bmIncremental)
        m_setArchiveFlag = true;
    m_backupMode = mode;
}

void TBackupFile::setError(qint32 code, const QString& detail) {
    m_errorCode = code;
    m_continue = false;
    m_errorDetail = detail.isEmpty() ? defaultDetail(code) : detail;
}

void TBackupFile::reportError() {
    if (m_errorCode == 0)
        return;
    const QString text = backupErrorText(m_errorCode);
    if (onError)
        onError(*this, m_errorCode, text);
    else if (showMessage)
        showMessage(TBackupMessage::Error, text);
}

void TBackupFile::progress(const QString& file) {
    if (onProgress)
        onProgress(*this, file, percentage(quint32(m_bytesDone), quint32(m_totalBytes)), m_continue);
}

void TBackupFile::progressDone() {
    if (onProgress)
        onProgress(*this, QString(), 100, m_continue);
}

bool TBackupFile::askDisk(int disk) {
    if (onNeedDisk)
        onNeedDisk(*this, quint16(disk), m_continue);
    else if (showMessage)
        m_continue = showMessage(TBackupMessage::InsertDisk,
                                 QStringLiteral("Insira o disco %1 e clique OK para continuar.").arg(disk));
    else
        m_continue = false;
    return m_continue;
}

QStringList TBackupFile::gather(const QStringList& fileList, const QString& archiveName) const {
    Gatherer g;
    g.incremental = m_backupMode == bmIncremental;
    if (archiveName != QLatin1String(kStreamName)) {
        const QFileInfo info(absolutePath(archiveName));
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        g.archive = folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
    }
    for (const QString& spec : fileList)
        g.add(spec);
    return g.names;
}

// ---------------------------------------------------------------------------------------------
// Backup

class TBackupFile::Writer {
public:
    Writer(TBackupFile& c, const QString& archiveName)
        : c(c), m_archiveName(archiveName), m_stream(archiveName == QLatin1String(kStreamName)) {}
    ~Writer() { discard(); } // a failure raised to the caller leaves no temporary volume behind

    bool run(const QStringList& fileList);

private:
    bool put(const char* data, qint64 size) {
        if (!m_out || m_out->write(data, size) != size) {
            noteFailure();
            return false;
        }
        m_volumePos += size;
        // The volume is synced when it is complete; handing the disk each stretch as it is written
        // leaves that sync only the tail to wait for.
        if (m_volume && m_volumePos - m_handedToDisk >= kWriteBehind && m_volume->flush()) {
            startWriteBack(*m_volume, m_handedToDisk, m_volumePos);
            m_handedToDisk = m_volumePos;
        }
        return true;
    }
    bool putInt(qint32 value) {
        const quint32 v = quint32(value);
        const char b[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
        return put(b, 4);
    }
    bool volumeFull() const { return c.m_maxSize != 0 && m_volumePos >= c.m_maxSize - kVolumeMargin; }
    bool openFirstVolume();
    bool openVolume(const QString& finalName);
    bool closeVolume();
    bool nextVolume();
    bool storeFile(QFile& file);
    bool putInPlace();
    void discard();
    // The system's reason for the failure just seen, kept before anything else can overwrite it.
    void noteFailure() {
        m_errno = errno;
        if (m_volume && m_volume->error() != QFileDevice::NoError)
            m_failure = m_volume->errorString();
    }
    bool diskFull() const {
        if (m_errno == ENOSPC || m_errno == EDQUOT)
            return true;
        const QStorageInfo disk(QFileInfo(m_volumeName).absolutePath());
        return disk.isValid() && disk.bytesAvailable() < kVolumeMargin;
    }
    void writeFailed(const QString& what = QStringLiteral("não foi possível gravar o back-up")) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_volumeName).absolutePath());
        if (!m_stream && diskFull())
            c.setError(beWriteArchive,
                       QStringLiteral("o disco está cheio: não há espaço na pasta %1 para o back-up %2")
                           .arg(folder, QFileInfo(m_volumeName).fileName()));
        else
            c.setError(
                beWriteArchive,
                QStringLiteral("%1 %2: %3")
                    .arg(what, m_volumeName,
                         m_failure.isEmpty() ? QString::fromLocal8Bit(std::strerror(m_errno)) : m_failure));
    }

    TBackupFile& c;
    QString m_archiveName;
    bool m_stream;
    QIODevice* m_out = nullptr;
    // Every volume is written under a temporary name beside its own and put in place only when the
    // whole set is complete, so a failed backup leaves the previous set as it was.
    std::unique_ptr<QTemporaryFile> m_volume;
    QString m_volumeName;
    QList<QPair<QString, QString>> m_written; // temporary name, final name
    qint64 m_volumePos = 0;
    qint64 m_handedToDisk = 0; // of the volume being written: bytes whose write-back has started
    int m_disk = 1;
    std::unique_ptr<BlockPipeline> m_pipe;
    int m_errno = 0;
    QString m_failure;
};

bool TBackupFile::backup(const QStringList& fileList, const QString& archiveName) {
    return Writer(*this, archiveName).run(fileList);
}

bool TBackupFile::Writer::run(const QStringList& fileList) {
    BusyGuard busy(c.m_busy);
    c.m_errorCode = 0;
    c.m_errorDetail.clear();
    if (c.m_maxSize != 0 && c.m_maxSize < kMinVolumeSize) {
        c.setError(beVolumeSize);
        c.reportError();
        return false;
    }
    QStringList names = c.gather(fileList, m_archiveName);
    c.m_continue = true;
    if (c.onProgress)
        c.onProgress(c, QString(), 0, c.m_continue);

    quint32 total = 0;
    c.m_filesDone = 0;
    QByteArray fileIds;
    QHash<QString, qint64> sizes;
    for (const QString& name : names) {
        QFile f(name);
        if (!f.exists())
            continue;
        if (!f.open(QIODevice::ReadOnly))
            throw BackupException(
                QStringLiteral("não foi possível abrir %1 para o back-up: %2").arg(name, f.errorString()));
        total += quint32(f.size());
        sizes.insert(name, f.size());
        if (c.m_saveFileID)
            fileIds +=
                encode(storedName(name) + QLatin1Char('\t') +
                       QString::number(qint32(toDosDateTime(f.fileTime(QFileDevice::FileModificationTime)))) +
                       QLatin1Char('=') + QString::number(f.size()) + QStringLiteral("\r\n"));
    }

    QTemporaryFile idFile(QDir::tempPath() + QStringLiteral("/FIDXXXXXX"));
    bool hasIdList = false;
    if (c.m_saveFileID) {
        if (idFile.open() && idFile.write(fileIds) == fileIds.size() && idFile.flush()) {
            idFile.close();
            names.prepend(idFile.fileName());
            total += quint32(fileIds.size());
            hasIdList = true;
        } else {
            c.setError(beFileIdList);
        }
    }
    c.m_totalBytes = qint32(total);

    c.m_fileCount = qint32(names.size() - (hasIdList ? 1 : 0));
    const QByteArray title = encode(c.m_backupTitle);
    if (!openFirstVolume() || !putInt(qint32(title.size())) || !put(title.constData(), title.size()) ||
        !putInt(c.m_totalBytes) || !putInt(c.m_fileCount))
        writeFailed();
    c.m_bytesDone = 0;
    c.m_archiveBytes = 0;

    m_pipe = std::make_unique<BlockPipeline>(BlockPipeline::Direction::Compress,
                                             zlibLevel(c.m_compressionLevel), threadCount(c.m_threads));
    struct Stored {
        QString path;
        FileStamp stamp;
    };
    QList<Stored> stored;
    for (qsizetype i = 0; i < names.size() && c.m_continue; ++i) {
        const QString& name = names[i];
        if (!QFile::exists(name))
            continue;
        const bool isIdList = hasIdList && i == 0;
        const QByteArray entry = isIdList ? QByteArray(kFileListName) : encode(storedName(name));
        if (!putInt(qint32(entry.size())) || !put(entry.constData(), entry.size()))
            raise(beWriteArchive);
        c.m_currentFile = name;
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            sequential(f);
        if (!f.isOpen()) {
            c.setError(beReadFile, QStringLiteral("não foi possível ler %1: %2").arg(name, f.errorString()));
            break;
        }
        if (!putInt(qint32(toDosDateTime(f.fileTime(QFileDevice::FileModificationTime))))) {
            writeFailed();
            break;
        }
        const FileStamp stamp = fileStamp(name);
        const quint32 before = quint32(c.m_bytesDone);
        const bool whole = storeFile(f);
        // The header and the file-ID list already hold the size counted first; an archive that
        // disagrees with them would be refused by every restore.
        if (whole && !isIdList && quint32(c.m_bytesDone) - before != quint32(sizes.value(name, -1))) {
            c.setError(beReadFile, QStringLiteral("%1 mudou de tamanho durante o back-up").arg(name));
            break;
        }
        if (whole && !isIdList) {
            ++c.m_filesDone;
            stored.append({name, stamp});
        }
    }
    m_pipe.reset();

    bool result = false;
    if (c.m_continue) {
        result = putInt(0);
        if (!result)
            writeFailed();
    }
    if (!closeVolume() && result) {
        result = false;
        writeFailed();
    }
    if (result && !putInPlace()) {
        result = false;
        c.setError(beWriteArchive,
                   QStringLiteral("não foi possível pôr o back-up no lugar de %1").arg(m_archiveName));
    }
    if (!result)
        discard();
    // Only a complete archive holds the files; after a failure they stay marked for the next run.
    if (result && c.m_setArchiveFlag)
        for (const Stored& s : stored)
            clearArchiveFlag(s.path, s.stamp);

    c.progressDone();
    c.m_busy = false;
    c.reportError();
    return result;
}

bool TBackupFile::Writer::openFirstVolume() {
    m_volumePos = 0;
    m_disk = 1;
    if (m_stream) {
        m_out = c.m_outputStream;
        return m_out != nullptr;
    }
    return openVolume(m_archiveName);
}

bool TBackupFile::Writer::openVolume(const QString& finalName) {
    const QFileInfo info(finalName);
    m_volumeName = finalName;
    m_volume = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                                QStringLiteral(".XXXXXX"));
    m_volume->setAutoRemove(false);
    m_handedToDisk = 0;
    if (!m_volume->open()) {
        noteFailure();
        return false;
    }
    ownerOnly(*m_volume);
    m_written.append({m_volume->fileName(), finalName});
    m_out = m_volume.get();
    return true;
}

bool TBackupFile::Writer::closeVolume() {
    m_out = nullptr;
    bool ok = true;
    if (m_volume) {
        ok = m_volume->flush();
        if (ok && ::fsync(m_volume->handle()) != 0)
            ok = false;
        if (!ok)
            noteFailure();
        m_volume->close();
        ok = ok && m_volume->error() == QFileDevice::NoError;
        m_volume.reset();
    }
    return ok;
}

// The further volumes first, the first one last: until the first is replaced, the previous set
// still reads whole from its first volume as far as its own further volumes go.
bool TBackupFile::Writer::putInPlace() {
    for (qsizetype i = m_written.size() - 1; i >= 0; --i) {
        if (::rename(QFile::encodeName(m_written[i].first).constData(),
                     QFile::encodeName(m_written[i].second).constData()) != 0)
            return false;
        m_written[i].first.clear();
    }
    return true;
}

void TBackupFile::Writer::discard() {
    m_volume.reset();
    for (const auto& w : std::as_const(m_written))
        if (!w.first.isEmpty())
            QFile::remove(w.first);
    m_written.clear();
}

bool TBackupFile::Writer::nextVolume() {
    // Numbers wrap after 999: a thousandth volume would be written over the second.
    if (++m_disk > 999) {
        c.setError(beWriteArchive, QStringLiteral("o back-up passaria de 999 volumes"));
        return false;
    }
    const QString number = diskNumberText(m_disk);
    const QByteArray record = QByteArray(kNextDisk) + number.toLatin1();
    if (!putInt(qint32(record.size())) || !put(record.constData(), record.size())) {
        writeFailed();
        return false;
    }
    if (!closeVolume()) {
        writeFailed();
        return false;
    }
    if (!c.askDisk(m_disk))
        return false;
    m_volumePos = 0;
    if (m_stream) {
        m_out = c.m_outputStream;
        if (!m_out) {
            c.setError(beWriteArchive);
            return false;
        }
        return true;
    }
    const QString name = volumeName(m_archiveName, number);
    if (!openVolume(name)) {
        writeFailed(QStringLiteral("não foi possível criar o volume"));
        return false;
    }
    return true;
}

// The file's segments, one per volume it reaches; true when all of its data went in.
bool TBackupFile::Writer::storeFile(QFile& file) {
    qint64 toRead = file.size();
    qint64 toWrite = toRead;
    BlockPipeline& pipe = *m_pipe;
    for (;;) {
        if (!put(kSegmentMarker, 4)) {
            writeFailed();
            return false;
        }
        c.m_archiveBytes += 4;
        while (toWrite > 0 && c.m_continue && !volumeFull()) {
            // Read ahead so that the workers always have blocks to compress.
            while (pipe.canFill() && toRead > 0) {
                Block& b = pipe.slotToFill();
                const qint64 n = file.read(b.data, std::min<qint64>(kBlockSize, toRead));
                if (n == 0) {
                    toRead = 0;
                    break;
                }
                b.failed = n < 0;
                b.size = int(std::max<qint64>(n, 0));
                toRead = n < 0 ? 0 : toRead - n;
                pipe.submit();
            }
            // A file that yields fewer bytes than its size ends where its data ends.
            if (!pipe.pending()) {
                toWrite = 0;
                break;
            }
            const Block& b = pipe.front();
            if (b.failed) {
                c.setError(
                    beReadFile,
                    QStringLiteral("não foi possível ler %1: %2").arg(c.m_currentFile, file.errorString()));
                break;
            }
            if (b.length == 0) {
                c.setError(beCompression);
                break;
            }
            const int size = std::abs(b.length);
            if (!putInt(b.length) || !put(b.length > 0 ? b.packed : b.data, size)) {
                writeFailed();
                break;
            }
            c.m_archiveBytes += size + 4;
            c.m_bytesDone += b.size;
            toWrite -= b.size;
            pipe.pop();
            if (c.processMessages)
                c.processMessages();
            c.progress(c.m_currentFile);
        }
        if (!c.m_continue)
            pipe.clear();
        if (!putInt(0)) {
            writeFailed();
            return false;
        }
        if (toWrite <= 0)
            return true;
        if (!c.m_continue || !nextVolume())
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Restore and scan

namespace {

// The names of each folder a restore looked into, by their case-folded form: listed once per
// folder and restore, since a folder's names are asked for again by every entry below it.
using FolderListings = QHash<QString, QMultiHash<QString, QString>>;

// Archives from Windows hold lower-case names: there, an existing file whose name differs only in
// case is the one meant. Files this restore wrote itself are never taken that way, so two
// entries that differ only in case stay two files.
QString resolveCase(const QString& base, const QString& target, const QSet<QString>& written,
                    FolderListings& listings) {
    QString cur = base;
    const QStringList parts = target.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString sep = cur.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
        QString next = cur + sep + part;
        if (!QFileInfo(next).exists() && !QFileInfo(next).isSymLink()) {
            auto listing = listings.find(cur);
            if (listing == listings.end()) {
                QMultiHash<QString, QString> names;
                const auto entries = QDir(cur).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot);
                for (const QString& e : entries)
                    names.insert(e.toCaseFolded(), e);
                listing = listings.insert(cur, names);
            }
            QStringList matches;
            for (auto it = listing->constFind(part.toCaseFolded());
                 it != listing->cend() && it.key() == part.toCaseFolded(); ++it)
                if (!written.contains(cur + sep + it.value()))
                    matches.append(it.value());
            if (matches.size() == 1)
                next = cur + sep + matches.first();
        }
        cur = next;
    }
    return cur;
}

bool hasUpperAscii(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar ch) { return ch >= u'A' && ch <= u'Z'; });
}

} // namespace

class TBackupFile::Reader {
public:
    Reader(TBackupFile& c, const QString& archiveName)
        : c(c), m_archiveName(archiveName), m_stream(archiveName == QLatin1String(kStreamName)),
          m_pipe(BlockPipeline::Direction::Decompress, 0, threadCount(c.m_threads)) {}

    bool run(const QString& restorePath);
    void read();
    std::function<void(const TArchiveEntry&)> onEntry;
    bool scanning = false;

private:
    struct Current {
        TArchiveEntry entry;
        QString target;
        bool write = false;
        std::unique_ptr<QSaveFile> file;
        qint64 handedToDisk = 0; // bytes of the file whose write-back was started
        bool spansVolumes = false;
    };

    void openArchive();
    void readHeader();
    void beginEntry(const QByteArray& rawName);
    void switchVolume(const QByteArray& record);
    void segment();
    void skipBlocks();
    void decodeBlocks();
    bool readBlock(Block& b);
    void finishEntry();
    bool wantsFile(const QString& target, qint32 stored) const;
    bool throughSymLink(const QString& target) const;
    void readFileList();
    // Bytes the current entry holds beyond the size its file list recorded (negative: short of it).
    qint64 sizeDeviation() const {
        const auto listed = m_listed.constFind(m_cur.entry.name);
        return m_cur.write && listed != m_listed.cend() ? m_cur.entry.size - *listed : 0;
    }
    void mismatch(const QString& why) {
        c.setError(beMismatch, QStringLiteral("back-up inconsistente: ") + why);
    }
    // Where the reading is: the volume, the byte offset in it and the entry.
    QString where() const;
    // A refusal that names the entry it is about and where it is.
    void refuseEntry(const QString& why);

    TBackupFile& c;
    QString m_archiveName;
    bool m_stream;
    QString m_restorePath;
    QIODevice* m_in = nullptr;
    std::unique_ptr<QFile> m_volume;
    BlockPipeline m_pipe;
    Current m_cur;
    QSet<QString> m_written;
    FolderListings m_listings;
    QString m_volumeName;
    int m_entryNumber = 0;
    // What the archive records about itself, checked as it is read: the file-ID list's sizes, the
    // header's total and the number each volume switch names.
    bool m_isList = false;
    QByteArray m_listText;
    QHash<QString, qint64> m_listed;
    quint32 m_decoded = 0;
    qint64 m_grown = 0; // bytes the listed files hold beyond (or short of) their listed sizes
    bool m_allDecoded = true;
    int m_nextDisk = 2;
};

bool TBackupFile::restore(const QString& archiveName, const QString& restorePath) {
    return Reader(*this, archiveName).run(restorePath);
}

bool TBackupFile::scan(const QString& archiveName, const std::function<void(const TArchiveEntry&)>& onEntry) {
    Reader r(*this, archiveName);
    r.scanning = true;
    r.onEntry = onEntry;
    return r.run(QString());
}

bool TBackupFile::Reader::run(const QString& restorePath) {
    m_restorePath = restorePath;
    if (!m_restorePath.isEmpty() && !m_restorePath.endsWith(QLatin1Char('/')))
        m_restorePath += QLatin1Char('/');
    c.m_errorCode = 0;
    c.m_errorDetail.clear();
    c.m_warnings.clear();
    c.m_filesDone = 0;
    c.m_continue = true;
    if (!m_stream && !QFile::exists(m_archiveName))
        return false;
    BusyGuard busy(c.m_busy);
    try {
        read();
    } catch (const BackupException& e) {
        throw BackupException(QStringLiteral("%1: %2").arg(where(), e.message()));
    }
    m_cur = {}; // an entry left unfinished is dropped; its target keeps what it held before

    if (m_volume)
        m_volume->close();
    const bool result = c.m_errorCode == 0 && c.m_continue;
    c.progressDone();
    c.m_busy = false;
    c.reportError();
    return result;
}

QString TBackupFile::Reader::where() const {
    QString text = QStringLiteral("back-up danificado no volume %1")
                       .arg(m_stream ? QStringLiteral("recebido") : QDir::toNativeSeparators(m_volumeName));
    if (m_in)
        text += QStringLiteral(", posição %1").arg(m_in->pos());
    if (m_entryNumber > 0)
        text += QStringLiteral(", entrada %1 (\"%2\")").arg(m_entryNumber).arg(shownName(m_cur.entry.name));
    return text;
}

void TBackupFile::Reader::refuseEntry(const QString& why) {
    c.m_currentFile = m_cur.entry.name;
    c.setError(beReadFile,
               QStringLiteral("o back-up traz na entrada %1 do volume %2 o nome \"%3\": %4; nada "
                              "foi restaurado")
                   .arg(m_entryNumber)
                   .arg(m_stream ? QStringLiteral("recebido") : QDir::toNativeSeparators(m_volumeName),
                        shownName(m_cur.entry.name), why));
}

void TBackupFile::Reader::read() {
    openArchive();
    readHeader();
    c.m_bytesDone = 0;

    while (c.m_continue) {
        const qint32 length = readInt(m_in);
        if (length == 0) {
            // Checked before the last file is put in place. The files that changed size between the
            // writer's two passes (each named in a warning) account for their own difference;
            // anything else is a set that does not add up.
            const qint64 explained =
                qint64(quint32(c.m_totalBytes)) + m_grown + (m_cur.spansVolumes ? 0 : sizeDeviation());
            if (c.m_continue && m_allDecoded && m_decoded != quint32(explained))
                mismatch(QStringLiteral("o cabeçalho registra %1 bytes e os volumes trazem %2")
                             .arg(quint32(c.m_totalBytes))
                             .arg(m_decoded));
            else
                finishEntry();
            break;
        }
        if (length < 0 || length > kMaxNameLength)
            raise(beReadArchive, QStringLiteral("comprimento de nome impossível (%1 bytes; até %2)")
                                     .arg(length)
                                     .arg(kMaxNameLength));
        QByteArray text(length, Qt::Uninitialized);
        if (!readExact(m_in, text.data(), length))
            raise(beReadArchive, kTruncated);
        if (text.startsWith(kNextDisk)) {
            switchVolume(text);
        } else {
            finishEntry();
            ++m_entryNumber;
            beginEntry(text);
        }
    }
}

void TBackupFile::Reader::openArchive() {
    m_volumeName = m_archiveName;
    if (m_stream) {
        m_in = c.m_inputStream;
        if (!m_in)
            raise(beReadArchive, QStringLiteral("nenhum fluxo de entrada foi dado"));
        return;
    }
    QString why;
    m_volume = openVolumeFile(m_archiveName, &why);
    if (!m_volume)
        raise(beReadArchive, why);
    sequential(*m_volume);
    m_in = m_volume.get();
}

void TBackupFile::Reader::readHeader() {
    if (!m_stream && m_volume->size() == 0)
        raise(beArchiveType, QStringLiteral("o arquivo está vazio: não é um back-up"));
    const qint32 titleLength = readInt(m_in);
    if (titleLength < 0)
        raise(beArchiveType,
              QStringLiteral("cabeçalho inválido (título de %1 bytes): não é um back-up ou está "
                             "danificado")
                  .arg(titleLength));
    // The title is not needed to restore: keep a readable amount, skip the rest.
    QByteArray title(std::min(titleLength, 65536), Qt::Uninitialized);
    if (!readExact(m_in, title.data(), title.size()) ||
        (titleLength > title.size() && m_in->skip(titleLength - title.size()) != titleLength - title.size()))
        raise(beReadArchive, kTruncated);
    c.m_archiveTitle = decode(title);
    c.m_totalBytes = readInt(m_in);
    c.m_fileCount = readInt(m_in);
}

bool TBackupFile::Reader::wantsFile(const QString& target, qint32 stored) const {
    const QFileInfo info(target);
    const bool exists = info.exists();
    // Compared unsigned: the packed date turns negative from 2044 on.
    const bool older = exists && toDosDateTime(info.lastModified()) < quint32(stored);
    switch (c.m_restoreMode) {
    case rmAll:
        return true;
    case rmNoOverwrite:
        return !exists;
    case rmNewer:
        return !exists || older;
    case rmExisting:
        return exists;
    case rmExistingNewer:
        return older;
    }
    return false;
}

void TBackupFile::Reader::beginEntry(const QByteArray& rawName) {
    m_cur = {};
    m_cur.entry.name = decode(rawName);
    m_cur.entry.fileDate = readInt(m_in);
    m_isList = rawName == kFileListName;
    // The swap's mark and the folder lock are written by the restore itself: from an archive they
    // could make an unchecked folder count as checked.
    const QString leaf = m_cur.entry.name.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    if (leaf == QLatin1String(troca::kMarkName) || leaf == QLatin1String(kFolderLockName)) {
        refuseEntry(QStringLiteral("esse nome é reservado à restauração e nunca vem de um back-up"));
        return;
    }
    if (!m_isList && !restoreTarget(m_cur.entry.name, QStringLiteral("/"), true)) {
        refuseEntry(
            QStringLiteral("não é um nome de arquivo válido ou levaria para fora da pasta de destino"));
        return;
    }
    if (scanning || m_isList) {
        // The file-ID list is read, never written: its sizes check the entries that follow.
        m_cur.write = true;
    } else {
        const auto target = restoreTarget(m_cur.entry.name, m_restorePath, c.m_restoreFullPath);
        if (!target) {
            refuseEntry(
                QStringLiteral("não é um nome de arquivo válido ou levaria para fora da pasta de destino"));
            return;
        }
        QString path = *target;
        const QString base = m_restorePath.isEmpty() && path.startsWith(QLatin1Char('/'))
                                 ? QStringLiteral("/")
                                 : m_restorePath;
        if (!base.isEmpty() && !hasUpperAscii(m_cur.entry.name))
            path = resolveCase(base, path, m_written, m_listings);
        c.m_currentFile = path;
        if (throughSymLink(path)) {
            c.setError(beReadFile,
                       QStringLiteral("%1: é um link simbólico na pasta de destino; nada foi gravado "
                                      "através dele")
                           .arg(path));
            return;
        }
        bool doRestore = wantsFile(path, m_cur.entry.fileDate);
        if (c.onRestoreFile)
            c.onRestoreFile(c, path, m_cur.entry.fileDate, doRestore);
        c.m_currentFile = path;
        m_cur.target = path;
        if (doRestore) {
            const QString folder = QFileInfo(path).absolutePath();
            m_cur.file = std::make_unique<QSaveFile>(path);
            m_cur.file->setDirectWriteFallback(false);
            if (throughSymLink(path) || !QDir().mkpath(folder) || !m_cur.file->open(QIODevice::WriteOnly)) {
                c.setError(beReadFile, QStringLiteral("não foi possível criar %1: %2")
                                           .arg(path, throughSymLink(path) ? QStringLiteral("link simbólico")
                                                                           : m_cur.file->errorString()));
                m_cur.file.reset();
                return;
            }
            ownerOnly(*m_cur.file);
            m_cur.write = true;
            ++c.m_filesDone;
        } else {
            m_allDecoded = false;
        }
    }
    segment();
}

void TBackupFile::Reader::switchVolume(const QByteArray& record) {
    const QByteArray numberText = record.mid(9);
    if (numberText.size() != 3 ||
        !std::all_of(numberText.begin(), numberText.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        raise(beReadArchive, QStringLiteral("registro de troca de volume inválido"));
    // No writer goes past 999; numbers that wrap would lead round the same volumes for ever.
    if (m_nextDisk > 999) {
        mismatch(QStringLiteral("o volume %1 pede mais um volume, e um back-up tem no máximo 999")
                     .arg(QDir::toNativeSeparators(m_volumeName)));
        return;
    }
    if (numberText.toInt() != m_nextDisk % 1000) {
        mismatch(QStringLiteral("esperava-se o volume %1 e o arquivo pede o %2 (volumes trocados ou de outro "
                                "back-up)")
                     .arg(diskNumberText(m_nextDisk), QString::fromLatin1(numberText)));
        return;
    }
    // A switch comes only when the file still has data left.
    if (m_cur.write && m_listed.contains(m_cur.entry.name) &&
        m_cur.entry.size >= m_listed[m_cur.entry.name]) {
        mismatch(
            QStringLiteral("%1 já está completo e o back-up continua em outro volume").arg(m_cur.entry.name));
        return;
    }
    ++m_nextDisk;
    m_cur.spansVolumes = true;
    if (m_volume)
        m_volume->close();
    const QString name = volumeName(m_archiveName, QString::fromLatin1(numberText));
    do {
        if (!c.askDisk(numberText.toInt()))
            return;
    } while (!m_stream && !QFile::exists(name));
    m_volumeName = name;
    if (m_stream) {
        m_in = c.m_inputStream;
        if (!m_in)
            raise(beReadArchive, QStringLiteral("nenhum fluxo de entrada foi dado para o volume %1")
                                     .arg(QString::fromLatin1(numberText)));
    } else {
        m_in = nullptr;
        QString why;
        m_volume = openVolumeFile(name, &why);
        if (!m_volume)
            raise(beReadArchive, why);
        sequential(*m_volume);
        m_in = m_volume.get();
    }
    segment();
}

// The current entry's segment in this volume: decoded into its target, or skipped.
void TBackupFile::Reader::segment() {
    const auto readMarker = [this] {
        char marker[4];
        if (!readExact(m_in, marker, 4))
            raise(beReadArchive, kTruncated);
        if (std::memcmp(marker, kSegmentMarker, 4) != 0)
            raise(beArchiveType,
                  QStringLiteral("a marca de início dos dados do arquivo não está onde devia"));
    };
    if (!m_cur.write) {
        readMarker();
        skipBlocks();
        return;
    }
    // A file being written ends with an error of its own instead of raising.
    try {
        readMarker();
        decodeBlocks();
    } catch (const BackupException& e) {
        if (scanning || m_isList)
            throw;
        c.setError(beReadFile, QStringLiteral("%1: %2").arg(where(), e.message()));
    }
    if (m_cur.file && c.m_continue && c.onFileRestored) {
        QString name = m_cur.target;
        c.onFileRestored(c, name, *m_cur.file);
    }
}

void TBackupFile::Reader::skipBlocks() {
    while (c.m_continue) {
        const qint32 length = readInt(m_in);
        const qint64 n = std::abs(qint64(length));
        if (n > kBlockSize)
            raise(beReadArchive,
                  QStringLiteral("bloco de tamanho impossível (%1 bytes; até %2)").arg(n).arg(kBlockSize));
        if (m_in->skip(n) != n)
            raise(beReadArchive, kTruncated);
        if (c.processMessages)
            c.processMessages();
        if (length == 0)
            break;
    }
}

// Reads the next block of the segment into `b`; false at the end of the segment. A block that
// cannot be read is marked and raised when its turn comes, after the blocks before it.
bool TBackupFile::Reader::readBlock(Block& b) {
    b.failed = !readInt(m_in, b.length);
    if (b.failed)
        return true;
    if (b.length == 0)
        return false;
    const qint64 n = std::abs(qint64(b.length));
    b.failed = n > kBlockSize || !readExact(m_in, b.packed, n);
    if (!b.failed && b.length < 0)
        std::memcpy(b.data, b.packed, size_t(n));
    return true;
}

// Blocks are read ahead and decoded on the worker threads; they are written, and the events
// called, in archive order.
void TBackupFile::Reader::decodeBlocks() {
    bool more = true;
    struct ClearOnExit {
        BlockPipeline& pipe;
        ~ClearOnExit() { pipe.clear(); }
    } clearOnExit{m_pipe};
    for (;;) {
        while (more && m_pipe.canFill()) {
            Block& b = m_pipe.slotToFill();
            more = readBlock(b) && !b.failed;
            if (b.failed || b.length != 0)
                m_pipe.submit();
        }
        if (!m_pipe.pending())
            break;
        const Block& b = m_pipe.front();
        if (b.failed)
            raise(beReadArchive, b.length < -kBlockSize || b.length > kBlockSize
                                     ? QStringLiteral("bloco de tamanho impossível (%1 bytes; até %2)")
                                           .arg(std::abs(qint64(b.length)))
                                           .arg(kBlockSize)
                                     : kTruncated);
        if (b.size < 0) {
            c.setError(beCompression,
                       QStringLiteral("bloco compactado danificado em %1").arg(m_cur.entry.name));
            return;
        }
        if (m_cur.file && m_cur.file->write(b.data, b.size) != b.size) {
            c.setError(beReadFile, QStringLiteral("não foi possível gravar %1: %2")
                                       .arg(m_cur.target, m_cur.file->errorString()));
            return;
        }
        if (m_cur.file && m_cur.entry.size + b.size - m_cur.handedToDisk >= kWriteBehind &&
            m_cur.file->flush()) {
            startWriteBack(*m_cur.file, m_cur.handedToDisk, m_cur.entry.size + b.size);
            m_cur.handedToDisk = m_cur.entry.size + b.size;
        }
        if (m_isList) {
            if (m_listText.size() + b.size > kMaxFileList)
                raise(beReadArchive,
                      QStringLiteral("a lista de arquivos do back-up passa de %1 MB, tamanho que "
                                     "nenhuma lista verdadeira alcança")
                          .arg(kMaxFileList >> 20));
            m_listText.append(b.data, b.size);
        }
        m_decoded += quint32(b.size);
        m_cur.entry.size += b.size;
        // A restore reports only the files it writes.
        const bool reported = scanning || !m_isList;
        if (reported)
            c.m_bytesDone += b.size;
        m_pipe.pop();
        if (c.processMessages)
            c.processMessages();
        if (reported)
            c.progress(c.m_currentFile);
        if (!c.m_continue)
            return;
    }
    // The end of the segment is a step of its own.
    if (c.processMessages)
        c.processMessages();
    if (scanning || !m_isList)
        c.progress(c.m_currentFile);
}

// "name\tdate=size" lines; a line that does not parse is left out, not guessed at.
void TBackupFile::Reader::readFileList() {
    for (const QString& line : decode(m_listText).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        const qsizetype eq = line.indexOf(QLatin1Char('='), tab);
        bool ok = false;
        const qint64 size = tab > 0 && eq > tab ? line.mid(eq + 1).toLongLong(&ok) : 0;
        if (ok && size >= 0)
            m_listed.insert(line.left(tab), size);
    }
    m_listText.clear();
}

// Below the restore folder nothing is written through a symbolic link, nor over one.
bool TBackupFile::Reader::throughSymLink(const QString& target) const {
    QString base = m_restorePath;
    if (base.isEmpty() || !target.startsWith(base))
        return QFileInfo(target).isSymLink();
    for (const QString& part : target.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        base += part;
        if (QFileInfo(base).isSymLink())
            return true;
        base += QLatin1Char('/');
    }
    return false;
}

void TBackupFile::Reader::finishEntry() {
    if (m_isList && c.m_continue)
        readFileList();
    m_isList = false;
    // A writer that stores what it reads stores a file that grew (a log written meanwhile) whole:
    // all of its bytes are here, so it is restored as stored and named in a warning. A file that
    // goes on in another volume must match its size, which is what shows volumes out of order or
    // from another backup.
    if (c.m_continue && sizeDeviation() != 0 && m_cur.spansVolumes) {
        mismatch(QStringLiteral("%1 tem %2 bytes no back-up e %3 na lista de arquivos")
                     .arg(m_cur.entry.name)
                     .arg(m_cur.entry.size)
                     .arg(m_listed[m_cur.entry.name]));
        m_cur = {};
        return;
    }
    if (c.m_continue && sizeDeviation() != 0) {
        const qint64 listed = m_listed[m_cur.entry.name];
        m_grown += sizeDeviation();
        c.m_warnings << QStringLiteral(
                            "%1 mudou de tamanho durante o back-up (%2 bytes na lista de arquivos, "
                            "%3 no back-up): restaurado como está no back-up")
                            .arg(m_cur.target.isEmpty() ? m_cur.entry.name : m_cur.target)
                            .arg(listed)
                            .arg(m_cur.entry.size);
    }
    if (scanning && onEntry && !m_cur.entry.name.isEmpty())
        onEntry(m_cur.entry);
    if (m_cur.file) {
        const QDateTime stamp = fromDosDateTime(quint32(m_cur.entry.fileDate));
        bool ok = m_cur.file->flush();
        if (ok && stamp.isValid())
            m_cur.file->setFileTime(stamp, QFileDevice::FileModificationTime);
        if (!ok || !m_cur.file->commit())
            c.setError(beReadFile, QStringLiteral("não foi possível gravar %1: %2")
                                       .arg(m_cur.target, m_cur.file->errorString()));
        else
            m_written.insert(m_cur.target);
    }
    m_cur = {};
}

} // namespace tarvona
