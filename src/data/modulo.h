#pragma once

#include "data/database.h"
#include "data/query.h"
#include "data/table.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tarvona::data {

// The data module: the one connection, the shared transaction, one dataset per table and Query1.
class TModulo : public QObject {
    Q_OBJECT
public:
    // Opens the database; a missing local file is created with its tables.
    explicit TModulo(const ConnectionSettings& settings, QObject* parent = nullptr);
    ~TModulo() override;

    Database& db() { return *m_db; }
    bool created() const { return m_created; }
    // Tables whose numbers already repeat, left without their unique index (told once, at start).
    const QStringList& semChaveUnica() const { return m_semChaveUnica; }

    // Commits the shared transaction (the next statement starts a fresh one); on failure rolls back and
    // rethrows the server's message, so the failure is never silent.
    void ConfirmaTransacao();

    // One command, one commit: commits what is pending, runs the writes, commits. On any failure rolls
    // back (datasets drop rows that are gone) and passes the error on, so the command wrote all or
    // nothing. Print receipts after it returns.
    void comando(const std::function<void()>& writes);

    // Commits, closes every dataset and releases the database file (for a backup or a restore of the
    // data folder); returns the datasets that were open. religa() attaches again, runs the additive
    // schema steps and reopens them; the datasets keep their conditions throughout.
    QList<Table*> desliga();
    void religa(const QList<Table*>& abertas);

    // Next number for a numbering column: maximum + 1 through Query1 (1 for an empty table).
    qint64 proximoCodigo(const QString& maxSql);
    // Next ticket number: above the tickets and the deleted ones, so no number is given twice.
    qint64 proximaEntrada();

    // The client short names, in order, for the client choosers.
    QStringList nomesClientes();

    // This booth's name, recorded on the receipts and drawer movements it writes (empty: none).
    const QString& estacao() const { return m_estacao; }
    void setEstacao(const QString& nome) { m_estacao = nome; }

    Table* TBServico;
    Table* TBValores;
    Table* TBCliente;
    Table* TBReceber;
    Table* TBExclusoes;
    Table* TBCaixa;
    Table* TBRecebimentos;
    Table* TbVeiculo;
    Query* Query1;

private:
    std::unique_ptr<Database> m_db;
    ConnectionSettings m_settings;
    QString m_query1Sql; // Query1's text while the file is released
    std::unique_ptr<Query> m_query1;
    bool m_created = false;
    QStringList m_semChaveUnica;
    QString m_estacao;
};

} // namespace tarvona::data
