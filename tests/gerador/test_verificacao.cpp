#include "data/database.h"
#include "data/modulo.h"
#include "verificacao.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvona;

namespace {

QString entrada(int n, const QString& tipo, bool fechada) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, DATAENTRADA, DATASAIDA, VENCPAGO) "
               "VALUES (%1, 'AAA%1', 'GOL', '%2', '2026-12-14', %3, %4)")
        .arg(n)
        .arg(tipo, fechada ? QStringLiteral("'2026-12-14'") : QStringLiteral("NULL"),
             tipo == QLatin1String("G") ? QStringLiteral("'2026-12-14'") : QStringLiteral("NULL"));
}

QString recebimento(int codigo, const QString& entrada, const QString& natureza, const QString& valor,
                    const QString& caixa = {}) {
    return QStringLiteral(
               "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, VALOR, FECHADO, CODCAIXA) "
               "VALUES (%1, %2, '2026-12-14', '%3', %4, %5, %6)")
        .arg(codigo)
        .arg(entrada, natureza, valor, caixa.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'S'"),
             caixa.isEmpty() || caixa == QLatin1String("-") ? QStringLiteral("NULL") : caixa);
}

// PIX is not set here; a case that needs it writes its own INSERT. The total is SQL text, with a
// decimal point.
QString caixa(int codigo, const QString& total) {
    return QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (%1, '2026-12-14 19:00:00', %2)")
        .arg(codigo)
        .arg(total);
}

QString cobranca(int codigo, const QString& entrada, int cliente, const QString& nome, bool paga) {
    return QStringLiteral(
               "INSERT INTO TBRECEBER (CODIGO, ENTRADAN, CODCLIENTE, FANTASIA, TOTAL, SITUACAO, DATA) "
               "VALUES (%1, %2, %3, '%4', 10, %5, '2026-12-14')")
        .arg(codigo)
        .arg(entrada)
        .arg(cliente)
        .arg(nome, paga ? QStringLiteral("'OK'") : QStringLiteral("NULL"));
}

const QString kCliente =
    QStringLiteral("INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (1, 'ACME')");

} // namespace

// Each rule of the ledger, broken once, is found and named with its rows; a sound ledger passes.
class TestVerificacao : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Gives each row of the table its own database file, so that nothing is left over from the row
    // before.
    int m_n = 0;

private slots:
    void ledgerRules_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QStringList>("violacoes"); // "rule: detail", in order

        const QStringList sao{kCliente,
                              entrada(1, "P", true),
                              recebimento(1, "1", "Particular", "10", "1"),
                              entrada(2, "C", true),
                              cobranca(1, "2", 1, "ACME", false),
                              entrada(3, "G", false),
                              recebimento(2, "3", "Pré-Pago", "5"),
                              entrada(4, "P", false),
                              recebimento(3, "NULL", "Convênio", "7", "1"),
                              caixa(1, "17")};
        QTest::addRow("a sound ledger") << sao << QStringList{};
        QTest::addRow("closed private ticket without its receipt")
            << QStringList{entrada(1, "P", true)}
            << QStringList{"entrada liquidada de forma errada: entrada 1 (tipo P, fechada): 0 recebimento(s) "
                           "Particular, 0 Pré-Pago, 0 de outra natureza, 0 cobrança(s) de convênio"};
        QTest::addRow("settled twice")
            << QStringList{kCliente, entrada(1, "C", true), cobranca(1, "1", 1, "ACME", false),
                           recebimento(1, "1", "Particular", "10")}
            << QStringList{"entrada liquidada de forma errada: entrada 1 (tipo C, fechada): 1 recebimento(s) "
                           "Particular, 0 Pré-Pago, 0 de outra natureza, 1 cobrança(s) de convênio"};
        QTest::addRow("receipt of a deleted ticket")
            << QStringList{recebimento(1, "9", "Particular", "12.50")}
            << QStringList{"recebimento de entrada inexistente: recebimento 1 (R$ 12,50) da entrada 9"};
        QTest::addRow("closing total not its receipts")
            << QStringList{entrada(1, "P", true), recebimento(1, "1", "Particular", "10", "1"),
                           caixa(1, "22.50")}
            << QStringList{
                   "total do fechamento diferente dos seus recebimentos: fechamento 1 de 14/12/2026: total "
                   "R$ 22,50, 1 recebimento(s) somando R$ 10,00"};
        QTest::addRow("older closings of a day against its closed receipts")
            << QStringList{entrada(1, "P", true), recebimento(1, "1", "Particular", "10", "-"),
                           caixa(1, "22.50")}
            << QStringList{"fechamentos do dia diferentes dos recebimentos fechados: dia 14/12/2026: 1 "
                           "fechamento(s) somando R$ 22,50, recebimentos fechados somando R$ 10,00"};
        QTest::addRow("an empty closing")
            << QStringList{caixa(1, "0")}
            << QStringList{"fechamentos do dia diferentes dos recebimentos fechados: "
                           "dia 14/12/2026: 1 fechamento(s) (R$ 0,00) sem nenhum "
                           "recebimento"};
        QTest::addRow("open receipt tied to a closing")
            << QStringList{"INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, VALOR, CODCAIXA) VALUES (1, "
                           "'2026-12-14', 'Convênio', 3, 1)",
                           caixa(1, "3")}
            << QStringList{"recebimento fora de fechamento: recebimento 1 (R$ 3,00) em aberto, mas ligado ao "
                           "fechamento 1"};
        QTest::addRow("charges under a name no client has now")
            << QStringList{"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (1, 'ACME NOVA')",
                           cobranca(1, "NULL", 1, "ACME", false)}
            << QStringList{
                   "cobrança não paga sem cliente com o seu nome: cobrança 1 (R$ 10,00) em nome de "
                   "\"ACME\", cliente 1",
                   "cobrança com nome antigo do cliente: cobrança 1 em nome de \"ACME\", mas o cliente 1 "
                   "chama-se \"ACME NOVA\""};
        QTest::addRow("a sound split between cash and PIX")
            << QStringList{entrada(1, "P", true),
                           recebimento(1, "1", "Particular", "10", "1"),
                           entrada(2, "P", true),
                           recebimento(2, "2", "Particular", "4", "1"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P' WHERE CODIGO = 2",
                           "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, PIX) VALUES (1, '2026-12-14 19:00:00', "
                           "14, 4)"}
            << QStringList{};
        QTest::addRow("PIX on a prepaid entry's receipt")
            << QStringList{entrada(3, "G", false), recebimento(1, "3", "Pré-Pago", "5"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P'"}
            << QStringList{};
        QTest::addRow("PIX on a receipt paid at the desk by neither")
            << QStringList{entrada(4, "P", false), recebimento(1, "NULL", "Convênio", "7"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P'"}
            << QStringList{"forma de pagamento inválida: recebimento 1: forma \"P\" em recebimento Convênio"};
        QTest::addRow("cash tendered below the amount, and on a PIX receipt")
            << QStringList{entrada(1, "P", true),
                           recebimento(1, "1", "Particular", "10"),
                           "UPDATE TBRECEBIMENTOS SET RECEBIDO = 9.99",
                           entrada(2, "P", true),
                           recebimento(2, "2", "Particular", "4"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P', RECEBIDO = 4 WHERE CODIGO = 2"}
            << QStringList{
                   "dinheiro recebido inválido: recebimento 1: recebido R$ 9,99, menos que o valor R$ 10,00",
                   "dinheiro recebido inválido: recebimento 2 pago em PIX com dinheiro recebido R$ 4,00"};
        // The desk once saved agreement tickets for the placeholder and charged it: nobody pays that.
        QTest::addRow("a charge for the placeholder client")
            << QStringList{kCliente, entrada(2, "C", true), cobranca(1, "2", 1, "Convenio", false)}
            << QStringList{
                   "cobrança não paga sem cliente com o seu nome: cobrança 1 (R$ 10,00) em nome de "
                   "\"Convenio\", cliente 1",
                   "cobrança com nome antigo do cliente: cobrança 1 em nome de \"Convenio\", mas o cliente 1 "
                   "chama-se \"ACME\""};
        QTest::addRow("a closing's PIX part not its PIX receipts")
            << QStringList{entrada(1, "P", true), recebimento(1, "1", "Particular", "10", "1"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P'", caixa(1, "10")}
            << QStringList{
                   "PIX do fechamento diferente dos seus recebimentos: fechamento 1 de 14/12/2026: PIX "
                   "R$ 0,00, recebimentos em PIX somando R$ 10,00"};
        const QString confirmado =
            QStringLiteral("UPDATE TBRECEBIMENTOS SET FORMA = 'P', TXID = 'TV' || CODIGO || "
                           "'ABCDEFGHIJKLMNOPQRSTUVWX', ENDTOENDID = 'E1234567820261214190%1abcdefghijk', "
                           "DATACONFIRMACAO = '2026-12-14 19:00:00' WHERE CODIGO = %2");
        QTest::addRow("a sound PIX confirmed, one not confirmed")
            << QStringList{entrada(1, "P", true),
                           recebimento(1, "1", "Particular", "10"),
                           confirmado.arg(1).arg(1),
                           entrada(2, "P", true),
                           recebimento(2, "2", "Particular", "4"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P', TXID = 'TVNAOCONFIRMADO0000000000002' "
                           "WHERE "
                           "CODIGO = 2"}
            << QStringList{};
        QTest::addRow("a confirmed PIX without its end-to-end id")
            << QStringList{entrada(1, "P", true), recebimento(1, "1", "Particular", "10"),
                           confirmado.arg(1).arg(1), "UPDATE TBRECEBIMENTOS SET ENDTOENDID = NULL"}
            << QStringList{"PIX confirmado incompleto: recebimento 1 (R$ 10,00) sem id fim a fim"};
        QTest::addRow("an end-to-end id on a receipt paid in cash")
            << QStringList{entrada(1, "P", true), recebimento(1, "1", "Particular", "10"),
                           confirmado.arg(1).arg(1), "UPDATE TBRECEBIMENTOS SET FORMA = NULL"}
            << QStringList{"PIX confirmado incompleto: recebimento 1 (R$ 10,00) confirmado sem a forma PIX"};
        QTest::addRow("one payment confirming two receipts")
            << QStringList{"DROP INDEX IX_RECEBIMENTOS_ENDTOENDID",
                           "COMMIT",
                           entrada(1, "P", true),
                           recebimento(1, "1", "Particular", "10"),
                           confirmado.arg(1).arg(1),
                           entrada(2, "P", true),
                           recebimento(2, "2", "Particular", "10"),
                           confirmado.arg(1).arg(2)}
            << QStringList{"PIX em mais de um recebimento: id fim a fim E1234567820261214190"
                           "1abcdefghijk em 2 recebimentos (1 a 2)"};
        QTest::addRow("one charge on two receipts")
            << QStringList{entrada(1, "P", true), recebimento(1, "1", "Particular", "10"),
                           entrada(2, "P", true), recebimento(2, "2", "Particular", "10"),
                           "UPDATE TBRECEBIMENTOS SET FORMA = 'P', TXID = 'TVMESMOTXID00000000000000001'"}
            << QStringList{
                   "PIX em mais de um recebimento: txid TVMESMOTXID00000000000000001 em 2 recebimentos "
                   "(1 a 2)"};
        QTest::addRow("a deleted ticket's number given again")
            << QStringList{entrada(1, "P", false), "INSERT INTO TBEXCLUSOES (CODIGO, ENTRADAN) VALUES (1, 1)"}
            << QStringList{"número repetido: entrada (entradas e exclusões) nº 1 usado 2 vezes"};
        const QString pago = recebimento(1, "1", "Particular", "8", "1");
        QTest::addRow("a charge explained as it was reached")
            << QStringList{entrada(1, "P", true), pago, caixa(1, "8"),
                           "UPDATE TBSERVICO SET TOTAL = 8, CALCULO = '-' || ASCII_CHAR(9) || 'Permanência: "
                           "1 h 16 "
                           "min' || ASCII_CHAR(10) || '500' || ASCII_CHAR(9) || '1ª hora' || ASCII_CHAR(10) "
                           "|| '300' "
                           "|| ASCII_CHAR(9) || '2 frações'"}
            << QStringList{};
        QTest::addRow("an explanation that does not add up to the total")
            << QStringList{entrada(1, "P", true), pago, caixa(1, "8"),
                           "UPDATE TBSERVICO SET TOTAL = 8, CALCULO = '500' || ASCII_CHAR(9) || '1ª hora'"}
            << QStringList{
                   "cálculo que não dá o total: entrada 1: as linhas somam R$ 5,00, o total é R$ 8,00"};

        // A counted drawer of booth C1: 100,00 float, 10,00 taken (by a receipt of no booth), 30,00 out;
        // 80,00 expected, 82,00 counted.
        const QStringList gaveta{
            entrada(1, "P", true), pago,
            "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, SUPRIMENTO, SANGRIAS, ESPERADO, CONTADO, DIFERENCA, "
            "ESTACAO) VALUES (1, '2026-12-14 19:00:00', 8, 100, 30, 78, 80, 2, 'C1')",
            "INSERT INTO TBMOVIMENTOS (CODIGO, MOMENTO, TIPO, VALOR, ESTACAO, ATENDENTE, CODCAIXA) VALUES "
            "(1, '2026-12-14 08:00:00', 'S', 100, 'C1', 'Ana', 1)",
            "INSERT INTO TBMOVIMENTOS (CODIGO, MOMENTO, TIPO, VALOR, MOTIVO, ESTACAO, ATENDENTE, CODCAIXA) "
            "VALUES (2, '2026-12-14 12:00:00', 'R', 30, 'depósito', 'C1', 'Ana', 1)"};
        QTest::addRow("a sound drawer") << gaveta << QStringList{};
        const QString somas =
            QStringLiteral("suprimento ou sangrias do fechamento diferentes dos seus movimentos: fechamento "
                           "1 de 14/12/2026: "
                           "suprimento R$ 100,00 e sangrias R$ 30,00, movimentos somando %1 e %2");
        QTest::addRow("a closed withdrawal changed")
            << gaveta + QStringList{"UPDATE TBMOVIMENTOS SET VALOR = 20 WHERE CODIGO = 2"}
            << QStringList{somas.arg("R$ 100,00", "R$ 20,00")};
        QTest::addRow("a closed float deleted")
            << gaveta + QStringList{"DELETE FROM TBMOVIMENTOS WHERE CODIGO = 1"}
            << QStringList{somas.arg("R$ 0,00", "R$ 30,00")};
        QTest::addRow("a movement in a closing that is not there")
            << gaveta + QStringList{"UPDATE TBMOVIMENTOS SET CODCAIXA = 9 WHERE CODIGO = 2"}
            << QStringList{"movimento de caixa inválido: movimento 2 (tipo \"R\", R$ 30,00) no fechamento 9",
                           somas.arg("R$ 100,00", "R$ 0,00")};
        QTest::addRow("a negative movement")
            << gaveta + QStringList{"INSERT INTO TBMOVIMENTOS (CODIGO, MOMENTO, TIPO, VALOR) VALUES (3, "
                                    "'2026-12-14 13:00:00', 'S', -5)"}
            << QStringList{
                   "movimento de caixa inválido: movimento 3 (tipo \"S\", -R$ 5,00) no fechamento (vazio)"};
        const QString esperado = QStringLiteral(
            "dinheiro esperado ou diferença do fechamento errados: fechamento 1 de 14/12/2026: esperado %1 "
            "(suprimento R$ 100,00 + recebimentos R$ 8,00 - PIX R$ 0,00 - sangrias R$ 30,00), contado R$ "
            "80,00, "
            "diferença %2");
        QTest::addRow("expected cash not float + cash - withdrawals")
            << gaveta + QStringList{"UPDATE TBCAIXA SET ESPERADO = 88, DIFERENCA = -8"}
            << QStringList{esperado.arg("R$ 88,00", "-R$ 8,00")};
        QTest::addRow("difference not count - expected")
            << gaveta + QStringList{"UPDATE TBCAIXA SET DIFERENCA = 0"}
            << QStringList{esperado.arg("R$ 78,00", "R$ 0,00")};
        QTest::addRow("a receipt of another booth")
            << gaveta + QStringList{"UPDATE TBRECEBIMENTOS SET ESTACAO = 'C2'"}
            << QStringList{"fechamento com linhas de outra estação: recebimento 1 da estação \"C2\" no "
                           "fechamento 1 da estação \"C1\""};
        QTest::addRow("a movement of another booth")
            << gaveta + QStringList{"UPDATE TBMOVIMENTOS SET ESTACAO = 'C2' WHERE CODIGO = 1"}
            << QStringList{"fechamento com linhas de outra estação: movimento 1 da estação \"C2\" no "
                           "fechamento 1 da estação \"C1\""};
        QTest::addRow("a counted closing of movements only")
            << QStringList{"INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL, SUPRIMENTO, SANGRIAS, ESPERADO, "
                           "ESTACAO) "
                           "VALUES (1, '2026-12-14 19:00:00', 0, 50, 0, 50, 'C1')",
                           "INSERT INTO TBMOVIMENTOS (CODIGO, MOMENTO, TIPO, VALOR, ESTACAO, CODCAIXA) "
                           "VALUES (1, "
                           "'2026-12-14 08:00:00', 'S', 50, 'C1', 1)"}
            << QStringList{};
    }
    void ledgerRules() {
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, violacoes);
        data::ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("v%1.fdb").arg(++m_n));
        cs.asyncWrites = true;
        data::TModulo m(cs);
        for (const QString& sql : linhas)
            if (sql == QLatin1String("COMMIT"))
                m.db().commit(); // after DDL, which applies only then
            else
                m.db().executeImmediate(sql);
        m.db().commit();
        QStringList achadas;
        for (const tools::Violacao& v : tools::verificaBanco(m.db()))
            achadas << v.regra + QStringLiteral(": ") + v.detalhe;
        QCOMPARE(achadas, violacoes);
    }

    // The program says in Portuguese why a database could not be checked: a schema it cannot read,
    // the engine dying over a damaged file (the check runs in a child process, so a crash there is a
    // message here).
    void programSaysWhyItDidNotCheck_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("saida");
        QTest::addColumn<QString>("dito");
        QTest::newRow("sound") << "sao" << 0 << "Nenhuma violação.";
        QTest::newRow("a table missing") << "sem tabela" << 2 << "não tem as tabelas e colunas do Tarvona";
        QTest::newRow("the engine dies")
            << "motor" << 2 << "o motor do banco de dados parou de forma anormal";
    }
    void programSaysWhyItDidNotCheck() {
        QFETCH(QString, caso);
        QFETCH(int, saida);
        QFETCH(QString, dito);
#ifndef TARVONA_TEST_HOOKS
        if (caso == QLatin1String("motor"))
            QSKIP("the program is built without TARVONA_TEST_HOOKS");
#endif
        data::ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("p%1.fdb").arg(++m_n));
        if (caso == QLatin1String("sem tabela")) {
            // Another program's database: one table of its own, none of ours.
            const auto db = data::Database::open(cs, true);
            db->executeImmediate(QStringLiteral("CREATE TABLE OUTRA (X INTEGER)"));
            db->commit();
        } else {
            data::TModulo m(cs);
            m.db().commit();
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (caso == QLatin1String("motor"))
            env.insert(QStringLiteral("TARVONA_TESTE_ETAPA"), QStringLiteral("verificacao"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVONA_VERIFICAR_EXE), {cs.database});
        QVERIFY(p.waitForFinished(60000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == saida && texto.contains(dito), qPrintable(texto));
        if (saida == 2)
            QVERIFY2(texto.startsWith(QStringLiteral("O banco ")), qPrintable(texto));
    }
};

QTEST_GUILESS_MAIN(TestVerificacao)
#include "test_verificacao.moc"
