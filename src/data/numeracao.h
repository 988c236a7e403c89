#pragma once

#include "data/database.h"

#include <functional>

namespace tarvona::data {

// Writes a numbered row. `grava` runs with `numero`; when the column's unique index refuses it (another
// desk took it, its row maybe not yet committed and so missing from the maximum), it runs again with a
// number past both. The engine undoes only the refused statement, so the rest of the command stands.
// After kTentativasNumero refusals the message says so in Portuguese. Returns the number written.
qint64 gravaNumerado(Database& db, const QString& tabela, const QString& coluna, qint64 numero,
                     const std::function<void(qint64)>& grava);
inline constexpr int kTentativasNumero = 8;

} // namespace tarvona::data
