#include "app/principal.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/pagamento.h"
#include "core/pix.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "desk/dialogoimp.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "printing/receipt_printer.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/pty.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

#include <ctime>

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
    "8, 3, 2, 10, 4, 3, 'U')");

QString ticket(int n, const QString& placa, const QString& tipo, const QString& extra = {}) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
               "HORAENTRADA%4) VALUES (%1, '%2', 'GOL', '%3', 'H', 'Particular', '2026-12-14', '08:00:30'%5)")
        .arg(n)
        .arg(placa, tipo, extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section('=', 0, 0),
             extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section('=', 1));
}

QWidget* foco() {
    return QApplication::focusWidget();
}

} // namespace

class TestSaida : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    // Number of the last database folder used; the abre that also takes settings depends on when
    // it is incremented.
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    // Returned by abreBalcao and not deleted here. It is valid only between abre and cleanup.
    TFLancamento* d = nullptr;
    // Its path is given to the desk as the printer port, and available() returns the bytes that
    // were printed.
    std::unique_ptr<Pty> m_pty;

    // Settings of tarv.ini ("Secao/Chave" to value) written before the program starts.
    void abre(const QStringList& linhas, const QList<std::pair<QString, QString>>& ini) {
        const QString pasta = m_dir.filePath(QString::number(m_n + 1));
        QVERIFY(QDir().mkpath(pasta));
        IniFile arquivo(iniPath(pasta));
        for (const auto& [chave, valor] : ini)
            arquivo.write(chave.section('/', 0, 0), chave.section('/', 1), valor);
        abre(linhas);
        m_servicos->carregaEstacao(); // as the main window does when it first shows
    }
    void abre(const QStringList& linhas) {
        m_pty = std::make_unique<Pty>();
        d = teste::abreBalcao(m_modelo, m_dir.filePath(QString::number(++m_n)),
                              QStringList{kValores} + linhas, m_pty->path(), m, m_servicos, m_principal);
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }
    Table& servico() { return *m->TBServico; }
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    // Keys as a keyboard or a scanner sends them: each with its time, `intervalo` ms after the one
    // before, Enter ("\r") `intervaloEnter` after the last digit.
    void teclasComHora(const QString& texto, int intervalo, int intervaloEnter) {
        quint64 t = 1000000;
        for (const QChar c : texto) {
            const bool enter = c == QLatin1Char('\r');
            t += enter ? intervaloEnter : intervalo;
            const int key = enter ? Qt::Key_Return : Qt::Key_0 + (c.unicode() - '0');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            press.setTimestamp(t);
            QApplication::sendEvent(foco(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            release.setTimestamp(t + 3);
            QApplication::sendEvent(foco(), &release);
        }
    }
    // Fecha on a ticket, answering Sim; `depois` answers what follows.
    void fecha(qint64 entradaN, const QList<Prompt::Answer>& depois = {}) {
        QVERIFY(servico().locate("ENTRADAN", entradaN));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        for (Prompt::Answer a : depois)
            Prompt::queueAnswer(a);
        tecla(Qt::Key_F5);
    }
    // Answers the receipt dialog as soon as it shows.
    void respondeDialogo(bool imprime) {
        QTimer::singleShot(0, this, [imprime] {
            auto* dlg = qobject_cast<desk::TFDialogoImp*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Deseja Imprimir Recibo?"));
            // The payment is written before the dialog, printed or not: the text says so.
            QCOMPARE(dlg->Label2->text(),
                     QStringLiteral("O recebimento já foi registrado; escolha se o recibo será impresso"));
            QTest::mouseClick(imprime ? dlg->Button1 : dlg->Button2, Qt::LeftButton);
        });
    }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)));
    }
    void cleanup() {
        m_principal.reset();
        d = nullptr;
        m.reset();
        m_pty.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    void privateClosingWritesReceiptAndPrints() {
        abre({ticket(1, "ABC1234", "P", "VRTERCEIRO=12.50"),
              "INSERT INTO TBRECEBIMENTOS (CODIGO, VALOR) VALUES (41, 1)"});
        fecha(1);
        QCOMPARE(mensagens(),
                 QStringList{
                     "Deseja registrar Fechamento?\rEntrada Nº 1 - Placa ABC1234\rTotal a pagar: R$ 19,50"});
        // 08:00:30 to 10:05:10: 124 minutes, one further hour over the first.
        QCOMPARE(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").toDate(), QDate(2026, 12, 14));
        QCOMPARE(campo("SELECT HORASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").toTime(), QTime(10, 5, 10));
        QCOMPARE(campo("SELECT QTDHORA FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 204);
        QCOMPARE(campo("SELECT VRHORA FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 700);
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 1950);
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODIGO = 42 AND ENTRADAN = 1 AND "
                  "DATA = '2026-12-14 00:00:00' AND CLIENTE = 'Particular' AND NATUREZA = 'Particular' AND "
                  "VALOR = 19.50 AND FECHADO IS NULL"),
            1);
        const QByteArray cupom = m_pty->available();
        QVERIFY(cupom.startsWith("\x1b@\x0f"));
        for (const char* linha : {"COMPROVANTE DE PAGAMENTO", "  Tipo Cliente: Particular\n",
                                  "  Data Saida:   14/12/2026 as 10:05:10\n", "  Permanencia:  2:04 hs\n",
                                  "  Terceiro:          R$ 12,50\n", "  Hora:              R$ 7,00\n",
                                  "  \x1b\x0e\x0fTotal: R$ 19,50\x1b\x14\n", "  Volte sempre\n",
                                  "  Pago em:           Dinheiro\n", "  Recebido:          R$ 19,50\n",
                                  "  Troco:             R$ 0,00\n"})
            QVERIFY2(cupom.contains(linha), linha);
        // Committed, the list on every ticket, the closed one current and the exit box ready.
        QCOMPARE(d->RadioGroup2Index(), 1);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(foco(), d->tela().edt_NumSaida);
        QVERIFY(!d->tela().btngravar->isEnabled() && !d->tela().btncancelar->isEnabled());

        d->tela().EditDinheiro->setFocus();
        QTest::keyClicks(d->tela().EditDinheiro, "5a0.");
        QCOMPARE(d->tela().EditDinheiro->text(), QStringLiteral("50"));
        QTest::keyClick(d->tela().EditDinheiro, Qt::Key_Return);
        QCOMPARE(d->tela().LBTroco->text(), QStringLiteral("R$   30,50"));
        d->tela().EditDinheiro->setText("10");
        QTest::keyClick(d->tela().EditDinheiro, Qt::Key_Return);
        QCOMPARE(d->tela().LBTroco->text(), QStringLiteral("R$   -9,50"));
        tecla(Qt::Key_Tab); // leaving the box readies the next vehicle
        QVERIFY(d->tela().EditDinheiro->text().isEmpty() && d->tela().LBTroco->text().isEmpty());
        QCOMPARE(foco(), d->tela().edt_NumSaida);
    }

    void answeringNoChangesNothing() {
        abre({ticket(1, "ABC1234", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::No);
        tecla(Qt::Key_F5);
        QCOMPARE(servico().state(), DsState::Browse);
        QVERIFY(servico().isNull("DATASAIDA"));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        QVERIFY(m_pty->available().isEmpty());
    }

    void closedTicketIsNotClosedAgain() {
        abre({ticket(1, "ABC1234", "P")});
        fecha(1);
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->tela().BtnFechar->click();
        QCOMPARE(mensagens(),
                 QStringList{"Esta conta já foi fechada.\rAbra uma nova conta para efetuar a transação."});
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
        // The entry command refuses it the same way.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->tela().btnimprimir->click();
        QCOMPARE(Prompt::asked().last().title, QStringLiteral("Conta já fechada."));
    }

    void agreementClosingWritesTheReceivable() {
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (3, 'ACME')",
              ticket(1, "ABC1234", "C", "VRCERA=10"),
              "UPDATE TBSERVICO SET CONVENIO = 'ACME', CODCLIENTE = 3, DESCONTO = 1"});
        fecha(1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        QCOMPARE(
            conta(
                *m,
                "SELECT COUNT(*) FROM TBRECEBER R JOIN TBSERVICO S ON S.ENTRADAN = R.ENTRADAN WHERE "
                "R.CODIGO = 1 AND R.SITUACAO IS NULL AND R.DATA = '2026-12-14' AND R.CODCLIENTE = 3 AND "
                "R.FANTASIA = 'ACME' AND R.VEICULO = S.VEICULO AND R.PLACA = S.PLACA AND "
                "R.ITENS IS NOT DISTINCT FROM S.ITENS AND R.DATAENTRADA = S.DATAENTRADA AND "
                "R.HORAENTRADA = S.HORAENTRADA AND R.DATASAIDA = S.DATASAIDA AND R.HORASAIDA = S.HORASAIDA "
                "AND "
                "R.VRHORA = S.VRHORA AND R.VRCERA = S.VRCERA AND R.QTDHORA = S.QTDHORA AND "
                "R.SUBTOTAL = S.SUBTOTAL AND R.DESCONTO = S.DESCONTO AND R.TOTAL = S.TOTAL AND R.TOTAL = 16"),
            1);
        QVERIFY(m_pty->available().contains("  Convenio:     ACME\n"));
    }

    // A closing that stops leaves the ticket as it was; once corrected, it closes with its settlement.
    void stoppedClosingCanBeClosedAgain_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("convenio");
        QTest::addColumn<bool>("falhaNoRecibo");
        QTest::addColumn<bool>("falhaNaEdicao");
        QTest::addRow("agreement on the private placeholder") << "C"
                                                              << "Particular" << false << false;
        QTest::addRow("agreement whose client was never chosen") << "C"
                                                                 << "Convenio" << false << false;
        QTest::addRow("database error in the cash receipt") << "P"
                                                            << "Particular" << true << false;
        QTest::addRow("database error starting the edit") << "P"
                                                          << "Particular" << false << true;
    }
    void stoppedClosingCanBeClosedAgain() {
        QFETCH(QString, tipo);
        QFETCH(QString, convenio);
        QFETCH(bool, falhaNoRecibo);
        QFETCH(bool, falhaNaEdicao);
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (3, 'ACME')",
              ticket(1, "ABC1234", tipo),
              QStringLiteral("UPDATE TBSERVICO SET CONVENIO = '%1'").arg(convenio)});
        bool falha = falhaNoRecibo || falhaNaEdicao;
        m->TBRecebimentos->beforePost.add([&falha](Table&) {
            if (falha)
                throw Error(QStringLiteral("disco cheio"));
        });
        servico().beforeEdit.add([&falha, falhaNaEdicao](Table&) {
            if (falha && falhaNaEdicao)
                throw DbError(QStringLiteral("registro bloqueado"));
        });
        QVERIFY(servico().locate("ENTRADAN", 1));
        // A failure in the cash receipt comes after the question; one in the edit, before it (the
        // bill is made first, to name the amount).
        if (falhaNoRecibo)
            Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F5);
        // The failure is the one message after the question, and it stops the closing.
        QCOMPARE(mensagens().size(), falhaNoRecibo ? 2 : 1);
        const QString erro = mensagens().last();
        if (falhaNaEdicao || falhaNoRecibo)
            QCOMPARE(erro,
                     falhaNaEdicao ? QStringLiteral("registro bloqueado") : QStringLiteral("disco cheio"));
        else
            QVERIFY2(erro.startsWith("Uma entrada de convênio precisa de um cliente cadastrado.") &&
                         erro.contains("F4 abre a lista"),
                     qPrintable(erro));
        // As it was: no exit stamped, nothing pending, nothing written, nothing printed.
        QCOMPARE(servico().state(), DsState::Browse);
        QVERIFY(servico().isNull("DATASAIDA") && servico().isNull("TOTAL"));
        QVERIFY(!d->tela().btngravar->isEnabled() && !d->tela().btncancelar->isEnabled());
        QVERIFY(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBER") +
                     conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"),
                 0);
        QVERIFY(m_pty->available().isEmpty());

        // Corrected (the client chosen in its box, or the disk freed), F5 closes it for good.
        falha = false;
        if (tipo == QLatin1String("C")) {
            d->tela().PageControl2->setCurrentIndex(1);
            d->tela().DBRadioGroup2->setItemIndex(1);
            d->tela().ComboConvenio->showPopup();
            QAbstractItemView* lista = d->tela().ComboConvenio->view();
            lista->setCurrentIndex(lista->model()->index(d->tela().ComboConvenio->findText("ACME"), 0));
            QTest::keyClick(lista, Qt::Key_Return);
            QCOMPARE(servico().integer("CODCLIENTE"), 3);
            d->tela().EditPlaca->setFocus(); // the client box keeps the function keys to itself
        }
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F5);
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(
                     "Deseja registrar Fechamento?\rEntrada Nº 1 - Placa ABC1234\rTotal"),
                 qPrintable(mensagens().first()));
        m->db().rollback(); // what a crash would leave
        QVERIFY(!campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        if (tipo == QLatin1String("C"))
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBER WHERE ENTRADAN = 1 AND CODCLIENTE = 3 AND "
                               "FANTASIA = 'ACME' "
                               "AND TOTAL = (SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1)"),
                     1);
        else
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 1"), 1);
    }

    void cashBoxEmptiedByAnyMove() {
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queuePayment(pagamento::Metodo::Dinheiro, "10");
        tecla(Qt::Key_F5);
        // What the closing took stays in sight, the focus ready for the next car.
        QCOMPARE(foco(), d->tela().edt_NumSaida);
        QCOMPARE(d->tela().EditDinheiro->placeholderText(), QStringLiteral("10,00"));
        QCOMPARE(d->tela().LBTroco->text(), QStringLiteral("R$ 3,00"));
        d->tela().EditDinheiro->setFocus();
        QTest::keyClicks(d->tela().EditDinheiro, "50");
        QTest::keyClick(d->tela().EditDinheiro, Qt::Key_Return);
        QCOMPARE(d->tela().LBTroco->text(), QStringLiteral("R$   43,00"));
        QTest::keyClick(d->tela().EditDinheiro, Qt::Key_Insert); // Novo, from the cash box
        QCOMPARE(servico().state(), DsState::Insert);
        QVERIFY(d->tela().EditDinheiro->text().isEmpty() &&
                d->tela().EditDinheiro->placeholderText().isEmpty());
        QVERIFY(d->tela().LBTroco->text().isEmpty());
        d->tela().btncancelar->click();

        // The next closing starts from an empty box.
        fecha(2);
        d->tela().EditDinheiro->setFocus();
        QTest::keyClicks(d->tela().EditDinheiro, "20");
        QCOMPARE(d->tela().EditDinheiro->text(), QStringLiteral("20"));
    }

    // Reimprime prints the closed ticket on screen, naming it; with a parked one on screen, the one
    // last closed at this desk. Either says it is a second copy.
    void reprintIsOfTheClosedTicketShown() {
        abre({ticket(1, "AAA0001", "P"), ticket(2, "BBB0002", "P"), ticket(3, "CCC0003", "P")});
        fecha(1);
        fecha(3);
        m_pty->available();
        d->setRadioGroup2Index(1);
        QVERIFY(d->executa([this] { d->RadioGroup2Click(); }));
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QTest::keyClick(foco(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(mensagens(), QStringList{"Reimprimir o recibo (2ª via) da Entrada Nº 1 - Placa AAA0001?"});
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QByteArray cupom = m_pty->available();
        QVERIFY2(cupom.contains("  Placa:        AAA0001\n") && cupom.contains("2\xaa via"),
                 cupom.constData());

        QVERIFY(servico().locate("ENTRADAN", 2)); // parked: the last one closed here
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QTest::keyClick(foco(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(mensagens(), QStringList{"Reimprimir o recibo (2ª via) da Entrada Nº 3 - Placa CCC0003?"});
        cupom = m_pty->available();
        QVERIFY(cupom.contains("  Placa:        CCC0003\n"));
    }

    // An agreement exit takes no cash: the focus goes on to the next car and the cash box shows no change.
    void agreementExitTakesNoCash() {
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (3, 'ACME')",
              ticket(1, "ABC1234", "C"), "UPDATE TBSERVICO SET CONVENIO = 'ACME', CODCLIENTE = 3"});
        fecha(1);
        QCOMPARE(mensagens(),
                 QStringList{"Deseja registrar Fechamento?\rEntrada Nº 1 - Placa ABC1234\rTotal: R$ 7,00, "
                             "cobrado de ACME"});
        QCOMPARE(foco(), d->tela().edt_NumSaida);
        QVERIFY(d->tela().LBTroco->text().isEmpty());
        d->tela().EditDinheiro->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(d->tela().EditDinheiro, "100");
        QVERIFY(d->tela().LBTroco->text().isEmpty());
        QVERIFY(!m_pty->available().contains("Troco"));
    }

    // A wrong exit number keeps the exit box, its text selected for the right one.
    void wrongExitNumberKeepsTheBox() {
        abre({ticket(1, "ABC1234", "P")});
        tecla(Qt::Key_F1);
        QTest::keyClicks(foco(), "99");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Tab);
        QCOMPARE(mensagens(), QStringList{"Esta entrada não existe, ou foi deletada."});
        QTRY_COMPARE(foco(), d->tela().edt_NumSaida);
        QTRY_COMPARE(d->tela().edt_NumSaida->selectedText(), QStringLiteral("99"));
        QVERIFY(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
    }

    // Enter on a question that destroys data answers Não: the typed ticket and the parked one stay.
    void enterKeepsWhatAQuestionWouldDestroy() {
        abre({ticket(1, "ABC1234", "P")});
        tecla(Qt::Key_F2);
        QTest::keyClicks(foco(), "XYZ9A87");
        Prompt::queueEnter();
        tecla(Qt::Key_Escape);
        QCOMPARE(Prompt::asked().last().padrao, Prompt::Default::No);
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("XYZ9A87"));
        d->tela().btncancelar->click();
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::clear();
        Prompt::queueEnter();
        tecla(Qt::Key_F7);
        QCOMPARE(Prompt::asked().size(), 1);
        QCOMPARE(Prompt::asked().last().padrao, Prompt::Default::No);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 1"), 1);
    }

    void closingCommitsThenPrints_data() {
        QTest::addColumn<bool>("impressoraFalha");
        QTest::addColumn<bool>("solturaFalha");
        QTest::addRow("printer fails") << true << false;
        QTest::addRow("releasing the one-ticket selection fails") << false << true;
    }
    // A failure after the settlement never undoes it, never ends the program, and leaves the closed
    // ticket in front with its total, ready for the cash and for a reprint.
    void closingCommitsThenPrints() {
        QFETCH(bool, impressoraFalha);
        QFETCH(bool, solturaFalha);
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        if (impressoraFalha)
            m_servicos->impressora().impressora().setPorta(QStringLiteral("file:") +
                                                           m_dir.filePath("sem-pasta/cupons.txt"));
        bool armado = solturaFalha;
        servico().beforeOpen.add([&armado](Table& t) {
            if (armado && !t.filtered()) {
                armado = false;
                throw Error(QStringLiteral("conexão perdida"));
            }
        });
        fecha(1, {Prompt::Answer::Ok});
        QCOMPARE(Prompt::asked().size(), 2);
        if (solturaFalha)
            QCOMPARE(mensagens().last(), QStringLiteral("conexão perdida"));
        m->db().rollback(); // the settlement was committed before printing
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 1 AND TOTAL = 7"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 1 AND VALOR = 7"), 1);
        QCOMPARE(d->RadioGroup2Index(), 1);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(d->tela().EditTotal->text(), QStringLiteral("7,00"));
        QCOMPARE(foco(), d->tela().edt_NumSaida);
        if (!impressoraFalha)
            return;

        // The printer is back: Ctrl+P prints the receipt of the closed ticket again, naming it.
        QVERIFY(m_pty->available().isEmpty());
        m_servicos->impressora().impressora().setPorta(m_pty->path());
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QTest::keyClick(foco(), Qt::Key_P, Qt::ControlModifier);
        const QByteArray cupom = m_pty->available();
        QVERIFY(cupom.contains("COMPROVANTE DE PAGAMENTO"));
        QVERIFY(cupom.contains("Total: R$ 7,00"));
        QCOMPARE(mensagens(), QStringList{"Reimprimir o recibo (2ª via) da Entrada Nº 1 - Placa ABC1234?"});
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1); // printing again writes nothing

        // Wherever the list went, "Reimprime" is for the ticket last closed here, never the one shown.
        QVERIFY(servico().locate("ENTRADAN", 2));
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::No);
        d->tela().BtnReimprime->click();
        QCOMPARE(mensagens(), QStringList{"Reimprimir o recibo (2ª via) da Entrada Nº 1 - Placa ABC1234?"});
        QVERIFY(m_pty->available().isEmpty());
    }

    // A desk that closed nothing yet reprints the ticket shown: a parked one has no receipt.
    void reprintOfAParkedTicket() {
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        // No ticket was closed in this window, so the command falls back to the current one, which
        // has no exit.
        QVERIFY(servico().locate("ENTRADAN", 2));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->tela().BtnReimprime->click();
        QCOMPARE(mensagens(), QStringList{"Esta conta ainda não foi fechada: não há recibo de pagamento."});
        QVERIFY(m_pty->available().isEmpty());
    }

    void exitNumberClosesOnlyItsTicket_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("a number of no ticket") << "99"
                                               << "Esta entrada não existe, ou foi deletada.";
        QTest::addRow("not a number") << "1A"
                                      << "Esta entrada não existe, ou foi deletada.";
        QTest::addRow("the number of a parked ticket")
            << "1"
            << "Deseja registrar Fechamento?\rEntrada Nº 1 - Placa ABC1234\rTotal a pagar: R$ 7,00";
    }
    void exitNumberClosesOnlyItsTicket() {
        QFETCH(QString, numero);
        QFETCH(QString, mensagem);
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        QVERIFY(servico().locate("ENTRADAN", 2));
        tecla(Qt::Key_F1);
        QTest::keyClicks(foco(), numero);
        Prompt::queueAnswer(mensagem.startsWith("Deseja") ? Prompt::Answer::Yes : Prompt::Answer::Ok);
        tecla(Qt::Key_Return);
        QCOMPARE(mensagens(), QStringList{mensagem});
        // Emptied once its ticket is closed; a wrong number stays to be corrected.
        QCOMPARE(d->tela().edt_NumSaida->text(), numero == "1" ? QString() : numero);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND DATASAIDA IS NULL"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL"),
                 numero == "1" ? 1 : 0);
    }

    void prepaidEntryAndClosings_data() {
        QTest::addColumn<QTime>("saida");
        QTest::addColumn<bool>("renova");
        QTest::addRow("within the paid time, on the due day") << QTime(13, 5) << false;
        QTest::addRow("overdue: renewal ticket") << QTime(15, 30) << true;
    }
    // A prepaid entry by keys: the type, then its hours (no message about them), then the payment
    // question naming the amount.
    void prepaidEntryByKeys() {
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        abre({});
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        tecla(Qt::Key_F2);
        QTest::keyClicks(foco(), "PRE0001");
        tecla(Qt::Key_Tab);
        QTest::keyClicks(foco(), "GOL");
        QTest::keyClick(foco(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(foco(), d->tela().EditQtdHora);
        QTest::keyClicks(foco(), "2");
        Prompt::queuePayment(pagamento::Metodo::Dinheiro, "50");
        respondeDialogo(false);
        tecla(Qt::Key_Tab);
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith("Registrar o pagamento do pré-pago?") &&
                     mensagens().first().endsWith("Total a pagar: R$ 10,00"),
                 qPrintable(mensagens().first()));
        QCOMPARE(conta(*m,
                       "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE NATUREZA = 'Pré-Pago' AND VALOR = 10 AND "
                       "RECEBIDO = 50"),
                 1);
        QCOMPARE(d->tela().LBTroco->text(), QStringLiteral("R$ 40,00"));
    }

    void prepaidEntryAndClosings() {
        QFETCH(QTime, saida);
        QFETCH(bool, renova);
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        abre({ticket(7, "PRE0001", "G", "QTDHORA=3"), "UPDATE TBSERVICO SET HORAENTRADA = '10:00:00'"});
        QVERIFY(servico().locate("ENTRADAN", 7));
        Prompt::queuePayment(pagamento::Metodo::Dinheiro, "20");
        respondeDialogo(true);
        d->tela().btnimprimir->click();
        // The question named the amount to collect; the receipt says what was received and the change.
        QCOMPARE(
            mensagens().first(),
            QStringLiteral(
                "Registrar o pagamento do pré-pago?\rEntrada Nº 7 - Placa PRE0001\rTotal a pagar: R$ 15,00"));
        QCOMPARE(d->tela().LBTroco->text(), QStringLiteral("R$ 5,00"));
        QCOMPARE(campo("SELECT VENCPAGO FROM TBSERVICO WHERE ENTRADAN = 7").toDate(), QDate(2026, 12, 14));
        QCOMPARE(campo("SELECT HORAVENCPAGO FROM TBSERVICO WHERE ENTRADAN = 7").toTime(), QTime(13, 0));
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 7").value<Money>().cents(), 1500);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODIGO = 1 AND ENTRADAN = 7 AND "
                           "NATUREZA = 'Pré-Pago' AND VALOR = 15"),
                 1);
        const QByteArray recibo = m_pty->available();
        QVERIFY(recibo.contains("COMPROVANTE DE SERVICOS"));
        QVERIFY(recibo.contains("  Tipo Cliente: Pre-Pago\n"));
        QVERIFY(recibo.contains("  Vencimento:  14/12/2026 as 13:00\n"));
        QCOMPARE(d->tela().DBText1->text(), QStringLiteral("14/12/2026 13:00")); // "Pago até"
        QVERIFY(recibo.contains("  Volte sempre\n")); // the comment picked in the dialog
        QVERIFY(recibo.contains("  Recebido:          R$ 20,00\n") &&
                recibo.contains("  Troco:             R$ 5,00\n"));
        QCOMPARE(campo("SELECT RECEBIDO FROM TBRECEBIMENTOS WHERE ENTRADAN = 7").value<Money>().cents(),
                 2000);
        QCOMPARE(d->RadioGroup2Index(), 0);
        QCOMPARE(servico().integer("ENTRADAN"), 7);

        // Closed by its exit number, named first as any other ticket (an overdue one before its renewal).
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), saida));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(renova ? Prompt::Answer::Yes : Prompt::Answer::Ok);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d->tela().EditPlaca, Qt::Key_F1);
        QTest::keyClicks(foco(), "7");
        tecla(Qt::Key_Return);
        QCOMPARE(campo("SELECT HORASAIDA FROM TBSERVICO WHERE ENTRADAN = 7").toTime(), saida);
        QCOMPARE(d->tela().edt_NumSaida->text(), QString());
        const QVector<tools::Violacao> v = tools::verificaBanco(m->db());
        QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));
        if (!renova) {
            QCOMPARE(mensagens(), (QStringList{"Deseja registrar Fechamento?\rEntrada Nº 7 - Placa PRE0001",
                                               "Fechamento efetuado com sucesso."}));
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 1);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
            return;
        }
        // The extra time, 13:00 to 15:30, is a private ticket closed at once at the working-day rates.
        QCOMPARE(mensagens(),
                 (QStringList{
                     "Deseja registrar Fechamento?\rEntrada Nº 7 - Placa PRE0001",
                     "Deseja registrar Fechamento?\rEntrada Nº 8 - Placa PRE0001\rTotal a pagar: R$ 7,00"}));
        QCOMPARE(
            conta(
                *m,
                "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 8 AND PLACA = 'PRE0001' AND TIPO = 'P' AND "
                "ESPECIE = 'H' AND DATAENTRADA = '2026-12-14' AND HORAENTRADA = '13:00:00' AND "
                "HORASAIDA = '15:30:00' AND QTDHORA = 2.30 AND VRHORA = 7 AND TOTAL = 7"),
            1);
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 8 AND NATUREZA = 'Particular' AND "
                  "VALOR = 7"),
            1);
        QVERIFY(m_pty->available().contains("COMPROVANTE DE PAGAMENTO"));
    }

    void prepaidWithoutQuantity() {
        abre({ticket(1, "PRE0001", "G")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F4);
        QCOMPARE(mensagens(), QStringList{"Você precisa especificar a quantidade de horas."});
        QCOMPARE(foco(), d->tela().EditQtdHora);
        QVERIFY(servico().isNull("VENCPAGO"));
        // Closing it before its entry routine is refused too.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F5);
        QCOMPARE(mensagens().last(),
                 QStringLiteral("Não foi efetuado a rotina de entrada do veículo.\rIsto é "
                                "necessário para efetuar o fechamento."));
        QVERIFY(servico().isNull("DATASAIDA"));
    }

    void prepaidIsPaidOnce() {
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        abre({ticket(7, "PRE0001", "G", "QTDHORA=3"), "UPDATE TBSERVICO SET HORAENTRADA = '10:00:00'"});
        QVERIFY(servico().locate("ENTRADAN", 7));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        respondeDialogo(false);
        tecla(Qt::Key_F4);
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 7").value<Money>().cents(), 1500);
        QCOMPARE(
            conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 7 AND NATUREZA = 'Pré-Pago'"), 1);
        QCOMPARE(Prompt::asked().size(), 1); // the payment question
        Prompt::clear();

        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(servico().locate("ENTRADAN", 7));
        tecla(Qt::Key_F4);
        QCOMPARE(mensagens(),
                 QStringList{"Esta entrada pré-paga já foi paga até 14/12/2026 13:00:00.\rPara mais "
                             "tempo, feche a conta e abra uma nova."});
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 7").value<Money>().cents(), 1500);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
        QVERIFY(m_pty->available().isEmpty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Stays and dates are wall-clock values, whatever the machine's zone does to its clocks.
    void staysAcrossDaylightSavingChanges_data() {
        QTest::addColumn<QByteArray>("zona");
        QTest::addColumn<QString>("especie");
        QTest::addColumn<QDateTime>("entrada");
        QTest::addColumn<QDateTime>("saida");
        QTest::addColumn<qint64>("qtdDias");
        QTest::addColumn<qint64>("qtdHora"); // hundredths; -1 when empty
        const auto wall = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        // São Paulo skipped from 00:00 to 01:00 on 4 November 2018; New York repeated 01:00-02:00 on 1
        // November 2026.
        QTest::addRow("48 h by the day over a skipped hour")
            << QByteArray("America/Sao_Paulo") << "D" << wall(2018, 11, 3, 10, 0) << wall(2018, 11, 5, 10, 0)
            << qint64(2) << qint64(-1);
        QTest::addRow("48 h by the day over a repeated hour")
            << QByteArray("America/New_York") << "D" << wall(2026, 10, 31, 10, 0) << wall(2026, 11, 2, 10, 0)
            << qint64(2) << qint64(-1);
        QTest::addRow("by the hour across a skipped midnight")
            << QByteArray("America/Sao_Paulo") << "H" << wall(2018, 11, 3, 23, 30) << wall(2018, 11, 4, 1, 10)
            << qint64(-1) << qint64(140);
        QTest::addRow("closed on a day whose midnight does not exist")
            << QByteArray("America/Sao_Paulo") << "H" << wall(2018, 11, 4, 8, 0) << wall(2018, 11, 4, 10, 5)
            << qint64(-1) << qint64(205);
    }
    void staysAcrossDaylightSavingChanges() {
        QFETCH(QByteArray, zona);
        QFETCH(QString, especie);
        QFETCH(QDateTime, entrada);
        QFETCH(QDateTime, saida);
        QFETCH(qint64, qtdDias);
        QFETCH(qint64, qtdHora);
        const QByteArray antes = qgetenv("TZ");
        qputenv("TZ", zona);
        tzset();
        abre({ticket(1, "ABC1234", "P"),
              QStringLiteral("UPDATE TBSERVICO SET ESPECIE = '%1', DATAENTRADA = '%2', HORAENTRADA = '%3'")
                  .arg(especie, entrada.date().toString(Qt::ISODate), entrada.time().toString("hh:mm:ss"))});
        TestClock::setFixed(saida);
        fecha(1);
        qputenv("TZ", antes);
        tzset();
        QCOMPARE(mensagens().size(), 1); // the question only: no error
        const QVariant dias = campo("SELECT QTDDIAS FROM TBSERVICO WHERE ENTRADAN = 1");
        const QVariant horas = campo("SELECT QTDHORA FROM TBSERVICO WHERE ENTRADAN = 1");
        QCOMPARE(dias.isNull() ? -1 : dias.toLongLong(), qtdDias);
        QCOMPARE(horas.isNull() ? -1 : horas.value<Money>().cents(), qtdHora);
        QCOMPARE(campo("SELECT DATA FROM TBRECEBIMENTOS WHERE ENTRADAN = 1").toDateTime().date(),
                 saida.date());
        QCOMPARE(campo("SELECT DATA FROM TBRECEBIMENTOS WHERE ENTRADAN = 1").toDateTime().time(),
                 QTime(0, 0));
        QVERIFY(m_pty->available().contains(QStringLiteral("  Data Saida:   %1 as %2\n")
                                                .arg(saida.toString("dd/MM/yyyy"), saida.toString("hh:mm:ss"))
                                                .toLatin1()));
    }

    // The amount tendered is corrected with the usual editing keys, and the change follows each key
    // (TOTAL 19,50); Enter is no longer needed.
    void cashBoxEditingKeysAndChangeAsTyped_data() {
        QTest::addColumn<QStringList>("teclas");
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("troco");
        QTest::addRow("typo taken back by Backspace") << QStringList{"5", "0", "0", "Backspace"} << "50"
                                                      << "R$   30,50";
        QTest::addRow("Delete after Home") << QStringList{"5", "0", "Home", "Delete"} << "0"
                                           << "R$  -19,50";
        QTest::addRow("digit put in by Left") << QStringList{"5", "0", "Left", "2"} << "520"
                                              << "R$  500,50";
        QTest::addRow("Home then End") << QStringList{"1", "Home", "2", "End", "0"} << "210"
                                       << "R$  190,50";
        QTest::addRow("Backspace after Right") << QStringList{"3", "0", "Home", "Right", "Backspace"} << "0"
                                               << "R$  -19,50";
        QTest::addRow("cents") << QStringList{"2", "0", ",", "5"} << "20,5"
                               << "R$    1,00";
        QTest::addRow("other characters still dropped") << QStringList{"5", "a", "0", "."} << "50"
                                                        << "R$   30,50";
        QTest::addRow("emptied") << QStringList{"5", "Backspace"} << ""
                                 << "";
        QTest::addRow("two commas: no amount, no change") << QStringList{"1", ",", "2", ","} << "1,2,"
                                                          << "";
    }
    void cashBoxEditingKeysAndChangeAsTyped() {
        QFETCH(QStringList, teclas);
        QFETCH(QString, caixa);
        QFETCH(QString, troco);
        // A closed ticket: the cash box takes cash only for a payment at the desk.
        abre({ticket(1, "ABC1234", "P", "TOTAL=19.50"), "UPDATE TBSERVICO SET DATASAIDA = '2026-12-14'"});
        d->setRadioGroup2Index(1);
        QVERIFY(d->executa([this] { d->RadioGroup2Click(); }));
        QVERIFY(servico().locate("ENTRADAN", 1));
        QLineEdit* dinheiro = d->tela().EditDinheiro;
        dinheiro->setFocus(Qt::TabFocusReason);
        QCOMPARE(foco(), dinheiro);
        const QHash<QString, Qt::Key> nomes{{"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
                                            {"Home", Qt::Key_Home},           {"End", Qt::Key_End},
                                            {"Left", Qt::Key_Left},           {"Right", Qt::Key_Right}};
        for (const QString& t : teclas) {
            if (nomes.contains(t))
                QTest::keyClick(dinheiro, nomes.value(t));
            else
                QTest::keyClicks(dinheiro, t);
        }
        QCOMPARE(dinheiro->text(), caixa);
        QCOMPARE(d->tela().LBTroco->text(), troco);
        // Home and End stay in the box: the ticket shown is the same.
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(foco(), dinheiro);
        QVERIFY(Prompt::asked().isEmpty());
        if (!troco.isEmpty()) {
            tecla(Qt::Key_Return); // Enter shows the same
            QCOMPARE(d->tela().LBTroco->text(), troco);
        }
    }

    // "Lavação..." has no price of its own: a hint on the Itens page says where it is typed.
    void washByHandSaysWhereThePriceGoes() {
        // Ticket 1 already has the hand wash 'L' at 30, and ticket 2 has no item, so moving
        // between them must switch the hint on and off.
        abre({ticket(1, "ABC1234", "P", "ITENS, VRITENS='L', 30"), ticket(2, "XYZ0001", "P")});
        QLabel* dica = d->tela().LbLavacao;
        // Found by object name; it is the option that setItemIndex(3) selects further down.
        auto* lavacao = d->tela().DBRadioGroup3->findChild<QRadioButton*>("ITENS_3");
        QVERIFY(lavacao);
        QCOMPARE(lavacao->text(), QStringLiteral("Lavação...")); // the caption stays
        QVERIFY(lavacao->toolTip().contains("\"Itens\""));
        QVERIFY(servico().locate("ENTRADAN", 1));
        QVERIFY(dica->isVisible());
        QVERIFY(dica->text().contains("\"Itens\""));
        // The field it names is on screen under that caption.
        bool rotulo = false;
        // The hint sends the user to a field by its caption, so a visible label with exactly that
        // text has to exist.
        for (QLabel* l : d->findChildren<QLabel*>())
            rotulo = rotulo || (l->text() == QLatin1String("Itens") && l->isVisible());
        QVERIFY(rotulo);
        QVERIFY(servico().locate("ENTRADAN", 2));
        QVERIFY(!dica->isVisible());
        // Kept to show that the hint appears without pushing the options aside.
        const QRect antes = d->tela().DBRadioGroup3->geometry();
        d->tela().DBRadioGroup3->setItemIndex(3);
        QVERIFY(dica->isVisible());
        QCOMPARE(d->tela().DBRadioGroup3->geometry(), antes); // nothing moves
        d->tela().EditVrItens->setFocus();
        QTest::keyClicks(d->tela().EditVrItens, "35");
        // F3 saves the edit, which is why the price can then be read by SQL.
        tecla(Qt::Key_F3);
        QCOMPARE(
            campo("SELECT VRITENS FROM TBSERVICO WHERE ENTRADAN = 2 AND ITENS = 'L'").value<Money>().cents(),
            3500);
        d->tela().DBRadioGroup3->setItemIndex(0);
        QVERIFY(!dica->isVisible());
    }

    void washItemsAndComplements() {
        abre({ticket(1, "ABC1234", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        d->tela().DBRadioGroup3->setItemIndex(2); // "Completa "
        QCOMPARE(servico().state(), DsState::Edit);
        QCOMPARE(servico().value("VRITENS").value<Money>().cents(), 2500);
        QVERIFY(d->tela().CkCera->isEnabled());
        d->tela().CkCera->click();
        QCOMPARE(servico().value("VRCERA").value<Money>().cents(), 1000);
        d->tela().CkCera->click();
        QVERIFY(servico().isNull("VRCERA"));
        d->tela().DBRadioGroup3->setItemIndex(3); // "Lavação...": the typed price stays
        QCOMPARE(servico().value("VRITENS").value<Money>().cents(), 2500);
        d->tela().DBRadioGroup3->setItemIndex(0);
        QCOMPARE(servico().value("VRITENS").value<Money>().cents(), 1500);
        QVERIFY(!d->tela().CkCera->isEnabled() && !d->tela().CkMotor->isEnabled() &&
                !d->tela().CkServico->isEnabled());
        // A washed car inside 2 h 10 parks free.
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 10, 30)));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F5);
        QVERIFY(campo("SELECT VRHORA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 1500);
    }

    void entryReceipt() {
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        // The entry receipt of a private ticket asks first. No leaves the printer untouched, and
        // the same key can be used again straight away.
        Prompt::queueAnswer(Prompt::Answer::No);
        tecla(Qt::Key_F4);
        QVERIFY(m_pty->available().isEmpty());
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F4);
        const QByteArray cupom = m_pty->available();
        QVERIFY(cupom.contains("COMPROVANTE DE ESTACIONAMENTO"));
        QVERIFY(cupom.contains("Entrada n*:  1"));
        QVERIFY(cupom.contains("  Placa:        ABC1234\n"));
        // Back to the parked list, on the same ticket.
        QVERIFY(servico().filtered());
        // Both tickets are still parked: printing an entry receipt does not take a ticket off the
        // list.
        QCOMPARE(d->tela().DBGrid1->model()->rowCount(), 2);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(foco(), d->tela().edt_NumSaida);
    }

    // With the codes on: the entry number as a barcode right under the header, the PIX charge as a QR
    // code at the foot of a private customer's payment receipt and under the desk's vehicle list.
    void receiptCodes() {
        abre({ticket(1, "ABC1234", "P", "VRTERCEIRO=12.50")}, {{"Impressora/CodigoBarras", "S"},
                                                               {"Impressora/QrPix", "S"},
                                                               {"Pix/Chave", "529.982.247-25"},
                                                               {"Pix/Nome", "Estacionamento Central"},
                                                               {"Pix/Cidade", "São Gonçalo"}});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F4);
        const QByteArray entrada = m_pty->available();
        const QByteArray regra = "  " + QByteArray(6, ' ') + QByteArray(34, '-') + QByteArray(6, ' ') + "\n";
        const QByteArray barras = QByteArray("\x1b"
                                             "a\x01\x1dH\x02\x1dh\x50\x1dw\x02\x1dk\x49\x08{B000001\n\x1b"
                                             "a\x00",
                                             28);
        const int numero =
            entrada.indexOf("Entrada n*:  1" + QByteArray(5, ' ') + "\x1b\x14\n" + regra + barras);
        QVERIFY2(numero > 0, entrada.toHex(' ').constData());
        QVERIFY(entrada.indexOf("COMPROVANTE DE ESTACIONAMENTO") > numero);
        QVERIFY(!d->tela().LBQrPix->isVisible());

        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queuePayment(pagamento::Metodo::Pix);
        tecla(Qt::Key_F5);
        const QByteArray saida = m_pty->available();
        QVERIFY(saida.contains("  Pago em:           PIX\n"));
        const QByteArray payload =
            pix::payload({"52998224725", "Estacionamento Central", "Sao Goncalo", Money::fromCents(1950), 1});
        QVERIFY(payload.contains("540519.50") && payload.contains("6011Sao Goncalo"));
        const int n = payload.size() + 3;
        const QByteArray guarda = QByteArray("\x1d(k", 3) + char(n % 256) + char(n / 256) + "1P0" + payload;
        const int qr = saida.indexOf(guarda);
        QVERIFY2(qr > saida.indexOf("  Volte sempre\n"), saida.toHex(' ').constData());
        QVERIFY(saida.endsWith(QByteArray("\x1d(k\x03\x00"
                                          "1Q0\n\x1b"
                                          "a\x00",
                                          12) +
                               QByteArray(" \n").repeated(10)));

        // On the desk, under the vehicle list: read back from the screen by a QR decoder.
        QVERIFY(d->tela().LBQrPix->isVisible());
        // The code takes room from the vehicle list: the desk is no taller and no wider than without it.
        d->tela().LBQrPix->hide();
        QApplication::processEvents();
        const QSize sem = d->minimumSizeHint();
        d->tela().LBQrPix->show();
        QApplication::processEvents();
        const QSize com = d->minimumSizeHint();
        QVERIFY2(com.height() <= sem.height() && com.width() == sem.width(),
                 qPrintable(QStringLiteral("%1x%2, sem o código %3x%4")
                                .arg(com.width())
                                .arg(com.height())
                                .arg(sem.width())
                                .arg(sem.height())));
        const QString png = m_dir.filePath("qr.png");
        QVERIFY(d->tela().LBQrPix->grab().save(png));
        QProcess zbar;
        zbar.start("zbarimg", {"--raw", "-q", png});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(zbar.readAllStandardOutput().trimmed(), payload);
        tecla(Qt::Key_F2); // the next vehicle: the charge goes
        QVERIFY(!d->tela().LBQrPix->isVisible());
        d->tela().btncancelar->click();
    }

    // Paid in cash, the receipt carries no PIX code and the desk shows none.
    void cashReceiptHasNoPixCode() {
        abre({ticket(1, "ABC1234", "P")}, {{"Impressora/QrPix", "S"},
                                           {"Pix/Chave", "529.982.247-25"},
                                           {"Pix/Nome", "Central"},
                                           {"Pix/Cidade", "Recife"}});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queuePayment(pagamento::Metodo::Dinheiro, "10");
        tecla(Qt::Key_F5);
        const QByteArray saida = m_pty->available();
        QVERIFY2(!saida.contains("\x1d(k"), saida.toHex(' ').constData());
        QVERIFY(saida.contains("  Pago em:           Dinheiro\n") &&
                saida.contains("  Troco:             R$ 3,00\n"));
        QVERIFY(!d->tela().LBQrPix->isVisible());
        QCOMPARE(campo("SELECT FORMA FROM TBRECEBIMENTOS WHERE ENTRADAN = 1"), QVariant());
        QCOMPARE(campo("SELECT RECEBIDO FROM TBRECEBIMENTOS WHERE ENTRADAN = 1").value<Money>().cents(),
                 1000);
    }

    // A code switched on without what it needs refuses the receipt, naming the setting, rather than
    // print it without the code; the closing itself is kept.
    void receiptCodeSettingsRefused_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("qrNaTela");
        QTest::addRow("barcode unreadable") << "Impressora/CodigoBarras"
                                            << "talvez"
                                            << "CodigoBarras" << true;
        QTest::addRow("qr without a valid key") << "Pix/Chave"
                                                << "529.982.247-26"
                                                << "CPF" << false;
    }
    void receiptCodeSettingsRefused() {
        QFETCH(QString, chave);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        QFETCH(bool, qrNaTela);
        QList<std::pair<QString, QString>> ini{{"Impressora/QrPix", "S"},
                                               {"Pix/Chave", "529.982.247-25"},
                                               {"Pix/Nome", "Central"},
                                               {"Pix/Cidade", "Recife"}};
        ini.append({chave, valor});
        abre({ticket(1, "ABC1234", "P")}, ini);
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queuePayment(pagamento::Metodo::Pix);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F5);
        QVERIFY2(mensagens().join(' ').contains(mensagem), qPrintable(mensagens().join(" | ")));
        QVERIFY(m_pty->available().isEmpty());
        QVERIFY(!campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        // The desk's charge needs only the PIX receiver, not the printer.
        QCOMPARE(d->tela().LBQrPix->isVisible(), qrNaTela);
    }

    // A scanner's burst anywhere on the desk asks the closing of that ticket, as F1, the number and
    // Enter do; typing is never taken for one, and its digits reach the box typed into.
    void scannerBurst_data() {
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<int>("intervalo");
        QTest::addColumn<int>("intervaloEnter");
        QTest::addColumn<bool>("leitura");
        QTest::addRow("scan") << "000002\r" << 8 << 8 << true;
        QTest::addRow("scan at the limit") << "0002\r" << 35 << 35 << true;
        QTest::addRow("hand typing") << "0002\r" << 140 << 180 << false;
        QTest::addRow("one slow gap") << "000002\r" << 8 << 36 << false;
        QTest::addRow("scan of a number with no ticket") << "0000\r" << 8 << 8 << true;
        QTest::addRow("too few digits") << "002\r" << 8 << 8 << false;
    }
    void scannerBurst() {
        QFETCH(QString, teclas);
        QFETCH(int, intervalo);
        QFETCH(int, intervaloEnter);
        QFETCH(bool, leitura);
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        tecla(Qt::Key_F10); // the search by number: typing there only finds the ticket
        QCOMPARE(foco(), d->tela().Edit2);
        if (leitura && teclas != "0000\r")
            Prompt::queueAnswer(Prompt::Answer::Yes);
        else if (leitura)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        teclasComHora(teclas, intervalo, intervaloEnter);
        if (!leitura) {
            QVERIFY2(mensagens().isEmpty(), qPrintable(mensagens().join(" | ")));
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL"), 0);
            // The box had every digit, in order: it found the ticket by its number.
            QCOMPARE(servico().integer("ENTRADAN"), 2);
            return;
        }
        if (teclas == "0000\r") { // no ticket 0: refused as the exit box refuses it
            QCOMPARE(mensagens().size(), 1);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL"), 0);
            return;
        }
        QCOMPARE(mensagens(),
                 QStringList{
                     "Deseja registrar Fechamento?\rEntrada Nº 2 - Placa XYZ0001\rTotal a pagar: R$ 7,00"});
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND DATASAIDA IS NOT NULL"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL"), 1);
        QVERIFY(d->tela().Edit2->text().isEmpty()); // none of the digits landed where the focus was
        QCOMPARE(foco(), d->tela().edt_NumSaida);   // ready for the next scan
    }

    // At a private closing the cash box says how the customer paid: Dinheiro until '*' marks PIX,
    // stored with the receipt; '*' again goes back. Nothing else takes the key.
    void paymentKindInTheCashBox() {
        abre({ticket(1, "ABC1234", "P", "VRTERCEIRO=12.50"), ticket(2, "XYZ0001", "P")});
        const QString forma = "SELECT COALESCE(FORMA, '-') FROM TBRECEBIMENTOS WHERE ENTRADAN = 1";
        fecha(1);
        // A correction after the closing, from the cash box.
        d->tela().EditDinheiro->setFocus(Qt::TabFocusReason);
        QLabel* rotulo = d->tela().LBFormaPagamento;
        QVERIFY(rotulo->isVisible());
        QVERIFY2(rotulo->text().startsWith("Pago em: Dinheiro"), qPrintable(rotulo->text()));
        QCOMPARE(campo(forma).toString(), QStringLiteral("-"));

        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QVERIFY2(rotulo->text().startsWith("Pago em: PIX"), qPrintable(rotulo->text()));
        m->db().rollback(); // committed by the key itself
        QCOMPARE(campo(forma).toString(), QStringLiteral("P"));
        QVERIFY(d->tela().EditDinheiro->text().isEmpty());
        QTest::keyClicks(foco(), "20");
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QVERIFY2(rotulo->text().startsWith("Pago em: Dinheiro"), qPrintable(rotulo->text()));
        QCOMPARE(campo(forma).toString(), QStringLiteral("-"));
        QCOMPARE(d->tela().EditDinheiro->text(), QStringLiteral("20"));
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QCOMPARE(campo(forma).toString(), QStringLiteral("P"));
        QVERIFY(mensagens().size() == 1); // the closing question only

        tecla(Qt::Key_Tab); // the next vehicle
        QVERIFY(!rotulo->isVisible());

        // A ticket still parked has no receipt to mark: said, and nothing written.
        QVERIFY(servico().locate("ENTRADAN", 2));
        d->tela().EditDinheiro->setFocus(Qt::TabFocusReason);
        QVERIFY(!rotulo->isVisible());
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QCOMPARE(mensagens().size(), 2);
        QVERIFY2(mensagens().last().startsWith("A forma de pagamento é marcada no caixa"),
                 qPrintable(mensagens().last()));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FORMA IS NOT NULL"), 1);

        // Once the day's cash is closed the mark stays as counted.
        m->db().executeImmediate("UPDATE TBRECEBIMENTOS SET FECHADO = 'S'");
        m->ConfirmaTransacao();
        QVERIFY(servico().locate("ENTRADAN", 1));
        d->tela().EditDinheiro->setFocus(Qt::TabFocusReason);
        QVERIFY(!rotulo->isVisible());
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QCOMPARE(mensagens().size(), 3);
        QCOMPARE(campo(forma).toString(), QStringLiteral("P"));
    }

    // Quick digits with no Enter after them are typing: held only until the pause, then in the box.
    void scannerDigitsWithoutEnter() {
        abre({ticket(1, "ABC1234", "P"), ticket(12, "XYZ0001", "P")});
        tecla(Qt::Key_F10);
        // Fast enough and long enough for a scan, but without the Enter that would complete it.
        teclasComHora("0012", 8, 8);
        // The digits are handed over by a timer in real time, whatever their stamps say, so the
        // comparison is repeated with events running until it holds or times out.
        QTRY_COMPARE(d->tela().Edit2->text(), QStringLiteral("0012"));
        QCOMPARE(servico().integer("ENTRADAN"), 12);
        QVERIFY(mensagens().isEmpty());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated meta-object code is included
// after it; without that the test would not link.
QTEST_MAIN(TestSaida)
#include "test_saida.moc"
