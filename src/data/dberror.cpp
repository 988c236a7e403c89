// Engine failures told apart, and the sentence of ours the attendant reads first.
#include "data/engine.h"

#include <cerrno>

using namespace Firebird;

namespace tarvona::data {

bool DbError::duplicateKey() const {
    return hasCode(isc_no_dup) || hasCode(isc_unique_key_violation);
}
bool DbError::lockConflict() const {
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool DbError::damaged() const {
    return hasCode(isc_bad_db_format) || hasCode(isc_db_corrupt) || hasCode(isc_bug_check) ||
           hasCode(isc_wrong_ods) || hasCode(isc_badodsver) || hasCode(isc_bad_checksum) ||
           hasCode(isc_page_type_err) || hasCode(isc_io_read_err) ||
           // Garbage over a page's flags reads as encryption, which this program never uses.
           hasCode(isc_decrypt_error);
}
bool DbError::inUse() const {
    return hasCode(isc_already_opened);
}
bool DbError::writeFailed() const {
    return hasCode(isc_io_write_err) || (hasCode(isc_io_error) && diskFull());
}
bool DbError::diskFull() const {
    return m_systemError == ENOSPC;
}
bool DbError::networkFailure() const {
    return hasCode(isc_network_error) || hasCode(isc_net_read_err) || hasCode(isc_net_write_err) ||
           hasCode(isc_net_connect_err) || hasCode(isc_connect_reject) ||
           hasCode(isc_net_connect_listen_err) || hasCode(isc_conn_lost) || hasCode(isc_lost_db_connection);
}

Fault faultOf(const DbError& seen, bool callEnded, bool serverAttached) {
    if (seen.damaged())
        return Fault::Damaged;
    if (seen.inUse())
        return Fault::InUse;
    if (seen.diskFull())
        return Fault::DiskFull;
    if (seen.writeFailed())
        return Fault::WriteFailed;
    if (seen.lockConflict())
        return Fault::LockConflict;
    if (callEnded)
        return Fault::CallEnded;
    if (serverAttached && seen.networkFailure())
        return Fault::ConnectionLost;
    return Fault::Other;
}

QString faultSentence(Fault fault, const QString& database, int responseTimeout) {
    switch (fault) {
    case Fault::Damaged:
        return QString::fromUtf8(kDamagedDatabase) + QStringLiteral(" (%1).").arg(database);
    case Fault::InUse:
        return QStringLiteral(
                   "O banco de dados %1 está em uso por outro programa: feche esse programa e tente de "
                   "novo.")
            .arg(database);
    case Fault::DiskFull:
        return QStringLiteral(
                   "Não há espaço livre no disco do banco de dados %1: libere espaço e tente de novo.")
            .arg(database);
    case Fault::WriteFailed:
        return QStringLiteral("O disco do banco de dados %1 recusou a gravação.").arg(database);
    case Fault::LockConflict:
        return QStringLiteral(
            "Este registro está sendo gravado em outra estação: tente de novo em instantes.");
    case Fault::CallEnded:
        return QStringLiteral(
                   "O servidor %1 não respondeu em %2 segundos ([Banco] TempoResposta no tarv.ini) e "
                   "a operação foi interrompida. O que foi digitado continua na tela: tente de novo.")
            .arg(serverOf(database))
            .arg(responseTimeout);
    case Fault::ConnectionLost:
        return QStringLiteral("A conexão com o servidor %1 caiu. O que foi digitado continua na tela: tente "
                              "de novo quando o servidor voltar.")
            .arg(serverOf(database));
    case Fault::Other:
        break;
    }
    return {};
}

namespace {

DbError seenIn(const EngineStatus& status) {
    return DbError(QString(), status.codes, status.systemError);
}

} // namespace

void Database::raise(const FbException& e, const QString& context) const {
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, e.getStatus());
    const QString text = QString::fromUtf8(buf).trimmed();
    const EngineStatus status = engineStatus(e.getStatus());
    // The attendant reads one sentence of ours first; the engine's text follows for whoever mends it.
    const QString sentence =
        faultSentence(faultOf(seenIn(status), m_callEnded, m_att && isServerPath(m_path)), m_path,
                      m_settings.responseTimeout);
    const QString head =
        sentence.isEmpty() ? (context.isEmpty() ? QString() : context + QLatin1Char(':')) : sentence;
    // A fallen connection is said in our words alone: the engine's text is of no use at the desk.
    const bool fallen =
        faultOf(seenIn(status), m_callEnded, m_att && isServerPath(m_path)) == Fault::ConnectionLost;
    throw DbError(head.isEmpty() ? text
                  : fallen       ? head
                                 : head + QLatin1Char('\n') + text,
                  status.codes, status.systemError);
}

void Database::fail(const FbException& e, const QString& context) {
    const Fault fault =
        faultOf(seenIn(engineStatus(e.getStatus())), m_callEnded, m_att && isServerPath(m_path));
    // The next statement attaches again; a call that merely found the connection gone with nothing
    // uncommitted is repeated on the new one (retryAfterLoss).
    if (fault == Fault::CallEnded || fault == Fault::ConnectionLost) {
        m_lostIdle = !m_lost && fault == Fault::ConnectionLost && !m_uncommitted;
        m_lost = true;
    }
    raise(e, context);
}

} // namespace tarvona::data
