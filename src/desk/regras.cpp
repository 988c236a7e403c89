#include "desk/regras.h"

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

bool RegistroIncompleto(const Table& servico) {
    if (servico.state() != DsState::Insert && servico.state() != DsState::Edit)
        return false;
    return servico.isNull(data::col::VEICULO) || servico.isNull(data::col::PLACA);
}

namespace {

// Runs inside the ticket's delete: the reason is asked first, and a refusal keeps the ticket.
void auditaExclusao(Servicos& servicos, const Table& servico) {
    data::TModulo& m = servicos.modulo();
    QString motivo;
    if (!ui::Prompt::input(QStringLiteral("Motivo da exclusão"), QStringLiteral("Digite o Motivo da exclusão do Registro."),
                           motivo))
        throw Abort();
    if (motivo.isEmpty())
        ui::refuse(QStringLiteral("É necessário digitar uma justificativa para Excluir o Registro."));

    Table& exclusoes = *m.TBExclusoes;
    const QDateTime agora = servicos.agora();
    ui::sempre(
        [&] {
            exclusoes.open();
            exclusoes.refresh();
            const qint64 codigo = m.proximoCodigo(QStringLiteral("select max(Codigo) as codigo from tbExclusoes"));
            exclusoes.insert();
            exclusoes.setValue(data::col::CODIGO, codigo);
            exclusoes.setValue(QStringLiteral("DATAEXCLUSAO"), agora.date());
            exclusoes.setValue(QStringLiteral("HORAEXCLUSAO"), agora.time());
            exclusoes.setValue(data::col::VALOR, servico.value(data::col::TOTAL));
            exclusoes.setValue(QStringLiteral("JUSTIFICATIVA"), motivo);
            exclusoes.setValue(data::col::VEICULO, servico.value(data::col::VEICULO));
            exclusoes.setValue(data::col::PLACA, servico.value(data::col::PLACA));
            exclusoes.post();
        },
        [&] {
            exclusoes.close();
            m.Query1->close();
        });

    // The ticket's receipt is looked for among all receipts: the condition another window left on
    // the dataset (the cash closing's open receipts of a day) would hide a receipt outside it.
    const QVariant entrada = servico.value(data::col::ENTRADAN);
    if (entrada.isNull())
        return; // agreement payments carry no entry number: never match them
    Table& recebimentos = *m.TBRecebimentos;
    const bool filtrado = recebimentos.filtered();
    recebimentos.close();
    recebimentos.setFiltered(false);
    ui::sempre(
        [&] {
            recebimentos.open();
            if (recebimentos.locate(data::col::ENTRADAN, entrada))
                recebimentos.remove();
        },
        [&] {
            recebimentos.close();
            recebimentos.setFiltered(filtrado);
        });
}

void gravaCancela(const QPointer<TFLancamento>& desk, bool on) {
    if (!desk)
        return;
    const TelaLancamento& t = desk->tela();
    for (QPushButton* b : {t.btngravar, t.BtGrava, t.btncancelar, t.BtCancela})
        b->setEnabled(on);
}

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
    const QPointer<TFLancamento> desk(lancamento);
    Servicos* s = &servicos;
    data::TModulo& modulo = servicos.modulo();
    Table& servico = *modulo.TBServico;

    servico.beforeDelete.add([s](Table& t) { auditaExclusao(*s, t); });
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
        if (!s->emComando())
            s->ConfirmaTransacao();
    });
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
