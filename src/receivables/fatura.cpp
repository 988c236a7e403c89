/*
 * Turns totals and a client's charges into text. The totals become the strings shown on screen,
 * and those strings, with the period and the charges, become the lines of a printed slip, returned
 * in print order for the caller to send. One flag separates the two layouts: a statement stars the
 * unpaid charges and prints the partial totals, while a payment receipt prints just the grand
 * total.
 */
#include "receivables/fatura.h"

#include "core/formats.h"
#include "printing/lines.h"

namespace tarvona::receivables {

TextosTotais textos(const Totais& t) {
    auto ouVazio = [](Money m) { return m.isZero() ? QString() : fmt::reais(m); };
    return {fmt::reais(t.total), ouVazio(t.naoPago), ouVazio(t.pago)};
}

QStringList linhasFatura(const Fatura& f) {
    const QString margem = kMargem;
    const QString tracos = margem + centraliza(QStringLiteral("----------------------------------"), kCampo);
    const QString traco = QStringLiteral("                  -------------------------");
    QStringList l;
    l << margem + centraliza(QStringLiteral("RECIBO DE PAGAMENTOS"), kCampo);
    l << centraliza(QStringLiteral("De: ") + fmt::date(f.de), kCampo);
    l << centraliza(QStringLiteral("Ate: ") + fmt::date(f.ate), kCampo);
    l << tracos;
    l << QStringLiteral("  Codigo:   ") + QString::number(f.cliente.codigo);
    l << QStringLiteral("  Cliente:  ") + f.cliente.nome;
    l << tracos << QStringLiteral("  Placa       Veiculo                 Total") << tracos;
    bool marcou = false;
    for (const Cobranca& c : f.cobrancas) {
        // A receipt carries its charges as they were before the payment, so `pago` alone would
        // star them; the flag keeps the mark off.
        const bool marca = !c.pago && !f.pagamento;
        marcou = marcou || marca;
        l << margem + alinhaEsquerda(c.placa, 10) + margem + alinhaEsquerda(c.veiculo, 17) + margem +
                 alinhaDireita(fmt::money(c.total.value_or(Money())), 10) + QLatin1Char(' ') +
                 (marca ? QStringLiteral("*") : QString());
    }
    l << traco;
    if (!f.pagamento) {
        if (!f.totais.naoPago.isEmpty())
            l << QStringLiteral("              Total Nao Pago:    ") + f.totais.naoPago;
        if (!f.totais.pago.isEmpty())
            l << QStringLiteral("              Total Pago:        ") + f.totais.pago;
    }
    // With a single partial total the grand total would repeat it: 30 unpaid and nothing paid
    // prints just the unpaid line.
    if (f.pagamento || (!f.totais.naoPago.isEmpty() && !f.totais.pago.isEmpty()))
        l << traco << QStringLiteral("              Total:             ") + f.totais.total;
    if (!f.pagamento && marcou)
        l << QString() << QString() << QStringLiteral("(*) Nao pago");
    return l;
}

} // namespace tarvona::receivables
