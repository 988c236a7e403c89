// The connection: attaching, the shared transaction, the statement cache, reconnecting.
#include "data/engine.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

using namespace Firebird;

namespace tarvona::data {

bool isServerPath(const QString& database) {
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon < 2 || colon + 1 >= database.size() || database[colon + 1] != QLatin1Char('/'))
        return false;
    const QString host = database.left(colon);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? host : host.left(slash);
    const QString port = slash < 0 ? QString() : host.mid(slash + 1);
    auto plain = [](const QString& s) {
        return !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [](QChar c) {
            return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                   c == QLatin1Char('_');
        });
    };
    return plain(name) && (slash < 0 || plain(port));
}

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings, bool create) {
    std::unique_ptr<Database> db(new Database());
    db->m_path = settings.database;
    db->m_settings = settings;
    // The engine takes any name with ":" for a server address, however it is written: a local folder
    // like that is refused with a word instead of a network look-up.
    if (!isServerPath(settings.database) && settings.database.indexOf(QLatin1Char(':')) > 1)
        throw DbError(
            QStringLiteral("O banco de dados %1 está numa pasta cujo nome contém \":\", que o Firebird "
                           "toma por endereço de servidor. Mova a pasta de dados para um caminho sem \":\".")
                .arg(settings.database));
    const bool remote = isServerPath(settings.database);
    const bool mustCreate = create && !remote && !QFileInfo::exists(settings.database);
    if (mustCreate) {
        db->attach(settings, true, true);
        return db;
    }
    // The cache size is written into a local database: only once the file has read as sound, and only
    // when it differs.
    db->attach(settings, false, false);
    if (remote && settings.responseTimeout > 0)
        db->startCallWatch();
    db->probe();
    if (!remote && settings.pageBuffers > 0) {
        const qint64 buffers =
            db->scalar(QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")).toLongLong();
        db->commit(); // drops the monitoring snapshot with its transaction
        if (buffers != settings.pageBuffers) {
            db->detach();
            db->attach(settings, false, true);
        }
    }
    return db;
}

void Database::attach(const ConnectionSettings& settings, bool create, bool setPageBuffers) {
    IMaster* master = masterInterface();
    IUtil* util = master->getUtilInterface();
    IProvider* prov = master->getDispatcher();
    const bool remote = isServerPath(settings.database);
    QElapsedTimer waited;
    waited.start();
    try {
        Status st;
        IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, settings.user.toUtf8().constData());
        if (!settings.password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, settings.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        if (settings.asyncWrites)
            dpb->insertInt(&st, isc_dpb_force_write, 0);
        const QByteArray path = settings.database.toUtf8();
        // The client's own reading of a path takes any "name:" for a host: a local path goes to the
        // engine alone. A server that takes the connection and never answers is given a bounded
        // time instead of the client's three minutes.
        if (!remote)
            dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        else if (settings.connectTimeout > 0)
            dpb->insertInt(&st, isc_dpb_connect_timeout, settings.connectTimeout);
        // The engine takes the cache size from the database itself and ignores a request for one
        // attachment: a local database, this program's own, gets it written in.
        if (settings.pageBuffers > 0 && (remote || setPageBuffers))
            dpb->insertInt(&st, remote ? isc_dpb_num_buffers : isc_dpb_set_page_buffers,
                           settings.pageBuffers);
        if (create) {
            dpb->insertInt(&st, isc_dpb_page_size, 16384);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            m_att =
                prov->createDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } else {
            m_att =
                prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        }
        dpb->dispose();
        prov->release();
        startTransaction();
    } catch (const FbException& e) {
        prov->release();
        // A stored password that could not be read is the likely cause: said with the failure.
        const QString senha = settings.passwordProblem.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (%1)").arg(settings.passwordProblem);
        const DbError seen(QString(), engineStatus(e.getStatus()).codes);
        // The client ends a connection whose server said nothing in time as "rejected".
        if (remote && seen.networkFailure())
            raise(e,
                  settings.connectTimeout > 0 && waited.elapsed() >= settings.connectTimeout * 1000 - 250
                      ? QStringLiteral("O servidor %1 não respondeu em %2 segundos ([Banco] TempoConexao no "
                                       "tarv.ini)")
                            .arg(serverOf(settings.database))
                            .arg(settings.connectTimeout)
                      : QStringLiteral("Não foi possível conectar ao servidor %1")
                            .arg(serverOf(settings.database)));
        raise(e, QStringLiteral("Não foi possível abrir o banco de dados %1").arg(settings.database) + senha);
    }
}

void Database::probe() {
    // Every table's first pages and the catalogue behind them, the pages a start reads and writes. The
    // statements are freed at once: none keeps a table in use for the schema steps that follow.
    QStringList tables;
    {
        // Only the program's own stored tables: system tables, views and external files are left
        // out. The names are collected in full first, so this cursor is closed before the tables
        // are read.
        Statement s(*this, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND "
                                          "RDB$EXTERNAL_FILE IS NULL"));
        s.bind({});
        s.open();
        QVector<QVariant> row;
        while (s.fetch(row))
            tables << row.value(0).toString();
    }
    for (QString t : std::as_const(tables)) {
        // A quote inside a quoted identifier is written twice: a"b becomes a""b.
        t.replace(QLatin1Char('"'), QLatin1String("\"\""));
        Statement s(*this, QStringLiteral("SELECT FIRST 1 1 FROM \"%1\"").arg(t));
        s.bind({});
        s.open();
        QVector<QVariant> row;
        // The result does not matter, and an empty table is fine. What counts is that a page which
        // cannot be read throws here, before anything else uses the file.
        s.fetch(row);
    }
}

namespace {

// Has to run while the attachment is still there, because deleting a Statement closes its cursor
// and frees it in the engine. References handed out by statement() are dead afterwards.
void freeStatements(QHash<QString, QVector<Statement*>>& cache, int& cached) {
    for (const auto& list : std::as_const(cache))
        qDeleteAll(list);
    cache.clear();
    cached = 0;
}

// Commits what is pending and ends the attachment; the engine's error is thrown as it came.
void commitAndDetach(ITransaction*& tra, IAttachment*& att) {
    Status st;
    if (tra) {
        tra->commit(&st);
        // Set to null only after the engine has accepted the call. After a throw, whatever is not
        // null is still held, and ~Database releases exactly that.
        tra = nullptr;
    }
    if (att) {
        att->detach(&st);
        att = nullptr;
    }
}

} // namespace

Database::~Database() {
    // The watch goes first, since its thread uses m_att; then the statements, which need the
    // attachment; the transaction and the attachment come last.
    stopCallWatch();
    freeStatements(m_cache, m_cached);
    try {
        commitAndDetach(m_tra, m_att);
    } catch (const FbException& e) {
        char buf[1024];
        util()->formatStatus(buf, sizeof buf, e.getStatus());
        // A destructor must not throw, so the failure is only logged and the remaining handles are
        // released.
        qWarning("Erro ao fechar o banco de dados: %s", buf);
        if (m_tra)
            m_tra->release();
        if (m_att)
            m_att->release();
    }
}

void Database::detach() {
    if (!m_att)
        return;
    for (const auto& list : std::as_const(m_cache))
        for (Statement* st : list)
            st->closeCursor();
    freeStatements(m_cache, m_cached);
    try {
        commitAndDetach(m_tra, m_att);
    } catch (const FbException& e) {
        fail(e, QStringLiteral("Não foi possível fechar o banco de dados %1").arg(m_path));
    }
}

// Has an effect only after detach(). If open() throws, this object stays detached and keeps its
// old settings.
void Database::reattach(const ConnectionSettings& settings) {
    if (m_att)
        return;
    // A second Database goes through all the checks of open(). The swap then gives it the empty
    // handles, so its destructor does not close the connection taken over here.
    std::unique_ptr<Database> fresh = open(settings, false);
    std::swap(m_att, fresh->m_att);
    std::swap(m_tra, fresh->m_tra);
    m_path = settings.database;
    m_settings = settings;
    m_lost = false;
}

// Lets go of the transaction without a commit or rollback, for a connection that is gone. The
// cached statements stay in place with their handles dropped, so references to them remain good
// and prepare themselves again on their next run.
void Database::abandonTransaction() {
    for (const auto& list : std::as_const(m_cache))
        for (Statement* s : list)
            s->abandon();
    m_openCursors = 0;
    if (m_tra)
        m_tra->release();
    m_tra = nullptr;
}

void Database::reconnect() {
    if (!m_lost)
        return;
    m_callEnded = false;
    // Nothing is asked of the dead attachment: its objects are only let go.
    abandonTransaction();
    if (m_att)
        m_att->release();
    m_att = nullptr;
    try {
        attach(m_settings, false, false);
    } catch (const DbError& e) {
        // Ours alone: the engine's English text would only leave the attendant guessing.
        throw DbError(QStringLiteral("A conexão com o servidor %1 caiu e ainda não voltou: tente de novo em "
                                     "instantes. O que foi digitado continua na tela.")
                          .arg(serverOf(m_path)),
                      e.codes(), e.systemError());
    }
    m_lost = false;
    m_lostIdle = false;
    m_uncommitted = false;
    qInfo("Conexão com o servidor %s restabelecida.", qPrintable(serverOf(m_path)));
    m_reconnecting = true;
    for (const auto& l : std::as_const(m_rollbackListeners))
        l.second();
    m_reconnecting = false;
}

IUtil* Database::util() const {
    return masterInterface()->getUtilInterface();
}
IMaster* Database::master() const {
    return masterInterface();
}

void Database::startTransaction() {
    Call call(*this);
    try {
        Status st;
        IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        tpb->insertTag(&st, isc_tpb_write);
        m_tra = m_att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        fail(e);
    }
}

void Database::isolated(const Isolated& options, const std::function<void()>& fn) {
    ITransaction* shared = transaction();
    ITransaction* own = nullptr;
    try {
        Status st;
        IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isc_tpb_concurrency);
        tpb->insertTag(&st, options.readOnly ? isc_tpb_read : isc_tpb_write);
        if (options.lockTimeout > 0) {
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout, options.lockTimeout);
        } else {
            tpb->insertTag(&st, isc_tpb_nowait);
        }
        for (const QString& t : options.protectedTables) {
            tpb->insertString(&st, isc_tpb_lock_read, t.toUtf8().constData());
            tpb->insertTag(&st, isc_tpb_protected);
        }
        own = m_att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        fail(e);
    }
    m_tra = own;
    // Ends the transaction apart and gives the shared one back, whatever the rollback says.
    const auto discard = [&] {
        try {
            Status st;
            own->rollback(&st);
        } catch (const FbException&) {
            own->release();
        }
        m_tra = shared;
    };
    try {
        fn();
        Status st;
        own->commit(&st);
    } catch (const FbException& e) {
        discard();
        fail(e);
    } catch (...) {
        discard();
        throw;
    }
    m_tra = shared;
}

// The way to a usable transaction. Call it before opening a Call or touching m_att, since it may
// replace the attachment.
ITransaction* Database::transaction() {
    if (m_lost)
        reconnect();
    if (!m_tra)
        startTransaction();
    return m_tra;
}

void Database::commit() {
    if (!m_tra)
        return;
    Call call(*this);
    try {
        Status st;
        if (m_openCursors > 0) {
            m_tra->commitRetaining(&st);
            m_uncommitted = false;
            return;
        }
        m_tra->commit(&st);
        m_tra = nullptr;
        m_uncommitted = false;
    } catch (const FbException& e) {
        fail(e);
    }
}

void Database::rollback() {
    m_uncommitted = false;
    if (m_lost) {
        // Gone with the connection: the datasets keep what they show until the reconnection.
        abandonTransaction();
        return;
    }
    for (const auto& list : std::as_const(m_cache))
        for (Statement* s : list)
            s->closeCursor();
    if (m_tra) {
        Call call(*this);
        try {
            Status st;
            m_tra->rollback(&st);
            m_tra = nullptr;
        } catch (const FbException& e) {
            // The transaction is gone either way; the next statement starts a fresh one.
            m_tra->release();
            m_tra = nullptr;
            fail(e);
        }
    }
    for (const auto& l : std::as_const(m_rollbackListeners))
        l.second();
}

Statement& Database::statement(const QString& sql) {
    if (m_lost)
        reconnect();
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        for (Statement* s : std::as_const(*it))
            if (!s->cursorOpen()) {
                s->m_lastUse = ++m_useTick;
                return *s;
            }
    if (m_cached >= kMaxStatements)
        evictIdle();
    Statement* s = nullptr;
    try {
        s = new Statement(*this, sql);
    } catch (const DbError&) {
        if (!retryAfterLoss())
            throw;
        s = new Statement(*this, sql);
    }
    m_cache[sql].append(s);
    ++m_cached;
    s->m_lastUse = ++m_useTick;
    return *s;
}

void Database::evictIdle() {
    // The least recently used statement that is not reading; with every one reading the cache grows.
    Statement* oldest = nullptr;
    for (const auto& list : std::as_const(m_cache))
        for (Statement* s : list)
            if (!s->cursorOpen() && (!oldest || s->m_lastUse < oldest->m_lastUse))
                oldest = s;
    if (!oldest)
        return;
    // Taken out of the cache before it is deleted. An empty list goes too, so the cache keeps no
    // SQL text without a statement.
    auto it = m_cache.find(oldest->sql());
    it->removeOne(oldest);
    if (it->isEmpty())
        m_cache.erase(it);
    --m_cached;
    delete oldest;
}

void Database::executeImmediate(const QString& sql) {
    try {
        Status st;
        const QByteArray text = sql.toUtf8();
        m_att->execute(&st, transaction(), static_cast<unsigned>(text.size()), text.constData(), 3, nullptr,
                       nullptr, nullptr, nullptr);
        noteWrite();
    } catch (const FbException& e) {
        fail(e);
    }
}

bool Database::retryAfterLoss() {
    if (!m_lost || !m_lostIdle)
        return false;
    m_lostIdle = false;
    reconnect();
    return true;
}

// Without a row this gives an invalid QVariant, the same as for a NULL in the first column; use
// row() where the difference matters.
QVariant Database::scalar(const QString& sql, const QVector<QVariant>& params) {
    return row(sql, params).value(0);
}

// Reads only the first row; an empty list means that there was none.
QVector<QVariant> Database::row(const QString& sql, const QVector<QVariant>& params) {
    Statement& s = statement(sql);
    s.bind(params);
    s.open();
    QVector<QVariant> out;
    if (!s.fetch(out))
        out.clear();
    // The rest of the result is given up, so the statement is idle again and does not hold the
    // next commit to a retained transaction.
    s.closeCursor();
    return out;
}

// The first column of every row as text. A NULL comes out as an empty string and keeps its place
// in the list.
QStringList Database::column(const QString& sql, const QVector<QVariant>& params) {
    Statement& s = statement(sql);
    s.bind(params);
    s.open();
    QStringList out;
    QVector<QVariant> row;
    while (s.fetch(row))
        out << row.value(0).toString();
    s.closeCursor();
    return out;
}

// The owner serves only as the key for removal and is not used otherwise. It must remove itself
// before it is destroyed, or the next rollback or reconnection would call into a dead object.
void Database::addRollbackListener(void* owner, std::function<void()> fn) {
    m_rollbackListeners.append({owner, std::move(fn)});
}

// Removes all of the owner's entries. Not to be called from a listener, because rollback() and
// reconnect() are then walking this list.
void Database::removeRollbackListener(void* owner) {
    m_rollbackListeners.removeIf([owner](const auto& p) { return p.first == owner; });
}

} // namespace tarvona::data
