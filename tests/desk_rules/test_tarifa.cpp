#include "desk/rules/breakdown.h"
#include "desk/rules/cupom.h"
#include "desk/rules/fees.h"
#include "desk/rules/pricetable.h"
#include "desk/rules/tariff_settings.h"
#include "printing/lines.h"

#include <QTest>
#include <QVariantMap>

using namespace tarvona;
using namespace tarvona::desk;

namespace {

Money r(qint64 cents) {
    return Money::fromCents(cents);
}
QVariant money(qint64 cents) {
    return QVariant::fromValue(Money::fromCents(cents));
}

Campos row(const QVariantMap& m) {
    return [m](const QString& f) { return m.value(f.toUpper()); };
}

// The example: a block of 1 h at 5,00, fractions of 15 min at 1,50, a day at 30,00; the seed's
// further hour at 2,00. Weekends cost more, so a wrong day type shows.
Tariff sample(qint64 tolerance, qint64 fraction, qint64 grace, bool cap) {
    Tariff t;
    t.rates.workingDay = {100, r(500), r(200)};
    t.rates.weekend = {200, r(800), r(300)};
    t.rates.holiday = {100, r(600), r(250)};
    t.rates.hourly = r(500);
    t.rates.daily = r(3000);
    t.workingDay = {r(150), r(3000)};
    t.weekend = {r(200), r(4000)};
    t.holiday = {r(175), std::nullopt};
    t.toleranceMin = tolerance;
    t.fractionMin = fraction;
    t.graceMin = grace;
    t.dailyCap = cap;
    return t;
}

// The ticket's columns as the closing writes them from a bill, with the extras given.
QVariantMap closed(const StayBill& bill, QVariantMap extras) {
    QVariantMap t = extras;
    if (const auto* h = std::get_if<HourlyBill>(&bill)) {
        t["ESPECIE"] = "H";
        t["VRHORA"] = h->vrHora ? QVariant::fromValue(*h->vrHora) : QVariant();
    } else if (const auto* d = std::get_if<DailyBill>(&bill)) {
        t["ESPECIE"] = "D";
        t["VRDIARIA"] = QVariant::fromValue(d->charge.vrDiaria);
        if (d->charge.hasHours)
            t["VRHORA"] = QVariant::fromValue(d->charge.vrHora);
        if (d->minimumDay)
            t.remove("VRHORA");
    }
    auto m = [&](const char* c) { return t.contains(c) ? OptMoney(t[c].value<Money>()) : OptMoney(); };
    const Money sub =
        subtotal(m("VRDIARIA"), m("VRHORA"), m("VRITENS"), m("VRCERA"), m("VRMOTOR"), m("VRTERCEIRO"));
    t["SUBTOTAL"] = QVariant::fromValue(sub);
    t["TOTAL"] = QVariant::fromValue(sub - m("DESCONTO").value_or(Money()));
    return t;
}

QStringList texts(const Breakdown& b) {
    QStringList l;
    for (const ChargeLine& c : b)
        l << lineText(c);
    return l;
}

} // namespace

Q_DECLARE_METATYPE(tarvona::desk::Tariff)
Q_DECLARE_METATYPE(tarvona::desk::OptMoney)

class TestTarifa : public QObject {
    Q_OBJECT
private slots:
    // The rule's table: every row is checked for its charge, for QTDHORA keeping the whole stay, and
    // for its explanation adding up to the charge.
    void hourlyRule_data() {
        QTest::addColumn<qint64>("tolerance");
        QTest::addColumn<qint64>("fraction");
        QTest::addColumn<qint64>("grace");
        QTest::addColumn<bool>("cap");
        QTest::addColumn<QString>("tipoDia");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("charge");
        const qint64 h = 60, day = 24 * 60;
        QTest::addRow("10 min inside a 15-min tolerance")
            << 15LL << 15LL << 0LL << false << "U" << 10LL << 0LL;
        QTest::addRow("exactly the tolerance") << 15LL << 15LL << 0LL << false << "U" << 15LL << 0LL;
        QTest::addRow("one minute past the tolerance pays the block")
            << 15LL << 15LL << 0LL << false << "U" << 16LL << 500LL;
        QTest::addRow("tolerance with the seed's rule") << 10LL << 0LL << 0LL << false << "U" << 10LL << 0LL;
        QTest::addRow("no tolerance: one minute pays the block")
            << 0LL << 15LL << 0LL << false << "U" << 1LL << 500LL;
        QTest::addRow("exactly the block") << 15LL << 15LL << 0LL << false << "U" << h << 500LL;
        QTest::addRow("1 h 15: exactly one fraction")
            << 15LL << 15LL << 0LL << false << "U" << h + 15 << 650LL;
        QTest::addRow("1 h 16, no grace: a second fraction")
            << 15LL << 15LL << 0LL << false << "U" << h + 16 << 800LL;
        QTest::addRow("1 h 16 within a grace of 3") << 15LL << 15LL << 3LL << false << "U" << h + 16 << 650LL;
        QTest::addRow("1 h 18: exactly the grace") << 15LL << 15LL << 3LL << false << "U" << h + 18 << 650LL;
        QTest::addRow("1 h 19: past the grace") << 15LL << 15LL << 3LL << false << "U" << h + 19 << 800LL;
        QTest::addRow("grace F-1: 1 h 29 is one fraction")
            << 15LL << 15LL << 14LL << false << "U" << h + 29 << 650LL;
        QTest::addRow("grace F-1: 1 h 30 is two") << 15LL << 15LL << 14LL << false << "U" << h + 30 << 800LL;
        QTest::addRow("weekend: its 2 h block and fraction price")
            << 0LL << 15LL << 0LL << false << "D" << 2 * h + 20 << 800LL + 2 * 200;
        QTest::addRow("holiday: its block and fraction price")
            << 0LL << 30LL << 0LL << false << "F" << 2 * h << 600LL + 2 * 175;
        QTest::addRow("under the cap: 2 h") << 15LL << 15LL << 0LL << true << "U" << 2 * h << 500LL + 4 * 150;
        QTest::addRow("23 h with the cap") << 15LL << 15LL << 0LL << true << "U" << 23 * h << 3000LL;
        QTest::addRow("24 h exactly with the cap") << 15LL << 15LL << 0LL << true << "U" << day << 3000LL;
        QTest::addRow("25 h 10 with the cap: a day and 1 h 10")
            << 15LL << 15LL << 0LL << true << "U" << day + h + 10 << 3000LL + 500 + 150;
        QTest::addRow("a day and 5 min: the rest has no tolerance")
            << 15LL << 15LL << 0LL << true << "U" << day + 5 << 3500LL;
        QTest::addRow("a day and 23 h: both capped")
            << 0LL << 15LL << 0LL << true << "U" << day + 23 * h << 6000LL;
        QTest::addRow("three days exactly") << 0LL << 15LL << 0LL << true << "U" << 3 * day << 9000LL;
        QTest::addRow("the cap over the seed's rule") << 0LL << 0LL << 0LL << true << "U" << 23 * h << 3000LL;
        QTest::addRow("the weekend's own daily price caps")
            << 0LL << 15LL << 0LL << true << "D" << 10 * h << 4000LL;
        QTest::addRow("an empty holiday daily price falls back on VRDIARIA")
            << 0LL << 15LL << 0LL << true << "F" << 10 * h << 3000LL;
        QTest::addRow("a zero stay under the cap pays the block")
            << 0LL << 15LL << 0LL << true << "U" << 0LL << 500LL;
    }
    void hourlyRule() {
        QFETCH(qint64, tolerance);
        QFETCH(qint64, fraction);
        QFETCH(qint64, grace);
        QFETCH(bool, cap);
        QFETCH(QString, tipoDia);
        QFETCH(qint64, minutes);
        QFETCH(qint64, charge);
        const Tariff t = sample(tolerance, fraction, grace, cap);
        const HourlyBill b = hourlyBill(minutes * 60 + 59, std::nullopt, false, t, tipoDia);
        QCOMPARE(b.vrHora.value_or(r(-1)).cents(), charge);
        QCOMPARE(b.qtdHora.value_or(-1), hoursMinutes(minutes));
        const QVariantMap ticket = closed(b, {});
        const Breakdown lines = explainCharge(b, t, row(ticket));
        QCOMPARE(sumOf(lines), ticket["TOTAL"].value<Money>());
        QCOMPARE(lines.first().text, QStringLiteral("Permanência: ") + durationText(minutes));
    }

    // With every new setting at its default the rule is the seed's, for every stay and day type, with
    // and without a wash item and the ticket's own price.
    void defaultsAreTheSeedsRule() {
        Tariff t = sample(0, 0, 0, false);
        for (const char* dia : {"U", "D", "F", ""})
            for (qint64 s = 0; s <= 3 * 24 * 3600; s += 7 * 60 + 13) {
                const QString tipo = QLatin1String(dia);
                const Hundredths qty = hoursMinutes(s / 60);
                const HourlyBill b = hourlyBill(s, std::nullopt, false, t, tipo);
                QCOMPARE(*b.vrHora, hourlyCharge(qty, std::nullopt, t.rates.forDayType(tipo)));
                const HourlyBill own = hourlyBill(s, r(333), false, t, tipo);
                QCOMPARE(*own.vrHora, hourlyCharge(qty, r(333), t.rates.forDayType(tipo)));
                const HourlyBill w = hourlyBill(s, std::nullopt, true, t, tipo);
                const WashStay seed = washStay(s, qty, t.rates.hourly);
                QCOMPARE(w.vrHora, seed.vrHora);
                QCOMPARE(w.qtdHora, seed.qtdHora);
                QCOMPARE(dailyBill(s, std::nullopt, std::nullopt, t).charge.vrDiaria,
                         dailyCharge(s, std::nullopt, std::nullopt, t.rates).vrDiaria);
                QCOMPARE(prepaidHoursPrice(qty, std::nullopt, t, tipo), priceOfQuantity(r(500), qty));
            }
    }

    void ownPricePath() {
        const Tariff t = sample(15, 15, 0, true);
        // Free within the tolerance as any stay.
        QCOMPARE(hourlyBill(14 * 60, r(300), false, t, "U").vrHora->cents(), 0);
        // Beyond it: own price × QTDHORA as a plain decimal, no fractions and no cap (30 h × 3,00).
        const HourlyBill b = hourlyBill(30 * 3600, r(300), false, t, "U");
        QCOMPARE(b.vrHora->cents(), 9000);
        QCOMPARE(*b.qtdHora, 3000);
        const QVariantMap ticket = closed(b, {});
        QCOMPARE(texts(explainCharge(b, t, row(ticket))).last(),
                 QStringLiteral("Hora do ticket R$ 3,00 × 30,00: R$ 90,00"));
    }

    void washedCars() {
        // A washed car inside the tolerance pays nothing, though the wash-stay rule would charge 2 h 20.
        Tariff t = sample(150, 15, 0, false);
        HourlyBill b = hourlyBill(140 * 60, std::nullopt, true, t, "U");
        QVERIFY(b.freeByTolerance);
        QCOMPARE(b.vrHora->cents(), 0);
        QCOMPARE(*b.qtdHora, 220);
        // Past the tolerance the wash-stay rule replaces the charge, as today.
        b = hourlyBill(200 * 60, std::nullopt, true, t, "U");
        QCOMPARE(b.vrHora->cents(), 600);
        QCOMPARE(*b.qtdHora, 120);
        // Under the cap a washed car never pays more than the same stay unwashed: 26 h is a day and 2 h,
        // not 24,00 × 5,00.
        t = sample(0, 15, 0, true);
        b = hourlyBill(26 * 3600, std::nullopt, true, t, "U");
        QVERIFY(b.washCapped);
        QCOMPARE(b.vrHora->cents(), 3000 + 500 + 4 * 150);
        QCOMPARE(*b.qtdHora, 2400);
    }

    void dailyMinimum_data() {
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<OptMoney>("ownDaily");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("vrDiaria");
        QTest::addColumn<bool>("minimumDay");
        QTest::addColumn<qint64>("vrHora");
        QTest::addRow("4 minutes, the Part's rule: no day")
            << false << 240LL << OptMoney() << 0LL << 0LL << false << 0LL;
        QTest::addRow("4 minutes cost one day")
            << true << 240LL << OptMoney() << 1LL << 3000LL << true << 0LL;
        QTest::addRow("5 hours cost one day, no hours")
            << true << 5 * 3600LL << OptMoney() << 1LL << 3000LL << true << 0LL;
        QTest::addRow("the ticket's own daily price")
            << true << 3600LL << OptMoney(r(2500)) << 1LL << 2500LL << true << 0LL;
        QTest::addRow("24 h exactly: the daily rule")
            << true << 24 * 3600LL << OptMoney() << 1LL << 3000LL << false << 0LL;
        QTest::addRow("a day and 3 h 11: the daily rule")
            << true << 27 * 3600LL + 11 * 60 << OptMoney() << 1LL << 3000LL << false << 2000LL;
    }
    void dailyMinimum() {
        QFETCH(bool, minimum);
        QFETCH(qint64, seconds);
        QFETCH(OptMoney, ownDaily);
        QFETCH(qint64, days);
        QFETCH(qint64, vrDiaria);
        QFETCH(bool, minimumDay);
        QFETCH(qint64, vrHora);
        Tariff t = sample(15, 15, 0, true);
        t.dailyMinimum = minimum;
        const DailyBill b = dailyBill(seconds, ownDaily, std::nullopt, t);
        QCOMPARE(b.charge.days, days);
        QCOMPARE(b.charge.vrDiaria.cents(), vrDiaria);
        QCOMPARE(b.minimumDay, minimumDay);
        QCOMPARE(b.charge.hasHours ? b.charge.vrHora.cents() : 0, vrHora);
        const QVariantMap ticket = closed(b, {{"VRITENS", money(1500)}});
        QCOMPARE(sumOf(explainCharge(b, t, row(ticket))), ticket["TOTAL"].value<Money>());
    }

    void prepaidNeverPaysMoreThanPrivate() {
        // 2 h 30 bought: with fractions the private price of 150 minutes, not 2,50 × 5,00.
        const Tariff t = sample(0, 15, 0, false);
        QCOMPARE(prepaidHoursPrice(250, std::nullopt, t, "U").cents(), 500 + 6 * 150);
        // 26 hours under the cap: a day and 2 h.
        QCOMPARE(prepaidHoursPrice(2600, std::nullopt, sample(0, 15, 0, true), "U").cents(),
                 3000 + 500 + 4 * 150);
        // The ticket's own price per hour is kept.
        QCOMPARE(prepaidHoursPrice(250, r(400), t, "U").cents(), 1000);
    }

    // The explanation of whole tickets: its sum is TOTAL whatever the extras and discount.
    void explanationAddsUpToTheTotal_data() {
        QTest::addColumn<int>("kind"); // 0 hourly, 1 daily, 2 no species
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("wash");
        QTest::addColumn<QVariantMap>("extras");
        const QVariantMap tudo{
            {"ITENS", "C"},          {"VRITENS", money(2500)},    {"VRCERA", money(1000)},
            {"VRMOTOR", money(800)}, {"VRTERCEIRO", money(1234)}, {"DESCONTO", money(250)}};
        QTest::addRow("hourly with every extra and a discount") << 0 << 3LL * 3600 << false << tudo;
        QTest::addRow("washed, free stay, extras") << 0 << 100LL * 60 << true << tudo;
        QTest::addRow("washed, 3 h 20") << 0 << 200LL * 60 << true << tudo;
        QTest::addRow("washed under the cap, 30 h") << 0 << 30LL * 3600 << true << tudo;
        QTest::addRow("capped 25 h 10, discount larger than the total")
            << 0 << (25LL * 60 + 10) * 60 << false << QVariantMap{{"DESCONTO", money(5000)}};
        QTest::addRow("daily, 2 days 3 h 11, extras") << 1 << (51LL * 60 + 11) * 60 << false << tudo;
        QTest::addRow("daily, 2 days 0 h 10: the ticket's hour price kept")
            << 1 << (48LL * 60 + 10) * 60 << false << QVariantMap{{"VRHORA", money(700)}};
        QTest::addRow("no species: the typed charges")
            << 2 << 0LL << false << QVariantMap{{"VRDIARIA", money(900)}, {"VRHORA", money(100)}};
    }
    void explanationAddsUpToTheTotal() {
        QFETCH(int, kind);
        QFETCH(qint64, seconds);
        QFETCH(bool, wash);
        QFETCH(QVariantMap, extras);
        const Tariff t = sample(15, 15, 3, true);
        StayBill bill;
        if (kind == 0)
            bill = hourlyBill(seconds, std::nullopt, wash, t, "U");
        else if (kind == 1)
            bill = dailyBill(seconds, std::nullopt, std::nullopt, t);
        const QVariantMap ticket = closed(bill, extras);
        const Breakdown lines = explainCharge(bill, t, row(ticket));
        QCOMPARE(sumOf(lines), ticket["TOTAL"].value<Money>());
        // Kept with the ticket and read back, the same lines.
        QCOMPARE(loadBreakdown(storeBreakdown(lines)), lines);
        QVERIFY(storeBreakdown(lines).size() <= 1000);
        for (const QString& l : breakdownReceiptLines(lines))
            QVERIFY2(l.size() <= 48, qPrintable(l));
    }

    void explanationTexts_data() {
        QTest::addColumn<Tariff>("tariff");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("fractions") << sample(15, 15, 0, false) << 76LL
                                   << QStringList{"Permanência: 1 h 16 min", "Tolerância: 15 min",
                                                  "1ª hora: R$ 5,00",
                                                  "2 frações de 15 min × R$ 1,50: R$ 3,00"};
        QTest::addRow("one fraction") << sample(0, 15, 0, false) << 75LL
                                      << QStringList{"Permanência: 1 h 15 min", "1ª hora: R$ 5,00",
                                                     "1 fração de 15 min × R$ 1,50: R$ 1,50"};
        QTest::addRow("inside the tolerance")
            << sample(15, 15, 0, false) << 10LL
            << QStringList{"Permanência: 10 min", "Tolerância: 15 min", "Dentro da tolerância: R$ 0,00"};
        QTest::addRow("the seed's rule") << sample(0, 0, 0, false) << 170LL
                                         << QStringList{"Permanência: 2 h 50 min", "1ª hora: R$ 5,00",
                                                        "2 horas adicionais × R$ 2,00: R$ 4,00"};
        QTest::addRow("capped under a day")
            << sample(0, 15, 0, true) << 23 * 60LL
            << QStringList{"Permanência: 23 h 0 min", "Teto diário: R$ 30,00"};
        QTest::addRow("a day and a rest")
            << sample(0, 15, 0, true) << 25 * 60 + 10LL
            << QStringList{"Permanência: 25 h 10 min", "24 h pelo teto diário: R$ 30,00",
                           "Restante: 1 h 10 min", "1ª hora: R$ 5,00",
                           "1 fração de 15 min × R$ 1,50: R$ 1,50"};
    }
    void explanationTexts() {
        QFETCH(Tariff, tariff);
        QFETCH(qint64, minutes);
        QFETCH(QStringList, lines);
        const HourlyBill b = hourlyBill(minutes * 60, std::nullopt, false, tariff, "U");
        QCOMPARE(texts(explainCharge(b, tariff, row(closed(b, {})))), lines);
    }

    void receiptLines() {
        const Breakdown b{{"Permanência: 1 h 16 min", std::nullopt},
                          {"1ª hora", r(500)},
                          {QString(40, QLatin1Char('x')), r(123456789)},
                          {"Desconto", r(-250)}};
        const QStringList l = breakdownReceiptLines(b);
        QCOMPARE(l[0], QStringLiteral("  Permanência: 1 h 16 min"));
        QCOMPARE(l[1], QStringLiteral("  1ª hora") + QString(46 - 7 - 7, QLatin1Char(' ')) + "R$ 5,00");
        // Too long for both: the amount goes on a line of its own, right-aligned.
        QCOMPARE(l[2], QStringLiteral("  ") + QString(40, QLatin1Char('x')));
        QCOMPARE(l[3], QStringLiteral("  ") + QStringLiteral("R$ 1.234.567,89").rightJustified(46));
        QVERIFY(l[4].endsWith(QStringLiteral("-R$ 2,50")));
        for (const QString& s : l)
            QCOMPARE(s.size() <= 48, true);
    }

    void receipts() {
        // The entry receipt names the tolerance when there is one.
        const QVariantMap ticket{{"TIPO", "P"}, {"ESPECIE", "H"}, {"PLACA", "ABC1234"}, {"VEICULO", "GOL"}};
        QVERIFY(corpoCupomEntrada(row(ticket), row({{"TOLERANCIAMIN", 15}}))
                    .contains("  Tolerância: 15 minutos"));
        for (const QString& l : corpoCupomEntrada(row(ticket), row({{"TOLERANCIAMIN", 0}})))
            QVERIFY(!l.contains("Tolerância"));
        // The payment receipt prints the explanation kept with the ticket, before the footer.
        QVariantMap fechado = ticket;
        fechado["TOTAL"] = money(800);
        fechado["CALCULO"] = storeBreakdown({{"1ª hora", r(500)}, {"2 frações de 15 min × R$ 1,50", r(300)}});
        const QStringList l = corpoCupomSaida(row(fechado), row({{"COMENTARIO1", "Volte sempre"}}));
        const qsizetype i = l.indexOf("  Cálculo do valor:");
        QVERIFY(i > 0);
        QVERIFY(l[i + 1].startsWith("  1ª hora") && l[i + 1].endsWith("R$ 5,00"));
        QVERIFY(l[i + 2].startsWith("  2 frações") && l[i + 2].endsWith("R$ 3,00"));
        QCOMPARE(l[i + 3], regua());
        QCOMPARE(l.last(), QStringLiteral("  Volte sempre"));
        // A copy says so under the title.
        const QStringList via = corpoCupomSaida(row(fechado), row({}), true);
        QCOMPARE(via[1], QStringLiteral("  ") + centraliza("2ª via", 46));
        QCOMPARE(via[2], regua());
        QVERIFY(!corpoCupomSaida(row(fechado), row({})).join('\n').contains("2ª via"));
        // A ticket closed before the explanation was kept prints as before.
        fechado.remove("CALCULO");
        QVERIFY(!corpoCupomSaida(row(fechado), row({})).join('\n').contains("Cálculo"));
    }

    void priceTableFigures() {
        const Tariff t = sample(15, 15, 0, true);
        const QVariantMap valores{{"VRINTERNA", money(1500)}, {"VRCERA", money(1000)}};
        const PriceTable p = priceTable(t, row(valores), false);
        QCOMPARE(p.minutes, (QVector<qint64>{15, 30, 45, 60, 90, 120, 180, 240, 360, 720}));
        QCOMPARE(p.days.size(), 3);
        const QVector<qint64> util{0, 500, 500, 500, 800, 1100, 1700, 2300, 3000, 3000};
        for (qsizetype i = 0; i < util.size(); ++i)
            QCOMPARE(p.days[0].prices[i].cents(), util[i]);
        QCOMPARE(p.days[1].prices[5].cents(), 800);  // the weekend's 2 h block
        QCOMPARE(p.days[1].prices[9].cents(), 4000); // its own cap
        QCOMPARE(p.days[0].daily.cents(), 3000);
        QCOMPARE(p.days[2].cap->cents(), 3000); // the holiday falls back on VRDIARIA
        QCOMPARE(p.washItems.size(), 2);
        QCOMPARE(p.payments, QStringList{"Dinheiro"});
        QCOMPARE(priceTable(t, row(valores), true).payments, (QStringList{"Dinheiro", "PIX"}));

        const QStringList l = priceTableReceiptLines(p);
        for (const QString& s : l)
            QVERIFY2(s.size() <= 48, qPrintable(s));
        QVERIFY(l.contains("  Tolerância: 15 minutos"));
        QVERIFY(l.contains("  Formas de pagamento: Dinheiro"));
        QVERIFY(l.contains(
            QStringLiteral("  1 h 30") + QString(4, ' ') + QStringLiteral("8,00").rightJustified(12) +
            QStringLiteral("8,00").rightJustified(12) + QStringLiteral("9,50").rightJustified(12)));
        QCOMPARE(l.filter(QStringLiteral("  Teto 24 h ")).size(), 1);
        // No cap set: no cap row.
        QVERIFY(priceTableReceiptLines(priceTable(sample(0, 0, 0, false), row({}), false))
                    .filter(QStringLiteral("Teto"))
                    .isEmpty());
    }

    void settingsAreRead() {
        const Tariff d = readTariff(row({}));
        QCOMPARE(d.toleranceMin, 0);
        QCOMPARE(d.fractionMin, 0);
        QVERIFY(!d.dailyCap && !d.dailyMinimum);
        const Tariff t = readTariff(row({{"VRDIARIA", money(3000)},
                                         {"VRDIARIAFIMDESEMANA", money(4000)},
                                         {"TOLERANCIAMIN", 15},
                                         {"FRACAOMIN", 15},
                                         {"FRACAOCARENCIAMIN", 3},
                                         {"VRFRACAOFERIADO", money(175)},
                                         {"TETODIARIO", "S"},
                                         {"DIARIAMINIMA", "N"}}));
        QCOMPARE(t.dailyFor("U").cents(), 3000);
        QCOMPARE(t.dailyFor("D").cents(), 4000);
        QCOMPARE(t.dailyFor("F").cents(), 3000);
        QCOMPARE(t.extraFor("F").fractionPrice->cents(), 175);
        QCOMPARE(t.graceMin, 3);
        QVERIFY(t.dailyCap && !t.dailyMinimum);
        QCOMPARE(spaces(row({{"VAGAS", 80}})), 80);
        QCOMPARE(spaces(row({})), 0);
    }

    void settingsRanges_data() {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("column"); // empty: accepted
        QTest::addColumn<QString>("message");
        QTest::addRow("defaults") << QVariantMap{} << ""
                                  << "";
        QTest::addRow("the largest accepted")
            << QVariantMap{{"TOLERANCIAMIN", 600},          {"FRACAOMIN", 240},
                           {"FRACAOCARENCIAMIN", 239},      {"VRHORA", money(1000000)},
                           {"QTDHORAINICIAL", money(2400)}, {"VAGAS", 100000}}
            << ""
            << "";
        QTest::addRow("tolerance over 600") << QVariantMap{{"TOLERANCIAMIN", 601}} << "TOLERANCIAMIN"
                                            << "Tolerância (min): aceito de 0 a 600 minutos.";
        QTest::addRow("negative tolerance") << QVariantMap{{"TOLERANCIAMIN", -1}} << "TOLERANCIAMIN"
                                            << "Tolerância (min): aceito de 0 a 600 minutos.";
        QTest::addRow("fraction over 240") << QVariantMap{{"FRACAOMIN", 241}} << "FRACAOMIN"
                                           << "Fração (min): aceito de 0 (horas inteiras) a 240 minutos.";
        QTest::addRow("grace equal to the fraction")
            << QVariantMap{{"FRACAOMIN", 15}, {"FRACAOCARENCIAMIN", 15}} << "FRACAOCARENCIAMIN"
            << "Carência da fração (min): aceito de 0 a 14 minutos (menos que a fração).";
        QTest::addRow("grace without fractions")
            << QVariantMap{{"FRACAOCARENCIAMIN", 3}} << "FRACAOCARENCIAMIN"
            << "Carência da fração (min): sem fração só é aceito 0 minutos.";
        QTest::addRow("a price over R$ 10.000,00")
            << QVariantMap{{"VRFRACAOFIMDESEMANA", money(1000001)}} << "VRFRACAOFIMDESEMANA"
            << "Valor da Fração (Final de Semana): aceito de R$ 0,00 a R$ "
               "10.000,00.";
        QTest::addRow("a negative wash price") << QVariantMap{{"VRCERA", money(-1)}} << "VRCERA"
                                               << "Cêra: aceito de R$ 0,00 a R$ 10.000,00.";
        QTest::addRow("a block over a day")
            << QVariantMap{{"QTDHORAINICIALFERIADO", money(2401)}} << "QTDHORAINICIALFERIADO"
            << "Qtd Hora Inicial (Feriado): aceito de 0 a 24 horas.";
        QTest::addRow("spaces negative") << QVariantMap{{"VAGAS", -5}} << "VAGAS"
                                         << "Vagas: aceito de 0 (não mostrar) a 100000.";
        QTest::addRow("a cap without a daily price")
            << QVariantMap{{"TETODIARIO", "S"}} << "VRDIARIA"
            << "Valor da Diária: o teto diário precisa de uma diária maior "
               "que R$ 0,00.";
    }
    void settingsRanges() {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, column);
        QFETCH(QString, message);
        const std::optional<Refusal> r = checkTariff(row(settings));
        QCOMPARE(r.has_value(), !column.isEmpty());
        if (r) {
            QCOMPARE(r->column, column);
            QCOMPARE(r->message, message);
        }
    }
};

QTEST_GUILESS_MAIN(TestTarifa)
#include "test_tarifa.moc"
