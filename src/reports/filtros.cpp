#include "reports/filtros.h"

#include "data/database.h"
#include "data/sqltext.h"
#include "data/totaisdia.h"

namespace tarvona::reports {

namespace sql = data::sql;

const QString kEstacionados = QStringLiteral("DataSaida is null");

// Filters by exit day leave out vehicles still parked, since a null exit date falls in no period.
// The rest go by entry day.
QString colunaData(Filtro filtro) {
    switch (filtro) {
    case Filtro::Convenios:
    case Filtro::Particular:
    case Filtro::Lavacao:
        return QStringLiteral("DataSaida");
    default:
        return QStringLiteral("DataEntrada");
    }
}

bool temPeriodo(Filtro filtro) {
    return filtro == Filtro::Convenios || filtro == Filtro::Particular || filtro == Filtro::Lavacao ||
           filtro == Filtro::Analitico;
}

QString condicao(Filtro filtro, const QDate& de, const QDate& ate) {
    const QString periodo = sql::period(colunaData(filtro), de, ate);
    switch (filtro) {
    case Filtro::Convenios:
        return sql::join({QStringLiteral("Tipo='C'"), periodo});
    case Filtro::Particular:
        return sql::join({QStringLiteral("Tipo='P'"), periodo});
    case Filtro::Lavacao:
        return sql::join({QStringLiteral("Itens is not null"), periodo});
    case Filtro::Analitico:
        return periodo;
    case Filtro::Estacionados:
        return kEstacionados;
    // Both give an empty text, so the condition behind Outro cannot be obtained here; the exports
    // take theirs from Selecao::condicao.
    case Filtro::Nenhum:
    case Filtro::Outro:
        break;
    }
    return {};
}

QString nomeFiltro(Filtro filtro) {
    switch (filtro) {
    case Filtro::Convenios:
        return QStringLiteral("Convênios");
    case Filtro::Particular:
        return QStringLiteral("Particular");
    case Filtro::Lavacao:
        return QStringLiteral("Lavação");
    case Filtro::Analitico:
        return QStringLiteral("Analítico");
    case Filtro::Estacionados:
        return QStringLiteral("Estacionados");
    case Filtro::Nenhum:
        return QStringLiteral("Todas as entradas");
    case Filtro::Outro:
        break;
    }
    return QStringLiteral("Seleção atual");
}

QString condicaoExclusoes(const QDate& de, const QDate& ate) {
    return sql::period(QStringLiteral("DataExclusao"), de, ate);
}

QStringList expressoesTotais() {
    return {
        QStringLiteral(
            "COALESCE(SUM(COALESCE(VRITENS, 0) + COALESCE(VRCERA, 0) + COALESCE(VRTERCEIRO, 0)), 0)"),
        QStringLiteral("COALESCE(SUM(CASE ESPECIE WHEN 'H' THEN VRHORA WHEN 'D' THEN VRDIARIA END), 0)"),
        QStringLiteral("COALESCE(SUM(DESCONTO), 0)"),
        QStringLiteral("COALESCE(SUM(TOTAL), 0)"),
        QStringLiteral("COUNT(*)"),
    };
}

// Each row is already a day, so the ticket count is a sum of TICKETS and not a count of rows.
QStringList expressoesTotaisDia() {
    return {
        QStringLiteral("COALESCE(SUM(LAVADOR), 0)"),  QStringLiteral("COALESCE(SUM(ESTACIONAMENTO), 0)"),
        QStringLiteral("COALESCE(SUM(DESCONTO), 0)"), QStringLiteral("COALESCE(SUM(COBRADO), 0)"),
        QStringLiteral("COALESCE(SUM(TICKETS), 0)"),
    };
}

namespace {

Totais totais(const QVector<QVariant>& v) {
    Totais t;
    t.lavador = v.value(0).value<Money>();
    t.estacionamento = v.value(1).value<Money>();
    t.desconto = v.value(2).value<Money>();
    t.cobrado = v.value(3).value<Money>();
    t.tickets = v.value(4).toLongLong();
    // Derived, not read: 30 plus 20 less 5 gives 45. It may differ from cobrado, which sums the
    // TOTAL stored in each ticket.
    t.total = t.lavador + t.estacionamento - t.desconto;
    return t;
}

} // namespace

Totais calculaTotais(const data::Table& servico) {
    return totais(servico.aggregate(expressoesTotais()));
}

Totais totaisEntrada(data::Database& db, const QDate& de, const QDate& ate) {
    if (data::dayTotalsReady(db, data::kTotalDia))
        return totais(data::readDayTotals(db, data::kTotalDia,
                                          expressoesTotaisDia().join(QStringLiteral(", ")), de, ate));
    return totais(db.row(
        QStringLiteral("SELECT %1 FROM TBSERVICO WHERE %2")
            .arg(expressoesTotais().join(QStringLiteral(", ")), condicao(Filtro::Analitico, de, ate))));
}

QString qtdHora(const QVariant& v) {
    if (v.isNull())
        return {};
    const qint64 c = v.value<Money>().cents();
    const qint64 a = c < 0 ? -c : c;
    return QStringLiteral("%1%2:%3")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace tarvona::reports
