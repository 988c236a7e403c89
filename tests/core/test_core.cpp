#include "core/codepage.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/money.h"

#include <QTest>

#include <limits>

using namespace tarvona;

class TestCore : public QObject {
    Q_OBJECT
private slots:
    void moneyFormats_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("f8");
        QTest::addRow("zero") << qint64(0) << "0,00"
                              << "    0,00";
        QTest::addRow("cents only") << qint64(5) << "0,05"
                                    << "    0,05";
        QTest::addRow("thousands") << qint64(123456) << "1.234,56"
                                   << " 1234,56";
        QTest::addRow("millions") << qint64(123456789) << "1.234.567,89"
                                  << "1234567,89";
        QTest::addRow("negative") << qint64(-1250) << "-12,50"
                                  << "  -12,50";
        QTest::addRow("exactly thousand") << qint64(100000) << "1.000,00"
                                          << " 1000,00";
        QTest::addRow("smallest NUMERIC(18,2)")
            << std::numeric_limits<qint64>::min() << "-92.233.720.368.547.758,08"
            << "-92233720368547758,08";
        QTest::addRow("largest NUMERIC(18,2)")
            << std::numeric_limits<qint64>::max() << "92.233.720.368.547.758,07"
            << "92233720368547758,07";
    }
    void moneyFormats() {
        QFETCH(qint64, cents);
        QFETCH(QString, grouped);
        QFETCH(QString, f8);
        QCOMPARE(fmt::money(Money::fromCents(cents)), grouped);
        QCOMPARE(fmt::f8(Money::fromCents(cents)), f8);
        QCOMPARE(fmt::currency(Money::fromCents(cents)),
                 (cents < 0 ? QStringLiteral("-R$ ") + grouped.mid(1) : QStringLiteral("R$ ") + grouped));
    }

    void productRounding_data() {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<int>("scale");
        QTest::addColumn<qint64>("expected");
        QTest::addRow("whole quantity") << qint64(350) << qint64(3) << 0 << qint64(1050);
        // The scale is the number of decimals in the quantity: 50 at scale 2 means 0.50, so 5
        // cents give 2.5, which rounds to 3.
        QTest::addRow("half cent rounds up") << qint64(5) << qint64(50) << 2 << qint64(3);
        // Rounding mirrors around zero: -2.5 becomes -3, where adding a half and flooring would
        // give -2.
        QTest::addRow("negative half rounds away") << qint64(-5) << qint64(50) << 2 << qint64(-3);
        QTest::addRow("below half rounds down") << qint64(333) << qint64(149) << 2 << qint64(496);
        QTest::addRow("one third of an hour") << qint64(1000) << qint64(33) << 2 << qint64(330);
    }
    void productRounding() {
        QFETCH(qint64, price);
        QFETCH(qint64, qty);
        QFETCH(int, scale);
        QFETCH(qint64, expected);
        QCOMPARE(Money::fromCents(price).times(qty, scale).cents(), expected);
    }

    void productOverflowIsAnError_data() {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("fits");
        QTest::addRow("largest amount times one")
            << std::numeric_limits<qint64>::max() << qint64(1) << 0 << true;
        QTest::addRow("largest amount times two")
            << std::numeric_limits<qint64>::max() << qint64(2) << 0 << false;
        QTest::addRow("a price times days beyond the limit")
            << qint64(3000) << qint64(4000000000000000LL) << 0 << false;
        QTest::addRow("negative beyond the limit")
            << qint64(-4611686018427387904LL) << qint64(3) << 0 << false;
        QTest::addRow("large quantity scaled back in range")
            << qint64(400) << std::numeric_limits<qint64>::max() << 18 << true;
    }
    void productOverflowIsAnError() {
        QFETCH(qint64, price);
        QFETCH(qint64, qty);
        QFETCH(int, scale);
        QFETCH(bool, fits);
        bool threw = false;
        try {
            Money::fromCents(price).times(qty, scale);
        } catch (const Error&) {
            threw = true;
        }
        QCOMPARE(threw, !fits);
    }

    // Sums and negations at the ends of the range: an error, never a wrapped amount.
    void sumOutsideTheRangeIsAnError_data() {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<char>("op");
        QTest::addColumn<bool>("fits");
        const qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        QTest::addRow("largest plus one cent") << hi << qint64(1) << '+' << false;
        QTest::addRow("smallest minus one cent") << lo << qint64(1) << '-' << false;
        QTest::addRow("smallest negated") << lo << qint64(0) << 'n' << false;
        QTest::addRow("largest negated") << hi << qint64(0) << 'n' << true;
        QTest::addRow("smallest plus largest") << lo << hi << '+' << true;
        QTest::addRow("zero minus smallest") << qint64(0) << lo << '-' << false;
    }
    void sumOutsideTheRangeIsAnError() {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(char, op);
        QFETCH(bool, fits);
        const Money x = Money::fromCents(a), y = Money::fromCents(b);
        bool threw = false;
        try {
            Money r = x;
            if (op == '+')
                r += y;
            else if (op == '-')
                r -= y;
            else
                r = -x;
            if (op == 'n')
                QCOMPARE(r.cents(), -a);
        } catch (const Error&) {
            threw = true;
        }
        QCOMPARE(threw, !fits);
    }

    void moneyParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("cents");
        QTest::addRow("units") << "12" << true << qint64(1200);
        QTest::addRow("one decimal") << "12,5" << true << qint64(1250);
        QTest::addRow("grouped") << "1.234,56" << true << qint64(123456);
        QTest::addRow("currency sign") << "R$ 7,00" << true << qint64(700);
        QTest::addRow("comma only fraction") << ",50" << true << qint64(50);
        QTest::addRow("three decimals") << "1,234" << false << qint64(0);
        // The dot only groups thousands and needs three digits after it, so this is refused
        // instead of being read as 12,34 or as 1234.
        QTest::addRow("misplaced dot") << "12.34" << false << qint64(0);
        QTest::addRow("letters") << "abc" << false << qint64(0);
        QTest::addRow("empty") << "" << false << qint64(0);
    }
    void moneyParse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, cents);
        const auto parsed = Money::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        // A mismatch has already ended the function at the comparison above, so parsed holds a
        // value whenever this branch is taken.
        if (valid)
            QCOMPARE(parsed->cents(), cents);
    }

    void datesAndTimes() {
        QCOMPARE(fmt::date(QDate(2026, 2, 1)), QStringLiteral("01/02/2026"));
        QCOMPARE(fmt::time(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
        // Day and month differ, so swapping them would be noticed.
        QCOMPARE(fmt::parseDate("01/02/2026"), QDate(2026, 2, 1));
        QVERIFY(!fmt::parseDate("31/02/2026").isValid());
        QVERIFY(!fmt::parseDate("1/2/26").isValid());
    }

    void windows1252RoundTrip() {
        const QString text = QStringLiteral("Cláusula – “Convênio” € ção");
        const QByteArray bytes = encode(text);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(static_cast<unsigned char>(bytes[2]), 0xE1u); // á
        QCOMPARE(static_cast<unsigned char>(bytes.at(text.indexOf(QChar(0x20AC)))), 0x80u);
        QCOMPARE(decode(bytes), text);
        QCOMPARE(encode(QStringLiteral("日")), QByteArray("?"));
        QCOMPARE(encode(QString::fromUtf8("a\xF0\x9F\x9A\x97"
                                          "b")),
                 QByteArray("a?b"));                               // one character past 16 bits
        QCOMPARE(encode(QString(QChar(0xFFFD))), QByteArray("?")); // not the table's hole 0x81
        QCOMPARE(decode(encode(QStringLiteral("ção"), CodePage::Cp850), CodePage::Cp850),
                 QStringLiteral("ção"));
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"
