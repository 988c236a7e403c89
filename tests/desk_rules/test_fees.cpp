#include "desk/rules/fees.h"

#include <QTest>

using namespace tarvona;
using namespace tarvona::desk;

namespace {
Money r(qint64 cents) {
    return Money::fromCents(cents);
}

// A day type holds the length of its first block in the same hundredths form, the price of that
// block and the price of a further hour: on a working day 1,00, then 5,00 and 2,00. The three sets
// share no figure in the same position, so a rule that picks the wrong day type shows up in the
// charge.
Rates sampleRates() {
    Rates rates;
    rates.workingDay = {100, r(500), r(200)};
    rates.weekend = {200, r(800), r(300)};
    rates.holiday = {300, r(1000), r(400)};
    rates.hourly = r(500);
    rates.daily = r(3000);
    return rates;
}
} // namespace

class TestFees : public QObject {
    Q_OBJECT
private slots:
    void stayInHoursAndMinutes_data() {
        QTest::addColumn<QDateTime>("entry");
        QTest::addColumn<QDateTime>("exit");
        QTest::addColumn<qint64>("qtdHora");
        const QDate d(2026, 12, 14);
        QTest::addRow("59 minutes") << QDateTime(d, QTime(8, 0)) << QDateTime(d, QTime(8, 59)) << qint64(59);
        QTest::addRow("seconds dropped: 64 minutes")
            << QDateTime(d, QTime(8, 0, 30)) << QDateTime(d, QTime(9, 5, 10)) << qint64(104);
        QTest::addRow("170 minutes") << QDateTime(d, QTime(8, 0)) << QDateTime(d, QTime(10, 50))
                                     << qint64(250);
        QTest::addRow("across midnight")
            << QDateTime(d, QTime(23, 30)) << QDateTime(d.addDays(1), QTime(1, 10)) << qint64(140);
        QTest::addRow("exit before entry counts positive")
            << QDateTime(d, QTime(10, 0)) << QDateTime(d, QTime(9, 0)) << qint64(100);
    }
    void stayInHoursAndMinutes() {
        QFETCH(QDateTime, entry);
        QFETCH(QDateTime, exit);
        QFETCH(qint64, qtdHora);
        QCOMPARE(hoursMinutes(stayMinutes(entry, exit)), qtdHora);
    }

    void hourlyRule_data() {
        QTest::addColumn<QString>("tipoDia");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("charge");
        const QList<QPair<qint64, qint64>> working = {{40, 500},  {60, 500},  {90, 500},
                                                      {110, 500}, {111, 700}, {125, 700},
                                                      {170, 900}, {230, 900}, {231, 1100}};
        for (const auto& [min, cents] : working)
            QTest::addRow("working day, %lld min", min) << "U" << min << cents;
        QTest::addRow("weekend inside its block") << "D" << qint64(120) << qint64(800);
        QTest::addRow("weekend 3 h 51") << "D" << qint64(231) << qint64(800 + 2 * 300);
        QTest::addRow("holiday 4 h 51") << "F" << qint64(291) << qint64(1000 + 2 * 400);
        QTest::addRow("empty day type takes holiday rates") << "" << qint64(60) << qint64(1000);
    }
    void hourlyRule() {
        QFETCH(QString, tipoDia);
        QFETCH(qint64, minutes);
        QFETCH(qint64, charge);
        const Rates rates = sampleRates();
        QCOMPARE(hourlyCharge(hoursMinutes(minutes), std::nullopt, rates.forDayType(tipoDia)).cents(),
                 charge);
    }

    void hourlyRuleEdges() {
        const HourRates working = sampleRates().workingDay;
        // The ticket's own price per hour times QTDHORA as a plain decimal: 3,00 × 2,30.
        QCOMPARE(hourlyCharge(230, r(300), working).cents(), 690);
        // 3,33 × 2,05 = 6,8265: rounded to cents, half away from zero.
        QCOMPARE(hourlyCharge(205, r(333), working).cents(), 683);
        // With no quantity at all, the price of the block is still charged.
        QCOMPARE(hourlyCharge(std::nullopt, std::nullopt, working).cents(), 500);
        // An empty block counts as 0 hours: 0,50 rounds to 0 further hours, 1,50 to 2.
        const HourRates noBlock{std::nullopt, r(500), r(200)};
        QCOMPARE(hourlyCharge(50, std::nullopt, noBlock).cents(), 500);
        QCOMPARE(hourlyCharge(150, std::nullopt, noBlock).cents(), 900);
        // Takes hundredths and returns whole units. Exact halves go to the even neighbour, down
        // from 2,50 and up from 3,50, while 2,51 is past the half and goes up.
        QCOMPARE(roundHalfEven(250), 2);
        QCOMPARE(roundHalfEven(350), 4);
        QCOMPARE(roundHalfEven(251), 3);
    }

    void washStay_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("qtdHora");
        QTest::addColumn<bool>("free");
        QTest::addColumn<qint64>("leftHours");
        QTest::addColumn<qint64>("charge");
        QTest::addRow("2 h 10 is free") << qint64(130 * 60) << qint64(210) << true << qint64(0) << qint64(0);
        QTest::addRow("2 h 11 pays 0,11")
            << qint64(131 * 60) << qint64(211) << false << qint64(11) << qint64(55);
        QTest::addRow("3 h 20 pays 1,20")
            << qint64(200 * 60) << qint64(320) << false << qint64(120) << qint64(600);
        QTest::addRow("half a minute past the limit")
            << qint64(130 * 60 + 30) << qint64(210) << false << qint64(10) << qint64(50);
    }
    void washStay() {
        QFETCH(qint64, seconds);
        QFETCH(qint64, qtdHora);
        QFETCH(bool, free);
        QFETCH(qint64, leftHours);
        QFETCH(qint64, charge);
        const WashStay w = desk::washStay(seconds, qtdHora, r(500));
        QCOMPARE(!w.qtdHora.has_value() && !w.vrHora.has_value(), free);
        if (!free) {
            QCOMPARE(*w.qtdHora, leftHours);
            QCOMPARE(w.vrHora->cents(), charge);
        }
    }

    void dailyRule_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("diaria");
        QTest::addColumn<bool>("hasHours");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<qint64>("hora");
        const qint64 day = 24 * 3600;
        QTest::addRow("2 days 3 h 05")
            << 2 * day + 3 * 3600 + 5 * 60 << qint64(2) << qint64(6000) << true << qint64(3) << qint64(1500);
        QTest::addRow("2 days 3 h 11")
            << 2 * day + 3 * 3600 + 11 * 60 << qint64(2) << qint64(6000) << true << qint64(4) << qint64(2000);
        QTest::addRow("2 days 0 h 10")
            << 2 * day + 10 * 60 << qint64(2) << qint64(6000) << false << qint64(0) << qint64(0);
        QTest::addRow("5 h 00") << qint64(5 * 3600) << qint64(0) << qint64(0) << true << qint64(5)
                                << qint64(2500);
    }
    void dailyRule() {
        QFETCH(qint64, seconds);
        QFETCH(qint64, days);
        QFETCH(qint64, diaria);
        QFETCH(bool, hasHours);
        QFETCH(qint64, hours);
        QFETCH(qint64, hora);
        const DailyCharge c = dailyCharge(seconds, std::nullopt, std::nullopt, sampleRates());
        QCOMPARE(c.days, days);
        QCOMPARE(c.vrDiaria.cents(), diaria);
        QCOMPARE(c.hasHours, hasHours);
        if (hasHours) {
            QCOMPARE(c.hours, hours);
            QCOMPARE(c.vrHora.cents(), hora);
        }
    }

    void dailyRuleUsesTheTicketsOwnPrices() {
        // Prices given with the call win over the table: 2 × 25,00 and 2 × 4,00, where
        // sampleRates() would give 60,00 and 10,00.
        const DailyCharge c = dailyCharge(2 * 86400 + 2 * 3600, r(2500), r(400), sampleRates());
        QCOMPARE(c.vrDiaria.cents(), 5000);
        QCOMPARE(c.vrHora.cents(), 800);
    }

    void totals() {
        // Empty parts count as nothing, so the sum is 7,00 + 15,00.
        const Money sub = subtotal(std::nullopt, r(700), r(1500), std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(sub.cents(), 2200);
        QCOMPARE((sub - r(250)).cents(), 1950);
        // A deduction larger than the subtotal goes below zero and is not cut off there.
        QCOMPARE((sub - r(3000)).cents(), -800);
    }

    void prepaid() {
        const QDateTime entry(QDate(2026, 12, 14), QTime(10, 0));
        QCOMPARE(prepaidDueByHours(entry, 300), QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
        // Here 250 means 2,5 hours, so the due time is 12:30; read as 2 h 50 it would be 12:50.
        QCOMPARE(prepaidDueByHours(entry, 250), QDateTime(QDate(2026, 12, 14), QTime(12, 30)));
        QCOMPARE(priceOfQuantity(r(500), 300).cents(), 1500);
        QCOMPARE(priceOfQuantity(r(500), 250).cents(), 1250);
    }
};

QTEST_GUILESS_MAIN(TestFees)
#include "test_fees.moc"
