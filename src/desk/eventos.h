#pragma once

#include "data/modulo.h"
#include "services/servicos.h"

namespace tarvona::desk {

class TFLancamento;

// A ticket being inserted or edited without plate or make.
bool RegistroIncompleto(const data::Table& servico);

// What the ticket and client datasets do on their events, whatever window causes them: no ticket
// deleted but through the deletion rule (desk/exclusao.h), no ticket without plate or make, a ticket
// saved outside a command is committed at once (what the attendant sees as saved survives a crash),
// no client without a short name; the desk's save, cancel and navigation buttons follow the ticket
// dataset, and a client going into edit is announced (Servicos::clienteEmEdicao). Installed once,
// right after the desk is created.
void instalaEventos(Servicos& servicos, TFLancamento* desk);

} // namespace tarvona::desk
