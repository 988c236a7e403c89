#pragma once

#include "data/modulo.h"

namespace tarvona::desk {

class TFLancamento;

// A ticket being inserted or edited without plate or make.
bool RegistroIncompleto(const data::Table& servico);

// Rules that hold whatever window causes the dataset event: the audited deletion of a ticket, no
// ticket without plate or make, no client without a short name, and the desk's save, cancel and
// navigation buttons following the ticket dataset. Installed once, right after the desk is created.
void instalaRegras(data::TModulo& modulo, TFLancamento* desk);

} // namespace tarvona::desk
