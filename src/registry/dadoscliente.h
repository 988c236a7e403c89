#pragma once

#include "core/money.h"
#include "data/database.h"

#include <QString>
#include <QVariant>

// A client's rows in the database, as the registrations window reads and writes them.
namespace tarvona::registry {

// Another client already has this short name, compared without regard to case or surrounding
// blanks: the receivables select a client's charges by short name, so two alike would be paid
// together. `codigo` is the client's own code (NULL for none).
bool nomeEmUso(data::Database& db, const QString& nome, const QVariant& codigo);

// Charges of a client still unpaid, found by its stored short name as the receivables window finds
// them, counted and summed in one query.
struct Pendencias {
    qint64 quantidade = 0;
    Money total;
};
Pendencias pendencias(data::Database& db, const QVariant& codigo);

// A client's new short name carried to every row that names it: its charges, its agreement tickets
// and the cash receipts of its payments. Runs inside the command that saves the client.
void renomeiaCliente(data::Database& db, const QVariant& codigo, const QString& antigo, const QString& novo);

} // namespace tarvona::registry
