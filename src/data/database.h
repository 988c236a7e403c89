#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Firebird {
class IMaster;
class IUtil;
class IProvider;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class FbException;
} // namespace Firebird

namespace tarvona::data {

// A database error; the text is the server's own message, after one sentence of ours when the
// codes say what happened (damaged file, file in use, disk full, server not answering).
class DbError : public Error {
public:
    using Error::Error;
    DbError(const QString& message, QVector<long> codes, int systemError = 0)
        : Error(message), m_codes(std::move(codes)), m_systemError(systemError) {}
    // The engine's error codes (isc_*), outermost first; empty for the program's own errors.
    const QVector<long>& codes() const { return m_codes; }
    // The operating system's error number the engine passed on (errno), 0 when none.
    int systemError() const { return m_systemError; }
    bool hasCode(long code) const { return m_codes.contains(code); }
    // Another row already holds this value of a unique key.
    bool duplicateKey() const;
    // Another transaction is writing the same row now (no wait).
    bool lockConflict() const;
    // The file is not a sound database: restore a backup.
    bool damaged() const;
    // Another program's engine holds the database file.
    bool inUse() const;
    // Writing to the database's disk failed (diskFull() when it has no room left).
    bool writeFailed() const;
    bool diskFull() const;
    // The network or the server failed before answering.
    bool networkFailure() const;

private:
    QVector<long> m_codes;
    int m_systemError = 0;
};

// The start of the message for a damaged database.
inline const char* const kDamagedDatabase = "banco de dados danificado: restaure uma cópia de segurança";

// A server database is written host:/path or host/port:/path, the host part holding no "/" and more
// than one letter (C:/... is a drive); any other text, ":" included, is a local path.
bool isServerPath(const QString& database);

struct ConnectionSettings {
    QString database;            // local file path, or host:/path/file.fdb for a server
    bool createIfMissing = true; // a missing local file is created (false: it is an error)
    QString user = QStringLiteral("SYSDBA");
    QString password;         // never logged or shown
    QString passwordProblem;  // why the stored password could not be read, told on failure
    int pageBuffers = 0;      // page cache in pages, kept in a local database; 0: its own
    bool asyncWrites = false; // test databases only: no flush after each page write
    int connectTimeout = 5;   // seconds a server has to answer a connection
    // Seconds a server has to answer a call once connected ([Banco] TempoResposta); 0: no limit.
    int responseTimeout = 15;
};

// How one column or parameter travels; values are QVariant of qint64 (integers), tarvona::Money
// (NUMERIC with two decimals), double, QString (text and text blobs), QDate, QTime, QDateTime,
// QByteArray (binary blobs, RDB$DB_KEY), bool; a null QVariant is SQL NULL.
struct ColumnInfo {
    QString name;
    unsigned type = 0; // SQL_* without the null flag
    int subType = 0;
    int scale = 0;
    unsigned length = 0;     // bytes in the message
    unsigned charLength = 0; // characters, for text
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    bool isText() const;
    bool isTextBlob() const;
};

class Database;

// A prepared statement with its message buffers; reused through the database's statement cache.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return m_sql; }
    const QVector<ColumnInfo>& columns() const { return m_out; }
    const QVector<ColumnInfo>& params() const { return m_in; }
    int columnIndex(const QString& name) const; // case-insensitive, -1 when missing

    void bind(const QVector<QVariant>& values);
    // Runs a statement that returns at most one row (DML with RETURNING, DDL); returns affected rows.
    quint64 execute(QVector<QVariant>* singleRow = nullptr);
    // Opens the cursor; fetch() reads row by row until false.
    void open();
    bool fetch(QVector<QVariant>& row);
    void closeCursor();
    bool isSelect() const;
    bool cursorOpen() const { return m_cursor != nullptr; }

private:
    friend class Database;
    quint64 executeOnce(QVector<QVariant>* singleRow);
    void openOnce();
    bool hasBlobInput() const;
    void decodeRow(QVector<QVariant>& row);
    void prepare();
    // Drops the engine's objects of a lost attachment without asking the server; the next use
    // prepares the text again on the new one, so references to this statement stay valid.
    void abandon();
    Database& m_db;
    QString m_sql;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    QVector<ColumnInfo> m_in, m_out;
    QByteArray m_inBuf, m_outBuf;
    unsigned m_type = 0;
    quint64 m_lastUse = 0;
};

// The one attachment and the one shared transaction (read committed, rec_version, nowait, write).
// Every commit ends the transaction; the next statement starts a fresh one, so the engine can collect
// the record versions a long session leaves behind.
class Database {
public:
    ~Database(); // commits what is pending and detaches

    // Attaches; a missing local file is created when create is true. An existing
    // database is read before anything is written to it (the first row of every table, the catalogue):
    // a damaged one fails with kDamagedDatabase and is left as it was.
    static std::unique_ptr<Database> open(const ConnectionSettings& settings, bool create);

    const QString& path() const { return m_path; }
    bool inTransaction() const { return m_tra != nullptr; }
    // Commits; the next statement starts a fresh transaction. While a cursor is still reading (a query
    // walked across a commit point) the commit retains the transaction instead, so the read goes on;
    // the next commit with no cursor open ends it.
    void commit();
    void rollback(); // rolls back; the datasets re-read in a fresh transaction
    int openCursors() const { return m_openCursors; }

    // A transaction apart from the shared one: a snapshot, so every statement in it sees one
    // committed state (the shared read-committed transaction may see another transaction's commit
    // halfway through a statement).
    struct Isolated {
        bool readOnly = false;
        // Held for protected read from the start: writers to them wait until this one ends, and it
        // starts only when no active transaction has written them.
        QStringList protectedTables;
        int lockTimeout = 0; // seconds to wait for a lock; 0: a conflict fails at once
    };
    // Runs `fn` with every statement in such a transaction, committed when `fn` returns and rolled
    // back when it throws; the shared transaction, its pending work included, is left as it was.
    void isolated(const Isolated& options, const std::function<void()>& fn);

    // Statements are prepared once and cached by text. The reference stays valid while its cursor is
    // open and until kMaxStatements other statements have been asked for: only the least recently used
    // idle statements are freed. A text whose statement is reading gets a second one, so code run
    // per row (calculated fields) may query anything.
    Statement& statement(const QString& sql);
    int cachedStatements() const { return m_cached; }
    static constexpr int kMaxStatements = 256;
    void executeImmediate(const QString& sql); // DDL and other statements run once
    QVariant scalar(const QString& sql, const QVector<QVariant>& params = {});
    QVector<QVariant> row(const QString& sql, const QVector<QVariant>& params = {}); // first row; empty: none
    QStringList column(const QString& sql, const QVector<QVariant>& params = {});    // first column, as text

    // Commits and releases the database file while this object, and the datasets that hold it, live
    // on; reattach() opens the file again (also a file put in its place meanwhile). Nothing may use
    // the database in between. On failure the attachment stays as it was.
    void detach();
    void reattach(const ConnectionSettings& settings);
    bool attached() const { return m_att != nullptr; }

    // A server that went away: the failing statement says so ("A conexão com o servidor ... caiu"),
    // the lost transaction is dropped, and the next statement attaches again (reconnect() does it at
    // once). What was not committed is gone; the datasets re-read what they show, while a row being
    // typed keeps its values so that posting it again after the reconnection saves it.
    bool lost() const { return m_lost; }
    // A connection found gone while the shared transaction held no uncommitted work (it died while
    // idle: nothing was lost) is attached again at once, and the caller runs its call once more;
    // false when there is nothing to retry. Throws, as reconnect() does, when the server is still away.
    bool retryAfterLoss();
    // A statement that may have written ran in the shared transaction: a loss from now until the next
    // commit or rollback costs work, and is said.
    void noteWrite() { m_uncommitted = true; }
    const ConnectionSettings& settings() const { return m_settings; }
    void reconnect();
    // True while the datasets are told of a reconnection (through the rollback listeners).
    bool reconnecting() const { return m_reconnecting; }

    // A call that a server has not answered within settings' responseTimeout (a stopped or
    // unreachable server) is ended from a thread of its own: the connection is closed on this side,
    // the call fails with a message of ours, and the next statement attaches again.
    class Call {
    public:
        explicit Call(Database& db);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        Database& m_db;
        bool m_outer = false;
    };

    // Called after a rollback so that datasets can drop rows that no longer exist.
    void addRollbackListener(void* owner, std::function<void()> fn);
    void removeRollbackListener(void* owner);

    // Internals used by Statement.
    Firebird::IAttachment* attachment() const { return m_att; }
    Firebird::ITransaction* transaction();
    Firebird::IUtil* util() const;
    Firebird::IMaster* master() const;
    // The engine's failure as our error, thrown: one sentence of ours first when the codes say what
    // happened, else the context; the engine's text after it.
    [[noreturn]] void raise(const Firebird::FbException& e, const QString& context = {}) const;
    // A call failed: a connection found gone (the server went away, or the call watch ended the call)
    // is marked lost, so the next statement attaches again; then the failure is raised.
    [[noreturn]] void fail(const Firebird::FbException& e, const QString& context = {});

private:
    friend class Statement;
    Database() = default;
    void attach(const ConnectionSettings& settings, bool create, bool setPageBuffers);
    void probe();
    void startTransaction();
    // After a lost connection: the statements and the transaction are let go, nothing asked of the server.
    void abandonTransaction();
    QString m_path;
    ConnectionSettings m_settings;
    bool m_lost = false;
    bool m_reconnecting = false;
    bool m_uncommitted = false; // the shared transaction has written since its last commit or rollback
    bool m_lostIdle = false;    // the loss was found with nothing uncommitted
    // The call watch: when the call in progress started (steady clock, ms; 0 none), and whether the
    // watch ended it.
    void startCallWatch();
    void stopCallWatch();
    std::atomic<qint64> m_callStart{0};
    std::atomic<bool> m_callEnded{false};
    std::atomic<bool> m_callBusy{false}; // the watch is ending a call
    std::mutex m_callMutex;
    std::condition_variable m_callWake;
    bool m_callWatchStop = false;
    std::thread m_callWatch;
    Firebird::IAttachment* m_att = nullptr;
    Firebird::ITransaction* m_tra = nullptr;
    void evictIdle();
    QHash<QString, QVector<Statement*>> m_cache;
    int m_cached = 0;
    quint64 m_useTick = 0;
    int m_openCursors = 0; // cursors of this attachment's statements, cached or not
    QVector<QPair<void*, std::function<void()>>> m_rollbackListeners;
};

} // namespace tarvona::data
