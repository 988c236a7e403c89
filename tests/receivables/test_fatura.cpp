/*
 * Checks the text of a client's statement and payment receipt line by line, down to the spaces,
 * with no window, database or printer involved. Amounts are first turned into display texts by
 * textos, then a finished Fatura goes through linhasFatura, and the result is compared with a
 * fixed heading followed by the lines a data row expects. The data rows vary which charges are
 * paid, unpaid, null or too long, since these decide which totals, marks and notes appear. The
 * tests share no changing state and can run in any order.
 */
#include "receivables/fatura.h"

#include <QTest>

// Lets a test data column hold the vector, which QTest stores and fetches back by its meta type.
Q_DECLARE_METATYPE(QVector<tarvona::receivables::Cobranca>)

using namespace tarvona;
using namespace tarvona::receivables;

namespace {

// Rounds instead of truncating, because a product such as 123456.78 * 100 may land just below the
// whole number of cents and would then lose one.
Money reais(double v) {
    return Money::fromCents(qRound64(v * 100));
}

// Lines 1 to 9: title, period, client and column heads; the same for statement and payment.
QStringList cabeca(const QString& codigo, const QString& nome) {
    // The dates are fixed text, so a test that uses this heading must build its Fatura over
    // 01/03/2026 to 08/03/2026.
    return {QStringLiteral("               RECIBO DE PAGAMENTOS             "),
            QStringLiteral("                De: 01/03/2026                "),
            QStringLiteral("               Ate: 08/03/2026                "),
            QStringLiteral("        ----------------------------------      "),
            QStringLiteral("  Codigo:   ") + codigo,
            QStringLiteral("  Cliente:  ") + nome,
            QStringLiteral("        ----------------------------------      "),
            QStringLiteral("  Placa       Veiculo                 Total"),
            QStringLiteral("        ----------------------------------      ")};
}

const QString kTraco = QStringLiteral("                  -------------------------");

} // namespace

class TestFatura : public QObject {
    Q_OBJECT
private slots:
    void totalTexts_data() {
        QTest::addColumn<Money>("total");
        QTest::addColumn<Money>("naoPago");
        QTest::addColumn<Money>("pago");
        QTest::addColumn<QStringList>("textos");
        // The number is right-aligned in eight characters after R$, so 50,00 gets three spaces in
        // front.
        QTest::addRow("mixed") << reais(50) << reais(40) << reais(10)
                               << QStringList{"R$   50,00", "R$   40,00", "R$   10,00"};
        QTest::addRow("nothing paid leaves Pago empty")
            << reais(40) << reais(40) << Money() << QStringList{"R$   40,00", "R$   40,00", ""};
        QTest::addRow("nothing listed still shows a Total")
            << Money() << Money() << Money() << QStringList{"R$    0,00", "", ""};
        // 123456,78 takes nine characters, one more than the usual width, and must come out whole
        // instead of being cut.
        QTest::addRow("large amounts widen, no grouping") << reais(123456.78) << reais(123456.78) << Money()
                                                          << QStringList{"R$123456,78", "R$123456,78", ""};
    }
    void totalTexts() {
        QFETCH(Money, total);
        QFETCH(Money, naoPago);
        QFETCH(Money, pago);
        QFETCH(QStringList, textos);
        const TextosTotais t = receivables::textos({total, naoPago, pago});
        // The texts are put in the order total, unpaid, paid, the same order the rows use for
        // their expected list.
        QCOMPARE((QStringList{t.total, t.naoPago, t.pago}), textos);
    }

    void lines_data() {
        QTest::addColumn<QVector<Cobranca>>("cobrancas");
        QTest::addColumn<bool>("pagamento");
        QTest::addColumn<QStringList>("corpo"); // the lines after the column heads

        // The last field tells whether the charge is paid. The two unpaid ones add up to 40,00,
        // and with this one to 50,00.
        const Cobranca pago{"ABC1234", "GOL", reais(10), true};
        const Cobranca aberto1{"DEF5678", "UNO", reais(25), false};
        const Cobranca aberto2{"GHI9012", "PALIO", reais(15), false};
        QTest::addRow("statement, paid and unpaid: both totals, the sum and the note")
            << QVector<Cobranca>{pago, aberto1, aberto2} << false
            << QStringList{"  ABC1234     GOL                     10,00 ",
                           "  DEF5678     UNO                     25,00 *",
                           "  GHI9012     PALIO                   15,00 *",
                           kTraco,
                           "              Total Nao Pago:    R$   40,00",
                           "              Total Pago:        R$   10,00",
                           kTraco,
                           "              Total:             R$   50,00",
                           "",
                           "",
                           "(*) Nao pago"};
        QTest::addRow("statement, only unpaid: no Total line, the note")
            << QVector<Cobranca>{aberto1, aberto2} << false
            << QStringList{"  DEF5678     UNO                     25,00 *",
                           "  GHI9012     PALIO                   15,00 *",
                           kTraco,
                           "              Total Nao Pago:    R$   40,00",
                           "",
                           "",
                           "(*) Nao pago"};
        QTest::addRow("statement, only paid: no Total line, no note")
            << QVector<Cobranca>{pago} << false
            << QStringList{"  ABC1234     GOL                     10,00 ", kTraco,
                           "              Total Pago:        R$   10,00"};
        // The charges are still unpaid in the data, yet carry no asterisk. The two rules stand
        // together because a payment has no partial totals between them.
        QTest::addRow("payment: no marks, only the Total")
            << QVector<Cobranca>{aberto1, aberto2} << true
            << QStringList{"  DEF5678     UNO                     25,00 ",
                           "  GHI9012     PALIO                   15,00 ", kTraco, kTraco,
                           "              Total:             R$   40,00"};
        // The plate is cut to 10 characters and the make to 17. The charge line groups thousands
        // (1.234,50) while the total line does not (1234,50), so the two amounts are formatted
        // differently.
        QTest::addRow("long plate and make cut, thousands grouped, a NULL total prints as zero")
            << QVector<Cobranca>{{"LONGPLATE99", "MERCEDES-BENZ SPRINTER", std::nullopt, false},
                                 {"PQR1111", "CELTA", reais(1234.5), false}}
            << false
            << QStringList{"  LONGPLATE9  MERCEDES-BENZ SPR        0,00 *",
                           "  PQR1111     CELTA                1.234,50 *",
                           kTraco,
                           "              Total Nao Pago:    R$ 1234,50",
                           "",
                           "",
                           "(*) Nao pago"};
    }
    void lines() {
        QFETCH(QVector<Cobranca>, cobrancas);
        QFETCH(bool, pagamento);
        QFETCH(QStringList, corpo);
        Totais t;
        for (const Cobranca& c : cobrancas) {
            // A null total adds zero, so the charge is listed without changing any sum.
            t.total += c.total.value_or(Money());
            (c.pago ? t.pago : t.naoPago) += c.total.value_or(Money());
        }
        Fatura f{QDate(2026, 3, 1), QDate(2026, 3, 8), {7, QStringLiteral("ACME")},
                 cobrancas,         textos(t),         pagamento};
        QCOMPARE(linhasFatura(f), cabeca("7", "ACME") + corpo);
    }

    void emptyStatementHasNoNote() {
        // With no charges textos still gives a Total of zero, but the paper must end at the single
        // rule: no Total line and no note.
        Fatura f{
            QDate(2026, 3, 1), QDate(2026, 3, 8), {12, QStringLiteral("D'Ávila")}, {}, textos({}), false};
        QCOMPARE(linhasFatura(f), cabeca("12", "D'Ávila") + QStringList{kTraco});
    }
};

QTEST_APPLESS_MAIN(TestFatura)
#include "test_fatura.moc"
