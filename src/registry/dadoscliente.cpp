#include "registry/dadoscliente.h"

namespace tarvona::registry {

bool nomeEmUso(data::Database& db, const QString& nome, const QVariant& codigo) {
    const QString n = nome.trimmed();
    if (n.isEmpty())
        return false;
    const QVariant c = codigo.isNull() ? QVariant(-1.0) : QVariant(codigo.toDouble());
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM TBCLIENTE WHERE UPPER(TRIM(NOMEFANTASIA)) = "
                                    "UPPER(CAST(? AS VARCHAR(200))) "
                                    "AND CODCLIENTE <> ?"),
                     {n, c})
               .toLongLong() > 0;
}

Pendencias pendencias(data::Database& db, const QVariant& codigo) {
    Pendencias p;
    if (codigo.isNull())
        return p;
    // The receivables window finds a client's charges by the stored short name (an indexed column).
    const QVariant nome = db.scalar(QStringLiteral("SELECT NOMEFANTASIA FROM TBCLIENTE WHERE CODCLIENTE = ?"),
                                    {codigo.toDouble()});
    if (nome.isNull())
        return p;
    // Also by code: a charge left under an earlier name by an older version still counts.
    data::Statement& s =
        db.statement(QStringLiteral("SELECT COUNT(*), SUM(TOTAL) FROM TBRECEBER WHERE (FANTASIA = ? OR "
                                    "CODCLIENTE = ?) AND SITUACAO IS NULL"));
    s.bind({nome, qRound64(codigo.toDouble())});
    s.open();
    QVector<QVariant> row;
    if (s.fetch(row)) {
        p.quantidade = row[0].toLongLong();
        if (!row[1].isNull())
            p.total = row[1].value<Money>();
    }
    s.closeCursor();
    return p;
}

void renomeiaCliente(data::Database& db, const QVariant& codigo, const QString& antigo, const QString& novo) {
    if (antigo == novo)
        return;
    const qint64 c = qRound64(codigo.toDouble());
    const struct {
        const char* sql;
        QVector<QVariant> params;
    } passos[] = {
        {"UPDATE TBRECEBER SET FANTASIA = ? WHERE FANTASIA = ? OR CODCLIENTE = ?", {novo, antigo, c}},
        {"UPDATE TBSERVICO SET CONVENIO = ? WHERE TIPO = 'C' AND (CONVENIO = ? OR CODCLIENTE = ?)",
         {novo, antigo, c}},
        {"UPDATE TBRECEBIMENTOS SET CLIENTE = ? WHERE NATUREZA = 'Convênio' AND CLIENTE = ?", {novo, antigo}},
    };
    for (const auto& p : passos) {
        data::Statement& s = db.statement(QString::fromUtf8(p.sql));
        s.bind(p.params);
        s.execute();
    }
}

} // namespace tarvona::registry
