#pragma once

#include "data/table.h"
#include "desk/rules/fees.h"

#include <QDateTime>

#include <optional>

// A ticket's bill on the current row of the ticket dataset: the exit stamp, the hourly or daily
// charge, the wash-stay rule and the totals. No widgets: the desk runs it inside its closing command.
namespace tarvona::desk {

// A date column joined with its time column into one wall-clock moment (no time zone); an empty
// time is midnight, an empty date gives an invalid moment.
QDateTime momento(const data::Table& t, const QString& data, const QString& hora);
// A money column; empty when NULL.
std::optional<Money> dinheiro(const data::Table& t, const QString& campo);
void gravaDinheiro(data::Table& t, const QString& campo, const std::optional<Money>& valor);

// The fee rates of the settings row.
Rates taxas(const data::Table& valores);

// The current ticket is in edit. Private and agreement tickets get the exit moment `agora` and their
// quantities emptied; then the charge of the species, SUBTOTAL and TOTAL.
void calculaConta(data::Table& servico, const data::Table& valores, const QDateTime& agora);
void FechaHora(data::Table& servico, const data::Table& valores);
void FechaDia(data::Table& servico, const data::Table& valores);
void Lavacao(data::Table& servico, const data::Table& valores);
// SUBTOTAL from the charges, TOTAL less the discount.
void totaliza(data::Table& servico);

} // namespace tarvona::desk
