#pragma once

#include "desk/rules/campos.h"

#include <QStringList>

namespace tarvona::desk {

// The lines of the ticket receipts, between the header and the paper feed, exactly as printed.
QStringList cupomDados(const Campos& ticket);
QStringList cupomServicos(const Campos& ticket);
QStringList corpoCupomEntrada(const Campos& ticket, const Campos& valores);
// `segundaVia`: a copy (a reprint, a lost ticket), said under the title. `pagamento`: the lines saying
// how it was paid (core/pagamento.h), after the charges.
QStringList corpoCupomSaida(const Campos& ticket, const Campos& valores, bool segundaVia = false,
                            const QStringList& pagamento = {});

// The stay line's value: "2:05 hs" for an hourly stay, decimal prepaid hours as hours and minutes,
// whole hours of a daily ticket as "3 hs".
QString permanencia(const Campos& ticket);

} // namespace tarvona::desk
