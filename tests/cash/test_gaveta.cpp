#include "cash/condicoes.h"
#include "cash/contagem.h"
#include "cash/fechamento.h"
#include "cash/gaveta.h"
#include "core/errors.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "printing/lines.h"
#include "support/ajudantes.h"
#include "verificacao.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::cash;

namespace {

const QDateTime kAgora(QDate(2026, 12, 14), QTime(18, 30, 0));

// A cash receipt of today; estacao "NULL" or quoted; forma "NULL" or "'P'".
QString recebimento(int codigo, const QString& valor, const QString& estacao, const QString& forma = "NULL") {
    return QStringLiteral(
               "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR, ESTACAO, FORMA) "
               "VALUES (%1, '2026-12-14', 'Particular', 'Particular', %2, %3, %4)")
        .arg(codigo)
        .arg(valor, estacao, forma);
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

// The drawer's rules against a real database: two booths on one file, each its own connection.
class TestGaveta : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_pasta;
    std::unique_ptr<data::TModulo> A, B;

    void executa(data::TModulo& m, const QStringList& linhas) {
        for (const QString& sql : linhas)
            m.db().executeImmediate(sql);
        m.ConfirmaTransacao();
    }
    qint64 conta(const QString& sql) {
        A->db().rollback();
        return A->db().scalar(sql).toLongLong();
    }
    // The movement written in one command, as the window writes it.
    Movimento movimento(data::TModulo& m, TipoMovimento t, Money v, const QString& motivo,
                        const QString& atendente = QStringLiteral("Ana")) {
        Movimento out;
        m.comando([&] { out = registraMovimento(m, t, v, motivo, atendente, kAgora); });
        return out;
    }
    qint64 fecha(data::TModulo& m, const Contagem& contagem = {}) {
        Fechamento f(m);
        const QString cond = condicao::aFechar(kAgora.date());
        const Parcela visto = f.aFechar(cond);
        qint64 n = 0;
        m.comando([&] { n = f.fecha(cond, visto, kAgora, contagem); });
        return n;
    }

private slots:
    void init() {
        m_pasta = m_dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                 QTest::currentTestFunction() + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(m_pasta));
        A = std::make_unique<data::TModulo>(data::connectionSettings(m_pasta));
        B = std::make_unique<data::TModulo>(data::connectionSettings(m_pasta));
        A->setEstacao(QStringLiteral("CABINE 1"));
        B->setEstacao(QStringLiteral("CABINE 2"));
    }
    void cleanup() {
        B.reset();
        A.reset();
    }

    void typedAmount_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<qint64>("centavos"); // -1: refused
        QTest::addColumn<QString>("motivo");
        QTest::addRow("reais e centavos") << "150,50" << false << qint64(15050) << "";
        QTest::addRow("com R$ e milhar") << "R$ 1.200,00" << false << qint64(120000) << "";
        QTest::addRow("no limite") << "100.000,00" << false << qint64(10000000) << "";
        QTest::addRow("um centavo acima") << "100.000,01" << false << qint64(-1) << "passa do limite";
        QTest::addRow("negativo") << "-5,00" << false << qint64(-1) << "negativo";
        QTest::addRow("zero recusado") << "0" << false << qint64(-1) << "zero";
        QTest::addRow("zero contado") << "0,00" << true << qint64(0) << "";
        QTest::addRow("letras") << "12a" << false << qint64(-1) << "não é um valor";
        QTest::addRow("vazio") << "  " << false << qint64(-1) << "não é um valor";
    }
    void typedAmount() {
        QFETCH(QString, texto);
        QFETCH(bool, zero);
        QFETCH(qint64, centavos);
        QFETCH(QString, motivo);
        Money v;
        const QString erro = erroDe([&] { v = cash::valorDigitado(texto, QStringLiteral("Valor"), zero); });
        if (centavos < 0) {
            QVERIFY2(erro.startsWith(QStringLiteral("Valor: ")) && erro.contains(motivo), qPrintable(erro));
            QVERIFY(erro.contains(QStringLiteral("R$ 100.000,00")));
        } else {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QCOMPARE(v, Money::fromCents(centavos));
        }
    }

    // What a booth's withdrawal may take: its own float and cash, never PIX nor the other booth's.
    void movements_data() {
        QTest::addColumn<int>("tipo"); // 0 float, 1 withdrawal
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("atendente");
        QTest::addColumn<QString>("erro"); // empty: written
        // Booth 1 holds 100,00 float + 30,00 cash + 5,00 of a receipt without booth = 135,00;
        // its 20,00 PIX and booth 2's 500,00 are not in its drawer.
        QTest::addRow("suprimento") << 0 << qint64(5000) << ""
                                    << "Ana"
                                    << "";
        QTest::addRow("sangria de tudo") << 1 << qint64(13500) << "depósito"
                                         << "Ana"
                                         << "";
        QTest::addRow("sangria acima do caixa")
            << 1 << qint64(13501) << "depósito"
            << "Ana"
            << "Sangria de R$ 135,01 recusada: o caixa deveria ter só R$ 135,00 em dinheiro.";
        QTest::addRow("sangria sem motivo") << 1 << qint64(1000) << "   "
                                            << "Ana"
                                            << "Motivo:";
        QTest::addRow("atendente em branco") << 0 << qint64(1000) << ""
                                             << "  "
                                             << "Atendente:";
        QTest::addRow("valor acima do limite") << 0 << qint64(10000001) << ""
                                               << "Ana"
                                               << "Valor:";
    }
    void movements() {
        QFETCH(int, tipo);
        QFETCH(qint64, centavos);
        QFETCH(QString, motivo);
        QFETCH(QString, atendente);
        QFETCH(QString, erro);
        executa(*A, {recebimento(1, "30", "'CABINE 1'"), recebimento(2, "20", "'CABINE 1'", "'P'"),
                     recebimento(3, "5", "NULL"), recebimento(4, "500", "'CABINE 2'")});
        const Movimento fundo = movimento(*A, TipoMovimento::Suprimento, Money::fromUnits(100), {});
        QCOMPARE(fundo.codigo, 1);
        const TipoMovimento t = tipo ? TipoMovimento::Sangria : TipoMovimento::Suprimento;
        Movimento m;
        const QString e =
            erroDe([&] { m = movimento(*A, t, Money::fromCents(centavos), motivo, atendente); });
        if (!erro.isEmpty()) {
            QVERIFY2(e.startsWith(erro), qPrintable(e));
            QCOMPARE(conta("SELECT COUNT(*) FROM TBMOVIMENTOS"), 1);
            return;
        }
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QCOMPARE(m.codigo, 2);
        const Movimento lido = leMovimento(A->db(), 2);
        QCOMPARE(lido.valor, Money::fromCents(centavos));
        QCOMPARE(lido.tipo, t);
        QCOMPARE(lido.estacao, QStringLiteral("CABINE 1"));
        QCOMPARE(lido.atendente, atendente.simplified());
        QCOMPARE(lido.motivo, motivo.simplified());
        QCOMPARE(lido.momento, kAgora);
        QCOMPARE(lido.codCaixa, 0);
        QCOMPARE(gavetaAberta(B->db(), QStringLiteral("CABINE 2")).saldo(), Money::fromUnits(505));
    }

    // Each booth closes its own receipts and movements and those naming no booth; the expected cash is
    // float + cash receipts − withdrawals, the difference count − expected.
    void closingByBooth_data() {
        QTest::addColumn<QString>("contado"); // empty: not counted
        QTest::addColumn<QString>("diferenca");
        QTest::addRow("sem contagem") << ""
                                      << "";
        QTest::addRow("confere") << "85,00"
                                 << "Sem diferença";
        QTest::addRow("sobra") << "87,00"
                               << "Sobra R$ 2,00";
        QTest::addRow("falta") << "80,00"
                               << "Falta R$ 5,00";
        QTest::addRow("caixa vazio contado") << "0"
                                             << "Falta R$ 85,00";
    }
    void closingByBooth() {
        QFETCH(QString, contado);
        QFETCH(QString, diferenca);
        executa(*A, {recebimento(1, "10", "'CABINE 1'"), recebimento(2, "20", "'CABINE 1'", "'P'"),
                     recebimento(3, "5", "NULL"), recebimento(4, "40", "'CABINE 2'")});
        movimento(*A, TipoMovimento::Suprimento, Money::fromUnits(100), {});
        movimento(*A, TipoMovimento::Sangria, Money::fromUnits(30), QStringLiteral("depósito"));
        movimento(*B, TipoMovimento::Suprimento, Money::fromUnits(50), {}, QStringLiteral("Bia"));
        Contagem c;
        if (!contado.isEmpty())
            c = {QStringLiteral(" Ana "),
                 cash::valorDigitado(contado, QStringLiteral("Dinheiro contado"), true)};
        const qint64 n = fecha(*A, c);
        QCOMPARE(n, 1);
        const Fechado f = leFechamento(A->db(), n);
        QCOMPARE(f.total, Money::fromUnits(35));
        QCOMPARE(f.pix, Money::fromUnits(20));
        QCOMPARE(f.suprimento, Money::fromUnits(100));
        QCOMPARE(f.sangrias, Money::fromUnits(30));
        QCOMPARE(f.esperado, Money::fromUnits(85));
        QCOMPARE(f.estacao, QStringLiteral("CABINE 1"));
        QCOMPARE(f.contado.has_value(), !contado.isEmpty());
        QCOMPARE(f.atendente, contado.isEmpty() ? QString() : QStringLiteral("Ana"));
        if (f.contado)
            QCOMPARE(textoDiferenca(*f.diferenca()), diferenca);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODCAIXA = 1"), 3);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBMOVIMENTOS WHERE CODCAIXA = 1"), 2);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 1 AND DIFERENCA IS NOT DISTINCT FROM "
                       "CONTADO - ESPERADO"),
                 1);
        // The other booth's drawer is untouched, and its closing takes only it.
        QCOMPARE(fecha(*B), 2);
        const Fechado g = leFechamento(A->db(), 2);
        QCOMPARE(g.total, Money::fromUnits(40));
        QCOMPARE(g.esperado, Money::fromUnits(90));
        QCOMPARE(fecha(*A), 0);
        QCOMPARE(fecha(*B), 0);
        teste::verificaLivro(A->db());
    }

    // Float put in and nothing sold: the closing still takes the drawer.
    void closingOfMovementsOnly() {
        movimento(*A, TipoMovimento::Suprimento, Money::fromUnits(100), {});
        Fechamento f(*A);
        QCOMPARE(f.aFechar(condicao::aFechar(kAgora.date())).qtd, 0);
        QCOMPARE(f.movimentosAFechar(), 1);
        const qint64 n = fecha(*A, {QStringLiteral("Ana"), Money::fromUnits(100)});
        QCOMPARE(n, 1);
        QCOMPARE(*leFechamento(A->db(), n).diferenca(), Money());
        QCOMPARE(f.movimentosAFechar(), 0);
        teste::verificaLivro(A->db());
    }

    void countWithoutAttendant() {
        executa(*A, {recebimento(1, "10", "'CABINE 1'")});
        const QString e = erroDe([&] { fecha(*A, {QStringLiteral("   "), Money::fromUnits(10)}); });
        QVERIFY2(e.startsWith(QStringLiteral("Atendente:")), qPrintable(e));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBCAIXA"), 0);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FECHADO IS NOT NULL"), 0);
    }

    // Both booths asked at once: a receipt without booth goes to the first to close; the second's
    // closing, shown it, refuses and writes nothing; closed again it takes only its own.
    void contestedClosings() {
        executa(*A, {recebimento(1, "10", "'CABINE 1'"), recebimento(2, "5", "NULL"),
                     recebimento(3, "40", "'CABINE 2'")});
        const QString cond = condicao::aFechar(kAgora.date());
        Fechamento fa(*A), fb(*B);
        const Parcela va = fa.aFechar(cond), vb = fb.aFechar(cond);
        QCOMPARE(va.valor, Money::fromUnits(15));
        QCOMPARE(vb.valor, Money::fromUnits(45));
        A->comando([&] { QCOMPARE(fa.fecha(cond, va, kAgora), 1); });
        const QString e = erroDe([&] { B->comando([&] { fb.fecha(cond, vb, kAgora); }); });
        QVERIFY2(e.contains(QStringLiteral("outra estação")), qPrintable(e));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBCAIXA"), 1);
        QCOMPARE(fecha(*B), 2);
        QCOMPARE(leFechamento(A->db(), 2).total, Money::fromUnits(40));
        teste::verificaLivro(A->db());
    }

    void countTotal_data() {
        QTest::addColumn<QStringList>("quantidades");
        QTest::addColumn<qint64>("centavos"); // -1: refused
        QTest::addColumn<QString>("erro");
        QTest::addRow("nada") << QStringList{} << qint64(0) << "";
        QTest::addRow("notas e moedas")
            << QStringList{"1", "", "2", "0", "3", "", "1", "4", "1", "3", "2", "1"} << qint64(33750) << "";
        QTest::addRow("letras") << QStringList{"", "", "2x"} << qint64(-1) << "Notas de R$ 50,00: \"2x\"";
        QTest::addRow("moeda negativa")
            << QStringList{"", "", "", "", "", "", "", "", "-1"} << qint64(-1) << "Moedas de R$ 0,50";
        QTest::addRow("acima do limite")
            << QStringList{"501"} << qint64(-1) << "Dinheiro contado: R$ 100.200,00";
    }
    void countTotal() {
        QFETCH(QStringList, quantidades);
        QFETCH(qint64, centavos);
        QFETCH(QString, erro);
        Money total;
        const QString e = erroDe([&] { total = cash::somaContagem(quantidades); });
        if (centavos < 0)
            QVERIFY2(e.startsWith(erro), qPrintable(e));
        else
            QCOMPARE(total, Money::fromCents(centavos));
    }

    void settings() {
        const QString ini = QDir(m_pasta).filePath(QStringLiteral("tarv.ini"));
        ConfigCaixa c = leConfigCaixa(ini);
        QCOMPARE(c.cego, false); // the closing as it always was
        QCOMPARE(c.estacao, QSysInfo::machineHostName().left(kEstacaoMax));
        gravaConfigCaixa(ini, {QStringLiteral("  CABINE NORTE "), true});
        c = leConfigCaixa(ini);
        QCOMPARE(c.estacao, QStringLiteral("CABINE NORTE"));
        QCOMPARE(c.cego, true);
    }

    // The period's closings as CSV, counted or not, with text that must stay text.
    void csvOfPeriod() {
        executa(
            *A,
            {"INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, PIX, SUPRIMENTO, SANGRIAS, ESPERADO, CONTADO, "
             "DIFERENCA, ESTACAO, ATENDENTE) VALUES (1, '2026-12-14 18:00:00', 35, 20, 100, 30, 85, 87, 2, "
             "'CABINE 1', '=Ana; a \"chefe\"')",
             "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, SUPRIMENTO, SANGRIAS, ESPERADO, CONTADO, DIFERENCA, "
             "ESTACAO, ATENDENTE) VALUES (2, '2026-12-14 23:59:59', 40, 50, 0, 90, 85, -5, 'CABINE 2', "
             "'Bia')",
             "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (3, '2026-12-13 10:00:00', 12)",
             "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (4, '2026-12-15 00:00:00', 9)"});
        const QByteArray csv = csvFechamentos(A->db(), QDate(2026, 12, 13), QDate(2026, 12, 14));
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(csv.mid(3)).split("\r\n"),
                 (QStringList{
                     "Código;Data;Estação;Atendente;Total;PIX;Suprimento;Sangrias;Esperado;Contado;Diferença",
                     "1;14/12/2026 18:00:00;CABINE 1;\"'=Ana; a \"\"chefe\"\"\";35,00;20,00;100,00;30,00;"
                     "85,00;87,00;2,00",
                     "2;14/12/2026 23:59:59;CABINE 2;Bia;40,00;;50,00;0,00;90,00;85,00;-5,00",
                     "3;13/12/2026 10:00:00;;;12,00;;;;;;",
                     "Total;;;;87,00;20,00;150,00;30,00;175,00;172,00;-3,00", ""}));
    }

    void printouts() {
        Fechado f;
        f.codigo = 12;
        f.data = kAgora;
        f.total = Money::fromUnits(35);
        f.pix = Money::fromUnits(20);
        f.suprimento = Money::fromUnits(100);
        f.sangrias = Money::fromUnits(30);
        f.esperado = Money::fromUnits(85);
        f.contado = Money::fromUnits(87);
        f.estacao = QStringLiteral("CABINE 1");
        f.atendente = QStringLiteral("Ana");
        const QStringList l = linhasFechamento(f);
        const QString t = l.join('\n');
        for (const char* s :
             {"Estação: CABINE 1", "Atendente: Ana", "em PIX (fora do caixa)", "R$ 20,00",
              "Dinheiro esperado", "R$ 85,00", "Dinheiro contado", "R$ 87,00", "Sobra R$ 2,00"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        for (const QString& linha : l)
            QVERIFY2(linha.size() <= kColunas, qPrintable(linha));
        // Not counted: no count, no difference, nothing to sign.
        f.contado.reset();
        const QString sem = linhasFechamento(f).join('\n');
        QVERIFY(sem.contains(QStringLiteral("Dinheiro esperado")));
        QVERIFY(!sem.contains(QStringLiteral("contado")) && !sem.contains(QStringLiteral("Sobra")));

        Movimento m;
        m.codigo = 3;
        m.tipo = TipoMovimento::Sangria;
        m.valor = Money::fromUnits(200);
        m.motivo = QStringLiteral("depósito no banco");
        m.atendente = QStringLiteral("Ana");
        m.momento = kAgora;
        const QString env = linhasMovimento(m).join('\n');
        for (const char* s :
             {"SANGRIA Nº 3", "R$ 200,00", "Motivo: depósito no banco", "Atendente: Ana", "Assinatura: __"})
            QVERIFY2(env.contains(QString::fromUtf8(s)), s);
    }
};

QTEST_GUILESS_MAIN(TestGaveta)
#include "test_gaveta.moc"
