#include "app/principal.h"
#include "cash/caixa.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/paths.h"
#include "desk/eventos.h"
#include "desk/exclusao.h"
#include "desk/lancamento.h"
#include "receivables/receber.h"
#include "support/aceleradores.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;
using teste::clica;
using teste::conta;
using teste::mensagens;
using teste::TestClock;

namespace {

const QString kPendente =
    QStringLiteral("Você precisa Gravar ou Cancelar o registro atual,\rantes de realizar esta operação.");
const QString kIncompleto =
    QStringLiteral("O(s) campo(s) Placa ou Veículo não foram preenchidos.\rPreecha-o(s) ou "
                   "Cancele o registro atual antes de realizar esta operação.");
const QString kEstacionado = QStringLiteral(
    "O veículo com este número de placa já encontra-se estacionado.\rVerifique se a digitação está correta.");

// A ticket row; exit "" means still parked.
QString ticket(int n, const QString& placa, const QString& veiculo = QStringLiteral("GOL"),
               const QString& saida = {}, const QString& tipo = QStringLiteral("P")) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
               "HORAENTRADA, DATASAIDA) VALUES (%1, '%2', '%3', '%4', 'H', 'Particular', '2026-12-14', "
               "'08:00:00', %5)")
        .arg(n)
        .arg(placa, veiculo, tipo,
             saida.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + saida + QLatin1Char('\''));
}

QWidget* foco() {
    return QApplication::focusWidget();
}

} // namespace

class TestLancamento : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo; // an empty database with every table, copied for each case
    // Counts the data folders and is not reset between cases, so a second abre within one case, as
    // in navigationAndButtonStates, also gets a new folder.
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    // Borrowed from the main window: valid from abre until m_principal is reset, and not to be
    // deleted here.
    TFLancamento* d = nullptr;

    // One start of the program on a fresh data folder holding the rows given.
    void abre(const QStringList& linhas = {}) {
        const QString pasta = m_dir.filePath(QString::number(++m_n));
        d = teste::abreBalcao(m_modelo, pasta, linhas,
                              QStringLiteral("file:") + QDir(pasta).filePath("cupons.txt"), m, m_servicos,
                              m_principal);
        QVERIFY(d);
        ativa(d);
    }
    void ativa(QWidget* w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    Table& servico() { return *m->TBServico; }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    void digita(const QString& texto) { QTest::keyClicks(foco(), texto); }
    int linhasDaGrade() { return d->tela().DBGrid1->model()->rowCount(); }
    void mostraSelecao() {
        d->tela().PageControl2->setCurrentIndex(1);
        QApplication::processEvents(); // lays the page out, so clicks land on its buttons
    }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 15, 30)));
    }
    void cleanup() {
        m_principal.reset(); // takes the desk with it
        d = nullptr;
        m.reset();
        TestClock::reset();
        QVERIFY2(Prompt::asked().isEmpty() || !mensagens().join(' ').contains("Teste sem resposta"),
                 qPrintable(mensagens().join(" | ")));
    }

    void newTicketNumberAndSave_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<int>("numero");
        QTest::addRow("empty table") << QStringList{} << 1;
        QStringList sete;
        for (int i = 1; i <= 7; ++i)
            sete << ticket(i, QStringLiteral("AAA000%1").arg(i));
        QTest::addRow("after tickets 1 to 7") << sete << 8;
        QTest::addRow("after tickets 1 and 9")
            << QStringList{ticket(1, "AAA0001"), ticket(9, "AAA0009", "UNO", "2026-12-14")} << 10;
    }
    void newTicketNumberAndSave() {
        QFETCH(QStringList, linhas);
        QFETCH(int, numero);
        abre(linhas);
        tecla(Qt::Key_F2);
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(d->tela().EditEntradaN->text(), QString::number(numero));
        QCOMPARE(servico().value("DATAENTRADA").toDate(), QDate(2026, 12, 14));
        QCOMPARE(servico().value("HORAENTRADA").toTime(), QTime(9, 15, 30));
        QCOMPARE(servico().text("ESPECIE"), QStringLiteral("H"));
        QCOMPARE(servico().text("TIPO"), QStringLiteral("P"));
        QCOMPARE(servico().text("CONVENIO"), QStringLiteral("Particular"));
        QCOMPARE(foco(), d->tela().EditPlaca);
        QVERIFY(d->tela().btngravar->isEnabled() && d->tela().BtCancela->isEnabled());

        digita("abc1d23");
        tecla(Qt::Key_Return);
        QCOMPARE(foco(), d->tela().EditVeiculo);
        digita("fusca");
        tecla(Qt::Key_F3);
        QCOMPARE(servico().state(), DsState::Browse);
        QCOMPARE(conta(*m, QStringLiteral(
                               "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = %1 AND PLACA = 'ABC1D23' AND "
                               "VEICULO = 'FUSCA' AND DATASAIDA IS NULL")
                               .arg(numero)),
                 1);
        QVERIFY(!d->tela().btngravar->isEnabled() && !d->tela().btncancelar->isEnabled() &&
                !d->tela().BtGrava->isEnabled());
        QVERIFY(Prompt::asked().isEmpty());
    }

    void newWhileIncompleteTicketPending() {
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->tela().btnnovo->click();
        QCOMPARE(mensagens(), QStringList{kIncompleto});
        QCOMPARE(Prompt::asked().first().title, QStringLiteral("Placa ou Veículo não preenchidos."));
        QCOMPARE(Prompt::asked().first().icon, Prompt::Icon::Error);
        QCOMPARE(foco(), d->tela().EditPlaca);
        QCOMPARE(servico().integer("ENTRADAN"), 2);
        QCOMPARE(servico().state(), DsState::Insert);

        // Grava with a plate but no make: the same box, and the make box gets the focus.
        digita("xyz9876");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F3);
        QCOMPARE(mensagens().last(), kIncompleto);
        QCOMPARE(foco(), d->tela().EditVeiculo);
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 1);

        d->tela().btncancelar->click();
        QCOMPARE(servico().state(), DsState::Browse);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QVERIFY(!d->tela().btngravar->isEnabled());
    }

    void newWhileCompleteTicketPendingSavesItFirst() {
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        digita("bbb2222");
        tecla(Qt::Key_Return);
        digita("uno");
        mostraSelecao();
        Prompt::queueAnswer(Prompt::Answer::No); // leaving the make box offers the entry receipt
        clica(d, "ESPECIE_1");                   // leaving the make box for another control of the ticket
        QCOMPARE(mensagens(), QStringList{"Deseja mesmo imprimir esta entrada?"});
        tecla(Qt::Key_F2);
        QCOMPARE(servico().integer("ENTRADAN"), 3);
        QCOMPARE(
            conta(
                *m,
                "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND PLACA = 'BBB2222' AND ESPECIE = 'D'"),
            1);
    }

    // Pairs each key with the object name of the control that must receive the focus.
    void focusKeysAndTheirGuards_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("destino");
        QTest::addRow("F1 exit number") << int(Qt::Key_F1) << "edt_NumSaida";
        QTest::addRow("F8 parked/all choice") << int(Qt::Key_F8) << "RadioEstacionados";
        QTest::addRow("F9 plate search") << int(Qt::Key_F9) << "Edit1";
        QTest::addRow("F10 number search") << int(Qt::Key_F10) << "Edit2";
        QTest::addRow("F11 grid") << int(Qt::Key_F11) << "DBGrid1";
    }
    // Runs each key twice: with nothing pending, when it moves the focus, and during a correction,
    // when all but F8 are refused.
    void focusKeysAndTheirGuards() {
        QFETCH(int, key);
        QFETCH(QString, destino);
        abre({ticket(1, "ABC1234")});
        d->tela().EditPlaca->setFocus();
        tecla(Qt::Key(key));
        QCOMPARE(foco()->objectName(), destino);
        QVERIFY(Prompt::asked().isEmpty());

        // The same move while a complete ticket is being corrected is refused.
        d->tela().EditDesconto->setFocus();
        // Typing one character is enough to take the dataset from Browse to Edit.
        digita("2");
        QCOMPARE(servico().state(), DsState::Edit);
        // F8 raises no box, so an answer queued for it would stay unused.
        if (destino != QLatin1String("RadioEstacionados"))
            Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key(key));
        if (destino == QLatin1String("RadioEstacionados")) {
            QVERIFY(Prompt::asked().isEmpty()); // the choice has no guard of its own
        } else {
            QCOMPARE(mensagens(), QStringList{kPendente});
            QCOMPARE(Prompt::asked().first().title, QStringLiteral("Atenção"));
            // After the refusal the focus is on the make box, not back on the discount where the
            // typing was.
            QCOMPARE(foco(), d->tela().EditVeiculo);
        }
        QCOMPARE(servico().state(), DsState::Edit);
        // Typing 2 means 2.00, that is 200 cents. The correction stays pending with its value
        // whether the move was refused or, for F8, allowed.
        QCOMPARE(servico().value("DESCONTO").value<Money>().cents(), 200);
    }

    // With nothing pending Enter and Esc only move the focus.
    void enterForwardEscBackward() {
        abre({ticket(1, "AAA0001")});
        d->tela().EditPlaca->setFocus();
        tecla(Qt::Key_Return);
        QCOMPARE(foco(), d->tela().EditVeiculo);
        tecla(Qt::Key_Escape);
        QCOMPARE(foco(), d->tela().EditPlaca);
        tecla(Qt::Key_Escape);
        // Esc on the plate goes back to the control before it; the case leaves open which one that
        // is.
        QVERIFY(foco() != d->tela().EditPlaca);
        QCOMPARE(servico().state(), DsState::Browse);
        QVERIFY(Prompt::asked().isEmpty());
    }

    // Esc on a pending ticket asks before dropping what was typed; "Não" leaves typing and focus.
    void escCancelsTheTypedTicketAfterAQuestion_data() {
        QTest::addColumn<bool>("novo");
        QTest::addColumn<bool>("sim");
        QTest::addRow("new ticket, Sim") << true << true;
        QTest::addRow("new ticket, Não") << true << false;
        QTest::addRow("correction, Sim") << false << true;
        QTest::addRow("correction, Não") << false << false;
    }
    void escCancelsTheTypedTicketAfterAQuestion() {
        QFETCH(bool, novo);
        QFETCH(bool, sim);
        abre({ticket(1, "AAA0001")});
        QWidget* onde = nullptr;
        if (novo) {
            tecla(Qt::Key_F2);
            digita("abc1234");
            tecla(Qt::Key_Return);
            digita("uno"); // not yet written into the ticket: still in the make box
            onde = d->tela().EditVeiculo;
        } else {
            d->tela().EditDesconto->setFocus();
            digita("2");
            onde = d->tela().EditDesconto;
        }
        QCOMPARE(foco(), onde);
        Prompt::queueAnswer(sim ? Prompt::Answer::Yes : Prompt::Answer::No);
        tecla(Qt::Key_Escape);
        QCOMPARE(mensagens(),
                 QStringList{novo ? QStringLiteral("Deseja cancelar o lançamento digitado?\rEntrada Nº 2 - "
                                                   "Placa ABC1234")
                                  : QStringLiteral("Deseja cancelar o lançamento digitado?\rEntrada Nº 1 - "
                                                   "Placa AAA0001")});
        QCOMPARE(Prompt::asked().first().title, QStringLiteral("Cancela"));
        if (sim) {
            QCOMPARE(servico().state(), DsState::Browse);
            QCOMPARE(servico().integer("ENTRADAN"), 1);
            QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("AAA0001"));
            QVERIFY(servico().isNull("DESCONTO"));
            QVERIFY(!d->tela().btngravar->isEnabled() && !d->tela().btncancelar->isEnabled());
            QCOMPARE(foco(), d->tela().edt_NumSaida);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 1);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE DESCONTO IS NOT NULL"), 0);
        } else {
            QCOMPARE(servico().state(), novo ? DsState::Insert : DsState::Edit);
            QCOMPARE(foco(), onde);
            if (novo) {
                QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("ABC1234"));
                QCOMPARE(d->tela().EditVeiculo->currentText(), QStringLiteral("UNO"));
            } else {
                QCOMPARE(d->tela().EditDesconto->text(), QStringLiteral("2"));
            }
            QVERIFY(d->tela().btncancelar->isEnabled());
            // What was kept is saved as typed.
            tecla(Qt::Key_F3);
            QCOMPARE(servico().state(), DsState::Browse);
            QCOMPARE(
                conta(*m, novo ? "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND PLACA = 'ABC1234' "
                                 "AND VEICULO = 'UNO'"
                               : "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 1 AND DESCONTO = 2"),
                1);
        }
    }

    // Searches by plate prefix while typing. The parked plates in order are ABC1000 (3), ABC9000
    // (2), ABD0001 (4) and XYZ9999 (1).
    void plateSearchInPlateOrder() {
        abre({ticket(1, "XYZ9999"), ticket(2, "ABC9000"), ticket(3, "ABC1000"), ticket(4, "ABD0001"),
              ticket(5, "ABC0500", "GOL", "2026-12-14")});
        QCOMPARE(servico().integer("ENTRADAN"), 1); // the last plate in order
        tecla(Qt::Key_F9);
        digita("abc");
        QCOMPARE(d->tela().Edit1->text(), QStringLiteral("ABC"));
        // The first plate starting with ABC is ABC1000, ticket 3, although ticket 2 has the lower
        // number.
        QCOMPARE(servico().integer("ENTRADAN"), 3); // ABC0500 has left: not in the parked list
        digita("9");
        // The text is now ABC9, which goes past ABC1000 to ABC9000.
        QCOMPARE(servico().integer("ENTRADAN"), 2);
        digita("q");
        QCOMPARE(servico().integer("ENTRADAN"), 2); // no match: the cursor stays
        tecla(Qt::Key_Tab);
        QVERIFY(d->tela().Edit1->text().isEmpty()); // leaving empties the box
        // Emptying the box on leaving must not count as a new search that would move the cursor.
        QCOMPARE(servico().integer("ENTRADAN"), 2);
    }

    void numberSearches() {
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002", "UNO", "2026-12-13"), ticket(3, "CCC0003")});
        QCOMPARE(d->RadioGroup2Index(), 0);
        QCOMPARE(linhasDaGrade(), 2); // the list matches the choice from the start

        // The exit-number box searches only the current selection.
        tecla(Qt::Key_F1);
        digita("1");
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QTest::keyClick(d->tela().edt_NumSaida, Qt::Key_Backspace);
        digita("2");
        QCOMPARE(servico().integer("ENTRADAN"), 1);

        // The entry-number search shows every ticket first. Leaving the exit box with a number that
        // is not in the list closes nothing, least of all the ticket shown.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F10);
        QCOMPARE(mensagens(), QStringList{"Esta entrada não existe, ou foi deletada."});
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NOT NULL"), 1);
        QVERIFY(d->tela().Edit2->text().isEmpty());
        digita("2");
        QCOMPARE(d->RadioGroup2Index(), 1);
        QCOMPARE(servico().integer("ENTRADAN"), 2);
        QCOMPARE(linhasDaGrade(), 3);
        digita("x");
        QCOMPARE(servico().integer("ENTRADAN"), 2); // not a whole number: nothing found
    }

    void leavingExitNumberBoxRunsClosing() {
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002")});
        tecla(Qt::Key_F1);
        digita("1");
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_Tab);
        QVERIFY(d->tela().edt_NumSaida->text().isEmpty());
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 1 AND DATASAIDA IS NOT NULL"), 1);
        // The cash was taken by the closing question: the box is ready for the next car.
        QCOMPARE(foco(), d->tela().edt_NumSaida);
    }

    // Clicking the label asks for a number. The three parts try a ticket that exists, one that
    // does not and a cancelled request.
    void findEntryByLabel() {
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002")});
        Prompt::queueInput("1");
        QTest::mouseClick(d->tela().LbEntrada, Qt::LeftButton);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(Prompt::asked().last().title, QStringLiteral("Digite o número da entrada."));
        QCOMPARE(Prompt::asked().last().text, QStringLiteral("Localizar Entrada"));

        Prompt::queueInput("77");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::mouseClick(d->tela().LbEntrada, Qt::LeftButton);
        QCOMPARE(mensagens().last(), QStringLiteral("Esta entrada não existe, ou foi deletada."));
        // A number that is not found leaves the cursor on the ticket already shown.
        QCOMPARE(servico().integer("ENTRADAN"), 1);

        Prompt::clear();
        Prompt::queueInputCancel();
        QTest::mouseClick(d->tela().LbEntrada, Qt::LeftButton);
        // Just the request itself is in the log: cancelling is not treated as a failed search.
        QCOMPARE(Prompt::asked().size(), 1);
    }

    void parkedAllChoice() {
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002", "UNO", "2026-12-13"), ticket(3, "CCC0003")});
        QCOMPARE(linhasDaGrade(), 2);
        clica(d, "RadioTodos");
        QCOMPARE(linhasDaGrade(), 3);
        QCOMPARE(servico().integer("ENTRADAN"), 3); // the same ticket stays current
        servico().locate("ENTRADAN", 2);
        clica(d, "RadioEstacionados");
        QCOMPARE(linhasDaGrade(), 2);
        QCOMPARE(servico().integer("ENTRADAN"), 1); // the closed ticket left: first ticket

        // A ticket that gets an exit date leaves the parked list at the next re-read.
        m->db().executeImmediate("UPDATE TBSERVICO SET DATASAIDA = '2026-12-14' WHERE ENTRADAN = 3");
        clica(d, "RadioEstacionados");
        QCOMPARE(linhasDaGrade(), 1);
    }

    // A plate may come back once its earlier ticket has an exit date; the warning is for a ticket
    // still without one.
    void parkedPlateWarning_data() {
        QTest::addColumn<QString>("placa");
        QTest::addColumn<bool>("aviso");
        QTest::addRow("vehicle still parked") << "PRK1234" << true;
        QTest::addRow("vehicle that has left") << "OUT1234" << false;
        QTest::addRow("another plate") << "NEW1234" << false;
    }
    // Enter on the plate runs the check. With a warning the focus stays on the plate, otherwise it
    // moves on to the make.
    void parkedPlateWarning() {
        QFETCH(QString, placa);
        QFETCH(bool, aviso);
        abre({ticket(1, "PRK1234"), ticket(2, "OUT1234", "UNO", "2026-12-13")});
        tecla(Qt::Key_F2);
        digita(placa);
        if (aviso)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Return);
        QCOMPARE(mensagens(), aviso ? QStringList{kEstacionado} : QStringList{});
        // The two boxes are of different classes, so one side is cast to QWidget* to give the
        // conditional a common type.
        QCOMPARE(foco(), aviso ? static_cast<QWidget*>(d->tela().EditPlaca) : d->tela().EditVeiculo);
        QCOMPARE(servico().state(), DsState::Insert); // a warning, not a refusal
    }

    // The plate typed is already in the table, on this same ticket. The search for a parked
    // duplicate has to leave out the ticket being edited, or each retyped plate would raise the
    // warning.
    void correctingAParkedTicketDoesNotWarnAboutItself() {
        abre({ticket(1, "PRK1234")});
        d->tela().EditPlaca->setFocus();
        d->tela().EditPlaca->selectAll();
        digita("PRK1234");
        tecla(Qt::Key_Return);
        QCOMPARE(servico().state(), DsState::Edit);
        QVERIFY(Prompt::asked().isEmpty());
    }

    // Enter does not pass an empty plate on a pending ticket, and the focus stays where the plate
    // is to be typed.
    void plateLeftEmptyIsRefused() {
        abre();
        tecla(Qt::Key_F2);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Return);
        QCOMPARE(mensagens(), QStringList{kIncompleto});
        QCOMPARE(foco(), d->tela().EditPlaca);
    }

    void customerTypeAndClientBox() {
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (5, 'LOJA D''ALVA')",
              "INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (6, 'BANCO')", ticket(1, "AAA0001")});
        QVERIFY(d->tela().ComboConvenio->isHidden());
        tecla(Qt::Key_F2);
        digita("abc1234");
        mostraSelecao();
        clica(d, "TIPO_1");
        QVERIFY(d->tela().ComboConvenio->isVisible() && d->tela().ComboConvenio->isEnabled() &&
                d->tela().LbCliente->isVisible());
        QCOMPARE(servico().text("TIPO"), QStringLiteral("C"));
        QCOMPARE(servico().text("CONVENIO"), QStringLiteral("Convenio"));

        d->tela().ComboConvenio->showPopup();
        QCOMPARE(d->tela().ComboConvenio->count(), 3);
        QCOMPARE(d->tela().ComboConvenio->itemText(0), QStringLiteral("Particular"));
        QCOMPARE(d->tela().ComboConvenio->itemText(2), QStringLiteral("LOJA D'ALVA"));
        QAbstractItemView* lista = d->tela().ComboConvenio->view();
        lista->setCurrentIndex(lista->model()->index(2, 0));
        QTest::keyClick(lista, Qt::Key_Return);
        QCOMPARE(servico().text("CONVENIO"), QStringLiteral("LOJA D'ALVA"));
        QCOMPARE(servico().integer("CODCLIENTE"), 5);
        QVERIFY(!m->TBCliente->active() && !m->TBCliente->filtered());

        clica(d, "TIPO_2");
        QVERIFY(!d->tela().ComboConvenio->isEnabled() && d->tela().ComboConvenio->isHidden());
        QCOMPARE(servico().text("CONVENIO"), QStringLiteral("Pre-Pago"));
        clica(d, "TIPO_1");
        d->tela().EditVeiculo->setFocus();
        digita("gol");
        // Not saved for the placeholder: the message says what to press, the client box is ready.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F3);
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().contains("F4 abre a lista"), qPrintable(mensagens().first()));
        QCOMPARE(foco(), d->tela().ComboConvenio);
        Prompt::clear();
        // F4 in the client box opens its list (it used to print the entry receipt).
        tecla(Qt::Key_F4);
        QTRY_VERIFY(lista->isVisible());
        lista->setCurrentIndex(lista->model()->index(d->tela().ComboConvenio->findText("BANCO"), 0));
        QTest::keyClick(lista, Qt::Key_Return);
        QCOMPARE(servico().text("CONVENIO"), QStringLiteral("BANCO"));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'ABC1234'"), 0);
        tecla(Qt::Key_F3);
        QCOMPARE(servico().state(), DsState::Browse);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'ABC1234' AND CODCLIENTE = 6"), 1);
        QVERIFY(d->tela().ComboConvenio->isVisible() && !d->tela().ComboConvenio->isEnabled());

        tecla(Qt::Key_F9); // to the private ticket: the client box is hidden
        digita("aaa");
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QVERIFY(d->tela().ComboConvenio->isHidden() && d->tela().LbCliente->isHidden());
        QVERIFY(Prompt::asked().isEmpty());
    }

    // The three customer types by keys shown on screen, from wherever the attendant is typing; the
    // desk's keys also work from the client box and from its open list.
    void customerTypeByKeys_data() {
        QTest::addColumn<int>("atalho");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("convenio");
        QTest::addRow("Ctrl+1 Particular") << int(Qt::Key_1) << "P"
                                           << "Particular";
        QTest::addRow("Ctrl+2 Convênio") << int(Qt::Key_2) << "C"
                                         << "LOJA";
        QTest::addRow("Ctrl+3 Pré-Pago") << int(Qt::Key_3) << "G"
                                         << "Pre-Pago";
    }
    void customerTypeByKeys() {
        QFETCH(int, atalho);
        QFETCH(QString, tipo);
        QFETCH(QString, convenio);
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (5, 'LOJA')"});
        auto* botao =
            d->tela().DBRadioGroup2->findChild<QRadioButton*>("TIPO_" + QString::number(atalho - Qt::Key_1));
        QVERIFY(botao);
        QCOMPARE(botao->text().section(' ', -1), QStringLiteral("<Ctrl+%1>").arg(atalho - Qt::Key_0));
        QVERIFY(d->tela().PageControl2->tabText(1).contains("Ctrl+1/2/3"));
        QCOMPARE(d->tela().PageControl2->currentIndex(), 0);
        tecla(Qt::Key_F2);
        digita("abc1234");
        tecla(Qt::Key_Return);
        digita("gol");
        // Another type first, from the make box: the key must not leave the box as Tab would (no entry
        // receipt, no question).
        QTest::keyClick(foco(), atalho == Qt::Key_2 ? Qt::Key_3 : Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(d->tela().PageControl2->currentIndex(), 1);
        QCOMPARE(servico().state(), DsState::Insert);
        QVERIFY(Prompt::asked().isEmpty());
        // Pré-Pago goes on to its hours, the field it needs next.
        QCOMPARE(foco(), atalho == Qt::Key_2 ? static_cast<QWidget*>(d->tela().EditQtdHora)
                                             : static_cast<QWidget*>(d->tela().ComboConvenio));

        QTest::keyClick(foco(), Qt::Key(atalho), Qt::ControlModifier);
        QCOMPARE(servico().text("TIPO"), tipo);
        QCOMPARE(d->tela().DBRadioGroup2->itemIndex(), atalho - Qt::Key_1);
        QCOMPARE(d->tela().ComboConvenio->isVisible(), tipo == QLatin1String("C"));
        if (tipo == QLatin1String("C")) {
            // The client is chosen next, in the list; F3 from the open list saves.
            QCOMPARE(foco(), d->tela().ComboConvenio);
            QVERIFY(d->tela().ComboConvenio->isEnabled());
            d->tela().ComboConvenio->showPopup();
            QAbstractItemView* lista = d->tela().ComboConvenio->view();
            QTRY_VERIFY(lista->isVisible());
            lista->setCurrentIndex(lista->model()->index(1, 0));
            QTest::keyClick(lista, Qt::Key_Return);
            QCOMPARE(servico().integer("CODCLIENTE"), 5);
            d->tela().ComboConvenio->showPopup();
            QTRY_VERIFY(lista->isVisible());
            QTest::keyClick(lista, Qt::Key_F3);
            QVERIFY(!lista->isVisible());
        } else {
            QVERIFY(foco() != d->tela().ComboConvenio);
            tecla(Qt::Key_F3);
        }
        QCOMPARE(servico().state(), DsState::Browse);
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(conta(*m, QStringLiteral(
                               "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 1 AND PLACA = 'ABC1234' AND "
                               "TIPO = '%1' AND CONVENIO = '%2'")
                               .arg(tipo, convenio)),
                 1);

        // On a saved ticket the key corrects it, as a click would; the function keys and Esc work from
        // the client box.
        QTest::keyClick(foco(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(servico().state(), DsState::Edit);
        QCOMPARE(foco(), d->tela().ComboConvenio);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F9); // refused while the correction is pending: the key reached the desk
        QCOMPARE(mensagens(), QStringList{kPendente});
        Prompt::clear();
        d->tela().ComboConvenio->setFocus();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_Escape);
        QCOMPARE(mensagens(),
                 QStringList{"Deseja cancelar o lançamento digitado?\rEntrada Nº 1 - Placa ABC1234"});
        QCOMPARE(servico().state(), DsState::Browse);
        QCOMPARE(servico().text("TIPO"), tipo);
    }

    void clientListWithoutClients() {
        abre();
        tecla(Qt::Key_F2);
        digita("abc1234");
        mostraSelecao();
        clica(d, "TIPO_1");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->tela().ComboConvenio->showPopup();
        d->tela().ComboConvenio->hidePopup();
        QCOMPARE(mensagens(), QStringList{QStringLiteral(
                                  "Não existe nenhum Cliente cadastrado.\rCadastre-o em \"Cadastros\".")});
        QCOMPARE(d->tela().ComboConvenio->count(), 1);
    }

    // The desk's function keys work from the cash box too (after a closing the focus is there);
    // Enter there still reckons the change.
    void functionKeysWorkFromTheCashBox() {
        abre({ticket(1, "AAA0001")});
        d->tela().EditDinheiro->setFocus();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(
            Qt::Key_Return); // a parked ticket pays nothing at the desk yet: refused, the box keeps the focus
        QCOMPARE(mensagens(),
                 QStringList{"A Entrada Nº 1 não tem pagamento no balcão: o caixa recebe dinheiro só de "
                             "uma entrada particular fechada ou de um pré-pago."});
        QCOMPARE(foco(), d->tela().EditDinheiro);
        tecla(Qt::Key_F2);
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(foco(), d->tela().EditPlaca);
        d->tela().btncancelar->click();
        d->tela().EditDinheiro->setFocus();
        tecla(Qt::Key_Insert); // Insert in the cash box starts a ticket all the same
        QCOMPARE(servico().state(), DsState::Insert);
        d->tela().btncancelar->click();
        // F1 goes to the exit-number box with its text selected, so a new number replaces it.
        d->tela().edt_NumSaida->setText(QStringLiteral("1"));
        d->tela().EditDinheiro->setFocus();
        tecla(Qt::Key_F1);
        QCOMPARE(foco(), d->tela().edt_NumSaida);
        QCOMPARE(d->tela().edt_NumSaida->selectedText(), QStringLiteral("1"));
    }

    void navigationAndButtonStates() {
        abre();
        for (QPushButton* b :
             {d->tela().btnPrimeiro, d->tela().btnVoltar, d->tela().btnAvancar, d->tela().btnUltimo,
              d->tela().btngravar, d->tela().btncancelar, d->tela().BtGrava, d->tela().BtCancela})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!d->tela().CkCera->isEnabled() && !d->tela().CkMotor->isEnabled() &&
                !d->tela().CkServico->isEnabled());
        QVERIFY(d->tela().btnnovo->isEnabled() && d->tela().BtnFechar->isEnabled() &&
                d->tela().BtnDeleta->isEnabled());

        m_principal.reset();
        m_servicos.reset();
        m.reset();
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002"), ticket(3, "CCC0003")});
        QCOMPARE(servico().integer("ENTRADAN"), 3); // opening goes to the last ticket
        QVERIFY(d->tela().btnPrimeiro->isEnabled() && d->tela().btnVoltar->isEnabled());
        QVERIFY(!d->tela().btnAvancar->isEnabled() && !d->tela().btnUltimo->isEnabled());
        tecla(Qt::Key_Home);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QVERIFY(!d->tela().btnPrimeiro->isEnabled() && !d->tela().btnVoltar->isEnabled() &&
                d->tela().btnAvancar->isEnabled());
        tecla(Qt::Key_PageDown);
        QCOMPARE(servico().integer("ENTRADAN"), 2);
        QVERIFY(d->tela().btnPrimeiro->isEnabled() && d->tela().btnUltimo->isEnabled());
        d->tela().btnUltimo->click();
        QCOMPARE(servico().integer("ENTRADAN"), 3);
        d->tela().btnVoltar->click();
        QCOMPARE(servico().integer("ENTRADAN"), 2);

        d->tela().EditVrTerceiro->setFocus();
        digita("5");
        QVERIFY(d->tela().btngravar->isEnabled() && d->tela().BtCancela->isEnabled()); // an edit began
        d->tela().BtCancela->click();
        QVERIFY(!d->tela().btngravar->isEnabled() && !d->tela().BtCancela->isEnabled());
        QVERIFY(servico().isNull("VRTERCEIRO"));
    }

    // Posts directly on the dataset, past the save buttons, so the rule that plate and make are
    // required is tested where any post meets it.
    void postWithoutPlateOrMake() {
        abre({ticket(1, "AAA0001")});
        // Editing: the desk's guard speaks and the ticket stays as typed.
        servico().edit();
        servico().setValue("VEICULO", QString());
        Prompt::queueAnswer(Prompt::Answer::Ok);
        // executa returns false when the command inside it fails, so the failure does not escape
        // into the test.
        QVERIFY(!d->executa([&] { servico().post(); }));
        QCOMPARE(mensagens(), QStringList{kIncompleto});
        QCOMPARE(servico().state(), DsState::Edit);
        servico().cancel();

        // Inserting: stopped silently, with the page of the ticket in front.
        Prompt::clear();
        servico().insert();
        servico().setValue("PLACA", QStringLiteral("QQQ1111"));
        QVERIFY(!d->executa([&] { servico().post(); }));
        QVERIFY(Prompt::asked().isEmpty());
        // The silent stop shows itself by bringing the ticket's page forward; what was set on the
        // ticket is kept.
        QCOMPARE(d->tela().PageControl1->currentWidget(), d->tela().TabSheet1);
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(servico().text("PLACA"), QStringLiteral("QQQ1111"));
    }

    // The desk neither closes nor drops the ticket while something is unsaved; once it is
    // cancelled, closing asks nothing.
    void closingRefusedWithUnsavedTyping() {
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        digita("abc");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F12);
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Você deverá gravar ou cancelar, para sair")});
        QVERIFY(d->isVisible());
        QCOMPARE(servico().state(), DsState::Insert);

        d->tela().btncancelar->click();
        d->tela().BtnSair->click();
        QVERIFY(!d->isVisible());
        // Closing the desk closes its tables; showing it again has to open and filter them anew,
        // which the lines below check.
        QVERIFY(!servico().active() && !m->TBValores->active() && !m->TBCliente->active());

        // Shown again from the menu: re-read, parked list, last ticket.
        d->show();
        ativa(d);
        QVERIFY(servico().active() && servico().filtered());
        QCOMPARE(servico().integer("ENTRADAN"), 1);
    }

    // The desk re-reads when it becomes the active window again, except while a ticket is being
    // typed, because a re-read would discard it.
    void otherWindowsChangesAreReadWithoutDroppingTyping() {
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        digita("new1234");
        QDialog outra;
        outra.show();
        ativa(&outra);
        // Stands for what another window would write: it goes to the database without passing
        // through the desk's dataset.
        m->db().executeImmediate(ticket(50, "ZZZ0050"));
        outra.close();
        ativa(d);
        QCOMPARE(servico().state(), DsState::Insert); // the ticket being typed survives
        QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("NEW1234"));
        // Ticket 1 plus the row being typed; ticket 50 is in the table but has not been read.
        QCOMPARE(linhasDaGrade(), 2);

        d->tela().EditVeiculo->setFocus();
        digita("gol");
        tecla(Qt::Key_F3);
        // Saving does not bring in ticket 50 either; that waits for the next return to the desk.
        QCOMPARE(linhasDaGrade(), 2);
        QDialog outraVez;
        outraVez.show();
        ativa(&outraVez);
        outraVez.close();
        ativa(d);
        QCOMPARE(linhasDaGrade(), 3); // browsing: the desk re-read and shows the other window's ticket
        // A re-read goes to the last ticket, and 50 is last both by number and by plate.
        QCOMPARE(servico().integer("ENTRADAN"), 50);
    }

    // Windows that write refuse to open over a ticket being typed at the desk; and a command that fails
    // elsewhere keeps that ticket as typed, though its rollback reaches the desk's dataset.
    void typedTicketSurvivesOtherWindows() {
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        digita("new1234");
        QCOMPARE(servico().state(), DsState::Insert);
        // A window left open by a fault is closed, so the test goes on to fail instead of waiting.
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        Prompt::queueAnswer(Prompt::Answer::Ok);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!ui::guarded([this] { cash::abreCaixa(*m_servicos, m_principal.get()); }));
        QVERIFY(!ui::guarded([this] { receivables::abreReceber(*m_servicos, m_principal.get()); }));
        QCOMPARE(mensagens(), (QStringList{kPendente, kPendente}));

        QVERIFY_THROWS_EXCEPTION(DbError, m_servicos->comando([this] {
            m->db().executeImmediate(QStringLiteral("UPDATE TBSERVICO SET ENTRADAN = 1 WHERE ENTRADAN = 1"));
            m->db().executeImmediate(QStringLiteral("UPDATE TBNENHUMA SET X = 1"));
        }));
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(servico().text("PLACA"), QStringLiteral("NEW1234"));
        QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("NEW1234"));
        d->tela().EditVeiculo->setFocus();
        digita("gol");
        tecla(Qt::Key_F3);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'NEW1234' AND VEICULO = 'GOL'"), 1);
    }

    // A window that comes and goes while a desk command runs (a box without a parent, a printer's
    // message) is the desk's own: the desk stays on its ticket. Its boxes belong to the desk whatever
    // window the system calls active.
    void theDeskStaysOnItsTicketThroughItsOwnBoxes() {
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002")});
        // Not the last ticket, on purpose: a re-read would go to ticket 2, so staying on 1 proves
        // that none took place.
        QVERIFY(servico().locate("ENTRADAN", 1));
        QWidget outra;
        outra.setObjectName("Outra");
        // The other window takes the activation while executa is running, the moment in which the
        // desk must not treat a change of window as a reason to re-read.
        d->executa([&] {
            outra.show();
            ativa(&outra);
            Prompt::queueAnswer(Prompt::Answer::Ok);
            d->BtnReimprimeClick();
        });
        outra.close();
        ativa(d);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(Prompt::asked().size(), 1);
        // The box names the desk as its window even though Outra was the active one when it was
        // raised.
        QCOMPARE(Prompt::asked().first().janela, QStringLiteral("FLancamento"));
    }

    void deletionRefused_data() {
        QTest::addColumn<bool>("cancela");
        QTest::addColumn<QStringList>("esperado");
        const QString pergunta = QStringLiteral("Deseja excluir esta entrada?\rEntrada Nº 1 - Placa AAA0001");
        QTest::addRow("reason dialog cancelled") << true << QStringList{pergunta};
        QTest::addRow("empty reason")
            << false
            << QStringList{pergunta, "É necessário digitar uma justificativa para Excluir o Registro."};
    }
    void deletionRefused() {
        QFETCH(bool, cancela);
        QFETCH(QStringList, esperado);
        abre({ticket(1, "AAA0001"), "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, VALOR) VALUES (1, 1, 5)"});
        Prompt::queueAnswer(Prompt::Answer::Yes);
        if (cancela) {
            Prompt::queueInputCancel();
        } else {
            Prompt::queueInput(QString());
            Prompt::queueAnswer(Prompt::Answer::Ok);
        }
        tecla(Qt::Key_F7);
        QStringList vistos = mensagens();
        vistos.removeAll(QStringLiteral("Digite o Motivo da exclusão do Registro."));
        QCOMPARE(vistos, esperado);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBEXCLUSOES"), 0);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
    }

    // What goes with a deleted ticket and what keeps it: an open receipt and an unpaid charge go in the
    // same command (the log names the charge); a receipt already in a cash closing, or a charge paid,
    // refuse the deletion naming why.
    void deletionKeepsTheLedger_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("recusa");        // empty: deleted
        QTest::addColumn<QString>("justificativa"); // the log's text when deleted
        const QString t7 = ticket(7, "ZZZ0007", "CIVIC", "2026-12-14");
        const QString t6 = ticket(6, "AAA0006", "GOL", "2026-12-14");
        const QString total = QStringLiteral("UPDATE TBSERVICO SET TOTAL = 12.50 WHERE ENTRADAN = 7");
        const QString recebido6 =
            "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, VALOR, FECHADO, CODCAIXA) "
            "VALUES (2, 6, '2026-12-14', 'Particular', 10, %1)";
        const QString recebido7 =
            "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, VALOR, FECHADO, CODCAIXA) "
            "VALUES (1, 7, '2026-12-14', 'Particular', 12.50, %1)";
        const QString caixa =
            "INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (1, '2026-12-14 19:00:00', 22.50)";
        QTest::addRow("open receipt goes with its ticket")
            << QStringList{t6, t7, total, recebido6.arg("NULL, NULL"), recebido7.arg("NULL, NULL")}
            << QString() << "placa digitada errada";
        QTest::addRow("receipt in a closing")
            << QStringList{t6, t7, total, caixa, recebido6.arg("'S', 1"), recebido7.arg("'S', 1")}
            << "Esta entrada não pode ser excluída: o seu recebimento (R$ 12,50) está no fechamento de caixa "
               "nº 1, "
               "de 14/12/2026."
            << QString();
        QTest::addRow("receipt closed before closings named their receipts")
            << QStringList{t6, t7, total, caixa, recebido6.arg("'S', NULL"), recebido7.arg("'S', NULL")}
            << "Esta entrada não pode ser excluída: o seu recebimento (R$ 12,50) está no fechamento de caixa "
               "nº 1, "
               "de 14/12/2026."
            << QString();
        const QStringList convenio{
            "INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (1, 'ACME')",
            t6,
            recebido6.arg("NULL, NULL"),
            ticket(7, "ZZZ0007", "CIVIC", "2026-12-14", "C"),
            total,
            "UPDATE TBSERVICO SET CONVENIO = 'ACME', CODCLIENTE = 1 WHERE ENTRADAN = 7"};
        const QString cobranca =
            "INSERT INTO TBRECEBER (CODIGO, CODCLIENTE, FANTASIA, ENTRADAN, TOTAL, SITUACAO, DATA) "
            "VALUES (4, 1, 'ACME', 7, 12.50, %1, '2026-12-14')";
        QTest::addRow("unpaid charge goes with its ticket")
            << convenio + QStringList{cobranca.arg("NULL")} << QString()
            << "placa digitada errada\r\nCobrança de convênio não paga excluída com a entrada: nº 4 (R$ "
               "12,50)";
        QTest::addRow("paid charge") << convenio + QStringList{cobranca.arg("'OK'")}
                                     << "Esta entrada não pode ser excluída: a sua cobrança de convênio nº 4 "
                                        "(R$ 12,50) já foi recebida."
                                     << QString();
    }
    void deletionKeepsTheLedger() {
        QFETCH(QStringList, linhas);
        QFETCH(QString, recusa);
        QFETCH(QString, justificativa);
        abre(linhas);
        mostraSelecao();
        clica(d, "RadioTodos");
        QVERIFY(servico().locate("ENTRADAN", 7));
        const QString pergunta =
            "Deseja excluir esta entrada?\rEntrada Nº 7 - Placa " + servico().text("PLACA");
        const qint64 antes =
            conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS") + conta(*m, "SELECT COUNT(*) FROM TBRECEBER");
        Prompt::queueAnswer(Prompt::Answer::Yes);
        if (recusa.isEmpty())
            Prompt::queueInput(QStringLiteral("placa digitada errada"));
        else
            Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F7);
        m->db().rollback(); // what was committed
        if (!recusa.isEmpty()) {
            QCOMPARE(mensagens(), (QStringList{pergunta, recusa}));
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 7"), 1);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBEXCLUSOES"), 0);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS") +
                         conta(*m, "SELECT COUNT(*) FROM TBRECEBER"),
                     antes);
        } else {
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 7"), 0);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 7"), 0);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBER WHERE ENTRADAN = 7"), 0);
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 6"), 1);
            QCOMPARE(m->db().scalar("SELECT JUSTIFICATIVA FROM TBEXCLUSOES WHERE ENTRADAN = 7").toString(),
                     justificativa);
        }
        const QVector<tools::Violacao> v = tools::verificaBanco(m->db());
        QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));
    }

    void deletionAuditedAndReceiptRemoved() {
        abre({ticket(6, "AAA0006"), ticket(7, "ZZZ0007", "CIVIC"),
              "UPDATE TBSERVICO SET TOTAL = 12.50 WHERE ENTRADAN = 7",
              "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, VALOR) VALUES (2, 7, 12.50)",
              "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, VALOR) VALUES (3, 6, 4)"});
        // The cash closing left its condition on the receipts: open ones only.
        m->TBRecebimentos->setFilter("Fechado is null");
        m->TBRecebimentos->setFiltered(true);
        // Found by its exit number, then deleted.
        d->tela().edt_NumSaida->setFocus();
        digita("7");
        QCOMPARE(servico().integer("ENTRADAN"), 7);

        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueInput(QStringLiteral("placa digitada errada"));
        tecla(Qt::Key_F7);
        const auto pedidos = Prompt::asked();
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(pedidos[0].title, QStringLiteral("Confirme"));
        QCOMPARE(pedidos[0].buttons, Prompt::Buttons::YesNo);
        QCOMPARE(pedidos[1].kind, QStringLiteral("input"));
        QCOMPARE(pedidos[1].title, QStringLiteral("Motivo da exclusão"));
        QCOMPARE(pedidos[1].text, QStringLiteral("Digite o Motivo da exclusão do Registro."));

        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 7"), 0);
        QCOMPARE(conta(*m,
                       "SELECT COUNT(*) FROM TBEXCLUSOES WHERE CODIGO = 1 AND ENTRADAN = 7 AND DATAEXCLUSAO "
                       "= '2026-12-14' "
                       "AND HORAEXCLUSAO = '09:15:30' AND VALOR = 12.50 AND VEICULO = 'CIVIC' AND PLACA = "
                       "'ZZZ0007'"),
                 1);
        QCOMPARE(m->db().scalar("SELECT JUSTIFICATIVA FROM TBEXCLUSOES").toString(),
                 QStringLiteral("placa digitada errada"));
        // The ticket's receipt goes, though the closing's condition hid nothing of it.
        QCOMPARE(
            m->db()
                .scalar("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM TBRECEBIMENTOS ORDER BY CODIGO)")
                .toString(),
            QStringLiteral("3"));
        QVERIFY(m->TBRecebimentos->filtered());
        QCOMPARE(m->TBRecebimentos->filter(), QStringLiteral("Fechado is null"));

        QCOMPARE(servico().integer("ENTRADAN"), 6); // the last ticket
        QCOMPARE(foco(), d->tela().edt_NumSaida);
        QCOMPARE(d->tela().edt_NumSaida->text(), QString()); // ready for the next number
        QVERIFY(!d->tela().btngravar->isEnabled() && !d->tela().btncancelar->isEnabled());

        // The deleted number is never given again: the log keeps it.
        tecla(Qt::Key_F2);
        QCOMPARE(servico().integer("ENTRADAN"), 8);
        d->tela().btncancelar->click();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueInput(QStringLiteral(" "));
        d->tela().BtnDeleta->click();
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBEXCLUSOES WHERE CODIGO = 2 AND ENTRADAN = 6 AND VALOR IS NULL AND "
                  "PLACA = 'AAA0006'"),
            1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        tecla(Qt::Key_F2);
        QCOMPARE(servico().integer("ENTRADAN"), 8);
        d->tela().btncancelar->click();

        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F7);
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Nenhum Registro a ser excluído.")});
    }

    // The rule checks again inside its command: a receipt the other booth closed after the first
    // check keeps the ticket, and what the rule had already written is rolled back with the command.
    void deletionRefusedWhenTheCashClosedMeanwhile() {
        abre({ticket(7, "ZZZ0007"), "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, VALOR) VALUES (1, 7, 3)",
              "INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, VALOR) VALUES (2, 7, 4)"});
        QVERIFY(servico().locate("ENTRADAN", 7));
        QCOMPARE(desk::recusaExclusao(m->db(), 7), QString());
        m->db().executeImmediate("UPDATE TBRECEBIMENTOS SET FECHADO = 'S' WHERE CODIGO = 2");
        m->db().commit();
        QString recusa;
        QVERIFY_THROWS_EXCEPTION(Abort, m_servicos->comando([&] {
            recusa = desk::excluiEntrada(*m, "motivo", m_servicos->agora());
            if (!recusa.isEmpty())
                throw Abort();
        }));
        QCOMPARE(recusa,
                 QStringLiteral("Esta entrada não pode ser excluída: o seu recebimento (R$ 4,00) já foi "
                                "fechado no caixa."));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 7"), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 7"), 2);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBEXCLUSOES"), 0);
    }

    // A ticket deleted by any other way than the rule (no reason, no log) is refused by its dataset.
    void deletionOutsideTheRuleRefused() {
        abre({ticket(6, "AAA0006"), ticket(7, "ZZZ0007")});
        QVERIFY(servico().locate("ENTRADAN", 7));
        QVERIFY_THROWS_EXCEPTION(Error, m_servicos->comando([this] { servico().remove(); }));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 7"), 1);
        QCOMPARE(servico().integer("ENTRADAN"), 7);
    }

    void oneClockReadingPerMoment() {
        abre({ticket(1, "AAA0001")});
        // A second before midnight, on a clock that ticks between two readings.
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
        TestClock::setTick(1);
        tecla(Qt::Key_F2);
        QCOMPARE(servico().value("DATAENTRADA").toDate(), QDate(2026, 12, 14));
        QCOMPARE(servico().value("HORAENTRADA").toTime(), QTime(23, 59, 59));
        d->tela().btncancelar->click();

        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueInput(QStringLiteral("duplicado"));
        tecla(Qt::Key_F7);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBEXCLUSOES WHERE DATAEXCLUSAO = '2026-12-14' AND "
                           "HORAEXCLUSAO = '23:59:59'"),
                 1);
    }

    // A correction the attendant sees saved by a move is committed: a crash afterwards keeps it.
    void correctionSavedByAMoveSurvivesACrash_data() {
        QTest::addColumn<int>("tecla"); // 0: a click on "Todos"
        QTest::addRow("F2, a new ticket") << int(Qt::Key_F2);
        QTest::addRow("Home") << int(Qt::Key_Home);
        QTest::addRow("PgUp") << int(Qt::Key_PageUp);
        QTest::addRow("PgDn") << int(Qt::Key_PageDown);
        QTest::addRow("End") << int(Qt::Key_End);
        QTest::addRow("the parked/all choice") << 0;
    }
    void correctionSavedByAMoveSurvivesACrash() {
        QFETCH(int, tecla);
        abre({ticket(1, "AAA0001"), ticket(2, "BBB0002"), ticket(3, "CCC0003")});
        QVERIFY(servico().locate("ENTRADAN", 2));
        d->tela().EditDesconto->setFocus();
        digita("2");
        QCOMPARE(servico().state(), DsState::Edit);
        if (tecla)
            this->tecla(Qt::Key(tecla));
        else
            clica(d, "RadioTodos");
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QVERIFY(!d->tela().btngravar->isEnabled() || servico().state() == DsState::Insert);
        m->db().rollback(); // what a crash leaves
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND DESCONTO = 2"), 1);
    }

    void newTicketFromTheMakeBox() {
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        digita("new1234");
        tecla(Qt::Key_Return);
        digita("gol"); // still in the make box, not yet written to the ticket
        tecla(Qt::Key_F2);
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(servico().integer("ENTRADAN"), 3);
        m->db().rollback();
        QCOMPARE(conta(*m,
                       "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND PLACA = 'NEW1234' AND VEICULO "
                       "= 'GOL'"),
                 1);
    }

    void programNotClosedWhileTicketTyped_data() {
        QTest::addColumn<QString>("acao"); // empty: the window's close box
        QTest::addRow("Sistema, Sair") << "Sair1";
        QTest::addRow("Sair on the menu bar") << "Sair2";
        QTest::addRow("close box") << "";
    }
    void programNotClosedWhileTicketTyped() {
        QFETCH(QString, acao);
        QApplication::setQuitOnLastWindowClosed(false);
        abre({ticket(1, "AAA0001")});
        m_principal->show();
        ativa(d);
        tecla(Qt::Key_F2);
        digita("abc");
        auto fecha = [&] {
            if (acao.isEmpty())
                m_principal->close();
            else
                m_principal->action(acao)->trigger();
        };
        Prompt::queueAnswer(Prompt::Answer::Ok);
        fecha();
        QCOMPARE(mensagens(), QStringList{"Você deverá gravar ou cancelar, para sair"});
        QVERIFY(m_principal->isVisible());
        QVERIFY(d->isVisible());
        QCOMPARE(servico().state(), DsState::Insert);
        QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("ABC"));

        d->tela().btncancelar->click();
        Prompt::queueAnswer(Prompt::Answer::Yes);
        fecha();
        QVERIFY(!m_principal->isVisible());
        QCOMPARE(mensagens(),
                 QStringList({"Você deverá gravar ou cancelar, para sair", "Fechar o programa?"}));
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void terminationSavesOrDrops_data() {
        QTest::addColumn<QString>("placa");
        QTest::addColumn<QString>("marca");
        QTest::addColumn<bool>("grava");
        QTest::addRow("complete, the make still in its box") << "NEW1234"
                                                             << "GOL" << true;
        QTest::addRow("without make") << "NEW1234"
                                      << "" << false;
        QTest::addRow("without plate") << ""
                                       << "GOL" << false;
    }
    void terminationSavesOrDrops() {
        QFETCH(QString, placa);
        QFETCH(QString, marca);
        QFETCH(bool, grava);
        abre({ticket(1, "AAA0001")});
        tecla(Qt::Key_F2);
        digita(placa);
        d->tela().EditVeiculo->setFocus();
        digita(marca);
        m_servicos->encerramento();
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QCOMPARE(servico().state(), DsState::Browse);
        QVERIFY(d->close()); // nothing left to refuse the end of the program
        m->db().rollback();
        QCOMPARE(conta(*m,
                       "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 2 AND PLACA = 'NEW1234' AND VEICULO "
                       "= 'GOL'"),
                 grava ? 1 : 0);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), grava ? 2 : 1);
    }

    // A window stays above its transient parent, so a click on the main window does not hide the
    // desk.
    void deskStaysInFrontOfTheMainWindow() {
        abre();
        m_principal->show();
        QVERIFY(d->windowHandle());
        QCOMPARE(d->windowHandle()->transientParent(), m_principal->windowHandle());
    }

    void eachAltLetterHasOneControl() {
        abre({ticket(1, "AAA0001")});
        // Two controls with the same Alt letter would make the key move between them instead of
        // pressing one, so the list of repeats must be empty.
        QCOMPARE(teste::aceleradoresRepetidos(d), QStringList{});
        QCOMPARE(d->tela().LbSaida->text(), QStringLiteral("Nº Lançamento para Sai&r: (F1)"));
        QTest::keyClick(d, Qt::Key_S, Qt::AltModifier); // presses Sair
        QTRY_VERIFY(!d->isVisible());
    }

    // The main menu's letters work from the desk, and the desk is the window in use again, with its
    // focus, after a window of the menu closes, after the menu closes and when the main window is
    // clicked.
    void mainMenuFromTheDesk() {
        abre({ticket(1, "AAA0001")});
        m_principal->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_principal.get()));
        QTRY_VERIFY(d->isActiveWindow());
        QMenuBar* barra = m_principal->menuBar();
        QStringList letras;
        for (QAction* a : barra->actions())
            letras << QString(teste::letraAceleradora(a->text()));
        QCOMPARE(letras, (QStringList{"m", "l", "t", "o", "a", "i"})); // every top item has one
        // Desk and menu bar are checked together, since both answer to Alt while the desk is in
        // use.
        QCOMPARE(teste::aceleradoresRepetidos(d, barra->actions()), QStringList{});

        tecla(Qt::Key_F9);
        QCOMPARE(foco(), d->tela().Edit1);
        // A modal window of the menu (the cash window's place), opened with Alt+A from the desk.
        int aberta = 0;
        m_servicos->registra(Servicos::Janela::Caixa, [&] {
            aberta = 1;
            QDialog janela(m_principal.get());
            // Queued before exec because exec does not return until the window is closed; the
            // timer runs inside its event loop and ends it.
            QTimer::singleShot(0, &janela, [&] {
                if (QTest::qWaitForWindowActive(&janela))
                    aberta = 2;
                janela.reject();
            });
            janela.exec();
        });
        QTest::keyClick(foco(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(aberta, 2);
        m_principal->activateWindow(); // as the system hands the front to the owner of a closed window
        QTRY_VERIFY(d->isActiveWindow());
        QCOMPARE(foco(), d->tela().Edit1);

        // Alt+M opens "Sistema" over the desk; Esc closes it and the desk is in use again.
        QTest::keyClick(foco(), Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget(), m_principal->action("Sistema1")->menu());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        m_principal->activateWindow();
        QTRY_VERIFY(d->isActiveWindow());
        QCOMPARE(foco(), d->tela().Edit1);

        // Alt+L (Lançamentos) brings the desk back once closed; the desk's own letters stay its own.
        m_servicos->registra(Servicos::Janela::Lancamentos, [this] {
            d->show();
            d->raise();
            d->activateWindow();
        });
        tecla(Qt::Key_F12);
        QTRY_VERIFY(!d->isVisible());
        m_principal->activateWindow();
        QTRY_VERIFY(m_principal->isActiveWindow());
        // Sent to the main window, as the desk is hidden and can pass nothing on.
        QTest::keyClick(m_principal.get(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(d->isVisible() && d->isActiveWindow());
        QVERIFY(Prompt::asked().isEmpty());

        // Sair from the desk asks first: Alt+I was the desk's reprint letter.
        Prompt::queueAnswer(Prompt::Answer::No);
        QTest::keyClick(foco(), Qt::Key_I, Qt::AltModifier);
        QCOMPARE(Prompt::asked().size(), 1);
        QCOMPARE(Prompt::asked().last().text, QStringLiteral("Fechar o programa?"));
        QVERIFY(m_principal->isVisible() && d->isVisible());
    }

    // The client table has a rule of its own: the trade name cannot be emptied. A post that breaks
    // it is refused with a box and leaves the record in edit.
    void clientRules() {
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOME, NOMEFANTASIA) VALUES (1, 'Um Ltda', 'UM')",
              "INSERT INTO TBCLIENTE (CODCLIENTE, NOME, NOMEFANTASIA) VALUES (2, 'Dois Ltda', 'DOIS')"});
        Table& c = *m->TBCliente;
        QVERIFY(c.active());
        QCOMPARE(c.integer("CODCLIENTE"), 2); // opening goes to the highest code
        c.edit();
        // NOMEFANTASIA is emptied while NOME keeps its text, so the refusal is due to the first
        // alone.
        c.setValue("NOMEFANTASIA", QString());
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QVERIFY(!d->executa([&] { c.post(); }));
        QCOMPARE(mensagens(), QStringList{QStringLiteral("O Campo Nome não pode ser nulo.")});
        QCOMPARE(c.state(), DsState::Edit);
        QCOMPARE(c.text("NOME"), QStringLiteral("Dois Ltda"));
    }
};

// Supplies main with a QApplication. The moc include has to follow because a class with Q_OBJECT
// defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestLancamento)
#include "test_lancamento.moc"
