#include "cash/formas.h"
#include "cash/resumocaixa.h"
#include "core/errors.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "printing/lines.h"
#include "registry/mensalistas.h"
#include "support/ajudantes.h"
#include "verificacao.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::mensal;

namespace {

const QDateTime kAgora(QDate(2027, 2, 22), QTime(9, 30, 0));

Cadastro joao(const QString& placa = QStringLiteral("ABC-1234")) {
    return {QStringLiteral("João Silva"),
            QStringLiteral("529.982.247-25"),
            QStringLiteral("11 5555-0000"),
            {placa, QStringLiteral("bra2e19"), QString()},
            QStringLiteral("250,00"),
            10,
            QDate(2027, 1, 11)};
}
Cadastro maria(const QString& placa) {
    return {QStringLiteral("Maria Souza"),
            QStringLiteral("11.222.333/0001-81"),
            QString(),
            {placa},
            QStringLiteral("180,00"),
            5,
            QDate(2027, 1, 6)};
}

QString erroDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

// The register, the plates and the monthly fee against a real database, with two booths on one file.
class TestMensalistas : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<data::TModulo> A, B;

    qint64 grava(data::TModulo& m, const Cadastro& c, qint64 codigo = 0) {
        qint64 n = 0;
        m.comando([&] { n = gravaMensalista(m, c, QString(), codigo); });
        return n;
    }
    Recibo recebe(data::TModulo& m, qint64 codigo, int meses, Forma f = Forma::Dinheiro) {
        Recibo r;
        m.comando([&] { r = recebeMensalidade(m, codigo, meses, f, kAgora); });
        return r;
    }
    qint64 conta(const QString& sql) {
        A->db().rollback();
        return A->db().scalar(sql).toLongLong();
    }
    QStringList regras() {
        A->db().rollback();
        QStringList r;
        for (const tools::Violacao& v : tools::verificaBanco(A->db()))
            r << v.regra + QStringLiteral(": ") + v.detalhe;
        return r;
    }

private slots:
    void init() {
        const QString pasta = m_dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                             QTest::currentTestFunction() + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(pasta));
        A = std::make_unique<data::TModulo>(data::connectionSettings(pasta));
        B = std::make_unique<data::TModulo>(data::connectionSettings(pasta));
        A->setEstacao(QStringLiteral("CABINE 1"));
        B->setEstacao(QStringLiteral("CABINE 2"));
    }
    void cleanup() {
        if (A)
            teste::verificaLivro(A->db());
        B.reset();
        A.reset();
    }

    void registerGivesPlatesToOneActiveCustomer() {
        const qint64 j = grava(*A, joao());
        QCOMPARE(j, qint64(1));
        auto m = mensalistaDaPlaca(A->db(), QStringLiteral("abc 1234"));
        QVERIFY(m);
        QCOMPARE(m->nome, QStringLiteral("João Silva"));
        QCOMPARE(m->placas, (QStringList{"ABC1234", "BRA2E19"}));
        QCOMPARE(m->pagoAte, QDate(2027, 1, 10)); // nothing received yet
        // Another customer cannot take a plate João holds; the message names him, nothing is written.
        const QString erro = erroDe([&] { grava(*B, maria(QStringLiteral("BRA-2E19"))); });
        QVERIFY2(erro.contains(QStringLiteral("BRA2E19")) && erro.contains(QStringLiteral("João Silva")),
                 qPrintable(erro));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMENSALISTA"), qint64(1));
        // João gives that plate up: Maria may have it.
        Cadastro semPlaca = joao();
        semPlaca.placas[1].clear();
        grava(*A, semPlaca, j);
        const qint64 mm = grava(*B, maria(QStringLiteral("BRA-2E19")));
        QCOMPARE(mensalistaDaPlaca(A->db(), QStringLiteral("BRA2E19"))->codigo, mm);
        // A cancelled plan frees its plates; its tickets keep its code.
        A->comando([&] { cancelaMensalista(*A, j, kAgora.date()); });
        QVERIFY(!mensalistaDaPlaca(A->db(), QStringLiteral("ABC1234")));
        QVERIFY(!leMensalista(A->db(), j)->ativo);
        QVERIFY(erroDe([&] {
                    A->comando([&] { cancelaMensalista(*A, j, kAgora.date()); });
                }).contains(QStringLiteral("já está cancelado")));
        grava(*B, maria(QStringLiteral("ABC1234")), 0);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMENSALPLACA"), qint64(2));
    }

    void badFormWritesNothing() {
        Cadastro c = joao();
        c.placas[0] = QStringLiteral("XX-1");
        const QString erro = erroDe([&] { grava(*A, c); });
        QVERIFY2(erro.contains(QStringLiteral("campo Placa 1")), qPrintable(erro));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMENSALISTA"), qint64(0));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMENSALPLACA"), qint64(0));
    }

    void monthlyFeeMovesPaidUntil() {
        const qint64 j = grava(*A, joao());
        const Recibo r1 = recebe(*A, j, 1);
        QCOMPARE(r1.de, QDate(2027, 1, 10));
        QCOMPARE(r1.ate, QDate(2027, 2, 10));
        QCOMPARE(r1.valor, Money::fromUnits(250));
        const Recibo r2 = recebe(*B, j, 2, Forma::Pix);
        QCOMPARE(r2.de, QDate(2027, 2, 10));
        QCOMPARE(r2.ate, QDate(2027, 4, 10));
        QCOMPARE(r2.valor, Money::fromUnits(500));
        QCOMPARE(leMensalista(A->db(), j)->pagoAte, QDate(2027, 4, 10));
        A->db().rollback();
        const QVector<QVariant> row =
            A->db().row(QStringLiteral("SELECT NATUREZA, CLIENTE, VALOR, FORMA, ESTACAO, MESES, ENTRADAN, "
                                       "DATA FROM TBRECEBIMENTOS WHERE "
                                       "REFDE = '2027-02-10'"));
        QCOMPARE(row.value(0).toString(), QStringLiteral("Mensalidade"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("João Silva"));
        QCOMPARE(row.value(2).value<Money>(), Money::fromUnits(500));
        QCOMPARE(row.value(3).toString(), QStringLiteral("P"));
        QCOMPARE(row.value(4).toString(), QStringLiteral("CABINE 2"));
        QCOMPARE(row.value(5).toInt(), 2);
        QVERIFY(row.value(6).isNull());
        QCOMPARE(row.value(7).toDate(), kAgora.date());
        // The start cannot move under months already received.
        Cadastro c = joao();
        c.inicio = QDate(2027, 1, 20);
        QVERIFY(erroDe([&] { grava(*A, c, j); }).contains(QStringLiteral("Início")));
        // The cash summary has the nature line; PIX counts as PIX.
        const QVector<QVariant> soma =
            A->db().row(QStringLiteral("SELECT ") + cash::expressoesResumo().join(", ") + ", " +
                        cash::expressoesPix().join(", ") + QStringLiteral(" FROM TBRECEBIMENTOS"));
        const cash::ResumoCaixa resumo = cash::resumoDe(soma.mid(0, 8));
        QCOMPARE(resumo.mensalidade.qtd, qint64(2));
        QCOMPARE(resumo.mensalidade.valor, Money::fromUnits(750));
        QCOMPARE(cash::pixDe(soma.mid(8)).valor, Money::fromUnits(500));
        QVERIFY(cash::linhasResumoCaixa(kAgora.date(), resumo)
                    .contains(QStringLiteral("  Mensalidade:          2          750,00")));
    }

    void feeRefusals_data() {
        QTest::addColumn<int>("meses");
        QTest::addColumn<bool>("cancelado");
        QTest::addColumn<QString>("erro");
        QTest::addRow("zero months") << 0 << false << "campo Meses";
        QTest::addRow("a cancelled plan") << 1 << true << "está cancelado";
    }
    void feeRefusals() {
        QFETCH(int, meses);
        QFETCH(bool, cancelado);
        QFETCH(QString, erro);
        const qint64 j = grava(*A, joao());
        if (cancelado)
            A->comando([&] { cancelaMensalista(*A, j, kAgora.date()); });
        const QString e = erroDe([&] { recebe(*A, j, meses); });
        QVERIFY2(e.contains(erro), qPrintable(e));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS"), qint64(0));
        QCOMPARE(leMensalista(A->db(), j)->pagoAte, QDate(2027, 1, 10));
    }

    // Two booths at once: the second waits on the first's row and never receives the same month, nor
    // takes a plate the first is saving.
    void twoBoothsReceiveTheSameMonthOnce() {
        const qint64 j = grava(*A, joao());
        A->ConfirmaTransacao();
        Recibo r;
        A->db().commit();
        r = recebeMensalidade(*A, j, 1, Forma::Dinheiro, kAgora); // A's command still open
        const QString erro = erroDe([&] { recebe(*B, j, 1); });
        QVERIFY2(erro.contains(QStringLiteral("outra estação")), qPrintable(erro));
        A->ConfirmaTransacao();
        const Recibo r2 = recebe(*B, j, 1);
        QCOMPARE(r2.de, r.ate);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE NATUREZA = 'Mensalidade'"), qint64(2));
    }
    void twoBoothsNeverShareAPlate() {
        A->db().commit();
        gravaMensalista(*A, joao(), QString(), 0); // not committed yet
        const QString erro = erroDe([&] { grava(*B, maria(QStringLiteral("ABC1234"))); });
        QVERIFY2(!erro.isEmpty(), "the second booth saved a plate the first is saving");
        A->ConfirmaTransacao();
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMENSALPLACA WHERE PLACA = 'ABC1234'"), qint64(1));
        QVERIFY(erroDe([&] {
                    grava(*B, maria(QStringLiteral("ABC1234")));
                }).contains(QStringLiteral("João Silva")));
    }

    void lists() {
        const qint64 j = grava(*A, joao());                           // pago até 10/01: overdue
        const qint64 m = grava(*A, maria(QStringLiteral("XYZ9876"))); // pago até 05/01, then 05/03
        recebe(*A, m, 2);
        Cadastro c = joao(QStringLiteral("QWE1A23"));
        c.nome = QStringLiteral("Pedro; Filho");
        c.documento = QStringLiteral("111.444.777-35");
        c.placas[1].clear();
        c.inicio = QDate(2027, 1, 27);
        c.diaVencimento = 26;
        const qint64 p = grava(*A, c);
        recebe(*A, p, 1); // pago até 26/02: due in 4 days
        const QDate hoje = kAgora.date();
        const auto codigos = [&](Lista l) {
            QList<qint64> out;
            for (const Linha& x : lista(A->db(), l, hoje))
                out << x.m.codigo;
            return out;
        };
        QCOMPARE(codigos(Lista::Vencidos), QList<qint64>{j});
        QCOMPARE(codigos(Lista::Vencendo), QList<qint64>{p});
        QCOMPARE(codigos(Lista::Ativos), (QList<qint64>{j, p, m}));
        QCOMPARE(lista(A->db(), Lista::Vencidos, hoje).first().dias, 43);
        const QStringList papel = linhasLista(Lista::Ativos, lista(A->db(), Lista::Ativos, hoje), hoje);
        for (const QString& l : papel)
            QVERIFY2(l.size() <= kColunas, qPrintable(l));
        QVERIFY(papel.last().contains(QStringLiteral("Mensalistas: 3")));
        const QString csv = csvLista(lista(A->db(), Lista::Vencendo, hoje));
        QVERIFY2(csv.contains(QStringLiteral("\"Pedro; Filho\";111.444.777-35;11 5555-0000;QWE1A23;250,00;26;"
                                             "26/02/2027;4\r\n")),
                 qPrintable(csv));
    }

    // Each ledger rule of monthly customers, broken on purpose.
    void ledgerRules_data() {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("regra");
        QTest::addRow("paid until moved without a receipt")
            << QStringList{"UPDATE TBMENSALISTA SET PAGOATE = '2027-03-10' WHERE CODIGO = 1"}
            << "pago até diferente das mensalidades";
        QTest::addRow("a month received twice")
            << QStringList{"UPDATE TBMENSALISTA SET PAGOATE = '2027-03-10' WHERE CODIGO = 1",
                           "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR, CODMENSAL, "
                           "MESES, "
                           "REFDE, REFATE) VALUES (90, '2027-02-22', 'Mensalidade', 'João Silva', 250, 1, 1, "
                           "'2027-01-09', '2027-02-10')"}
            << "mês recebido duas vezes";
        QTest::addRow("a receipt of no customer")
            << QStringList{"INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR, CODMENSAL, "
                           "MESES, "
                           "REFDE, REFATE) VALUES (90, '2027-02-22', 'Mensalidade', 'Ninguém', 250, 77, 1, "
                           "'2027-01-10', '2027-02-10')"}
            << "mensalidade sem mensalista";
        QTest::addRow("months that do not reach its paid until")
            << QStringList{"UPDATE TBRECEBIMENTOS SET REFATE = '2027-03-10' WHERE CODMENSAL = 1"}
            << "mensalidade com meses que não conferem";
        QTest::addRow("a free exit past the cover")
            << QStringList{"INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, "
                           "DATASAIDA, "
                           "VENCPAGO, MENSAL, TOTAL) VALUES (5, 'ABC1234', 'M', 1, '2027-02-20', "
                           "'2027-02-16', "
                           "'2027-02-10', 'C', 0)"}
            << "entrada de mensalista sem plano que a cubra";
        QTest::addRow("a free exit on a paid until the customer never had")
            << QStringList{"INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, "
                           "DATASAIDA, "
                           "VENCPAGO, MENSAL, TOTAL) VALUES (5, 'ABC1234', 'M', 1, '2027-03-20', "
                           "'2027-03-21', "
                           "'2027-03-20', 'C', 0)"}
            << "entrada de mensalista sem plano que a cubra";
        QTest::addRow("a closed monthly ticket never settled")
            << QStringList{"INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, "
                           "DATASAIDA, "
                           "TOTAL) VALUES (5, 'ABC1234', 'M', 1, '2027-02-01', '2027-02-02', 0)"}
            << "entrada liquidada de forma errada";
        QTest::addRow("charged as private without its receipt")
            << QStringList{"INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, "
                           "DATASAIDA, "
                           "MENSAL, TOTAL) VALUES (5, 'ABC1234', 'M', 1, '2027-02-01', '2027-02-20', 'P', "
                           "12)"}
            << "entrada liquidada de forma errada";
        QTest::addRow("a ticket of a customer that is not there")
            << QStringList{"INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA) VALUES "
                           "(5, "
                           "'ABC1234', 'M', 42, '2027-02-01')"}
            << "entrada de mensalista sem plano que a cubra";
        QTest::addRow("a cancelled customer's plate still held")
            << QStringList{"UPDATE TBMENSALISTA SET SITUACAO = 'C', CANCELADO = '2027-02-20' WHERE CODIGO = "
                           "1"}
            << "placa de mensalista fora do registro";
        QTest::addRow("a plate changed without the register")
            << QStringList{"UPDATE TBMENSALISTA SET PLACA2 = 'ZZZ1111' WHERE CODIGO = 1"}
            << "placa de mensalista fora do registro";
    }
    void ledgerRules() {
        QFETCH(QStringList, sql);
        QFETCH(QString, regra);
        const qint64 j = grava(*A, joao());
        recebe(*A, j, 1, Forma::Pix); // a PIX monthly fee is a sound row
        // Sound monthly tickets: covered within the grace, covered after a cancellation it entered
        // before, charged as private, let out owing.
        for (const QString& s : {
                 QStringLiteral(
                     "INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, DATASAIDA, "
                     "VENCPAGO, MENSAL, TOTAL) VALUES (1, 'ABC1234', 'M', 1, '2027-02-12', '2027-02-15', "
                     "'2027-02-10', 'C', 0)"),
                 QStringLiteral(
                     "INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, DATASAIDA, "
                     "MENSAL, TOTAL) VALUES (2, 'ABC1234', 'M', 1, '2027-02-16', '2027-02-17', 'D', 9)"),
                 QStringLiteral(
                     "INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, CODCLIENTE, DATAENTRADA, DATASAIDA, "
                     "MENSAL, TOTAL) VALUES (3, 'ABC1234', 'M', 1, '2027-02-17', '2027-02-18', 'P', 9)"),
                 QStringLiteral(
                     "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, CLIENTE, VALOR) "
                     "VALUES (50, 3, '2027-02-18', 'Particular', 'Particular', 9)"),
             })
            A->db().executeImmediate(s);
        A->ConfirmaTransacao();
        teste::verificaLivro(A->db());
        for (const QString& s : sql)
            A->db().executeImmediate(s);
        A->ConfirmaTransacao();
        const QStringList r = regras();
        QVERIFY2(r.size() >= 1 && r.first().startsWith(regra), qPrintable(r.join(u'\n')));
        // Leave a sound database for cleanup's check.
        A.reset();
    }
};

QTEST_GUILESS_MAIN(TestMensalistas)
#include "test_mensalistas.moc"
