#include "data/modulo.h"
#include "data/numeracao.h"
#include "receivables/cobranca.h"
#include "support/servidor.h"
#include "support/versoes.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;

// Two attachments to one database on a server of the test's own, as two desks would hold them.
class TestServidor : public QObject {
    Q_OBJECT

    std::unique_ptr<teste::ServidorFirebird> m_servidor;
    // Raised before each use, so the databases are b1.fdb, b2.fdb and so on, and no test finds the
    // rows of an earlier one.
    int m_n = 0;
    QString m_nome;
    std::unique_ptr<TModulo> a, b;

    // Runs on the given module's own connection, so the choice of a or b decides whose view of the
    // data is counted.
    static qint64 conta(TModulo& m, const QString& sql) { return m.db().scalar(sql).toLongLong(); }

private slots:
    void initTestCase() {
        m_servidor = std::make_unique<teste::ServidorFirebird>();
        // A skip in initTestCase skips all the tests, so a machine without the server reports a
        // skip and not a row of failures.
        if (!m_servidor->ativo())
            QSKIP(qPrintable(QStringLiteral("sem servidor Firebird: ") + m_servidor->erro()));
    }
    void init() {
        m_nome = QStringLiteral("b%1.fdb").arg(++m_n);
        // criaBanco reports failure as text; an empty string means the database was made.
        const QString erro = m_servidor->criaBanco(m_nome);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        a = std::make_unique<TModulo>(m_servidor->conexao(m_nome));
        b = std::make_unique<TModulo>(m_servidor->conexao(m_nome));
    }
    // The attachments go before the next init makes a new database, and before cleanupTestCase
    // ends the server under them. Resetting an empty pointer does nothing, so this also holds for
    // tests that dropped a or b themselves.
    void cleanup() {
        a.reset();
        b.reset();
    }
    void cleanupTestCase() { m_servidor.reset(); }

    // Both desks saving in turn: the server collects the versions behind both of them, and a sweep
    // with both open leaves none.
    void garbageCollectionFollowsBothDesks() {
        int n = 0;
        for (TModulo* m : {a.get(), b.get()}) {
            Table* s = m->TBServico;
            s->open();
            s->append();
            s->setValue(QStringLiteral("ENTRADAN"), ++n);
            s->setValue(QStringLiteral("PLACA"), QStringLiteral("CAB%1").arg(n, 4, 10, QLatin1Char('0')));
            s->setValue(QStringLiteral("VEICULO"), QStringLiteral("GOL"));
            s->post();
            m->ConfirmaTransacao();
        }
        for (int i = 1; i <= 100; ++i)
            for (TModulo* m : {a.get(), b.get()}) {
                Table* s = m->TBServico;
                s->edit();
                s->setValue(QStringLiteral("VEICULO"), QStringLiteral("volta %1").arg(i));
                s->post();
                m->ConfirmaTransacao();
            }
        const qint64 folga =
            conta(*a, QStringLiteral("SELECT MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT FROM MON$DATABASE"));
        a->db().commit();
        QVERIFY2(folga <= 10,
                 qPrintable(QStringLiteral("the oldest snapshot is %1 transactions behind").arg(folga)));
        teste::ServicoMotor motor(m_servidor->conexao(m_nome));
        motor.varre();
        const qint64 versoes = motor.versoesAntigas(QStringLiteral("TBSERVICO"));
        QVERIFY2(versoes >= 0, qPrintable(motor.ultimaSaida()));
        QCOMPARE(versoes, 0LL);
        QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE VEICULO = 'volta 100'")),
                 2LL);
    }

    void twoConnectionsSeeWhatTheOtherCommitted() {
        a->comando([&] {
            a->db().executeImmediate(QStringLiteral(
                "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (1, 'ABC1234', 'GOL')"));
        });
        QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(*) FROM TBSERVICO")), 1);
    }

    // Each desk reads max + 1 before the other saves: the one saving second gets the next number.
    void numbersNeverRepeat_data() {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<bool>("primeiroConfirmado"); // the first desk commits before the second posts
        const QList<QPair<QString, QString>> chaves{
            {QStringLiteral("TBSERVICO"), QStringLiteral("ENTRADAN")},
            {QStringLiteral("TBRECEBIMENTOS"), QStringLiteral("CODIGO")},
            {QStringLiteral("TBRECEBER"), QStringLiteral("CODIGO")},
            {QStringLiteral("TBEXCLUSOES"), QStringLiteral("CODIGO")},
            {QStringLiteral("TBCAIXA"), QStringLiteral("CODIGO")},
            {QStringLiteral("TBCLIENTE"), QStringLiteral("CODCLIENTE")}};
        for (const auto& [t, col] : chaves) {
            QTest::addRow("%s confirmado", qPrintable(t)) << t << col << true;
            QTest::addRow("%s pendente", qPrintable(t)) << t << col << false;
        }
    }
    void numbersNeverRepeat() {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(bool, primeiroConfirmado);
        auto tabelaDe = [&](TModulo& m) -> Table& {
            for (Table* t : m.findChildren<Table*>())
                if (t->tableName() == tabela)
                    return *t;
            qFatal("tabela %s", qPrintable(tabela));
        };
        const QString maxSql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(coluna, tabela);
        Table& ta = tabelaDe(*a);
        Table& tb = tabelaDe(*b);
        ta.open();
        tb.open();
        for (int volta = 0; volta < 3; ++volta) {
            const qint64 na = a->proximoCodigo(maxSql), nb = b->proximoCodigo(maxSql);
            QCOMPARE(na, nb);
            ta.append();
            ta.setValue(coluna, na);
            tb.append();
            tb.setValue(coluna, nb);
            ta.post();
            if (primeiroConfirmado)
                a->ConfirmaTransacao();
            tb.post();
            if (!primeiroConfirmado)
                a->ConfirmaTransacao();
            b->ConfirmaTransacao();
            // Each dataset holds the number it saved.
            QCOMPARE(ta.integer(coluna), na);
            QCOMPARE(tb.integer(coluna), na + 1);
        }
        // Six rows numbered 1 to 6: none twice, none skipped.
        QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(DISTINCT %1) FROM %2").arg(coluna, tabela)), 6);
        QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)), 6);
        QCOMPARE(conta(*b, maxSql), 6);
    }

    // Two desks paying at once, each in a command not yet committed when the other writes: paying two
    // clients both get a receipt, the second past the first's number; paying one client the second
    // is told in Portuguese and writes nothing. Either way no engine text reaches the attendant.
    void twoReceiptsAtTheSameTime_data() {
        QTest::addColumn<QString>("clienteB");
        QTest::addRow("two clients") << "BETA";
        QTest::addRow("one client") << "ACME";
    }
    void twoReceiptsAtTheSameTime() {
        QFETCH(QString, clienteB);
        a->comando([&] {
            a->db().executeImmediate(QStringLiteral("INSERT INTO TBRECEBER (CODIGO, FANTASIA, DATA, TOTAL) "
                                                    "VALUES (1, 'ACME', '2026-12-14', 10)"));
            a->db().executeImmediate(QStringLiteral(
                "INSERT INTO TBRECEBER (CODIGO, FANTASIA, DATA, TOTAL) VALUES (2, 'BETA', '2026-12-14', 7)"));
        });
        const QDate dia(2026, 12, 14);
        receivables::Pagamento pa;
        a->ConfirmaTransacao();
        pa = receivables::recebe(*a, QStringLiteral("ACME"), dia, dia, dia); // pending in a's transaction
        QCOMPARE(pa.codigo, 1LL);
        QString falha;
        receivables::Pagamento pb;
        try {
            b->comando([&] { pb = receivables::recebe(*b, clienteB, dia, dia, dia); });
        } catch (const Error& e) {
            falha = e.message();
        }
        a->ConfirmaTransacao();
        if (clienteB == QLatin1String("BETA")) {
            QVERIFY2(falha.isEmpty(), qPrintable(falha));
            QCOMPARE(pb.codigo, 2LL);
            QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(*) FROM TBRECEBER WHERE SITUACAO IS NULL")), 0LL);
        } else {
            QCOMPARE(falha, QStringLiteral(
                                "Estas cobranças estão sendo recebidas em outra estação; nada foi gravado."));
            QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(*) FROM TBRECEBER WHERE SITUACAO IS NULL")), 1LL);
        }
        // Every receipt equals the charges it marked.
        QCOMPARE(conta(*b, QStringLiteral("SELECT COUNT(*) FROM TBRECEBIMENTOS")),
                 clienteB == "BETA" ? 2LL : 1LL);
        QCOMPARE(conta(*b, QStringLiteral(
                               "SELECT COUNT(*) FROM RDB$DATABASE WHERE (SELECT SUM(VALOR) FROM "
                               "TBRECEBIMENTOS) = (SELECT SUM(TOTAL) FROM TBRECEBER WHERE SITUACAO IS NOT "
                               "NULL)")),
                 1LL);
    }

    // A stopped server: a call waits no longer than the response time, ends with a message of ours, and
    // once the server goes on the next call attaches again. A timer on the same thread measures the
    // longest time it could not fire.
    void stoppedServerDoesNotHoldTheWindow() {
        a.reset();
        ConnectionSettings s = m_servidor->conexao(m_nome);
        s.responseTimeout = 2;
        a = std::make_unique<TModulo>(s);
        a->comando([&] {
            a->db().executeImmediate(QStringLiteral(
                "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (1, 'ABC1234', 'GOL')"));
        });
        QElapsedTimer relogio;
        qint64 ultimo = 0, maiorIntervalo = 0;
        QTimer sonda;
        sonda.setInterval(50);
        connect(&sonda, &QTimer::timeout, this, [&] {
            maiorIntervalo = std::max(maiorIntervalo, relogio.elapsed() - ultimo);
            ultimo = relogio.elapsed();
        });
        m_servidor->para();
        QString falha;
        relogio.start();
        sonda.start();
        QTimer::singleShot(100, this, [&] {
            try {
                a->db().scalar(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO"));
                falha = QStringLiteral("respondeu");
            } catch (const DbError& e) {
                falha = e.message();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!falha.isEmpty(), 30000);
        QTest::qWait(200);
        sonda.stop();
        m_servidor->continua();
        const QString esperado =
            QStringLiteral("O servidor 127.0.0.1/%1 não respondeu em 2 segundos").arg(m_servidor->porta());
        QVERIFY2(falha.startsWith(esperado), qPrintable(falha));
        QVERIFY(a->db().lost());
        qInfo("Maior tempo sem o temporizador disparar: %lld ms", maiorIntervalo);
        QVERIFY2(maiorIntervalo < 2000 + 3000, qPrintable(QString::number(maiorIntervalo)));
        QCOMPARE(conta(*a, QStringLiteral("SELECT COUNT(*) FROM TBSERVICO")), 1LL);
        QVERIFY(!a->db().lost());
    }

    // A number taken every time: after the tries, a message of ours that keeps the engine's codes.
    void numberTakenEveryTime() {
        a->comando(
            [&] { a->db().executeImmediate(QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (7)")); });
        int tentativas = 0;
        try {
            b->comando([&] {
                gravaNumerado(b->db(), QStringLiteral("TBCAIXA"), QStringLiteral("CODIGO"), 7, [&](qint64) {
                    ++tentativas;
                    b->db().executeImmediate(QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (7)"));
                });
            });
            QFAIL("o número 7 foi gravado duas vezes");
        } catch (const DbError& e) {
            QVERIFY(e.duplicateKey());
            QVERIFY2(e.message().startsWith(QStringLiteral("Outra estação gravou o mesmo número em TBCAIXA")),
                     qPrintable(e.message()));
        }
        QCOMPARE(tentativas, kTentativasNumero);
    }

    // A number saved through SQL, around the datasets, is refused with the engine's code.
    void repeatedNumberCarriesTheEngineCode() {
        const QString ins = QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (7)");
        a->comando([&] { a->db().executeImmediate(ins); });
        try {
            b->comando([&] { b->db().executeImmediate(ins); });
            QFAIL("o número 7 foi gravado duas vezes");
        } catch (const DbError& e) {
            QVERIFY(e.duplicateKey());
            QVERIFY(!e.codes().isEmpty());
        }
        QCOMPARE(conta(*a, QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), 1);
    }

    // A database whose tickets already repeat a number opens, says so, and goes on saving.
    void databaseWithRepeatsGoesOn() {
        a.reset();
        b.reset();
        const QString nome = QStringLiteral("rep%1.fdb").arg(m_n);
        QVERIFY(m_servidor->criaBanco(nome).isEmpty());
        {
            auto db = Database::open(m_servidor->conexao(nome), false);
            db->executeImmediate(
                QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA) VALUES (5, 'AAA0001')"));
            db->executeImmediate(
                QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA) VALUES (5, 'BBB0002')"));
            db->commit();
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Números repetidos em TBSERVICO")));
        a = std::make_unique<TModulo>(m_servidor->conexao(nome));
        QCOMPARE(a->semChaveUnica(), QStringList{QStringLiteral("TBSERVICO")});
        QCOMPARE(conta(*a, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                          "'UQ_SERVICO_ENTRADAN'")),
                 0);
        // The other numbering columns got theirs (receipts, charges, deletions, closings, movements,
        // monthly customers).
        QCOMPARE(
            conta(*a, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING 'UQ_'")),
            6);
        Table& t = *a->TBServico;
        t.open();
        t.append();
        t.setValue(QStringLiteral("ENTRADAN"),
                   a->proximoCodigo(QStringLiteral("SELECT MAX(ENTRADAN) FROM TBSERVICO")));
        t.setValue(QStringLiteral("PLACA"), QStringLiteral("CCC0003"));
        t.post();
        a->ConfirmaTransacao();
        QCOMPARE(t.integer(QStringLiteral("ENTRADAN")), 6);
    }

    void wrongPasswordRefused() {
        ConnectionSettings s = m_servidor->conexao(QStringLiteral("b1.fdb"));
        s.password = QStringLiteral("errada");
        try {
            TModulo m(s);
            QFAIL("abriu com a senha errada");
        } catch (const DbError& e) {
            // The message never carries the password.
            QVERIFY(!e.message().contains(QStringLiteral("errada")));
        }
    }
};

// The QCoreApplication made here supplies the event loop that the timers of the stopped-server
// test depend on.
QTEST_GUILESS_MAIN(TestServidor)
#include "test_servidor.moc"
