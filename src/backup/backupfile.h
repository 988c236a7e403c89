#pragma once

#include "core/errors.h"

#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvona {

enum TBackupMode { bmAll, bmIncremental };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };
enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
using TPercentage = int;

// Error codes reported through onError; beVolumeSize and beMismatch are ours: a volume limit that
// would ask for new volumes forever, and volumes whose sizes or order do not add up.
enum TBackupError : qint32 {
    beNone = 0,
    beReadFile = 1,
    beOverwrite = 2,
    beReadArchive = 3,
    beWriteArchive = 4,
    beArchiveType = 5,
    beCompression = 6,
    beFileIdList = 7,
    beVolumeSize = 8,
    beMismatch = 9,
};
QString backupErrorText(qint32 code);

// Failures that an operation raises to its caller instead of reporting them (unreadable header,
// wrong segment marker, damaged structure, an unreadable file while sizes are summed).
class BackupException : public Error {
public:
    using Error::Error;
};

class TBackupFile;
using TProgressEvent =
    std::function<void(TBackupFile& sender, const QString& filename, TPercentage percent, bool& cont)>;
using TNeedDiskEvent = std::function<void(TBackupFile& sender, quint16 diskId, bool& cont)>;
using TRestoreFileEvent =
    std::function<void(TBackupFile& sender, QString& filename, qint32 fa, bool& doRestore)>;
using TFileRestoredEvent = std::function<void(TBackupFile& sender, QString& filename, QFileDevice& stream)>;
using TBackupErrorEvent = std::function<void(TBackupFile& sender, qint32 error, const QString& errString)>;

// What the component would show in a message box of its own when no handler is assigned; the
// host answers through its prompt service (true for OK). Unassigned: errors show nothing and
// disk prompts count as refused.
enum class TBackupMessage { Error, InsertDisk };
using TShowMessage = std::function<bool(TBackupMessage kind, const QString& text)>;

// One entry as scan() finds it.
struct TArchiveEntry {
    QString name;
    qint32 fileDate = 0;
    qint64 size = 0;
};

// Packs files into the multi-volume block archive and unpacks them. Without widgets: events are
// callbacks and run on the caller's thread; blocks are compressed and decoded on worker threads,
// which never change a byte of the archive nor the order of events.
class TBackupFile {
public:
    TBackupFile();
    ~TBackupFile();
    TBackupFile(const TBackupFile&) = delete;
    TBackupFile& operator=(const TBackupFile&) = delete;

    QString version() const { return QStringLiteral("5.10"); }
    void setVersion(const QString&) {}
    QString backupTitle() const { return m_backupTitle; }
    void setBackupTitle(const QString& title) { m_backupTitle = title; }
    TBackupMode backupMode() const { return m_backupMode; }
    void setBackupMode(TBackupMode mode);
    TCompressionLevel compressionLevel() const { return m_compressionLevel; }
    void setCompressionLevel(TCompressionLevel level) { m_compressionLevel = level; }
    TRestoreMode restoreMode() const { return m_restoreMode; }
    void setRestoreMode(TRestoreMode mode) { m_restoreMode = mode; }
    qint32 maxSize() const { return m_maxSize; }
    void setMaxSize(qint32 bytes) { m_maxSize = bytes; }
    bool setArchiveFlag() const { return m_setArchiveFlag; }
    void setSetArchiveFlag(bool on) { m_setArchiveFlag = on; }
    bool restoreFullPath() const { return m_restoreFullPath; }
    void setRestoreFullPath(bool on) { m_restoreFullPath = on; }
    bool saveFileID() const { return m_saveFileID; }
    void setSaveFileID(bool on) { m_saveFileID = on; }

    TProgressEvent onProgress;
    TNeedDiskEvent onNeedDisk;
    TRestoreFileEvent onRestoreFile;
    TFileRestoredEvent onFileRestored;
    TBackupErrorEvent onError;
    // Called after every block so the host can process pending interface messages.
    std::function<void()> processMessages;
    TShowMessage showMessage;

    // Compression threads; 0 (the default) uses every core.
    int threads() const { return m_threads; }
    void setThreads(int count) { m_threads = count; }

    // Archive source and target when the archive name is ":STREAM"; not owned, never opened or
    // closed here. A volume switch in stream mode takes whatever the slot holds after the disk
    // request, so a host can hand over the next volume from onNeedDisk.
    QIODevice* inputStream() const { return m_inputStream; }
    void setInputStream(QIODevice* stream) { m_inputStream = stream; }
    QIODevice* outputStream() const { return m_outputStream; }
    void setOutputStream(QIODevice* stream) { m_outputStream = stream; }

    bool backup(const QStringList& fileList, const QString& archiveName);
    bool restore(const QString& archiveName, const QString& restorePath);
    // Reads the whole archive and decodes every block without writing anything: every segment and
    // the end marker must be there. Errors as for restore.
    bool scan(const QString& archiveName, const std::function<void(const TArchiveEntry&)>& onEntry = {});
    // The files a backup of `fileList` would take, in archive order.
    QStringList gather(const QStringList& fileList, const QString& archiveName) const;

    qint32 fileCount() const { return m_fileCount; }
    qint32 filesDone() const { return m_filesDone; }
    qint32 totalBytes() const { return m_totalBytes; }
    qint32 bytesDone() const { return m_bytesDone; }
    qint32 archiveBytes() const { return m_archiveBytes; }
    QString currentFile() const { return m_currentFile; }
    QString archiveTitle() const { return m_archiveTitle; }
    bool busy() const { return m_busy; }
    bool continuing() const { return m_continue; }
    qint32 errorCode() const { return m_errorCode; }
    // The last error in Portuguese, naming the file and the reason; empty when there is none.
    QString errorDetail() const { return m_errorDetail; }
    // What the last restore wrote but found odd, one line each in Portuguese: files whose size in
    // the archive differs from the size its file list recorded (changed while the backup read them).
    QStringList warnings() const { return m_warnings; }

private:
    class Writer;
    class Reader;
    friend class Writer;
    friend class Reader;

    void setError(qint32 code, const QString& detail = {});
    void reportError();
    void progress(const QString& file);
    void progressDone();
    bool askDisk(int disk);

    QString m_backupTitle;
    qint32 m_maxSize = 0;
    TBackupMode m_backupMode = bmAll;
    TRestoreMode m_restoreMode = rmAll;
    TCompressionLevel m_compressionLevel = clFastest;
    bool m_setArchiveFlag = false;
    bool m_restoreFullPath = false;
    bool m_saveFileID = false;
    int m_threads = 0;

    qint32 m_fileCount = 0;
    qint32 m_filesDone = 0;
    qint32 m_totalBytes = 0;
    qint32 m_bytesDone = 0;
    qint32 m_archiveBytes = 0;
    QString m_currentFile;
    QString m_archiveTitle;
    bool m_busy = false;
    bool m_continue = false;
    qint32 m_errorCode = 0;
    QString m_errorDetail;
    QStringList m_warnings;
    QIODevice* m_inputStream = nullptr;
    QIODevice* m_outputStream = nullptr;
};

} // namespace tarvona
