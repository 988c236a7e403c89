#include "cash/condicoes.h"

#include "data/sqltext.h"

namespace tarvona::cash {

namespace condicao {

namespace {
const QString kData = QStringLiteral("Data");
const QString kAberto = QStringLiteral("Fechado is null");
} // namespace

QString abertos(const QDate& d1, const QDate& d2) {
    return data::sql::join({kAberto, data::sql::period(kData, d1, d2)});
}

QString abertosNatureza(const QString& natureza, const QDate& d1, const QDate& d2) {
    return data::sql::join(
        {QStringLiteral("Natureza=") + data::sql::text(natureza), kAberto, data::sql::period(kData, d1, d2)});
}

QString aFechar(const QDate& dia) {
    return abertos(dia, dia);
}

QString aFecharAte(const QDate& dia) {
    return data::sql::join({kAberto, kData + QStringLiteral(" < ") + data::sql::day(dia.addDays(1))});
}

QString fechados(const QDate& dia, const QList<qint64>& caixasDoDia) {
    const QString antigos =
        data::sql::join({QStringLiteral("Fechado=") + data::sql::text(QStringLiteral("S")),
                         QStringLiteral("CodCaixa is null"), data::sql::period(kData, dia, dia)});
    if (caixasDoDia.isEmpty())
        return antigos;
    QStringList numeros;
    for (qint64 c : caixasDoDia)
        numeros << QString::number(c);
    return QStringLiteral("(CodCaixa in (%1) or (%2))").arg(numeros.join(QStringLiteral(", ")), antigos);
}

QString anteriores(const QDate& dia) {
    return data::sql::join({kAberto, kData + QStringLiteral(" < ") + data::sql::day(dia)});
}

QString caixas(const QDate& d1, const QDate& d2) {
    return data::sql::period(kData, d1, d2);
}

} // namespace condicao

} // namespace tarvona::cash
