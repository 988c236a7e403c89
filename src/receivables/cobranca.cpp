#include "receivables/cobranca.h"

#include "core/errors.h"
#include "data/colunas.h"
#include "data/modulo.h"
#include "data/numeracao.h"
#include "data/sqltext.h"
#include "data/totaisdia.h"

#include <QDateTime>

namespace tarvona::receivables {

namespace {

// SUM over no rows, or over nulls alone, is null in SQL; here that counts as zero.
Money dinheiro(const QVariant& v) {
    return v.isNull() ? Money() : v.value<Money>();
}

} // namespace

QString condicao(const QDate& de, const QDate& ate, Situacao situacao,
                 const std::optional<QString>& cliente) {
    QStringList partes;
    if (cliente)
        partes << QStringLiteral("FANTASIA = ") + data::sql::text(*cliente);
    partes << data::sql::period(data::col::DATA, de, ate);
    if (situacao == Situacao::NaoPagas)
        partes << QStringLiteral("SITUACAO is null");
    else if (situacao == Situacao::Pagas)
        partes << QStringLiteral("SITUACAO = ") + data::sql::text(kPago);
    return data::sql::join(partes);
}

namespace {

// The order is all, unpaid, paid, and totais() reads it by position. The unpaid sum uses ELSE
// because comparing a null SITUACAO with kPago is not true in SQL; a "<>" test would lose exactly
// those rows.
QStringList expressoesTotais() {
    const QString pago = QStringLiteral("SITUACAO = ") + data::sql::text(kPago);
    return {QStringLiteral("SUM(TOTAL)"),
            QStringLiteral("SUM(CASE WHEN %1 THEN NULL ELSE TOTAL END)").arg(pago),
            QStringLiteral("SUM(CASE WHEN %1 THEN TOTAL END)").arg(pago)};
}

Totais totais(const QVector<QVariant>& v) {
    return {dinheiro(v.value(0)), dinheiro(v.value(1)), dinheiro(v.value(2))};
}

} // namespace

Totais totaliza(const data::Table& receber) {
    return totais(receber.aggregate(expressoesTotais()));
}

// The order N, S, O is read by position in totaliza() as unpaid, paid and other.
QString expressoesTotaisDia() {
    return QStringLiteral(
        "SUM(CASE ESTADO WHEN 'N' THEN TOTAL END), SUM(CASE ESTADO WHEN 'S' THEN TOTAL END), "
        "SUM(CASE ESTADO WHEN 'O' THEN TOTAL END)");
}

Totais totaliza(data::Database& db, const QDate& de, const QDate& ate, Situacao situacao,
                const std::optional<QString>& cliente) {
    // The day totals are read by period alone, so a client filter always needs the table.
    if (cliente || !data::dayTotalsReady(db, data::kTotalReceber)) {
        return totais(db.row(
            QStringLiteral("SELECT %1 FROM TBRECEBER WHERE %2")
                .arg(expressoesTotais().join(QStringLiteral(", ")), condicao(de, ate, situacao, cliente))));
    }
    const QVector<QVariant> v = data::readDayTotals(db, data::kTotalReceber, expressoesTotaisDia(), de, ate);
    const Money naoPagas = dinheiro(v.value(0)), pagas = dinheiro(v.value(1)), outras = dinheiro(v.value(2));
    switch (situacao) {
    case Situacao::NaoPagas:
        // `outras` is left out because condicao() asks for a null SITUACAO here; both ways of
        // totalling must give the same figures.
        return {naoPagas, naoPagas, Money()};
    case Situacao::Pagas:
        return {pagas, Money(), pagas};
    case Situacao::Todas:
        break;
    }
    // Other states count as unpaid, as in the ELSE of expressoesTotais(): 100 unpaid, 50 paid and
    // 10 other give 160, 110 and 50.
    return {naoPagas + pagas + outras, naoPagas + outras, pagas};
}

std::optional<Cliente> cliente(data::Database& db, const QString& nome) {
    // Names may repeat; the ordering makes the lowest CODCLIENTE win each time.
    data::Statement& s = db.statement(QStringLiteral(
        "SELECT FIRST 1 CODCLIENTE, NOMEFANTASIA FROM TBCLIENTE WHERE NOMEFANTASIA = ? ORDER BY CODCLIENTE"));
    s.bind({nome});
    s.open();
    QVector<QVariant> row;
    const bool achou = s.fetch(row);
    s.closeCursor();
    if (!achou)
        return std::nullopt;
    // CODCLIENTE is a double holding whole numbers.
    return Cliente{qRound64(row[0].toDouble()), row[1].toString()};
}

QVector<Cobranca> cobrancas(data::Database& db, const QString& cond) {
    QString sql = QStringLiteral("SELECT PLACA, VEICULO, TOTAL, SITUACAO FROM TBRECEBER");
    // A blank condition lists the whole table. The parentheses keep a condition containing OR in
    // one piece.
    if (!cond.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + cond + QLatin1Char(')');
    sql += QStringLiteral(" ORDER BY CODIGO");
    data::Statement& s = db.statement(sql);
    s.bind({});
    s.open();
    QVector<Cobranca> out;
    QVector<QVariant> row;
    while (s.fetch(row))
        out.append({row[0].toString(), row[1].toString(),
                    row[2].isNull() ? std::nullopt : std::optional<Money>(row[2].value<Money>()),
                    row[3].toString() == kPago});
    s.closeCursor();
    return out;
}

Pagamento recebe(data::TModulo& modulo, const QString& nome, const QDate& de, const QDate& ate,
                 const QDate& hoje) {
    data::Database& db = modulo.db();
    const QString cond = condicao(de, ate, Situacao::NaoPagas, nome);
    Pagamento p;
    data::Statement& soma =
        db.statement(QStringLiteral("SELECT COUNT(*), SUM(TOTAL) FROM TBRECEBER WHERE ") + cond);
    soma.bind({});
    soma.open();
    QVector<QVariant> row;
    soma.fetch(row);
    soma.closeCursor();
    const qint64 quantas = row.value(0).toLongLong();
    p.valor = dinheiro(row.value(1));
    if (p.valor.isZero())
        return p;
    p.cobrancas = cobrancas(db, cond);

    data::Statement& ins = db.statement(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, "
                                                       "CLIENTE, VALOR, ESTACAO) VALUES (?, ?, ?, ?, ?, ?)"));
    p.codigo = data::gravaNumerado(
        db, QStringLiteral("TBRECEBIMENTOS"), data::col::CODIGO,
        modulo.proximoCodigo(QStringLiteral("select max(Codigo) as Codigo from TbRecebimentos")),
        [&](qint64 codigo) {
            ins.bind({codigo, hoje, kNatureza.toString(), nome, QVariant::fromValue(p.valor),
                      modulo.estacao().isEmpty()
                          ? QVariant()
                          : QVariant(modulo.estacao())}); // a day, never a local midnight
            ins.execute();
        });

    data::Statement& marca = db.statement(QStringLiteral("UPDATE TBRECEBER SET SITUACAO = ") +
                                          data::sql::text(kPago) + QStringLiteral(" WHERE ") + cond);
    marca.bind({});
    quint64 marcadas = 0;
    try {
        marcadas = marca.execute();
    } catch (const data::DbError& e) {
        if (!e.lockConflict())
            throw;
        throw Error(
            QStringLiteral("Estas cobranças estão sendo recebidas em outra estação; nada foi gravado."));
    }
    // The receipt's amount is the sum of exactly the charges marked.
    if (marcadas != static_cast<quint64>(quantas))
        throw Error(
            QStringLiteral(
                "As cobranças mudaram durante o recebimento (%1 somadas, %2 marcadas); nada foi gravado.")
                .arg(quantas)
                .arg(marcadas));
    return p;
}

} // namespace tarvona::receivables
