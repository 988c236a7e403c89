#include "app/principal.h"
#include "core/clock.h"
#include "data/paths.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "printing/receipt_printer.h"
#include "support/ajudantes.h"
#include "support/pty.h"
#include "support/relogio.h"
#include "support/servidor.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;
using teste::conta;
using teste::mensagens;
using teste::TestClock;

namespace {

const QString kValores = QStringLiteral(
    "INSERT INTO TBVALOR (NOME, ENDERECO, FONE, EMAIL, COMENTARIO2, VRINTERNA, VREXTERNA, VRCOMPLETA, "
    "VRCERA, "
    "VRMOTOR, VRHORA, VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, VRHORAFIMDESEMANA, VRHORAFIMDESEMANAFRACAO, "
    "QTDHORAINICIALFINALSEMANA, VRHORAFERIADO, VRHORAFERIADOFRACAO, QTDHORAINICIALFERIADO, TIPODIA) VALUES "
    "('ESTACIONAMENTO CENTRAL', 'RUA A, 1', '5555-0101', 'a@b.c', 'Volte sempre', 15, 20, 25, 10, 12, 5, 30, "
    "2, 1, "
    "8, 3, 2, 10, 4, 3, 'D')");

const QString kJaFechada =
    QStringLiteral("Esta conta já foi fechada.\rAbra uma nova conta para efetuar a transação.");

// One booth: its own data folder and tarv.ini naming the server database, its own printer line.
struct Cabine {
    QString pasta;
    std::unique_ptr<Pty> pty;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> s;
    std::unique_ptr<app::TFrmPrincipal> p;
    TFLancamento* d = nullptr;

    Table& servico() { return *m->TBServico; }
    void fecha() {
        p.reset();
        d = nullptr;
        s.reset();
        m.reset();
        pty.reset();
    }
};

} // namespace

// Two desks on one server database, as the entry and the exit booth of one lot.
class TestDuasCabines : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<teste::ServidorFirebird> m_servidor;
    int m_n = 0;
    QString m_banco;
    Cabine A, B;

    // The program as it starts at a booth; the password comes from the environment, not the file.
    void abre(Cabine& c, const QString& nome) {
        c.pasta = m_dir.filePath(QStringLiteral("%1-%2").arg(nome).arg(m_n));
        QVERIFY(QDir().mkpath(c.pasta));
        c.pty = std::make_unique<Pty>();
        QFile ini(iniPath(c.pasta));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Banco]\r\nCaminho=%1\r\nUsuario=%2\r\n[Impressora]\r\nPorta=%3\r\n")
                      .arg(m_servidor->caminho(m_banco), m_servidor->usuario(), c.pty->path())
                      .toUtf8());
        ini.close();
        c.m = std::make_unique<TModulo>(connectionSettings(c.pasta));
        c.s = std::make_unique<Servicos>(*c.m, c.pasta);
        c.p = std::make_unique<app::TFrmPrincipal>(*c.s);
        c.p->show(); // reads the settings and the day type
        Printer& impressora = c.p->ACBrECFnf().impressora();
        impressora.setIntervaloAposComando(0);
        impressora.setArqLog({});
        c.d = new desk::TFLancamento(*c.s, c.p.get());
        desk::instalaEventos(*c.s, c.d);
        c.d->show();
    }

    // F2, plate and make typed, not yet saved; returns the number shown.
    qint64 novo(Cabine& c, const QString& placa) {
        c.d->tela().btnnovo->click();
        QTest::keyClicks(c.d->tela().EditPlaca, placa);
        QTest::keyClick(c.d->tela().EditPlaca, Qt::Key_Return);
        QTest::keyClicks(c.d->tela().EditVeiculo, QStringLiteral("GOL"));
        return c.d->tela().EditEntradaN->text().toLongLong();
    }
    void grava(Cabine& c) { c.d->tela().btngravar->click(); }
    void fechaConta(Cabine& c, qint64 entradaN, bool recusada = false) {
        QVERIFY(c.servico().locate(QStringLiteral("ENTRADAN"), entradaN));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        if (recusada)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        c.d->tela().BtnFechar->click();
    }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_servidor = std::make_unique<teste::ServidorFirebird>();
        if (!m_servidor->ativo())
            QSKIP(qPrintable(QStringLiteral("sem servidor Firebird: ") + m_servidor->erro()));
        qputenv("TARVONA_DB_PASSWORD", m_servidor->senha().toUtf8());
    }
    void init() {
        Prompt::clear();
        // A Monday: the day type written at start differs from the one stored.
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)));
        m_banco = QStringLiteral("c%1.fdb").arg(++m_n);
        const QString erro = m_servidor->criaBanco(m_banco);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        auto db = Database::open(m_servidor->conexao(m_banco), false);
        db->executeImmediate(kValores);
        db->commit();
    }
    void cleanup() {
        B.fecha();
        A.fecha();
        TestClock::reset();
    }
    void cleanupTestCase() {
        qunsetenv("TARVONA_DB_PASSWORD");
        m_servidor.reset();
    }

    // The second booth starts while the first is open: no conflict, and its printer settings read.
    void secondBoothStarts() {
        abre(A, QStringLiteral("a"));
        QCOMPARE(A.m->db().scalar(QStringLiteral("SELECT TIPODIA FROM TBVALOR")).toString(),
                 QStringLiteral("U"));
        // The first booth is typing a ticket when the second starts.
        novo(A, QStringLiteral("AAA0001"));
        abre(B, QStringLiteral("b"));
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(B.s->estacao().Porta, B.pty->path());
        grava(A);
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBSERVICO"), 1);
    }

    // Both booths press F2 before either saves: two tickets, two numbers, each receipt with its own.
    void bothBoothsPressNewBeforeSaving() {
        abre(A, QStringLiteral("a"));
        abre(B, QStringLiteral("b"));
        const qint64 na = novo(A, QStringLiteral("AAA0001"));
        const qint64 nb = novo(B, QStringLiteral("BBB0002"));
        QCOMPARE(na, 1);
        QCOMPARE(nb, 1);
        grava(A);
        grava(B);
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(conta(*A.m, "SELECT ENTRADAN FROM TBSERVICO WHERE PLACA = 'AAA0001'"), 1);
        QCOMPARE(conta(*A.m, "SELECT ENTRADAN FROM TBSERVICO WHERE PLACA = 'BBB0002'"), 2);
        QCOMPARE(B.servico().integer(QStringLiteral("ENTRADAN")), 2);
        QCOMPARE(B.d->tela().EditEntradaN->text(), QStringLiteral("2"));
        // The entry receipt at the second booth names the number saved, for its own car.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        B.d->tela().btnimprimir->click();
        const QByteArray cupom = B.pty->available();
        QVERIFY2(cupom.contains("Entrada n*:  2"), cupom.constData());
        QVERIFY(cupom.contains("BBB0002"));
        QVERIFY(!cupom.contains("AAA0001"));
    }

    // A ticket closed at one booth, still parked on the other's screen, is refused there.
    void closedAtTheOtherBooth() {
        abre(A, QStringLiteral("a"));
        abre(B, QStringLiteral("b"));
        novo(A, QStringLiteral("ABC1234"));
        grava(A);
        B.servico().refresh();
        QVERIFY(B.servico().locate(QStringLiteral("ENTRADAN"), 1));
        fechaConta(A, 1);
        Prompt::clear();
        fechaConta(B, 1, true);
        QCOMPARE(
            mensagens(),
            (QStringList{
                QStringLiteral(
                    "Deseja registrar Fechamento?\rEntrada Nº 1 - Placa ABC1234\rTotal a pagar: R$ 5,00"),
                kJaFechada}));
        QCOMPARE(Prompt::asked().last().title, QStringLiteral("Conta já fechada."));
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
        QVERIFY(B.pty->available().isEmpty());
        // The refusing booth re-read it: it has left its parked list.
        QVERIFY(B.servico().filtered());
        QVERIFY(!B.servico().locate(QStringLiteral("ENTRADAN"), 1));
    }

    // The parked list of one booth follows the other's entries and closings, without any key, and
    // leaves a ticket being typed alone.
    void listFollowsTheOtherBooth() {
        abre(A, QStringLiteral("a"));
        abre(B, QStringLiteral("b"));
        B.d->setRadioGroup2Index(0);
        B.d->RadioGroup2Click();
        QVERIFY(!B.d->acompanhaOutraCabine()); // nothing new since the list was read
        novo(A, QStringLiteral("AAA0001"));
        grava(A);
        QVERIFY(B.d->acompanhaOutraCabine());
        QVERIFY(B.servico().locate(QStringLiteral("PLACA"), QStringLiteral("AAA0001")));
        QVERIFY(!B.d->acompanhaOutraCabine()); // nothing new

        // B is typing a ticket while A saves another: B's typing stays as it is.
        const qint64 nb = novo(B, QStringLiteral("BBB0002"));
        novo(A, QStringLiteral("CCC0003"));
        grava(A);
        QVERIFY(!B.d->acompanhaOutraCabine());
        QCOMPARE(B.servico().state(), DsState::Insert);
        QCOMPARE(B.d->tela().EditPlaca->text(), QStringLiteral("BBB0002"));
        grava(B);
        QCOMPARE(conta(*A.m, "SELECT ENTRADAN FROM TBSERVICO WHERE PLACA = 'BBB0002'"), nb + 1);

        // A closing at A leaves B's parked list by the timer alone.
        fechaConta(A, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!B.servico().locate(QStringLiteral("PLACA"), QStringLiteral("AAA0001")),
                                 6 * TFLancamento::kIntervaloAcompanha);
        QVERIFY(B.servico().locate(QStringLiteral("PLACA"), QStringLiteral("CCC0003")));
    }

    // A ticket saved at one booth just after the other's desk opened: its first look brings it into
    // the list, and before that its number, typed in the exit box, finds and closes it.
    void rightAfterOpening_data() {
        QTest::addColumn<bool>("peloNumero");
        QTest::addRow("first look") << false;
        QTest::addRow("exit number on an empty list") << true;
    }
    void rightAfterOpening() {
        QFETCH(bool, peloNumero);
        abre(A, QStringLiteral("a"));
        abre(B, QStringLiteral("b"));
        QVERIFY(B.servico().isEmpty());
        novo(A, QStringLiteral("AAA0001"));
        grava(A);
        if (!peloNumero) {
            QVERIFY(B.d->acompanhaOutraCabine());
            QVERIFY(B.servico().locate(QStringLiteral("PLACA"), QStringLiteral("AAA0001")));
            return;
        }
        B.d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(B.d));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(QApplication::focusWidget(), B.d->tela().edt_NumSaida);
        QTest::keyClicks(B.d->tela().edt_NumSaida, QStringLiteral("1"));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QTest::keyClick(B.d->tela().edt_NumSaida, Qt::Key_Return);
        QCOMPARE(mensagens(),
                 QStringList{QStringLiteral(
                     "Deseja registrar Fechamento?\rEntrada Nº 1 - Placa AAA0001\rTotal a pagar: R$ 5,00")});
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 1 AND DATASAIDA IS NOT NULL"),
                 1);
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 1"), 1);
    }

    // A booth open across midnight charges the day of the exit: started on Friday, it derives
    // Saturday's type at its first Saturday closing, or keeps the one the owner set for Saturday; the
    // booth started on Saturday charges the same stay the same.
    void dayTypeFollowsTheClock_data() {
        QTest::addColumn<QString>("aMao"); // type set by hand for Saturday, empty for none
        QTest::addColumn<QString>("tipo");
        QTest::addRow("derived") << QString() << "D";
        QTest::addRow("set by hand") << "F"
                                     << "F";
    }
    void dayTypeFollowsTheClock() {
        QFETCH(QString, aMao);
        QFETCH(QString, tipo);
        TestClock::setFixed(QDateTime(QDate(2026, 12, 18), QTime(23, 50))); // a Friday
        abre(A, QStringLiteral("a"));
        QCOMPARE(A.m->db().scalar(QStringLiteral("SELECT TIPODIA FROM TBVALOR")).toString(),
                 QStringLiteral("U"));
        A.s->comando([&] {
            for (const char* placa : {"AAA0001", "BBB0002"})
                A.m->db().executeImmediate(
                    QStringLiteral(
                        "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, "
                        "DATAENTRADA, HORAENTRADA) VALUES ((SELECT COALESCE(MAX(ENTRADAN), 0) + 1 FROM "
                        "TBSERVICO), '%1', 'GOL', 'P', 'H', 'Particular', '2026-12-19', '00:10:00')")
                        .arg(QLatin1String(placa)));
            if (!aMao.isEmpty()) // as the settings window writes it on Saturday
                A.m->db().executeImmediate(
                    QStringLiteral("UPDATE TBVALOR SET TIPODIA = '%1', DIATIPO = '2026-12-19'").arg(aMao));
        });
        A.servico().refresh();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 19), QTime(3, 40)));
        fechaConta(A, 1);
        QCOMPARE(A.m->db().scalar(QStringLiteral("SELECT TIPODIA FROM TBVALOR")).toString(), tipo);
        abre(B, QStringLiteral("b"));
        fechaConta(B, 2);
        QCOMPARE(A.m->db().scalar(QStringLiteral("SELECT TIPODIA FROM TBVALOR")).toString(), tipo);
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL AND TOTAL > 0"), 2);
        QCOMPARE(conta(*A.m, "SELECT COUNT(DISTINCT TOTAL) FROM TBSERVICO"), 1);
        QCOMPARE(conta(*A.m, "SELECT COUNT(DISTINCT VALOR) FROM TBRECEBIMENTOS"), 1);
    }

    // The server dies and comes back while one booth has a ticket typed and the other sits idle. With
    // nothing uncommitted lost, the first save attaches again and saves the ticket, without a word;
    // the idle booth attaches again by its watch alone and shows it. When uncommitted work was lost,
    // the save says in Portuguese (without the engine's English) that the connection fell and keeps
    // the typing, and saving again saves the ticket.
    void serverGoesDownAndComesBack_data() {
        QTest::addColumn<bool>("pendente");
        QTest::newRow("nothing uncommitted") << false;
        QTest::newRow("uncommitted work lost") << true;
    }
    void serverGoesDownAndComesBack() {
        QFETCH(bool, pendente);
        abre(A, QStringLiteral("a"));
        abre(B, QStringLiteral("b"));
        novo(A, QStringLiteral("AAA0001"));
        if (pendente)
            A.m->db().executeImmediate(QStringLiteral("UPDATE TBVALOR SET DIATIPO = DIATIPO"));
        QTest::qWait(50); // both windows settled: nothing reads behind the test's back
        m_servidor->derruba();
        const QString subiu = m_servidor->sobe();
        QVERIFY2(subiu.isEmpty(), qPrintable(subiu));

        Prompt::queueAnswer(Prompt::Answer::Ok);
        grava(A);
        if (pendente) {
            QVERIFY2(mensagens().size() == 1, qPrintable(mensagens().join(" | ")));
            const QString caiu =
                QStringLiteral("A conexão com o servidor 127.0.0.1/%1 caiu.").arg(m_servidor->porta());
            QVERIFY2(mensagens().first().startsWith(caiu) && !mensagens().first().contains("Error"),
                     qPrintable(mensagens().first()));
            QCOMPARE(A.servico().state(), DsState::Insert);
            QCOMPARE(A.d->tela().EditPlaca->text(), QStringLiteral("AAA0001"));
            QCOMPARE(A.d->tela().EditVeiculo->currentText(), QStringLiteral("GOL"));
            Prompt::clear();
            grava(A);
        }
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(A.servico().state(), DsState::Browse);
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'AAA0001' AND VEICULO = 'GOL'"),
                 1);

        // The idle booth: its first look finds the connection gone, a later one attaches again.
        QTRY_VERIFY_WITH_TIMEOUT(B.servico().locate(QStringLiteral("PLACA"), QStringLiteral("AAA0001")),
                                 4 * TFLancamento::kIntervaloAcompanha);
        QVERIFY(!B.m->db().lost());
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
    }

    // Creations and closings interleaved at both booths: every car once, every number once, every
    // car charged once, numbers without gaps.
    void interleavedAtBothBooths() {
        abre(A, QStringLiteral("a"));
        abre(B, QStringLiteral("b"));
        const int voltas = 10;
        for (int i = 0; i < voltas; ++i) {
            novo(A, QStringLiteral("A%1").arg(i, 6, 10, QChar('0')));
            novo(B, QStringLiteral("B%1").arg(i, 6, 10, QChar('0')));
            if (i % 2) {
                grava(B);
                grava(A);
            } else {
                grava(A);
                grava(B);
            }
        }
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBSERVICO"), 2 * voltas);
        QCOMPARE(conta(*A.m, "SELECT COUNT(DISTINCT ENTRADAN) FROM TBSERVICO"), 2 * voltas);
        QCOMPARE(conta(*A.m, "SELECT MAX(ENTRADAN) FROM TBSERVICO"), 2 * voltas);
        // Both booths try to close every ticket, each from its own (stale) list.
        A.servico().refresh();
        B.servico().refresh();
        for (int n = 1; n <= 2 * voltas; ++n) {
            fechaConta(n % 2 ? A : B, n);
            fechaConta(n % 2 ? B : A, n, true);
        }
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 2 * voltas);
        QCOMPARE(conta(*A.m, "SELECT COUNT(DISTINCT ENTRADAN) FROM TBRECEBIMENTOS"), 2 * voltas);
        QCOMPARE(conta(*A.m, "SELECT COUNT(DISTINCT CODIGO) FROM TBRECEBIMENTOS"), 2 * voltas);
        QCOMPARE(conta(*A.m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NULL"), 0);
        QCOMPARE(mensagens().count(kJaFechada), 2 * voltas);
    }
};

QTEST_MAIN(TestDuasCabines)
#include "test_duas_cabines.moc"
