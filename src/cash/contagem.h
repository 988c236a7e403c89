#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The drawer counted by denomination: notes and coins of the real, each typed as a quantity.
namespace tarvona::cash {

struct Denominacao {
    Money valor;
    bool moeda;
};

// Notes 200 to 2, then coins 1 to 0,05, in the order the count grid shows them.
const QVector<Denominacao>& denominacoes();
// "Notas de R$ 20,00", "Moedas de R$ 0,50": the field's name in messages.
QString nomeDenominacao(const Denominacao& d);

// The total of the quantities typed, one per denomination in order (blank is none). A quantity that
// is not a whole number of at most five digits is refused naming its denomination; a total above the
// drawer's limit is refused naming the count.
Money somaContagem(const QStringList& quantidades);

} // namespace tarvona::cash
