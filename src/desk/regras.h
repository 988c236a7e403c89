#pragma once

#include "data/modulo.h"
#include "services/servicos.h"

namespace tarvona::desk {

class TFLancamento;

// A ticket being inserted or edited without plate or make.
bool RegistroIncompleto(const data::Table& servico);

// Rules that hold whatever window causes the dataset event: the audited deletion of a ticket, no
// ticket without plate or make, a ticket saved outside a command is committed at once (what the
// attendant sees as saved survives a crash), no client without a short name, and the desk's save,
// cancel and navigation buttons following the ticket dataset. Installed once, right after the desk
// is created.
void instalaRegras(Servicos& servicos, TFLancamento* desk);

} // namespace tarvona::desk
