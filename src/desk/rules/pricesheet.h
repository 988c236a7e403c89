#pragma once

#include "desk/rules/pricetable.h"

#include <QDateTime>

// The price table as an A4 sign in large type.
namespace tarvona::desk {

struct SheetHeader {
    QString nome;     // the lot's name
    QString endereco; // its address
    QDateTime emitida;
};

// Writes the sign to `path` (replaced only when complete); throws Error naming the file.
void writePriceSheet(const QString& path, const PriceTable& table, const SheetHeader& header);

} // namespace tarvona::desk
