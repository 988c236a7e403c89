#include "cash/formas.h"

#include "core/formats.h"
#include "data/sqltext.h"
#include "printing/lines.h"

namespace tarvona::cash {

QStringList expressoesPix() {
    const QString caso =
        QStringLiteral("FORMA = 'P' AND NATUREZA IN (%1, %2, %3)")
            .arg(data::sql::text(kParticular), data::sql::text(kPrePago), data::sql::text(kMensalidade));
    return {QStringLiteral("COUNT(CASE WHEN %1 THEN 1 END)").arg(caso),
            QStringLiteral("SUM(CASE WHEN %1 THEN VALOR END)").arg(caso)};
}

QStringList expressoesPixConfirmado() {
    const QString caso = QStringLiteral("FORMA = 'P' AND ENDTOENDID IS NOT NULL AND NATUREZA = ") +
                         data::sql::text(kParticular);
    return {QStringLiteral("COUNT(CASE WHEN %1 THEN 1 END)").arg(caso),
            QStringLiteral("SUM(CASE WHEN %1 THEN VALOR END)").arg(caso)};
}

Parcela pixDe(const QVector<QVariant>& v) {
    return {v.value(0).toLongLong(), dinheiro(v.value(1))};
}

QStringList linhasFormas(const ResumoCaixa& r, const Parcela& pix, const std::optional<Parcela>& confirmado) {
    if (pix.qtd == 0)
        return {};
    const auto linha = [](const char* rotulo, const Parcela& p) {
        return QLatin1String(rotulo) + alinhaDireita(QString::number(p.qtd), 6) + QString(8, u' ') +
               fmt::f8(p.valor);
    };
    const Parcela total = r.total();
    QStringList linhas{
        regua(),
        linha("  Em dinheiro:     ", {total.qtd - pix.qtd, total.valor - pix.valor}),
        linha("  Em PIX:          ", pix),
    };
    if (confirmado)
        linhas << linha("   PIX confirmado: ", *confirmado)
               << linha("   PIX não confirm:", {pix.qtd - confirmado->qtd, pix.valor - confirmado->valor});
    return linhas;
}

QString textoFormas(Money soma, const Parcela& pix) {
    if (pix.qtd == 0)
        return {};
    return QStringLiteral("  (dinheiro %1, PIX %2)")
        .arg(fmt::currency(soma - pix.valor), fmt::currency(pix.valor));
}

} // namespace tarvona::cash
