#include "desk/eventos.h"

#include "core/documento.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "desk/exclusao.h"
#include "desk/lancamento.h"
#include "desk/liquidacao.h"
#include "ui/guard.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace tarvona::desk {

using data::DsState;
using data::Table;

bool RegistroIncompleto(const Table& servico) {
    if (!servico.editing())
        return false;
    return servico.isNull(data::col::VEICULO) || servico.isNull(data::col::PLACA);
}

namespace {

const QString kExclusaoSemRegra = QStringLiteral(
    "Uma entrada só é excluída pelo comando Excluir do lançamento, que pede o motivo e registra a exclusão.");

void navegacao(const QPointer<TFLancamento>& desk, const Table& t) {
    if (!desk)
        return;
    const TelaLancamento& tela = desk->tela();
    tela.btnPrimeiro->setEnabled(!t.bof());
    tela.btnVoltar->setEnabled(!t.bof());
    tela.btnAvancar->setEnabled(!t.eof());
    tela.btnUltimo->setEnabled(!t.eof());
}

} // namespace

void instalaEventos(Servicos& servicos, TFLancamento* lancamento) {
    const QPointer<TFLancamento> desk(lancamento);
    Servicos* s = &servicos;
    data::TModulo& modulo = servicos.modulo();
    Table& servico = *modulo.TBServico;

    // Only the deletion rule deletes a ticket: it asks nothing itself, so a delete that did not go
    // through it has neither reason nor audit.
    servico.beforeDelete.add([](Table&) {
        if (!exclusaoEmCurso())
            throw Error(kExclusaoSemRegra);
    });
    // No agreement ticket is saved for the placeholder: its charge would reach no client.
    servico.beforePost.add([desk](Table& t) {
        if (t.text(data::col::TIPO) != data::codigo::kConvenio || Liquidacao::clienteEscolhido(t))
            return;
        if (desk)
            desk->exigeCliente();
        throw Abort();
    });
    servico.beforePost.add([desk](Table& t) {
        if (!RegistroIncompleto(t))
            return;
        if (t.state() == DsState::Edit && desk)
            desk->ErroCampo();
        if (desk)
            desk->tela().PageControl1->setCurrentWidget(desk->tela().TabSheet1);
        throw Abort();
    });
    servico.beforeEdit.add([desk](Table&) {
        if (desk)
            desk->habilitaGravaCancela(true);
    });
    servico.beforeInsert.add([desk](Table&) {
        if (desk)
            desk->habilitaGravaCancela(true);
    });
    servico.afterPost.add([desk](Table&) {
        if (desk)
            desk->habilitaGravaCancela(false);
    });
    // A move posts through the dataset's own check: the ticket then shows as saved, so it is.
    servico.afterPost.add([s](Table&) {
        if (!s->emComando())
            s->ConfirmaTransacao();
    });
    servico.afterDelete.add([desk](Table& t) {
        if (desk)
            desk->habilitaGravaCancela(false);
        t.last();
    });
    servico.afterOpen.add([desk](Table& t) {
        if (desk)
            desk->habilitaGravaCancela(false);
        t.last();
    });
    servico.afterScroll.add([desk](Table& t) { navegacao(desk, t); });

    Table& cliente = *modulo.TBCliente;
    cliente.afterOpen.add([](Table& t) {
        t.refresh();
        t.last();
    });
    cliente.beforeEdit.add([s](Table&) { emit s->clienteEmEdicao(); });
    cliente.beforePost.add([](Table& t) {
        if (t.isNull(data::col::NOMEFANTASIA))
            ui::refuse(QStringLiteral("O Campo Nome não pode ser nulo."));
        // An empty document stays allowed; a typed one must hold by its check digits.
        if (const std::optional<QString> erro =
                documento::erroCpfCnpj(t.text(QStringLiteral("CGC")), QStringLiteral("CGC / CPF")))
            ui::refuse(*erro);
    });
}

} // namespace tarvona::desk
