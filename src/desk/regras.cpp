/*
 * Attaches the desk's business rules to the ticket and client datasets as event handlers, so they
 * hold whichever window or command moves, saves or deletes a row. instalaRegras does the wiring
 * and the functions before it do the work. Deleting a ticket is the longest path: auditaExclusao
 * checks that its money is still open, asks for a reason, logs the deletion, removes the open
 * money rows and checks again. The other handlers refuse incomplete records and keep the buttons
 * in step with the dataset's state and position.
 */
#include "desk/regras.h"

#include "core/formats.h"
#include "data/colunas.h"
#include "desk/lancamento.h"
#include "ui/guard.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace tarvona::desk {

using data::DsState;
using data::Table;

// A row that is merely being browsed is never reported as incomplete, even when its vehicle or
// plate is null, so old records can still be viewed.
bool RegistroIncompleto(const Table& servico) {
    if (servico.state() != DsState::Insert && servico.state() != DsState::Edit)
        return false;
    return servico.isNull(data::col::VEICULO) || servico.isNull(data::col::PLACA);
}

namespace {

// A ticket whose money is already accounted for stays: a receipt in a cash closing, or a charge the
// client paid. Checked before the reason is asked, and again once its open rows are gone, since the
// other booth may close the cash meanwhile.
void exigeExcluivel(data::Database& db, const QVariant& entrada) {
    // The LEFT JOIN keeps a closed receipt that names no cash closing: it still blocks the
    // deletion, with the closing's columns null.
    data::Statement& r = db.statement(
        QStringLiteral("SELECT FIRST 1 r.VALOR, r.DATA, c.CODIGO, c.DATA FROM TBRECEBIMENTOS r LEFT JOIN "
                       "TBCAIXA c ON c.CODIGO = "
                       "r.CODCAIXA WHERE r.ENTRADAN = ? AND r.FECHADO IS NOT NULL ORDER BY r.CODIGO"));
    r.bind({entrada});
    r.open();
    QVector<QVariant> row;
    const bool fechado = r.fetch(row);
    r.closeCursor();
    if (fechado) {
        const QDate dia = row[1].toDate();
        QVariant numero = row[2], quando = row[3];
        // The day is a half-open range, so closings with a time of day are found too: a receipt of
        // the 5th matches from the 5th at 00:00 up to, but not including, the 6th. With several
        // closings that day the lowest code is shown. When none is found the refusal still
        // happens, without a closing number.
        if (numero.isNull() && dia.isValid()) {
            // Closings made before they named their receipts took the receipts of their own day.
            data::Statement& c = db.statement(QStringLiteral(
                "SELECT FIRST 1 CODIGO, DATA FROM TBCAIXA WHERE DATA >= ? AND DATA < ? ORDER BY CODIGO"));
            c.bind({dia, dia.addDays(1)});
            c.open();
            QVector<QVariant> caixa;
            if (c.fetch(caixa)) {
                numero = caixa[0];
                quando = caixa[1];
            }
            c.closeCursor();
        }
        const QString valor = fmt::currency(row[0].isNull() ? Money() : row[0].value<Money>());
        if (numero.isNull())
            ui::refuse(
                QStringLiteral("Esta entrada não pode ser excluída: o seu recebimento (%1) já foi fechado no "
                               "caixa.")
                    .arg(valor));
        ui::refuse(
            QStringLiteral("Esta entrada não pode ser excluída: o seu recebimento (%1) está no fechamento de "
                           "caixa nº %2, de %3.")
                .arg(valor)
                .arg(numero.toLongLong())
                .arg(fmt::date(quando.toDateTime().date())));
    }
    // A filled SITUACAO means the agreement charge was received, whatever value it holds.
    data::Statement& p =
        db.statement(QStringLiteral("SELECT FIRST 1 CODIGO, TOTAL FROM TBRECEBER WHERE ENTRADAN = ? AND "
                                    "SITUACAO IS NOT NULL ORDER BY CODIGO"));
    p.bind({entrada});
    p.open();
    const bool pago = p.fetch(row);
    p.closeCursor();
    if (pago)
        ui::refuse(
            QStringLiteral("Esta entrada não pode ser excluída: a sua cobrança de convênio nº %1 (%2) já foi "
                           "recebida.")
                .arg(row[0].toLongLong())
                .arg(fmt::currency(row[1].isNull() ? Money() : row[1].value<Money>())));
}

// The unpaid charges of a ticket, for the deletion log; empty when there are none.
QString cobrancasAbertas(data::Database& db, const QVariant& entrada) {
    data::Statement& s = db.statement(QStringLiteral(
        "SELECT CODIGO, TOTAL FROM TBRECEBER WHERE ENTRADAN = ? AND SITUACAO IS NULL ORDER BY CODIGO"));
    s.bind({entrada});
    s.open();
    QStringList partes;
    QVector<QVariant> row;
    while (s.fetch(row))
        partes << QStringLiteral("nº %1 (%2)")
                      .arg(row[0].toLongLong())
                      .arg(fmt::currency(row[1].isNull() ? Money() : row[1].value<Money>()));
    s.closeCursor();
    return partes.join(QStringLiteral(", "));
}

// Runs inside the ticket's delete: the reason is asked first, and a refusal keeps the ticket. The
// ticket's open receipts and unpaid charge go with it.
void auditaExclusao(Servicos& servicos, const Table& servico) {
    data::TModulo& m = servicos.modulo();
    data::Database& db = m.db();
    const QVariant entrada = servico.value(data::col::ENTRADAN);
    // A ticket without a number cannot be matched to receipts or charges, so these checks and the
    // removals below are skipped; the reason is still required and the deletion is still logged.
    if (!entrada.isNull())
        exigeExcluivel(db, entrada);
    QString motivo;
    if (!ui::Prompt::input(QStringLiteral("Motivo da exclusão"), QStringLiteral("Digite o Motivo da exclusão do Registro."),
                           motivo))
        throw Abort();
    // Cancelling the prompt stops the deletion silently, while confirming it empty is answered
    // with a message.
    if (motivo.isEmpty())
        ui::refuse(QStringLiteral("É necessário digitar uma justificativa para Excluir o Registro."));
    QString justificativa = motivo;
    if (!entrada.isNull()) {
        // The charges have to be read before the DELETE below removes them; afterwards this log
        // text is the trace of them left by the deletion.
        const QString cobrancas = cobrancasAbertas(db, entrada);
        if (!cobrancas.isEmpty())
            justificativa +=
                QStringLiteral("\r\nCobrança de convênio não paga excluída com a entrada: ") + cobrancas;
    }

    Table& exclusoes = *m.TBExclusoes;
    const QDateTime agora = servicos.agora();
    ui::sempre(
        [&] {
            exclusoes.open();
            exclusoes.refresh();
            const qint64 codigo = m.proximoCodigo(QStringLiteral("select max(Codigo) as codigo from tbExclusoes"));
            // The log row copies the ticket's number, total, vehicle and plate because the ticket
            // itself is about to go. It is written before the receipts and charges are removed.
            exclusoes.insert();
            exclusoes.setValue(data::col::CODIGO, codigo);
            exclusoes.setValue(data::col::ENTRADAN, entrada);
            exclusoes.setValue(QStringLiteral("DATAEXCLUSAO"), agora.date());
            exclusoes.setValue(QStringLiteral("HORAEXCLUSAO"), agora.time());
            exclusoes.setValue(data::col::VALOR, servico.value(data::col::TOTAL));
            exclusoes.setValue(QStringLiteral("JUSTIFICATIVA"), justificativa);
            exclusoes.setValue(data::col::VEICULO, servico.value(data::col::VEICULO));
            exclusoes.setValue(data::col::PLACA, servico.value(data::col::PLACA));
            exclusoes.post();
        },
        [&] {
            exclusoes.close();
            m.Query1->close();
        });

    // By the ticket's number among all rows, whatever condition another window left on its dataset.
    // Agreement payments carry no entry number: never matched.
    if (entrada.isNull())
        return;
    // The conditions mirror those of exigeExcluivel with the null test reversed, so a row that was
    // closed or paid in the meantime is left in place by these statements.
    for (const char* sql : {"DELETE FROM TBRECEBIMENTOS WHERE ENTRADAN = ? AND FECHADO IS NULL",
                            "DELETE FROM TBRECEBER WHERE ENTRADAN = ? AND SITUACAO IS NULL"}) {
        data::Statement& s = db.statement(QLatin1String(sql));
        s.bind({entrada});
        s.execute();
    }
    // Such a leftover row is found here and the deletion is refused, after the log and the
    // removals have been written. They therefore have to share one transaction with the ticket's
    // delete, to be undone together.
    exigeExcluivel(db, entrada);
}

// Save and cancel exist twice, on the toolbar and on the bottom strip, and both pairs must change
// together.
void gravaCancela(const QPointer<TFLancamento>& desk, bool on) {
    if (!desk)
        return;
    const TelaLancamento& t = desk->tela();
    for (QPushButton* b : {t.btngravar, t.BtGrava, t.btncancelar, t.BtCancela})
        b->setEnabled(on);
}

// On an empty dataset, or on a single row known to be both first and last, the four buttons can
// end up disabled together.
void navegacao(const QPointer<TFLancamento>& desk, const Table& t) {
    if (!desk)
        return;
    const TelaLancamento& tela = desk->tela();
    tela.btnPrimeiro->setEnabled(!t.bof());
    tela.btnVoltar->setEnabled(!t.bof());
    tela.btnAvancar->setEnabled(!t.eof());
    tela.btnUltimo->setEnabled(!t.eof());
}

// The registrations window exists only while it is open.
void habilitaCadastro() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FCadastro"))
            for (const char* nome : {"btngravar", "btncancelar"})
                if (auto* b = w->findChild<QPushButton*>(QLatin1String(nome)))
                    b->setEnabled(true);
}

} // namespace

void instalaRegras(Servicos& servicos, TFLancamento* lancamento) {
    // The handlers are not removed here when the desk window closes, so they hold a QPointer,
    // which turns null once the window is destroyed, and each use tests it. Servicos is held by
    // plain pointer and has to outlive any event of these datasets.
    const QPointer<TFLancamento> desk(lancamento);
    Servicos* s = &servicos;
    data::TModulo& modulo = servicos.modulo();
    Table& servico = *modulo.TBServico;

    servico.beforeDelete.add([s](Table& t) { auditaExclusao(*s, t); });
    // Abort stops the save and leaves the row in edit or insert, so nothing typed is lost.
    // ErroCampo is called for an existing ticket; for a new one the desk just turns to the ticket
    // page.
    servico.beforePost.add([desk](Table& t) {
        if (!RegistroIncompleto(t))
            return;
        if (t.state() == DsState::Edit && desk)
            desk->ErroCampo();
        if (desk)
            desk->tela().PageControl1->setCurrentWidget(desk->tela().TabSheet1);
        throw Abort();
    });
    servico.beforeEdit.add([desk](Table&) { gravaCancela(desk, true); });
    servico.beforeInsert.add([desk](Table&) { gravaCancela(desk, true); });
    servico.afterPost.add([desk](Table&) { gravaCancela(desk, false); });
    // A move posts through the dataset's own check: the ticket then shows as saved, so it is.
    servico.afterPost.add([s](Table&) {
        // Inside a command the confirmation is left to the command. EntraPago, for instance, posts
        // the ticket before writing its receipt: confirming at that point would let one be saved
        // without the other and would release the lock taken by travaTicket.
        if (!s->emComando())
            s->ConfirmaTransacao();
    });
    servico.afterDelete.add([desk](Table& t) {
        gravaCancela(desk, false);
        t.last();
    });
    // Opening the dataset starts with nothing to save, and moves to the last ticket in the
    // dataset's order.
    servico.afterOpen.add([desk](Table& t) {
        gravaCancela(desk, false);
        t.last();
    });
    // First and previous are disabled at the beginning, next and last at the end, and this is
    // recomputed at each scroll event.
    servico.afterScroll.add([desk](Table& t) { navegacao(desk, t); });

    Table& cliente = *modulo.TBCliente;
    cliente.afterOpen.add([](Table& t) {
        t.refresh();
        t.last();
    });
    // Starting to edit a client enables save and cancel in the registrations window, the
    // counterpart of what gravaCancela does for the desk.
    cliente.beforeEdit.add([](Table&) { habilitaCadastro(); });
    cliente.beforePost.add([](Table& t) {
        if (t.isNull(QStringLiteral("NOMEFANTASIA")))
            ui::refuse(QStringLiteral("O Campo Nome não pode ser nulo."));
    });
}

} // namespace tarvona::desk
