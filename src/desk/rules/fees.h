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
    OptQty block; // initial block of hours
    OptMoney blockPrice;
    OptMoney fractionPrice;
};

// The rates settings row, as far as the fee rules read it.
struct Rates {
    HourRates workingDay, weekend, holiday;
    OptMoney hourly; // TBVALOR.VRHORA
    OptMoney daily;  // TBVALOR.VRDIARIA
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
Money subtotal(OptMoney diaria, OptMoney hora, OptMoney itens, OptMoney cera, OptMoney motor,
               OptMoney terceiro);

// Prepaid hours: the due moment and the price of the quantity bought.
QDateTime prepaidDueByHours(const QDateTime& entry, Hundredths hours);
Money priceOfQuantity(Money unitPrice, Hundredths quantity);

// The settings beyond the seed's hourly rule, and the rates by day type that go with them.
struct Tariff {
    Rates rates; // the seed's rates
    struct DayExtra {
        OptMoney fractionPrice; // VRFRACAO, VRFRACAOFIMDESEMANA, VRFRACAOFERIADO
        OptMoney daily;         // the daily price of the day type; empty: TBVALOR.VRDIARIA
    };
    DayExtra workingDay, weekend, holiday;
    qint64 toleranceMin = 0;   // a stay of at most this costs nothing; 0: none
    qint64 fractionMin = 0;    // after the block, fractions of this; 0: the seed's further hours
    qint64 graceMin = 0;       // minutes past the last whole fraction that start no new one
    bool dailyCap = false;     // an hourly stay costs at most the daily price per 24 h
    bool dailyMinimum = false; // a daily ticket under 24 h costs one day

    // The daily price the cap uses for a day type, falling back on TBVALOR.VRDIARIA.
    Money dailyFor(const QString& tipoDia) const;
    const DayExtra& extraFor(const QString& tipoDia) const;
};

// One stretch of time priced by the table: the initial block, then further hours (the seed's rule)
// or fractions.
struct StretchPrice {
    qint64 minutes = 0;
    bool fractions = false;
    Hundredths block = 0;    // the seed's rule: QTDHORAINICIAL as hundredths of an hour
    qint64 blockMinutes = 0; // fractions: the block in minutes
    Money blockPrice;
    qint64 further = 0; // further hours or fractions
    qint64 fractionMin = 0;
    Money furtherPrice;
    Money cost;
};
// `minutes` priced by the block and the further hours or fractions of the day type (no tolerance,
// no cap); 0 minutes under the cap cost nothing, which the caller decides.
StretchPrice priceStretch(qint64 minutes, const Tariff& tariff, const QString& tipoDia);

// How an hourly stay of a private or agreement ticket was charged, step by step, so that what is
// shown is what was computed.
struct HourlyBill {
    qint64 stayMinutes = 0;
    OptQty qtdHora; // the column after the rule (the wash-stay rule may replace it)
    OptMoney vrHora;
    bool freeByTolerance = false;
    OptMoney ownPricePerHour; // the ticket's own price: VRHORA = own × QTDHORA
    Hundredths ownQuantity = 0;
    // The table's price: capped days, then the rest (the whole stay without the cap).
    qint64 capDays = 0;
    Money capDaily;
    bool restCapped = false;
    StretchPrice rest;
    Money tableCharge;
    // The wash-stay rule, when the ticket has a wash item.
    bool washed = false;
    WashStay wash;
    bool washCapped = false; // the cap was lower than the wash-stay charge
};
// The hourly rule with tolerance, fractions and the daily cap; with the settings at their defaults it
// is the seed's rule exactly. `staySeconds` runs from entry to exit.
HourlyBill hourlyBill(qint64 staySeconds, OptMoney ownPricePerHour, bool washItem, const Tariff& tariff,
                      const QString& tipoDia);

// The daily rule, with the one-day minimum when it is set.
struct DailyBill {
    DailyCharge charge;
    bool minimumDay = false; // under 24 h charged as one day, hours emptied
    Money dailyUnit;         // the price of a day used
    Money hourUnit;          // the price of an hour used
};
DailyBill dailyBill(qint64 staySeconds, OptMoney ownDaily, OptMoney ownHourly, const Tariff& tariff);

// The price of a prepaid hourly period of `hours` (a decimal number): the ticket's own price per hour
// times the hours, else TBVALOR.VRHORA times the hours; when fractions or the cap are set, what a
// private stay of that length costs by the same rule, so that the prepaid customer never pays more.
Money prepaidHoursPrice(Hundredths hours, OptMoney ownPricePerHour, const Tariff& tariff,
                        const QString& tipoDia);

} // namespace tarvona::desk
