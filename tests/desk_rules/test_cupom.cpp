#include "core/money.h"
#include "desk/rules/cupom.h"
#include "printing/lines.h"

#include <QDate>
#include <QTest>
#include <QTime>
#include <QVariantMap>

using namespace tarvona;
using namespace tarvona::desk;

namespace {

QVariant money(qint64 cents) {
    return QVariant::fromValue(Money::fromCents(cents));
}

// Stands in for a database record. The map is captured by value, so a temporary may be passed and
// later edits to the caller's map have no effect. The requested name is uppercased before the
// lookup, so keys must be written in capitals. An absent key gives an invalid QVariant, the same
// as a field set to QVariant().
Campos row(const QVariantMap& m) {
    return [m](const QString& f) { return m.value(f.toUpper()); };
}

// Base case: a private customer, charged by the hour, whose hour charge, subtotal and total are
// all 7,00. Several expectations rely on that equality, so changing an amount here alters which
// lines print elsewhere.
QVariantMap ticket() {
    return {{"ENTRADAN", 42},
            {"TIPO", "P"},
            {"PLACA", "ABC1234"},
            {"VEICULO", "GOL"},
            {"ESPECIE", "H"},
            {"DATAENTRADA", QDate(2026, 12, 14)},
            {"HORAENTRADA", QTime(8, 0, 30)},
            {"DATASAIDA", QDate(2026, 12, 14)},
            {"HORASAIDA", QTime(10, 5, 10)},
            {"QTDHORA", money(204)},
            {"VRHORA", money(700)},
            {"SUBTOTAL", money(700)},
            {"TOTAL", money(700)}};
}

// The control bytes are part of the compared text, so a total line matches only if they surround
// it exactly. A hex escape swallows each hex digit that follows it; here the T ends it.
const QString kTotalOn = QStringLiteral("  \x1b\x0e\x0fTotal: ");
const QString kTotalOff = QStringLiteral("\x1b\x14");

} // namespace

class TestCupom : public QObject {
    Q_OBJECT
private slots:
    void privatePaymentReceipt() {
        // The stay of 2:04 comes from QTDHORA, 204, not from subtracting the two times. No Hora or
        // Sub-Total line is expected, since the hour charge equals the total and there is no
        // discount.
        const QStringList l = corpoCupomSaida(row(ticket()), row({{"COMENTARIO2", "Volte sempre"}}));
        const QStringList expected = {
            "  " + centraliza("COMPROVANTE DE PAGAMENTO", 46),
            regua(),
            "  Tipo Cliente: Particular",
            "  Placa:        ABC1234",
            "  Veiculo:      GOL",
            "  Data Entrada: 14/12/2026 as 08:00:30",
            "  ",
            "  Data Saida:   14/12/2026 as 10:05:10",
            "  Permanencia:  2:04 hs",
            regua(),
            kTotalOn + "R$ 7,00" + kTotalOff,
            regua(),
            "   ",
            "  Volte sempre",
        };
        QCOMPARE(l, expected);
    }

    void amountsBlock_data() {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("hour equal to total is left out")
            << QVariantMap{} << QStringList{kTotalOn + "R$ 7,00" + kTotalOff};
        QTest::addRow("discount prints rule, subtotal and discount")
            << QVariantMap{{"VRITENS", money(1500)},
                           {"SUBTOTAL", money(2200)},
                           {"DESCONTO", money(250)},
                           {"TOTAL", money(1950)}}
            << QStringList{"  Itens:             R$ 15,00",
                           "  Hora:              R$ 7,00",
                           regua(),
                           "  Sub-Total:         R$ 22,00",
                           "  Desconto:          R$ 2,50",
                           kTotalOn + "R$ 19,50" + kTotalOff};
        QTest::addRow("zero amount prints, missing does not")
            << QVariantMap{{"VRCERA", money(0)}, {"VRHORA", QVariant()}}
            << QStringList{"  Cera:              R$ 0,00", kTotalOn + "R$ 7,00" + kTotalOff};
        QTest::addRow("negative total")
            << QVariantMap{{"DESCONTO", money(1500)}, {"TOTAL", money(-800)}}
            << QStringList{"  Hora:              R$ 7,00", regua(), "  Sub-Total:         R$ 7,00",
                           "  Desconto:          R$ 15,00", kTotalOn + "-R$ 8,00" + kTotalOff};
    }
    void amountsBlock() {
        QFETCH(QVariantMap, changes);
        QFETCH(QStringList, lines);
        QVariantMap t = ticket();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            t[it.key()] = it.value();
        QCOMPARE(cupomServicos(row(t)), lines);
    }

    void dataBlockByCustomerType_data() {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addRow("prepaid") << QVariantMap{{"TIPO", "G"}} << "  Tipo Cliente: Pre-Pago"
                                 << "  ";
        QTest::addRow("agreement") << QVariantMap{{"TIPO", "C"}, {"CONVENIO", "ACME"}}
                                   << "  Convenio:     ACME"
                                   << "  ";
        QTest::addRow("daily") << QVariantMap{{"ESPECIE", "D"}} << "  Tipo Cliente: Particular"
                               << "  Especie:      Diaria";
        QTest::addRow("unknown type has no first line")
            << QVariantMap{{"TIPO", QVariant()}} << "  Placa:        ABC1234"
            << "  ";
    }
    void dataBlockByCustomerType() {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QVariantMap t = ticket();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            t[it.key()] = it.value();
        const QStringList l = cupomDados(row(t));
        QCOMPARE(l.first(), first);
        QCOMPARE(l.last(), last);
    }

    void prepaidAndAgreementTitles() {
        QVariantMap t = ticket();
        t["TIPO"] = "G";
        t["VENCPAGO"] = QDate(2026, 12, 15);
        t["HORAVENCPAGO"] = QTime(18, 45, 30);
        t["QTDHORA"] = money(250);
        const QStringList l = corpoCupomSaida(row(t), row({}));
        QCOMPARE(l.first(), "  " + centraliza("COMPROVANTE DE SERVICOS", 46));
        QVERIFY2(l.contains("  Vencimento:  15/12/2026 as 18:45"), qPrintable(l.join('\n')));
        t.remove("HORAVENCPAGO"); // a ticket paid before the time was kept: the day alone
        QVERIFY(corpoCupomSaida(row(t), row({})).contains("  Vencimento:  15/12/2026"));
        QVERIFY(l.contains("  Permanencia:  2:30 hs")); // 2,5 hours bought
        QVERIFY(l.last() != "   ");                     // no comment: nothing after the last rule
        QCOMPARE(l.last(), regua());
    }

    void stayLine_data() {
        QTest::addColumn<QString>("especie");
        QTest::addColumn<QVariant>("qtd");
        QTest::addColumn<QString>("text");
        QTest::addRow("hourly keeps two-digit minutes") << "H" << money(130) << "1:30 hs";
        // Five hundredths must be padded to 0:05, as 0:5 could be read as fifty minutes.
        QTest::addRow("hourly under an hour") << "H" << money(5) << "0:05 hs";
        QTest::addRow("daily whole hours") << "D" << money(300) << "3 hs";
        QTest::addRow("nothing charged") << "H" << QVariant() << "0 hs";
    }
    void stayLine() {
        QFETCH(QString, especie);
        QFETCH(QVariant, qtd);
        QFETCH(QString, text);
        QVariantMap t = ticket();
        t["ESPECIE"] = especie;
        t["QTDHORA"] = qtd;
        QCOMPARE(permanencia(row(t)), text);
    }

    void entryReceiptWithClause() {
        const QStringList l =
            corpoCupomEntrada(row(ticket()), row({{"CLAUSULA", "Não nos responsabilizamos."}}));
        QCOMPARE(l.first(), "  " + centraliza("COMPROVANTE DE ESTACIONAMENTO", 46));
        QCOMPARE(l.mid(l.size() - 2), (QStringList{"  Clausulas:", "  Não nos responsabilizamos."}));
        QCOMPARE(corpoCupomEntrada(row(ticket()), row({})).last(), QStringLiteral("  "));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestCupom)
#include "test_cupom.moc"
