#include "cash/resumocaixa.h"
#include "core/money.h"

#include <QTest>

using namespace tarvona;
using namespace tarvona::cash;

namespace {

QString brancos(int n) {
    return QString(n, u' ');
}
const QString kRegua = brancos(8) + QString(34, u'-') + brancos(6);

Money reais(qint64 centavos) {
    return Money::fromCents(centavos);
}

} // namespace

Q_DECLARE_METATYPE(tarvona::cash::ResumoCaixa)

class TestRegras : public QObject {
    Q_OBJECT

private slots:
    void lines_data() {
        QTest::addColumn<ResumoCaixa>("resumo");
        QTest::addColumn<QStringList>("dados");

        QTest::addRow("two private receipts and one prepaid")
            << ResumoCaixa{{2, reais(2000)}, {0, reais(0)}, {1, reais(2000)}, {}, {}}
            << QStringList{"  Particular:           2           20,00",
                           "  Convenio:             0            0,00",
                           "  Pre-Pago:             1           20,00", kRegua,
                           "  Total:                3           40,00"};
        QTest::addRow("nothing closed") << ResumoCaixa{}
                                        << QStringList{"  Particular:           0            0,00",
                                                       "  Convenio:             0            0,00",
                                                       "  Pre-Pago:             0            0,00", kRegua,
                                                       "  Total:                0            0,00"};
        // An amount wider than eight characters pushes the line out; it is never cut.
        QTest::addRow("amounts past eight characters")
            << ResumoCaixa{{123456, reais(123456789)}, {1, reais(5)}, {0, reais(0)}, {}, {}}
            << QStringList{"  Particular:      123456        1234567,89",
                           "  Convenio:             1            0,05",
                           "  Pre-Pago:             0            0,00", kRegua,
                           "  Total:           123457        1234567,94"};
        // Receipts of earlier days closed this day: a line of their own, inside the total.
        QTest::addRow("earlier days taken by the closing")
            << ResumoCaixa{{1, reais(1250)}, {0, reais(0)}, {0, reais(0)}, {2, reais(3500)}, {}}
            << QStringList{"  Particular:           1           12,50",
                           "  Convenio:             0            0,00",
                           "  Pre-Pago:             0            0,00",
                           "  Dias anteriores:      2           35,00",
                           kRegua,
                           "  Total:                3           47,50"};
    }
    void lines() {
        QFETCH(ResumoCaixa, resumo);
        QFETCH(QStringList, dados);
        const QStringList esperado =
            QStringList{
                "  " + brancos(15) + "RESUMO DO CAIXA" + brancos(16),
                brancos(16) + "De: 14/12/2026" + brancos(16),
                brancos(15) + "Ate: 14/12/2026" + brancos(16),
                kRegua,
                "  Natureza            Qtd           Valor",
                kRegua,
            } +
            dados;
        const QStringList linhas = linhasResumoCaixa(QDate(2026, 12, 14), resumo);
        QCOMPARE(linhas, esperado);
    }
};

QTEST_GUILESS_MAIN(TestRegras)
#include "test_resumocaixa.moc"
