/*
 * Works out stay lengths and parking charges as plain arithmetic, keeping no state and reading no
 * tables. Quantities are integers in hundredths and amounts are Money; an absent rate or quantity
 * enters the sums as zero. The caller picks the rates, by day type for hourly stays, and stores
 * the results.
 */
#include "desk/rules/fees.h"

#include <cstdlib>

namespace tarvona::desk {

qint64 stayMinutes(const QDateTime& entry, const QDateTime& exit) {
    return std::llabs(entry.secsTo(exit)) / 60;
}

Hundredths hoursMinutes(qint64 minutes) { return (minutes / 60) * 100 + minutes % 60; }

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
    if (tipoDia == QLatin1String("U"))
        return workingDay;
    if (tipoDia == QLatin1String("D"))
        return weekend;
    // Any code other than U or D, an empty one included, gets the holiday rates.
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

Money subtotal(OptMoney diaria, OptMoney hora, OptMoney itens, OptMoney cera, OptMoney motor, OptMoney terceiro) {
    Money sum;
    for (const OptMoney& m : {diaria, hora, itens, cera, motor, terceiro})
        sum += m.value_or(Money());
    return sum;
}

QDateTime prepaidDueByHours(const QDateTime& entry, Hundredths hours) {
    // A hundredth of an hour is 36 seconds.
    return entry.addSecs(hours * 36);
}

Money priceOfQuantity(Money unitPrice, Hundredths quantity) { return unitPrice.times(quantity, 2); }

} // namespace tarvona::desk
