#include "cash/contagem.h"

#include "cash/gaveta.h"
#include "core/errors.h"
#include "core/formats.h"

namespace tarvona::cash {

const QVector<Denominacao>& denominacoes() {
    static const QVector<Denominacao> d{
        {Money::fromUnits(200), false}, {Money::fromUnits(100), false}, {Money::fromUnits(50), false},
        {Money::fromUnits(20), false},  {Money::fromUnits(10), false},  {Money::fromUnits(5), false},
        {Money::fromUnits(2), false},   {Money::fromUnits(1), true},    {Money::fromCents(50), true},
        {Money::fromCents(25), true},   {Money::fromCents(10), true},   {Money::fromCents(5), true},
    };
    return d;
}

QString nomeDenominacao(const Denominacao& d) {
    return (d.moeda ? QStringLiteral("Moedas de ") : QStringLiteral("Notas de ")) + fmt::currency(d.valor);
}

Money somaContagem(const QStringList& quantidades) {
    Money total;
    const QVector<Denominacao>& ds = denominacoes();
    for (qsizetype i = 0; i < ds.size() && i < quantidades.size(); ++i) {
        const QString q = quantidades[i].trimmed();
        if (q.isEmpty())
            continue;
        bool numero = q.size() <= 5;
        for (QChar c : q)
            numero = numero && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!numero)
            throw Error(QStringLiteral("%1: \"%2\" não é uma quantidade. Digite quantas há, de 0 a 99999.")
                            .arg(nomeDenominacao(ds[i]), q));
        total += ds[i].valor.times(q.toLongLong());
    }
    if (total > kMaximoGaveta)
        throw Error(QStringLiteral("Dinheiro contado: %1 passa do limite de %2. Confira as quantidades.")
                        .arg(fmt::currency(total), fmt::currency(kMaximoGaveta)));
    return total;
}

} // namespace tarvona::cash
