// The "Convênios" tab: agreement clients.
#include "registry/cadastro.h"

#include "core/formats.h"
#include "data/colunas.h"
#include "registry/dadoscliente.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace tarvona::registry {

using data::DsState;
using ui::Prompt;

namespace {

const QString kNomeFantasia = data::col::NOMEFANTASIA;
const QString kCodigo = data::col::CODCLIENTE;

} // namespace

bool TFCadastro::editandoCliente() const {
    return m_cliente.editing();
}

void TFCadastro::habilitaGravaCancela(bool on) {
    m_gravar->setEnabled(on);
    m_cancelar->setEnabled(on);
}

void TFCadastro::navegacao(bool primeiroAnterior, bool proximoUltimo) {
    m_primeiro->setEnabled(primeiroAnterior);
    m_voltar->setEnabled(primeiroAnterior);
    m_avancar->setEnabled(proximoUltimo);
    m_ultimo->setEnabled(proximoUltimo);
}

// Relies on ui::refuse leaving the method: a refused name gets past neither this check nor the
// post in gravaCliente.
void TFCadastro::validaCliente() {
    if (!editandoCliente())
        return;
    // The editors go into the row first, so the checks below read what is on screen rather than
    // the earlier field values.
    for (ui::FieldLink* l : std::as_const(m_linksCliente))
        l->commit();
    const QString nome = m_cliente.text(kNomeFantasia);
    if (nome.trimmed().isEmpty())
        ui::refuse(QStringLiteral("O Campo Nome não pode ser nulo."));
    // The client's own code is passed along so that saving it under an unchanged name does not
    // count as a duplicate.
    if (nomeEmUso(m_modulo.db(), nome, m_cliente.value(kCodigo)))
        ui::refuse(QStringLiteral("Já existe um Cliente com este Nome."));
    // Charges and receipts find the client by this name as typed elsewhere: no stray blanks.
    if (nome != nome.trimmed())
        m_cliente.setValue(kNomeFantasia, nome.trimmed());
}

// Validates outside the command, then posts and carries a changed name to the other tables within
// one command.
void TFCadastro::gravaCliente() {
    if (!editandoCliente())
        return;
    validaCliente();
    const bool renomeia = m_cliente.state() == DsState::Edit;
    m_servicos.comando([this, renomeia] {
        const QVariant codigo = m_cliente.value(kCodigo);
        // The name as saved, read in the command that replaces it.
        const QVariant antigo =
            renomeia ? m_modulo.db().scalar(
                           QStringLiteral("SELECT NOMEFANTASIA FROM TBCLIENTE WHERE CODCLIENTE = ?"),
                           {codigo.toDouble()})
                     : QVariant();
        m_cliente.post();
        // Null for a new client, and for a saved one whose stored name is missing: there is no old
        // name to replace. An unchanged name does reach renomeiaCliente, which returns at once.
        if (!antigo.isNull())
            renomeiaCliente(m_modulo.db(), codigo, antigo.toString(), m_cliente.text(kNomeFantasia));
    });
}

// Checks the editor's own text, which may not be in the row yet. This only warns early;
// validaCliente repeats both checks before a save.
void TFCadastro::saiuDoNome() {
    if (!editandoCliente() || m_fechando)
        return;
    const QString texto = m_nome->text();
    const bool ok = executa([&] {
        if (texto.trimmed().isEmpty())
            ui::refuse(QStringLiteral("O campo Nome não pode ser nulo."), QStringLiteral("Atenção"),
                       Prompt::Icon::Question);
        if (nomeEmUso(m_modulo.db(), texto, m_cliente.value(kCodigo)))
            ui::refuse(QStringLiteral("Já existe um Cliente com este Nome."));
    });
    // Focus is already on its way to another widget, so it is taken back once the event loop runs
    // again. With m_nome as context, the call is dropped if the editor is destroyed first.
    if (!ok)
        QTimer::singleShot(0, m_nome, [nome = m_nome] { nome->setFocus(Qt::OtherFocusReason); });
}

void TFCadastro::btnPrimeiroClick() {
    gravaCliente();
    m_cliente.first();
    navegacao(false, !m_cliente.isEmpty());
}

// The two tests are not exclusive: each changes one pair of buttons and hands the other pair its
// present state. At bof but not eof, the calls end with back off and forward on. With both true,
// only back is switched off.
void TFCadastro::btnVoltarClick() {
    gravaCliente();
    m_cliente.prior();
    if (m_cliente.bof())
        navegacao(false, m_avancar->isEnabled());
    if (!m_cliente.eof())
        navegacao(m_primeiro->isEnabled(), true);
}

// Mirror of btnVoltarClick: at eof but not bof, forward goes off and back comes on.
void TFCadastro::btnAvancarClick() {
    gravaCliente();
    m_cliente.next();
    if (m_cliente.eof())
        navegacao(m_primeiro->isEnabled(), false);
    if (!m_cliente.bof())
        navegacao(true, m_avancar->isEnabled());
}

void TFCadastro::btnUltimoClick() {
    gravaCliente();
    m_cliente.last();
    navegacao(!m_cliente.bof(), false);
}

void TFCadastro::btnnovoClick() {
    m_abas->setCurrentWidget(m_abaConvenios);
    gravaCliente(); // the client being typed goes first
    habilitaGravaCancela(true);
    m_cliente.refresh();
    const qint64 codigo =
        m_modulo.proximoCodigo(QStringLiteral("select max(CodCliente) as codigo from tbcliente"));
    m_cliente.append();
    m_cliente.setValue(kCodigo, static_cast<double>(codigo));
    if (codigo > 1)
        navegacao(true, true);
    // A day, not a local midnight: some days have none.
    m_cliente.setValue(data::col::DATA, m_servicos.agora().date());
    m_nomeOficial->setFocus(Qt::OtherFocusReason);
}

// A refused save leaves before the second line, so Gravar and Cancelar stay enabled for another
// try.
void TFCadastro::btngravarClick() {
    gravaCliente();
    habilitaGravaCancela(false);
}

void TFCadastro::btncancelarClick() {
    m_cliente.cancel();
    habilitaGravaCancela(false);
}

void TFCadastro::btnexcluirClick() {
    if (m_cliente.isEmpty() || m_cliente.isNull(kCodigo))
        ui::refuse(QStringLiteral("Não existe nenhum dado a ser excluido."));
    if (m_cliente.state() != DsState::Insert) {
        // Unpaid charges would be left with no client to head their statement.
        const Pendencias p = pendencias(m_modulo.db(), m_cliente.value(kCodigo));
        if (p.quantidade > 0)
            ui::refuse(
                QStringLiteral("Este cliente tem %1 cobrança(s) de convênio em aberto, no total de %2.\n"
                               "Receba-as antes de excluir o cliente.")
                    .arg(p.quantidade)
                    .arg(fmt::currency(p.total)));
    }
    // Named: the form may stand on another client than the one meant.
    QString quem = QStringLiteral("Cliente Nº %1").arg(m_cliente.integer(kCodigo));
    if (const QString nome = m_cliente.text(kNomeFantasia).trimmed(); !nome.isEmpty())
        quem += QStringLiteral(" - ") + nome;
    if (Prompt::yesDestroys(QStringLiteral("Deseja excluir o Registro deste Cliente?\r") + quem,
                            QStringLiteral("Confirme"))) {
        if (m_cliente.state() == DsState::Insert)
            m_cliente.cancel();
        else
            m_servicos.comando([this] { m_cliente.remove(); });
    }
    habilitaGravaCancela(editandoCliente());
}

} // namespace tarvona::registry
