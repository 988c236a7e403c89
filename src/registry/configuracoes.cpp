// The settings tabs: rates and receipt texts (the settings row), the workstation parameters and
// the vehicle makes.
#include "registry/cadastro.h"

#include "data/paths.h"
#include "registry/regras.h"
#include "registry/veiculos.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace tarvona::registry {

using data::DsState;

int TFCadastro::RgTipoDiaIndex() const { return m_tipoDiaBotoes->checkedId(); }

void TFCadastro::setRgTipoDiaIndex(int index) {
    if (QAbstractButton* b = m_tipoDiaBotoes->button(index))
        b->setChecked(true);
}

void TFCadastro::validaValores() {
    // Each number first, so a refusal shows the editor it names.
    for (const Numero& n : std::as_const(m_numeros)) {
        try {
            n.link->commit();
        } catch (const Error&) {
            for (QWidget* w = n.edit->parentWidget(); w; w = w->parentWidget())
                if (m_abas->indexOf(w) >= 0)
                    m_abas->setCurrentWidget(w);
            n.edit->setFocus(Qt::OtherFocusReason);
            n.edit->selectAll();
            throw;
        }
    }
    for (ui::FieldLink* l : std::as_const(m_linksValores))
        l->commit();
}

void TFCadastro::GravarValoresClick() {
    validaValores();
    // None chosen counts as a holiday, as the choice is read back.
    const int i = RgTipoDiaIndex();
    const QString tipo = i == 0 ? QStringLiteral("U") : i == 1 ? QStringLiteral("D") : QStringLiteral("F");
    m_servicos.comando([&] {
        m_valores.edit(); // an empty settings table gets its row here
        m_valores.setValue(QStringLiteral("TIPODIA"), tipo);
        // Set by hand for today: kept until the date changes.
        m_valores.setValue(QStringLiteral("DIATIPO"), m_servicos.agora().date());
        m_valores.post();
    });
}

void TFCadastro::mostraParametros() {
    const Estacao e = leEstacao(data::iniPath(m_servicos.dataDir()));
    m_porta->setText(e.Porta);
    m_computador->setText(e.CaixaVornexNome);
    m_drive->setText(e.CaixaVornexDrive);
    m_caminho->setText(e.CaixaVornexCaminho);
    m_loja->setText(e.CaixaVornexLoja);
    m_terminal->setText(e.CaixaVornexTerminal);
}

void TFCadastro::GravarParametrosClick() {
    Estacao e;
    e.Porta = m_porta->text();
    e.CaixaVornexNome = m_computador->text();
    e.CaixaVornexDrive = m_drive->text();
    e.CaixaVornexCaminho = m_caminho->text();
    e.CaixaVornexLoja = m_loja->text();
    e.CaixaVornexTerminal = m_terminal->text();
    const Recusa r = erroParametros(e);
    if (!r.mensagem.isEmpty()) {
        const std::pair<QString Estacao::*, QLineEdit*> editores[] = {
            {&Estacao::Porta, m_porta}, {&Estacao::CaixaVornexLoja, m_loja}, {&Estacao::CaixaVornexTerminal, m_terminal}};
        for (const auto& [campo, editor] : editores)
            if (campo == r.campo) {
                editor->setFocus(Qt::OtherFocusReason);
                editor->selectAll();
            }
        ui::refuse(r.mensagem);
    }
    gravaEstacao(data::iniPath(m_servicos.dataDir()), e);
    ui::Prompt::info(QStringLiteral("Parâmetros gravados.\nA porta da impressora e os dados do caixa Vornex passam a "
                                    "valer na próxima vez que o Tarvona for aberto."));
}

void TFCadastro::postaVeiculo() {
    m_grade->terminaEdicao();
    if (!m_veiculo.active() || (m_veiculo.state() != DsState::Insert && m_veiculo.state() != DsState::Edit))
        return;
    // A row left blank is not a make.
    if (m_veiculo.text(QStringLiteral("VEICULO")).trimmed().isEmpty()) {
        m_veiculo.cancel();
        return;
    }
    m_servicos.comando([this] { m_veiculo.post(); });
}

void TFCadastro::saiVeiculos() {
    postaVeiculo();
    // What the grid and its navigator changed is what the desk will offer: committed now.
    m_servicos.ConfirmaTransacao();
    m_veiculo.close();
    emit veiculosAlterados();
}

} // namespace tarvona::registry
