#include "core/pagamento.h"

#include <QTest>

using namespace tarvona;
using pagamento::Metodo;

class TestPagamento : public QObject {
    Q_OBJECT
private slots:
    void recebido_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("devido");
        QTest::addColumn<qint64>("recebido"); // -1: refused
        QTest::addColumn<QString>("trecho");
        QTest::addRow("empty is the exact amount") << "" << 1250LL << 1250LL << "";
        QTest::addRow("blanks are the exact amount") << "  " << 1250LL << 1250LL << "";
        QTest::addRow("whole reais") << "50" << 1250LL << 5000LL << "";
        QTest::addRow("with cents") << "20,5" << 1250LL << 2050LL << "";
        QTest::addRow("thousands dot") << "1.000,00" << 1250LL << 100000LL << "";
        QTest::addRow("exactly the amount") << "12,50" << 1250LL << 1250LL << "";
        QTest::addRow("one cent short") << "12,49" << 1250LL << -1LL << "menos que o total de R$ 12,50";
        QTest::addRow("two commas") << "1,2,3" << 1250LL << -1LL << "não tem um valor: '1,2,3'";
        QTest::addRow("three decimals") << "12,505" << 1250LL << -1LL << "não tem um valor";
        QTest::addRow("negative") << "-20" << 1250LL << -1LL << "não tem um valor";
        QTest::addRow("nothing due, nothing typed") << "" << 0LL << 0LL << "";
    }
    void recebido() {
        QFETCH(QString, texto);
        QFETCH(qint64, devido);
        QFETCH(qint64, recebido);
        QFETCH(QString, trecho);
        QString erro;
        const std::optional<Money> r = pagamento::recebidoDigitado(texto, Money::fromCents(devido), &erro);
        QCOMPARE(r.has_value(), recebido >= 0);
        if (r)
            QCOMPARE(r->cents(), recebido);
        else {
            QVERIFY2(erro.startsWith(QStringLiteral("O campo Dinheiro")), qPrintable(erro));
            QVERIFY2(erro.contains(trecho), qPrintable(erro));
        }
    }

    // The receipt says how it was paid; only cash has an amount received and a change.
    void linhas() {
        const QStringList dinheiro =
            pagamento::linhasCupom({Metodo::Dinheiro, Money::fromCents(1000), Money::fromCents(10000)});
        QCOMPARE(dinheiro, QStringList({"  Pago em:           Dinheiro", "  Recebido:          R$ 100,00",
                                        "  Troco:             R$ 90,00"}));
        const QStringList pix =
            pagamento::linhasCupom({Metodo::Pix, Money::fromCents(1000), Money::fromCents(1000)});
        QCOMPARE(pix, QStringList({"  Pago em:           PIX"}));
    }
};

QTEST_GUILESS_MAIN(TestPagamento)
#include "test_pagamento.moc"
