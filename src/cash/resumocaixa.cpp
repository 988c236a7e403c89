#include "cash/resumocaixa.h"

#include "core/formats.h"
#include "data/sqltext.h"
#include "printing/lines.h"

namespace tarvona::cash {

Parcela ResumoCaixa::total() const {
    return {particular.qtd + convenio.qtd + prePago.qtd + anteriores.qtd + mensalidade.qtd,
            particular.valor + convenio.valor + prePago.valor + anteriores.valor + mensalidade.valor};
}

QStringList expressoesResumo(const QDate& dia) {
    QStringList e;
    const QString doDia = dia.isValid() ? QStringLiteral(" AND DATA >= ") + data::sql::day(dia) : QString();
    for (const QString& n : {kParticular, kConvenio, kPrePago, kMensalidade}) {
        const QString caso = QStringLiteral("NATUREZA = ") + data::sql::text(n) + doDia;
        e << QStringLiteral("COUNT(CASE WHEN %1 THEN 1 END)").arg(caso)
          << QStringLiteral("SUM(CASE WHEN %1 THEN VALOR END)").arg(caso);
    }
    if (dia.isValid()) {
        const QString antes = QStringLiteral("DATA < ") + data::sql::day(dia);
        e << QStringLiteral("COUNT(CASE WHEN %1 THEN 1 END)").arg(antes)
          << QStringLiteral("SUM(CASE WHEN %1 THEN VALOR END)").arg(antes);
    }
    return e;
}

Money dinheiro(const QVariant& v) {
    return v.isNull() ? Money() : v.value<Money>();
}

ResumoCaixa resumoDe(const QVector<QVariant>& v) {
    auto parcela = [&v](int i) { return Parcela{v.value(i).toLongLong(), dinheiro(v.value(i + 1))}; };
    return {parcela(0), parcela(2), parcela(4), v.size() > 8 ? parcela(8) : Parcela{}, parcela(6)};
}

QStringList linhasResumoCaixa(const QDate& dia, const ResumoCaixa& r) {
    auto linha = [](const char* rotulo, const Parcela& p) {
        return QLatin1String(rotulo) + alinhaDireita(QString::number(p.qtd), 6) + QString(8, u' ') +
               fmt::f8(p.valor);
    };
    QStringList linhas{
        kMargem + centraliza(QStringLiteral("RESUMO DO CAIXA"), kCampo),
        centraliza(QStringLiteral("De: ") + fmt::date(dia), kCampo),
        centraliza(QStringLiteral("Ate: ") + fmt::date(dia), kCampo),
        regua(),
        QStringLiteral("  Natureza            Qtd           Valor"),
        regua(),
        linha("  Particular:      ", r.particular),
        linha("  Convenio:        ", r.convenio),
        linha("  Pre-Pago:        ", r.prePago),
    };
    if (r.mensalidade.qtd > 0)
        linhas << linha("  Mensalidade:     ", r.mensalidade);
    if (r.anteriores.qtd > 0)
        linhas << linha("  Dias anteriores: ", r.anteriores);
    linhas << regua() << linha("  Total:           ", r.total());
    return linhas;
}

} // namespace tarvona::cash
