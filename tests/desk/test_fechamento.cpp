/*
 * Drives the desk window with real key presses and clicks against a fresh database folder per
 * test, then checks closing and entry of tickets in the tables, the bytes on the printer line and
 * the prompts asked. Each test seeds tickets through abre, queues the prompt answers, and only
 * then triggers the command, because the answers have to be waiting when the prompt comes up. The
 * clock is fixed, so durations and charges are exact. The table, the window and the database
 * connection are shared by the helpers, and the current record of the table decides which ticket a
 * command acts on.
 */
#include "app/principal.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/paths.h"
#include "desk/dialogoimp.h"
#include "desk/lancamento.h"
#include "desk/regras.h"
#include "printing/receipt_printer.h"
#include "support/balcao.h"
#include "support/pty.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;

namespace {

// The price row behind the sums below: washes 15, 20 and 25, wax 10, motor 12, first hour 5,
// further hour 2. Weekend and holiday rates differ from these, so a charge taken from the wrong
// group would change the totals.
const QString kValores = QStringLiteral(
    "INSERT INTO TBVALOR (NOME, ENDERECO, FONE, EMAIL, COMENTARIO2, VRINTERNA, VREXTERNA, VRCOMPLETA, VRCERA, "
    "VRMOTOR, VRHORA, VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, VRHORAFIMDESEMANA, VRHORAFIMDESEMANAFRACAO, "
    "QTDHORAINICIALFINALSEMANA, VRHORAFERIADO, VRHORAFERIADOFRACAO, QTDHORAINICIALFERIADO, TIPODIA) VALUES "
    "('ESTACIONAMENTO CENTRAL', 'RUA A, 1', '5555-0101', 'a@b.c', 'Volte sempre', 15, 20, 25, 10, 12, 5, 30, 2, 1, "
    "8, 3, 2, 10, 4, 3, 'U')");

// The entry moment is fixed at 08:00:30 on 14/12/2026. `extra` is a single COLUMN=value pair,
// pasted into the SQL as it stands, so a text value must bring its own quotes.
QString ticket(int n, const QString& placa, const QString& tipo, const QString& extra = {}) {
    // With "VRTERCEIRO=12.50", %4 becomes ", VRTERCEIRO" in the column list and %5 becomes ",
    // 12.50" in the values. An empty `extra` leaves both blank, which keeps the two lists the same
    // length.
    return QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
                          "HORAENTRADA%4) VALUES (%1, '%2', 'GOL', '%3', 'H', 'Particular', '2026-12-14', '08:00:30'%5)")
        .arg(n)
        .arg(placa, tipo, extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section('=', 0, 0),
             extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section('=', 1));
}

// Null when no window of the program has the focus, which is why abre waits for the desk to become
// active.
QWidget* foco() { return QApplication::focusWidget(); }

} // namespace

class TestFechamento : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once in initTestCase and handed to each abre as the starting point of its database.
    QString m_modelo;
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    // Not owned here: abreBalcao returns it, and cleanup clears it once the main window has been
    // destroyed.
    TFLancamento* d = nullptr;
    std::unique_ptr<Pty> m_pty;

    // `linhas` are SQL statements placed after the price row, in the order given, so a later one
    // may update a ticket that an earlier one inserted.
    void abre(const QStringList& linhas) {
        m_pty = std::make_unique<Pty>();
        // The counter gives each opening its own folder, so no test sees the tickets or receipt
        // numbers of another.
        d = teste::abreBalcao(m_modelo, m_dir.filePath(QString::number(++m_n)), QStringList{kValores} + linhas,
                              m_pty->path(), m, m_servicos, m_principal);
        QVERIFY(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }
    // The same table the desk works on: a locate here changes the ticket that F4, F5 and the
    // buttons act on, and its state shows whether the desk has an edit pending.
    Table& servico() { return *m->TBServico; }
    // Asks the database by SQL instead of reading the table's current record, so a check does not
    // depend on the list's filter or position.
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    qint64 conta(const QString& sql) { return campo(sql).toLongLong(); }
    QStringList mensagens() {
        QStringList out;
        for (const Prompt::Asked& a : Prompt::asked())
            out << a.text;
        return out;
    }
    // Sends the key to whichever widget has the focus, as at a real desk, so the shortcut has to
    // work from there.
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    // Fecha on a ticket, answering Sim; `depois` answers what follows.
    void fecha(qint64 entradaN, const QList<Prompt::Answer>& depois = {}) {
        // F5 closes the current ticket, so the table must stand on it first.
        QVERIFY(servico().locate("ENTRADAN", entradaN));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        for (Prompt::Answer a : depois)
            Prompt::queueAnswer(a);
        tecla(Qt::Key_F5);
    }
    // Answers the receipt dialog as soon as it shows.
    void respondeDialogo(bool imprime) {
        // Call this before the click that opens the dialog: the dialog is modal and holds that
        // click until it is answered, so the zero timer has to fire inside the dialog's own event
        // loop. Button1 prints, Button2 declines.
        QTimer::singleShot(0, this, [imprime] {
            auto* dlg = qobject_cast<desk::TFDialogoImp*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Deseja Imprimir Recibo?"));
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
        // With the 08:00:30 entry of ticket(), this makes a stay of 2:04:40, which counts as 124
        // whole minutes.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)));
    }
    void cleanup() {
        m_principal.reset();
        d = nullptr;
        m.reset();
        m_pty.reset();
        Clock::reset();
        // Prompts recorded since the last Prompt::clear are searched for this marker, and finding
        // it fails the test that has just run, even if its own checks passed.
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    void privateClosingWritesReceiptAndPrints() {
        // The receipt numbered 41 makes the closing's number predictable: the new one must be 42,
        // one past the highest.
        abre({ticket(1, "ABC1234", "P", "VRTERCEIRO=12.50"),
              "INSERT INTO TBRECEBIMENTOS (CODIGO, VALOR) VALUES (41, 1)"});
        fecha(1);
        QCOMPARE(mensagens(), QStringList{"Deseja registrar Fechamento?"});
        // 08:00:30 to 10:05:10: 124 minutes, one further hour over the first.
        QCOMPARE(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").toDate(), QDate(2026, 12, 14));
        QCOMPARE(campo("SELECT HORASAIDA FROM TBSERVICO WHERE ENTRADAN = 1").toTime(), QTime(10, 5, 10));
        // The quantity is written as hours and minutes, not as a decimal fraction: 124 minutes is
        // 2.04, hence 204 cents.
        QCOMPARE(campo("SELECT QTDHORA FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 204);
        QCOMPARE(campo("SELECT VRHORA FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 700);
        // 5 for the first hour plus 2 for one further hour is 7.00; the third-party 12.50 brings
        // it to 19.50. The four minutes past the second hour add nothing.
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 1950);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODIGO = 42 AND ENTRADAN = 1 AND "
                       "DATA = '2026-12-14 00:00:00' AND CLIENTE = 'Particular' AND NATUREZA = 'Particular' AND "
                       "VALOR = 19.50 AND FECHADO IS NULL"),
                 1);
        const QByteArray cupom = m_pty->available();
        QVERIFY(cupom.startsWith("\x1b@\x0f"));
        // Compared as raw bytes, so the labels are expected without accents, and the amounts with
        // a decimal comma.
        for (const char* linha : {"COMPROVANTE DE PAGAMENTO", "  Tipo Cliente: Particular\n",
                                  "  Data Saida:   14/12/2026 as 10:05:10\n", "  Permanencia:  2:04 hs\n",
                                  "  Terceiro:          R$ 12,50\n", "  Hora:              R$ 7,00\n",
                                  "  \x1b\x0e\x0fTotal: R$ 19,50\x1b\x14\n", "  Volte sempre\n"})
            QVERIFY2(cupom.contains(linha), linha);
        // Committed, the list on every ticket, the closed one current and the cash box ready.
        QCOMPARE(d->RadioGroup2Index(), 1);
        // A closed ticket has no place in the parked list, so it can be current only because the
        // list has switched to all tickets.
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(foco(), d->EditDinheiro);
        QVERIFY(!d->btngravar->isEnabled() && !d->btncancelar->isEnabled());

        // The box drops the letter and the point as they are typed, leaving 50.
        QTest::keyClicks(d->EditDinheiro, "5a0.");
        QCOMPARE(d->EditDinheiro->text(), QStringLiteral("50"));
        QTest::keyClick(d->EditDinheiro, Qt::Key_Backspace); // does nothing
        QTest::keyClick(d->EditDinheiro, Qt::Key_Return);
        // Change is cash less total: 50 - 19.50 = 30.50. With 10 it goes negative, -9.50, and is
        // shown rather than refused.
        QCOMPARE(d->LBTroco->text(), QStringLiteral("R$   30,50"));
        // Set directly because the box ignores Backspace, so typing would add to the 50 already
        // there.
        d->EditDinheiro->setText("10");
        QTest::keyClick(d->EditDinheiro, Qt::Key_Return);
        QCOMPARE(d->LBTroco->text(), QStringLiteral("R$   -9,50"));
        tecla(Qt::Key_Tab); // leaving the box readies the next vehicle
        QVERIFY(d->EditDinheiro->text().isEmpty() && d->LBTroco->text().isEmpty());
        QCOMPARE(foco(), d->edt_NumSaida);
    }

    void answeringNoChangesNothing() {
        abre({ticket(1, "ABC1234", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::No);
        tecla(Qt::Key_F5);
        // Browse shows that declining leaves no half-made edit on the ticket.
        QCOMPARE(servico().state(), DsState::Browse);
        QVERIFY(servico().isNull("DATASAIDA"));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        QVERIFY(m_pty->available().isEmpty());
    }

    void closedTicketIsNotClosedAgain() {
        abre({ticket(1, "ABC1234", "P")});
        fecha(1);
        Prompt::clear();
        // One answer is enough: on a ticket this desk already knows is closed, the refusal comes
        // without the confirmation question before it.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->BtnFechar->click();
        QCOMPARE(mensagens(),
                 QStringList{"Esta conta já foi fechada.\rAbra uma nova conta para efetuar a transação."});
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
        // The entry command refuses it the same way.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        d->btnimprimir->click();
        QCOMPARE(Prompt::asked().last().title, QStringLiteral("Conta já fechada."));
    }

    void agreementClosingWritesTheReceivable() {
        // Order matters: the UPDATE has no WHERE and relies on the one ticket inserted just before
        // it.
        abre({"INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (3, 'ACME')",
              ticket(1, "ABC1234", "C", "VRCERA=10"),
              "UPDATE TBSERVICO SET CONVENIO = 'ACME', CODCLIENTE = 3, DESCONTO = 1"});
        fecha(1);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS"), 0);
        // The receivable must repeat the ticket's own columns, hence the join. ITENS is null on
        // this ticket, and a plain = would then reject the row. The total is 7 of parking plus 10
        // of wax less 1 of discount, 16.
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBER R JOIN TBSERVICO S ON S.ENTRADAN = R.ENTRADAN WHERE "
                       "R.CODIGO = 1 AND R.SITUACAO IS NULL AND R.DATA = '2026-12-14' AND R.CODCLIENTE = 3 AND "
                       "R.FANTASIA = 'ACME' AND R.VEICULO = S.VEICULO AND R.PLACA = S.PLACA AND "
                       "R.ITENS IS NOT DISTINCT FROM S.ITENS AND R.DATAENTRADA = S.DATAENTRADA AND "
                       "R.HORAENTRADA = S.HORAENTRADA AND R.DATASAIDA = S.DATASAIDA AND R.HORASAIDA = S.HORASAIDA AND "
                       "R.VRHORA = S.VRHORA AND R.VRCERA = S.VRCERA AND R.QTDHORA = S.QTDHORA AND "
                       "R.SUBTOTAL = S.SUBTOTAL AND R.DESCONTO = S.DESCONTO AND R.TOTAL = S.TOTAL AND R.TOTAL = 16"),
                 1);
        QVERIFY(m_pty->available().contains("  Convenio:     ACME\n"));
    }

    void agreementWithoutClientIsRefused_data() {
        // In both rows CODCLIENTE stays null; just the agreement name differs, and neither name
        // may pass for a chosen client.
        QTest::addColumn<QString>("convenio");
        QTest::addRow("private placeholder") << "Particular";
        QTest::addRow("client never chosen") << "Convenio";
    }
    void agreementWithoutClientIsRefused() {
        QFETCH(QString, convenio);
        abre({ticket(1, "ABC1234", "C"), QStringLiteral("UPDATE TBSERVICO SET CONVENIO = '%1'").arg(convenio)});
        // Yes confirms the closing, then Ok dismisses the refusal that follows it.
        fecha(1, {Prompt::Answer::Ok});
        QCOMPARE(mensagens().last(), QStringLiteral("Selecione o Cliente, antes de Fechar."));
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBER"), 0);
        QCOMPARE(servico().state(), DsState::Edit); // computed, not saved: choose the client or cancel
        QVERIFY(!servico().isNull("TOTAL"));
        QVERIFY(m_pty->available().isEmpty());
    }

    void prepaidEntryAndClosings_data() {
        QTest::addColumn<QTime>("saida");
        QTest::addColumn<bool>("renova");
        // The paid time ends at 13:00. Leaving at 13:05 still closes without a new ticket, while
        // 15:30 is 150 minutes late and opens one.
        QTest::addRow("within the paid time, on the due day") << QTime(13, 5) << false;
        QTest::addRow("overdue: renewal ticket") << QTime(15, 30) << true;
    }
    void prepaidEntryAndClosings() {
        QFETCH(QTime, saida);
        QFETCH(bool, renova);
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        abre({ticket(7, "PRE0001", "G", "QTDHORA=3"), "UPDATE TBSERVICO SET HORAENTRADA = '10:00:00'"});
        QVERIFY(servico().locate("ENTRADAN", 7));
        respondeDialogo(true);
        d->btnimprimir->click();
        QCOMPARE(campo("SELECT VENCPAGO FROM TBSERVICO WHERE ENTRADAN = 7").toDate(), QDate(2026, 12, 14));
        // Entry at 10:00 plus the 3 hours bought.
        QCOMPARE(campo("SELECT HORAVENCPAGO FROM TBSERVICO WHERE ENTRADAN = 7").toTime(), QTime(13, 0));
        // Prepaid hours cost the full first-hour rate each, 3 x 5 = 15, not the 5 + 2 + 2 = 9 of a
        // private stay.
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 7").value<Money>().cents(), 1500);
        // Prepaid money is taken at entry, so the receipt row exists before the car leaves.
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODIGO = 1 AND ENTRADAN = 7 AND "
                       "NATUREZA = 'Pré-Pago' AND VALOR = 15"),
                 1);
        const QByteArray recibo = m_pty->available();
        QVERIFY(recibo.contains("COMPROVANTE DE SERVICOS"));
        QVERIFY(recibo.contains("  Tipo Cliente: Pre-Pago\n"));
        QVERIFY(recibo.contains("  Vencimento:  14/12/2026\n"));
        QVERIFY(recibo.contains("  Volte sempre\n")); // the comment picked in the dialog
        QCOMPARE(d->RadioGroup2Index(), 0);
        // Ticket 7 must still be current, since BtnFechar below is clicked without another locate.
        QCOMPARE(servico().integer("ENTRADAN"), 7);

        Prompt::clear();
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), saida));
        // The two paths ask different things: the renewal asks to confirm a closing, the other
        // merely reports success.
        Prompt::queueAnswer(renova ? Prompt::Answer::Yes : Prompt::Answer::Ok);
        d->BtnFechar->click();
        QCOMPARE(campo("SELECT HORASAIDA FROM TBSERVICO WHERE ENTRADAN = 7").toTime(), saida);
        if (!renova) {
            QCOMPARE(mensagens(), QStringList{"Fechamento efetuado com sucesso."});
            QCOMPARE(conta("SELECT COUNT(*) FROM TBSERVICO"), 1);
            // Still the one receipt from the entry: closing in time charges nothing more.
            QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
            return;
        }
        // The extra time, 13:00 to 15:30, is a private ticket closed at once at the working-day rates.
        QCOMPARE(mensagens(), QStringList{"Deseja registrar Fechamento?"});
        // The new ticket takes the next number, 8, and starts where the paid time ended. Its 150
        // minutes are 2.30 in the quantity column and cost 5 + 2 = 7.
        QCOMPARE(conta("SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 8 AND PLACA = 'PRE0001' AND TIPO = 'P' AND "
                       "ESPECIE = 'H' AND DATAENTRADA = '2026-12-14' AND HORAENTRADA = '13:00:00' AND "
                       "HORASAIDA = '15:30:00' AND QTDHORA = 2.30 AND VRHORA = 7 AND TOTAL = 7"),
                 1);
        QCOMPARE(conta("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 8 AND NATUREZA = 'Particular' AND "
                       "VALOR = 7"),
                 1);
        QVERIFY(m_pty->available().contains("COMPROVANTE DE PAGAMENTO"));
    }

    void prepaidWithoutQuantity() {
        abre({ticket(1, "PRE0001", "G")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        // F4 runs the entry routine, which needs QTDHORA to work out the due time; the refusal
        // puts the focus on that field and writes no due date.
        tecla(Qt::Key_F4);
        QCOMPARE(mensagens(), QStringList{"Você precisa especificar a quantidade de horas."});
        QCOMPARE(foco(), d->EditQtdHora);
        QVERIFY(servico().isNull("VENCPAGO"));
        // Closing it before its entry routine is refused too.
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F5);
        QCOMPARE(mensagens().last(), QStringLiteral("Não foi efetuado a rotina de entrada do veículo.\rIsto é "
                                                    "necessário para efetuar o fechamento."));
        QVERIFY(servico().isNull("DATASAIDA"));
    }

    void washItemsAndComplements() {
        abre({ticket(1, "ABC1234", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        d->DBRadioGroup3->setItemIndex(2); // "Completa "
        QCOMPARE(servico().state(), DsState::Edit);
        // Choosing an item copies its price from the price row, 25 here, and puts the ticket in
        // edit without saving it.
        QCOMPARE(servico().value("VRITENS").value<Money>().cents(), 2500);
        QVERIFY(d->CkCera->isEnabled());
        d->CkCera->click();
        QCOMPARE(servico().value("VRCERA").value<Money>().cents(), 1000);
        d->CkCera->click();
        // Unticking clears the price to null, not to zero.
        QVERIFY(servico().isNull("VRCERA"));
        d->DBRadioGroup3->setItemIndex(3); // "Lavação...": the typed price stays
        QCOMPARE(servico().value("VRITENS").value<Money>().cents(), 2500);
        // Item 0 takes its price of 15 from the table again and disables the complements.
        d->DBRadioGroup3->setItemIndex(0);
        QCOMPARE(servico().value("VRITENS").value<Money>().cents(), 1500);
        QVERIFY(!d->CkCera->isEnabled() && !d->CkMotor->isEnabled() && !d->CkServico->isEnabled());
        // A washed car inside 2 h 10 parks free.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 10, 30)));
        // The wash is still unsaved at this point, so F5 has to close and store the pending edit.
        // From 08:00:30 to 10:10:30 is exactly 130 minutes, so the limit itself still parks free.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F5);
        // Free parking leaves the hour charge null, and the total is the wash alone.
        QVERIFY(campo("SELECT VRHORA FROM TBSERVICO WHERE ENTRADAN = 1").isNull());
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 1").value<Money>().cents(), 1500);
    }

    void entryReceipt() {
        // The second ticket gives the list another row to land on, so ending on ticket 1 shows the
        // position was kept.
        abre({ticket(1, "ABC1234", "P"), ticket(2, "XYZ0001", "P")});
        QVERIFY(servico().locate("ENTRADAN", 1));
        Prompt::queueAnswer(Prompt::Answer::No);
        tecla(Qt::Key_F4);
        // Declining must send nothing to the printer; the same key is then pressed again and
        // accepted.
        QVERIFY(m_pty->available().isEmpty());
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F4);
        const QByteArray cupom = m_pty->available();
        QVERIFY(cupom.contains("COMPROVANTE DE ESTACIONAMENTO"));
        QVERIFY(cupom.contains("Entrada n*:  1"));
        QVERIFY(cupom.contains("  Placa:        ABC1234\n"));
        // Back to the parked list, on the same ticket.
        QVERIFY(servico().filtered());
        QCOMPARE(d->DBGrid1->model()->rowCount(), 2);
        QCOMPARE(servico().integer("ENTRADAN"), 1);
        QCOMPARE(foco(), d->edt_NumSaida);
    }
};

// Supplies a main() with the QApplication the widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestFechamento)
#include "test_fechamento.moc"
