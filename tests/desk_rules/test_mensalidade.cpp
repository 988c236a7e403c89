#include "core/money.h"
#include "desk/rules/mensalidade.h"
#include "printing/lines.h"

#include <QTest>

using namespace tarvona;
using namespace tarvona::mensal;

class TestMensalidade : public QObject {
    Q_OBJECT
private slots:
    void plates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::addRow("old form with hyphen") << "abc-1234"
                                              << "ABC1234" << true;
        QTest::addRow("Mercosul form") << "BRA2E19"
                                       << "BRA2E19" << true;
        QTest::addRow("Mercosul typed with a blank") << "bra 2e19"
                                                     << "BRA2E19" << true;
        QTest::addRow("letter in the last two places") << "ABC12D3"
                                                       << "ABC12D3" << false;
        QTest::addRow("too short") << "AB1234"
                                   << "AB1234" << false;
        QTest::addRow("digit among the first three") << "A1C1234"
                                                     << "A1C1234" << false;
        QTest::addRow("too long") << "ABC12345"
                                  << "ABC12345" << false;
        QTest::addRow("accented letter") << "ÁBC1234"
                                         << "ÁBC1234" << false;
    }
    void plates() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        QCOMPARE(normalizaPlaca(typed), stored);
        QCOMPARE(placaValida(normalizaPlaca(typed)), valid);
    }

    void registration_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // part of it; empty: accepted
        QTest::addRow("a complete form is accepted") << ""
                                                     << ""
                                                     << "";
        QTest::addRow("a CNPJ is accepted") << "documento"
                                            << "11.222.333/0001-81"
                                            << "";
        QTest::addRow("name empty") << "nome"
                                    << "  "
                                    << "campo Nome";
        QTest::addRow("document empty") << "documento"
                                        << ""
                                        << "campo CPF/CNPJ está vazio";
        QTest::addRow("CPF check digits wrong") << "documento"
                                                << "529.982.247-24"
                                                << "CPF válido";
        QTest::addRow("neither CPF nor CNPJ") << "documento"
                                              << "1234"
                                              << "nem um CNPJ";
        QTest::addRow("no plate at all") << "placa1"
                                         << ""
                                         << "campo Placa 1 está vazio";
        QTest::addRow("second plate in no format") << "placa2"
                                                   << "AB-12"
                                                   << "campo Placa 2";
        QTest::addRow("same plate twice") << "placa2"
                                          << "abc-1234"
                                          << "duas vezes";
        QTest::addRow("price zero") << "valor"
                                    << "0,00"
                                    << "campo Valor mensal";
        QTest::addRow("price over the ceiling") << "valor"
                                                << "100.000,01"
                                                << "campo Valor mensal";
        QTest::addRow("price at the ceiling") << "valor"
                                              << "100.000,00"
                                              << "";
        QTest::addRow("price not a number") << "valor"
                                            << "cem"
                                            << "campo Valor mensal";
        QTest::addRow("due day zero") << "dia"
                                      << "0"
                                      << "Dia de vencimento";
        QTest::addRow("due day 29") << "dia"
                                    << "29"
                                    << "Dia de vencimento";
        QTest::addRow("due day 28") << "dia"
                                    << "28"
                                    << "";
        QTest::addRow("start missing") << "inicio"
                                       << ""
                                       << "campo Início";
    }
    void registration() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Cadastro c{QStringLiteral("João Silva"),
                   QStringLiteral("529.982.247-25"),
                   QStringLiteral("11 5555-0000"),
                   {QStringLiteral("ABC-1234"), QString(), QString()},
                   QStringLiteral("250,00"),
                   10,
                   QDate(2027, 1, 11)};
        if (field == QLatin1String("nome"))
            c.nome = value;
        else if (field == QLatin1String("documento"))
            c.documento = value;
        else if (field == QLatin1String("placa1"))
            c.placas[0] = value;
        else if (field == QLatin1String("placa2"))
            c.placas[1] = value;
        else if (field == QLatin1String("valor"))
            c.valor = value;
        else if (field == QLatin1String("dia"))
            c.diaVencimento = value.toInt();
        else if (field == QLatin1String("inicio"))
            c.inicio = QDate();
        const std::optional<QString> erro = erroCadastro(c);
        if (message.isEmpty())
            QVERIFY2(!erro, qPrintable(erro.value_or(QString())));
        else {
            QVERIFY(erro);
            QVERIFY2(erro->contains(message), qPrintable(*erro));
        }
    }

    void paidUntil_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("dueDay");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("until");
        QTest::addRow("nothing received: the day before the start")
            << QDate(2027, 1, 11) << 10 << 0 << QDate(2027, 1, 10);
        QTest::addRow("one month from the day after the due day")
            << QDate(2027, 1, 11) << 10 << 1 << QDate(2027, 2, 10);
        QTest::addRow("started before the due day: the first month ends a month on")
            << QDate(2027, 1, 5) << 10 << 1 << QDate(2027, 2, 10);
        QTest::addRow("across the year") << QDate(2026, 11, 20) << 28 << 3 << QDate(2027, 2, 28);
        QTest::addRow("twelve months") << QDate(2027, 1, 11) << 10 << 12 << QDate(2028, 1, 10);
    }
    void paidUntil() {
        QFETCH(QDate, start);
        QFETCH(int, dueDay);
        QFETCH(int, months);
        QFETCH(QDate, until);
        QCOMPARE(pagoAte(start, dueDay, months), until);
        QCOMPARE(mesesPagos(start, dueDay, until), months);
    }
    void monthsOfAnUnreachableDate() {
        QCOMPARE(mesesPagos(QDate(2027, 1, 11), 10, QDate(2027, 2, 11)), -1);  // not a due day
        QCOMPARE(mesesPagos(QDate(2027, 1, 11), 10, QDate(2026, 12, 10)), -1); // before the start
    }

    void cover_data() {
        QTest::addColumn<QDate>("exit");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<int>("overdue");
        QTest::addRow("on the last day paid") << QDate(2027, 2, 10) << true << 0;
        QTest::addRow("inside the grace") << QDate(2027, 2, 13) << true << 3;
        QTest::addRow("last day of the grace") << QDate(2027, 2, 15) << true << 5;
        QTest::addRow("first day past the grace") << QDate(2027, 2, 16) << false << 6;
        QTest::addRow("well before") << QDate(2027, 1, 20) << true << 0;
    }
    void cover() {
        QFETCH(QDate, exit);
        QFETCH(bool, covered);
        QFETCH(int, overdue);
        const QDate ate(2027, 2, 10);
        QCOMPARE(cobre(ate, kCarenciaPadrao, exit), covered);
        QCOMPARE(diasVencidos(ate, exit), overdue);
    }
    void noGraceCoversOnlyUpToTheDay() {
        QVERIFY(cobre(QDate(2027, 2, 10), 0, QDate(2027, 2, 10)));
        QVERIFY(!cobre(QDate(2027, 2, 10), 0, QDate(2027, 2, 11)));
        QVERIFY(!cobre(QDate(), 5, QDate(2027, 2, 11)));
    }

    void months_data() {
        QTest::addColumn<int>("months");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("zero") << 0 << false;
        QTest::addRow("one") << 1 << true;
        QTest::addRow("the most") << kMaxMeses << true;
        QTest::addRow("past the most") << kMaxMeses + 1 << false;
    }
    void months() {
        QFETCH(int, months);
        QFETCH(bool, accepted);
        const auto e = erroMeses(months);
        QCOMPARE(!e, accepted);
        if (e)
            QVERIFY(e->contains(QStringLiteral("campo Meses")));
    }

    void deskLines() {
        QCOMPARE(linhaMensalista(QStringLiteral("João Silva"), QDate(2027, 2, 10)),
                 QStringLiteral("Mensalista: João Silva — pago até 10/02/2027"));
        QCOMPARE(linhaVencida(QDate(2027, 2, 10), QDate(2027, 2, 22)),
                 QStringLiteral("Mensalidade vencida em 10/02/2027 (12 dias)"));
        QCOMPARE(linhaVencida(QDate(2027, 2, 10), QDate(2027, 2, 11)),
                 QStringLiteral("Mensalidade vencida em 10/02/2027 (1 dia)"));
    }

    void receipt() {
        Recibo r;
        r.codigo = 7;
        r.nome = QStringLiteral("João Silva");
        r.placas = QStringLiteral("ABC1234 BRA2E19");
        r.meses = 2;
        r.de = QDate(2027, 2, 10);
        r.ate = QDate(2027, 4, 10);
        r.valor = Money::fromCents(50000);
        r.forma = QStringLiteral("PIX");
        r.momento = QDateTime(QDate(2027, 2, 22), QTime(9, 30, 0));
        const QStringList l = corpoReciboMensalidade(r);
        QCOMPARE(l.first().trimmed(), QStringLiteral("RECIBO DE MENSALIDADE"));
        QVERIFY(l.contains(QStringLiteral("  Mensalista:   João Silva (7)")));
        QVERIFY(l.contains(QStringLiteral("  Periodo:      11/02/2027 a 10/04/2027")));
        QVERIFY(l.contains(QStringLiteral("  Valor Pago:   R$ 500,00")));
        QVERIFY(l.contains(QStringLiteral("  Forma:        PIX")));
        for (const QString& s : l)
            QVERIFY2(s.size() <= kColunas, qPrintable(s));
    }
};

QTEST_GUILESS_MAIN(TestMensalidade)
#include "test_mensalidade.moc"
