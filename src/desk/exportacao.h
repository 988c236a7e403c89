#pragma once

#include "export/registros.h"
#include "services/servicos.h"

#include <optional>

namespace tarvona::desk {

// The desk's export of a sale to the point of sale (F6): writes the sale's two records into a work
// file under the data folder, waits one second (blocking, no events meanwhile) and delivers the
// pick-up file, recorded in TBEXPORTACAO as pending before and as delivered after; a sale exported
// before asks first, and one left pending is first looked for in the pick-up folder (found:
// delivered, nothing sent again). Shows the outcome; on any failure shows the error with its reason,
// repeats it in the status bar and stops (Abort). `venda` is empty when the desk has no current
// ticket.
void exportaCupom(Servicos& servicos, const std::optional<exportacao::Venda>& venda);

} // namespace tarvona::desk
