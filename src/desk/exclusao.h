#pragma once

#include "data/modulo.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// The deletion of a ticket: what keeps it, and what goes with it. No widgets and no questions: the
// caller asks for the reason first, runs excluiEntrada inside one command (Servicos::comando) and
// shows the refusal it returns, which rolls the command back.
namespace tarvona::desk {

// Why ticket `entrada` cannot be deleted, empty when it can: a receipt already in a cash closing
// (named with its closing), or an agreement charge the client paid. Empty for a NULL entry.
QString recusaExclusao(data::Database& db, const QVariant& entrada);

// Deletes the current ticket of the data module's ticket dataset with its open receipts and its
// unpaid charge, and logs it in TBEXCLUSOES at `agora` with `motivo` (the unpaid charges named).
// Checks recusaExclusao again once the open rows are gone, since the other booth may close the cash
// meanwhile: returns that refusal, and the caller's command must then roll back. Empty: deleted.
[[nodiscard]] QString excluiEntrada(data::TModulo& modulo, const QString& motivo, const QDateTime& agora);

// True only while excluiEntrada deletes the ticket's row: the dataset's delete hook refuses any
// other delete of a ticket.
bool exclusaoEmCurso();

} // namespace tarvona::desk
