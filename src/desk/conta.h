#pragma once

#include "data/table.h"
#include "desk/rules/breakdown.h"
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

// A row of a dataset read by field name.
Campos campos(const data::Table& t);

// The current ticket is in edit. Private and agreement tickets get the exit moment `agora` and their
// quantities emptied; then the charge of the species, SUBTOTAL, TOTAL and how they were reached.
void calculaConta(data::Table& servico, const data::Table& valores, const QDateTime& agora);
StayBill FechaHora(data::Table& servico, const data::Table& valores, const Tariff& tarifa);
StayBill FechaDia(data::Table& servico, const Tariff& tarifa);
void Lavacao(data::Table& servico, const data::Table& valores);
// SUBTOTAL from the charges, TOTAL less the discount.
void totaliza(data::Table& servico);

} // namespace tarvona::desk
