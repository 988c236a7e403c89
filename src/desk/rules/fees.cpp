#include "desk/rules/fees.h"
#include "data/codigos.h"

#include <algorithm>
#include <cstdlib>

namespace tarvona::desk {

qint64 stayMinutes(const QDateTime& entry, const QDateTime& exit) {
    return std::llabs(entry.secsTo(exit)) / 60;
}

Hundredths hoursMinutes(qint64 minutes) {
    return (minutes / 60) * 100 + minutes % 60;
}

// The sign is set aside so the remainder is never negative: 250 gives 2, 350 gives 4, -250 gives
// -2.
qint64 roundHalfEven(Hundredths value) {
    const bool negative = value < 0;
    const qint64 a = negative ? -value : value;
    qint64 q = a / 100;
    const qint64 r = a % 100;
    if (r > 50 || (r == 50 && q % 2 == 1))
        ++q;
    return negative ? -q : q;
}

const HourRates& Rates::forDayType(const QString& tipoDia) const {
    if (tipoDia == data::codigo::kDiaUtil)
        return workingDay;
    if (tipoDia == data::codigo::kFimDeSemana)
        return weekend;
    return holiday;
}

Money hourlyCharge(OptQty qtdHora, OptMoney ownPricePerHour, const HourRates& rates) {
    const Hundredths qty = qtdHora.value_or(0);
    if (ownPricePerHour)
        return ownPricePerHour->times(qty, 2);
    const Hundredths block = rates.block.value_or(0);
    const Money price = rates.blockPrice.value_or(Money());
    if (qty <= block)
        return price;
    // With a block of 200 and a quantity of 350, the 150 left over rounds to 2 fractions; 245
    // leaves 45 and adds none.
    const qint64 n = std::max<qint64>(0, roundHalfEven(qty - block));
    return price + rates.fractionPrice.value_or(Money()).times(n);
}

WashStay washStay(qint64 staySeconds, OptQty qtdHora, OptMoney hourlyRate) {
    // Exactly 130 minutes is still free. Both results are then empty, not zero.
    if (std::llabs(staySeconds) <= 130 * 60)
        return {};
    const Hundredths left = qtdHora.value_or(0) - 200;
    return {left, hourlyRate.value_or(Money()).times(left, 2)};
}

DailyCharge dailyCharge(qint64 staySeconds, OptMoney ownDaily, OptMoney ownHourly, const Rates& rates) {
    const qint64 stay = std::llabs(staySeconds);
    constexpr qint64 kDay = 24 * 3600, kTolerance = 10 * 60;
    DailyCharge c;
    c.days = stay / kDay;
    const qint64 rest = stay % kDay;
    if (rest > kTolerance) {
        c.hasHours = true;
        // A stay of 25 h 15 min is one day and 2 hours, as the last 15 minutes exceed the
        // tolerance; 24 h 10 min is one day with no hours.
        c.hours = rest / 3600 + (rest % 3600 > kTolerance ? 1 : 0);
        c.vrHora = (ownHourly ? *ownHourly : rates.hourly.value_or(Money())).times(c.hours);
    }
    c.vrDiaria = (ownDaily ? *ownDaily : rates.daily.value_or(Money())).times(c.days);
    return c;
}

Money subtotal(OptMoney diaria, OptMoney hora, OptMoney itens, OptMoney cera, OptMoney motor,
               OptMoney terceiro) {
    Money sum;
    for (const OptMoney& m : {diaria, hora, itens, cera, motor, terceiro})
        sum += m.value_or(Money());
    return sum;
}

QDateTime prepaidDueByHours(const QDateTime& entry, Hundredths hours) {
    // A hundredth of an hour is 36 seconds.
    return entry.addSecs(hours * 36);
}

Money priceOfQuantity(Money unitPrice, Hundredths quantity) {
    return unitPrice.times(quantity, 2);
}

const Tariff::DayExtra& Tariff::extraFor(const QString& tipoDia) const {
    if (tipoDia == data::codigo::kDiaUtil)
        return workingDay;
    if (tipoDia == data::codigo::kFimDeSemana)
        return weekend;
    return holiday;
}

Money Tariff::dailyFor(const QString& tipoDia) const {
    const OptMoney own = extraFor(tipoDia).daily;
    return own ? *own : rates.daily.value_or(Money());
}

StretchPrice priceStretch(qint64 minutes, const Tariff& tariff, const QString& tipoDia) {
    const HourRates& hour = tariff.rates.forDayType(tipoDia);
    StretchPrice p;
    p.minutes = minutes;
    p.blockPrice = hour.blockPrice.value_or(Money());
    p.block = hour.block.value_or(0);
    if (tariff.fractionMin <= 0) {
        const Hundredths qty = hoursMinutes(minutes);
        p.furtherPrice = hour.fractionPrice.value_or(Money());
        p.further = qty <= p.block ? 0 : std::max<qint64>(0, roundHalfEven(qty - p.block));
        p.cost = hourlyCharge(qty, std::nullopt, hour);
        return p;
    }
    p.fractions = true;
    p.fractionMin = tariff.fractionMin;
    // QTDHORAINICIAL is in hours: 1,50 is 90 minutes.
    p.blockMinutes = std::max<qint64>(0, (p.block * 60 + 50) / 100);
    p.furtherPrice = tariff.extraFor(tipoDia).fractionPrice.value_or(Money());
    if (minutes > p.blockMinutes) {
        const qint64 x = minutes - p.blockMinutes;
        p.further = x / tariff.fractionMin + (x % tariff.fractionMin > tariff.graceMin ? 1 : 0);
    }
    p.cost = p.blockPrice + p.furtherPrice.times(p.further);
    return p;
}

HourlyBill hourlyBill(qint64 staySeconds, OptMoney ownPricePerHour, bool washItem, const Tariff& tariff,
                      const QString& tipoDia) {
    HourlyBill b;
    b.stayMinutes = std::llabs(staySeconds) / 60;
    const Hundredths qty = hoursMinutes(b.stayMinutes);
    b.qtdHora = qty;
    if (tariff.toleranceMin > 0 && b.stayMinutes <= tariff.toleranceMin) {
        // Free for the stay; a wash-stay charge would make a washed car pay for a free stay.
        b.freeByTolerance = true;
        b.vrHora = Money();
        return b;
    }
    const Money daily = tariff.dailyFor(tipoDia);
    const bool cap = tariff.dailyCap && daily > Money();
    if (ownPricePerHour) {
        b.ownPricePerHour = ownPricePerHour;
        b.ownQuantity = qty;
        b.vrHora = hourlyCharge(qty, ownPricePerHour, tariff.rates.forDayType(tipoDia));
    } else if (cap) {
        constexpr qint64 kDay = 24 * 60;
        b.capDays = b.stayMinutes / kDay;
        b.capDaily = daily;
        const qint64 rest = b.stayMinutes % kDay;
        if (rest > 0 || b.capDays == 0)
            b.rest = priceStretch(rest, tariff, tipoDia);
        b.restCapped = b.rest.cost > daily;
        b.tableCharge = daily.times(b.capDays) + std::min(b.rest.cost, daily);
        b.vrHora = b.tableCharge;
    } else {
        b.rest = priceStretch(b.stayMinutes, tariff, tipoDia);
        b.tableCharge = b.rest.cost;
        b.vrHora = b.tableCharge;
    }
    if (washItem) {
        b.washed = true;
        b.wash = washStay(staySeconds, qty, tariff.rates.hourly);
        b.qtdHora = b.wash.qtdHora;
        b.vrHora = b.wash.vrHora;
        // Under the cap a washed car pays no more than the same stay unwashed.
        if (cap && !ownPricePerHour && b.vrHora && *b.vrHora > b.tableCharge) {
            b.washCapped = true;
            b.vrHora = b.tableCharge;
        }
    }
    return b;
}

DailyBill dailyBill(qint64 staySeconds, OptMoney ownDaily, OptMoney ownHourly, const Tariff& tariff) {
    DailyBill b;
    b.dailyUnit = ownDaily ? *ownDaily : tariff.rates.daily.value_or(Money());
    b.hourUnit = ownHourly ? *ownHourly : tariff.rates.hourly.value_or(Money());
    if (tariff.dailyMinimum && std::llabs(staySeconds) < 24 * 3600) {
        b.minimumDay = true;
        b.charge.days = 1;
        b.charge.vrDiaria = b.dailyUnit;
        return b;
    }
    b.charge = dailyCharge(staySeconds, ownDaily, ownHourly, tariff.rates);
    return b;
}

Money prepaidHoursPrice(Hundredths hours, OptMoney ownPricePerHour, const Tariff& tariff,
                        const QString& tipoDia) {
    if (ownPricePerHour)
        return priceOfQuantity(*ownPricePerHour, hours);
    if (tariff.fractionMin > 0 || (tariff.dailyCap && tariff.dailyFor(tipoDia) > Money())) {
        // A hundredth of an hour is 36 seconds.
        return *hourlyBill(hours * 36, std::nullopt, false, tariff, tipoDia).vrHora;
    }
    return priceOfQuantity(tariff.rates.hourly.value_or(Money()), hours);
}

} // namespace tarvona::desk
