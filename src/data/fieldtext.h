#pragma once

#include "data/database.h"

namespace tarvona::data {

// Display formats, as grids and bound controls show a field: kMoneyFormat (money columns unless
// told otherwise), kHoursFormat (hours in the integer part, minutes in the two decimals: 2,05 is
// "2:05"), or empty (plain: money columns as a number without grouping or trailing zeros).
inline const QString kMoneyFormat = QStringLiteral("###,##0.00");
inline const QString kHoursFormat = QStringLiteral("##0:00");

// A field's value as text under a display format; NULL is "".
QString formatFieldValue(const QVariant& value, const QString& format);
// Dates and times in the program's formats, anything else as its own text.
QString formatPlainValue(const QVariant& value);
// Typed text to the column's type under its display format; blank text is NULL. Throws Error naming
// `field` on a bad value.
QVariant parseFieldText(const ColumnInfo& column, const QString& field, const QString& format,
                        const QString& text);

} // namespace tarvona::data
