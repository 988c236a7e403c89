#pragma once

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace tarvona::fmt {

// "###,##0.00" under Brazilian settings: "1.234,56", "0,50", "-12,00".
QString money(Money value);
// "%8f": two decimals with a decimal comma, no grouping, right-aligned to at least eight characters.
QString f8(Money value);
// "R$" followed by "%8f", as totals are shown on screen.
QString reais(Money value);
// Currency as receipts print it: "R$ 1.234,56", "-R$ 8,00".
QString currency(Money value);

QString date(const QDate& d);          // dd/mm/yyyy
QString time(const QTime& t);          // hh:mm:ss
QString dateTime(const QDateTime& dt); // dd/mm/yyyy hh:mm:ss

// Parses dd/mm/yyyy (the attendant's form); invalid QDate when the text is not a real day.
QDate parseDate(const QString& text);

} // namespace tarvona::fmt
