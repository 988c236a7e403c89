#include "core/pagamento.h"

#include "core/formats.h"

namespace tarvona::pagamento {

QString nome(Metodo metodo) {
    return metodo == Metodo::Pix ? QStringLiteral("PIX") : QStringLiteral("Dinheiro");
}

std::optional<Money> recebidoDigitado(const QString& texto, Money devido, QString* erro) {
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return devido;
    const std::optional<Money> valor = Money::parse(t);
    const auto falha = [erro](const QString& msg) -> std::optional<Money> {
        if (erro)
            *erro = msg;
        return std::nullopt;
    };
    if (!valor || *valor < Money())
        return falha(
            QStringLiteral("O campo Dinheiro não tem um valor: '%1'. Digite o valor recebido, como 50 ou "
                           "50,00, ou deixe vazio para o valor exato.")
                .arg(t));
    if (*valor < devido)
        return falha(
            QStringLiteral("O campo Dinheiro tem %1, menos que o total de %2. Digite o valor recebido, "
                           "ou deixe vazio para o valor exato.")
                .arg(fmt::currency(*valor), fmt::currency(devido)));
    return valor;
}

QStringList linhasCupom(const Pagamento& p) {
    QStringList l{QStringLiteral("  Pago em:").leftJustified(21) + nome(p.metodo)};
    if (p.metodo == Metodo::Dinheiro) {
        l << QStringLiteral("  Recebido:").leftJustified(21) + fmt::currency(p.recebido);
        l << QStringLiteral("  Troco:").leftJustified(21) + fmt::currency(p.troco());
    }
    return l;
}

} // namespace tarvona::pagamento
