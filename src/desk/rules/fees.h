#pragma once

#include "core/money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvona::desk {

// QTDHORA travels as hundredths: 2,05 is 205. For an hourly stay the integer part holds whole hours
// and the two decimals the minutes; for a prepaid quantity it is a decimal number of hours.
using Hundredths = qint64;
using OptMoney = std::optional<Money>;
using OptQty = std::optional<Hundredths>;

// Whole minutes between two moments (seconds dropped), whichever comes first.
qint64 stayMinutes(const QDateTime& entry, const QDateTime& exit);
// 65 minutes give 1,05; 170 minutes give 2,50.
Hundredths hoursMinutes(qint64 minutes);
// Rounds hundredths to whole units, a half going to the even number.
qint64 roundHalfEven(Hundredths value);

struct HourRates {
    OptQty block;       // initial block of hours
    OptMoney blockPrice;
    OptMoney fractionPrice;
};

// The rates settings row, as far as the fee rules read it.
struct Rates {
    HourRates workingDay, weekend, holiday;
    OptMoney hourly;  // TBVALOR.VRHORA
    OptMoney daily;   // TBVALOR.VRDIARIA
    const HourRates& forDayType(const QString& tipoDia) const;
};

// Hourly charge of a stay: the ticket's own price per hour times QTDHORA (as a plain decimal), or the
// block price plus every further hour at the fraction price.
Money hourlyCharge(OptQty qtdHora, OptMoney ownPricePerHour, const HourRates& rates);

// A washed car parks free up to 2 h 10 min; beyond that it pays the time past two hours.
struct WashStay {
    OptQty qtdHora;
    OptMoney vrHora;
};
WashStay washStay(qint64 staySeconds, OptQty qtdHora, OptMoney hourlyRate);

// Whole days plus the hours beyond them, ten minutes of tolerance on each.
struct DailyCharge {
    qint64 days = 0;
    Money vrDiaria;
    bool hasHours = false; // false: the hours are left as they were
    qint64 hours = 0;
    Money vrHora;
};
DailyCharge dailyCharge(qint64 staySeconds, OptMoney ownDaily, OptMoney ownHourly, const Rates& rates);

// Sum of the charges (missing ones count 0) and the amount due.
Money subtotal(OptMoney diaria, OptMoney hora, OptMoney itens, OptMoney cera, OptMoney motor, OptMoney terceiro);

// Prepaid hours: the due moment and the price of the quantity bought.
QDateTime prepaidDueByHours(const QDateTime& entry, Hundredths hours);
Money priceOfQuantity(Money unitPrice, Hundredths quantity);

} // namespace tarvona::desk
