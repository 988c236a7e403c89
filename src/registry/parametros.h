#pragma once

#include "services/estacao.h"

#include <QString>

namespace tarvona::registry {

// Why the workstation parameters cannot be saved, empty when they can: store code and terminal go
// into fixed-width fields of three characters, and the printer port must be one the port layer reads.
struct Recusa {
    QString mensagem;
    QString Estacao::*campo = nullptr;
};
Recusa erroParametros(const Estacao& e);

} // namespace tarvona::registry
