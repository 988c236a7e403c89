#include "desk/regras.h"

#include "core/clock.h"
#include "desk/lancamento.h"
#include "ui/guard.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace tarvona::desk {

using data::DsState;
using data::Table;

bool RegistroIncompleto(const Table& servico) {
    if (servico.state() != DsState::Insert && servico.state() != DsState::Edit)
        return false;
    return servico.isNull(QStringLiteral("VEICULO")) || servico.isNull(QStringLiteral("PLACA"));
}

namespace {

// Runs inside the ticket's delete: the reason is asked first, and a refusal keeps the ticket.
void auditaExclusao(data::TModulo& m, const Table& servico) {
    QString motivo;
    if (!ui::Prompt::input(QStringLiteral("Motivo da exclusão"), QStringLiteral("Digite o Motivo da exclusão do Registro."),
                           motivo))
        throw Abort();
    if (motivo.isEmpty())
        ui::refuse(QStringLiteral("É necessário digitar uma justificativa para Excluir o Registro."));

    Table& exclusoes = *m.TBExclusoes;
    {
        const auto fecha = qScopeGuard([&] {
            exclusoes.close();
            m.Query1->close();
        });
        exclusoes.open();
        exclusoes.refresh();
        const qint64 codigo = m.proximoCodigo(QStringLiteral("select max(Codigo) as codigo from tbExclusoes"));
        exclusoes.insert();
        exclusoes.setValue(QStringLiteral("CODIGO"), codigo);
        exclusoes.setValue(QStringLiteral("DATAEXCLUSAO"), Clock::today());
        exclusoes.setValue(QStringLiteral("HORAEXCLUSAO"), Clock::time());
        exclusoes.setValue(QStringLiteral("VALOR"), servico.value(QStringLiteral("TOTAL")));
        exclusoes.setValue(QStringLiteral("JUSTIFICATIVA"), motivo);
        exclusoes.setValue(QStringLiteral("VEICULO"), servico.value(QStringLiteral("VEICULO")));
        exclusoes.setValue(QStringLiteral("PLACA"), servico.value(QStringLiteral("PLACA")));
        exclusoes.post();
    }

    // The ticket's receipt is looked for among all receipts: the condition another window left on
    // the dataset (the cash closing's open receipts of a day) would hide a receipt outside it.
    const QVariant entrada = servico.value(QStringLiteral("ENTRADAN"));
    if (entrada.isNull())
        return; // agreement payments carry no entry number: never match them
    Table& recebimentos = *m.TBRecebimentos;
    const bool filtrado = recebimentos.filtered();
    recebimentos.close();
    recebimentos.setFiltered(false);
    const auto restaura = qScopeGuard([&] {
        recebimentos.close();
        recebimentos.setFiltered(filtrado);
    });
    recebimentos.open();
    if (recebimentos.locate(QStringLiteral("ENTRADAN"), entrada))
        recebimentos.remove();
}

void gravaCancela(const QPointer<TFLancamento>& desk, bool on) {
    if (!desk)
        return;
    for (QPushButton* b : {desk->btngravar, desk->BtGrava, desk->btncancelar, desk->BtCancela})
        b->setEnabled(on);
}

void navegacao(const QPointer<TFLancamento>& desk, const Table& t) {
    if (!desk)
        return;
    desk->btnPrimeiro->setEnabled(!t.bof());
    desk->btnVoltar->setEnabled(!t.bof());
    desk->btnAvancar->setEnabled(!t.eof());
    desk->btnUltimo->setEnabled(!t.eof());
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

void instalaRegras(data::TModulo& modulo, TFLancamento* lancamento) {
    const QPointer<TFLancamento> desk(lancamento);
    data::TModulo* m = &modulo;
    Table& servico = *modulo.TBServico;

    servico.beforeDelete.add([m](Table& t) { auditaExclusao(*m, t); });
    servico.beforePost.add([desk](Table& t) {
        if (!RegistroIncompleto(t))
            return;
        if (t.state() == DsState::Edit && desk)
            desk->ErroCampo();
        if (desk)
            desk->PageControl1->setCurrentWidget(desk->TabSheet1);
        throw Abort();
    });
    servico.beforeEdit.add([desk](Table&) { gravaCancela(desk, true); });
    servico.beforeInsert.add([desk](Table&) { gravaCancela(desk, true); });
    servico.afterPost.add([desk](Table&) { gravaCancela(desk, false); });
    servico.afterDelete.add([desk](Table& t) {
        gravaCancela(desk, false);
        t.last();
    });
    servico.afterOpen.add([desk](Table& t) {
        gravaCancela(desk, false);
        t.last();
    });
    servico.afterScroll.add([desk](Table& t) { navegacao(desk, t); });

    Table& cliente = *modulo.TBCliente;
    cliente.afterOpen.add([](Table& t) {
        t.refresh();
        t.last();
    });
    cliente.beforeEdit.add([](Table&) { habilitaCadastro(); });
    cliente.beforePost.add([](Table& t) {
        if (t.isNull(QStringLiteral("NOMEFANTASIA")))
            ui::refuse(QStringLiteral("O Campo Nome não pode ser nulo."));
    });
}

} // namespace tarvona::desk
