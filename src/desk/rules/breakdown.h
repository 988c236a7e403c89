#pragma once

#include "desk/rules/campos.h"
#include "desk/rules/fees.h"

#include <QStringList>
#include <QVector>

#include <variant>

// How a ticket's total was reached, line by line, from the same bill that computed it: what the desk
// shows under the total and the payment receipt prints.
namespace tarvona::desk {

// A line with an amount counts in the total; one without only says something ("Permanência: 1 h 16 min").
struct ChargeLine {
    QString text;
    OptMoney amount;
    bool operator==(const ChargeLine&) const = default;
};
using Breakdown = QVector<ChargeLine>;

// The bill of the stay: hourly, daily, or none (no species).
using StayBill = std::variant<std::monostate, HourlyBill, DailyBill>;

// The lines of a closed ticket: the stay by its bill, then the wash item, wax, engine wash, outside
// services and the discount read from the ticket's columns. With the ticket's columns as the closing
// wrote them, the amounts add up to TOTAL.
Breakdown explainCharge(const StayBill& bill, const Tariff& tariff, const Campos& ticket);

// A stay that costs nothing for a reason of its own (a monthly customer's covered time): that line,
// then the extras and the discount as above.
Breakdown explainCovered(const QString& why, const Campos& ticket);
// The wash item, wax, engine wash, outside services and the discount of a ticket, appended.
void extras(Breakdown& lines, const Campos& ticket);

// The sum of the amounts.
Money sumOf(const Breakdown& lines);

// "1ª hora: R$ 5,00", or the text alone when the line has no amount.
QString lineText(const ChargeLine& line);

// Kept with the ticket, one line a row: the amount in cents (or "-"), a tab, the text (at most the
// receipt's 46 characters).
QString storeBreakdown(const Breakdown& lines);
Breakdown loadBreakdown(const QString& stored);

// The lines for the 48-column receipt: the text after the margin, the amount right-aligned in the field;
// a text too long for both puts the amount on a line of its own.
QStringList breakdownReceiptLines(const Breakdown& lines);

// "1 h 16 min", "40 min", "25 h 10 min".
QString durationText(qint64 minutes);

} // namespace tarvona::desk
