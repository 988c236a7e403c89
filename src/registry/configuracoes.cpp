// The settings tabs: rates and receipt texts (the settings row), the workstation parameters and
// the vehicle makes.
#include "registry/cadastro.h"

#include "cash/gaveta.h"

#include "core/formats.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "data/paths.h"
#include "desk/rules/pricesheet.h"
#include "desk/rules/tariff_settings.h"
#include "printing/printer_error.h"
#include "registry/parametros.h"
#include "registry/pixparametros.h"
#include "registry/veiculos.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSysInfo>
#include <QTabWidget>
#include <algorithm>

namespace tarvona::registry {

using data::DsState;

int TFCadastro::RgTipoDiaIndex() const {
    return m_tipoDiaBotoes->checkedId();
}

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
    // The ranges the fee rules accept, checked on the row as it would be saved; the typing stays.
    if (const std::optional<desk::Refusal> r =
            desk::checkTariff([this](const QString& c) { return m_valores.value(c); })) {
        if (QWidget* e = m_editorDaColuna.value(r->column)) {
            for (QWidget* w = e->parentWidget(); w; w = w->parentWidget())
                if (m_abas->indexOf(w) >= 0)
                    m_abas->setCurrentWidget(w);
            e->setFocus(Qt::OtherFocusReason);
            if (auto* l = qobject_cast<QLineEdit*>(e))
                l->selectAll();
        }
        ui::refuse(r->message);
    }
}

namespace {

// The saved rates: what the desk charges.
desk::PriceTable tabelaGravada(data::Table& valores, const Estacao& estacao) {
    const desk::Campos v = [&valores](const QString& c) { return valores.value(c); };
    const bool pix = ligado(estacao.QrPix).value_or(false) && erroPix(estacao).isEmpty();
    return desk::priceTable(desk::readTariff(v), v, pix);
}

} // namespace

void TFCadastro::TabelaPdfClick() {
    if (m_valores.editing() || std::any_of(m_linksValores.cbegin(), m_linksValores.cend(),
                                           [](ui::FieldLink* l) { return l->pending(); }))
        ui::refuse(
            QStringLiteral("Grave os valores antes de gerar a tabela de preços: ela mostra o que o balcão "
                           "cobra."));
    const QString caminho =
        ui::Prompt::saveFile(QStringLiteral("Tabela de Preços"), QStringLiteral("pdf"),
                             QStringLiteral("TabelaPrecos.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (caminho.isEmpty())
        throw Abort();
    if (!m_valores.active())
        m_valores.open();
    desk::writePriceSheet(caminho, tabelaGravada(m_valores, m_servicos.estacao()),
                          {m_valores.text(QStringLiteral("NOME")), m_valores.text(QStringLiteral("ENDERECO")),
                           m_servicos.agora()});
    ui::Prompt::info(QStringLiteral("Tabela de preços gravada em %1.").arg(caminho),
                     QStringLiteral("Tabela de Preços"));
}

void TFCadastro::TabelaImprimeClick() {
    if (m_valores.editing() || std::any_of(m_linksValores.cbegin(), m_linksValores.cend(),
                                           [](ui::FieldLink* l) { return l->pending(); }))
        ui::refuse(
            QStringLiteral("Grave os valores antes de imprimir a tabela de preços: ela mostra o que o balcão "
                           "cobra."));
    if (!m_valores.active())
        m_valores.open();
    const QStringList linhas = desk::priceTableReceiptLines(tabelaGravada(m_valores, m_servicos.estacao()));
    const QString porta = m_servicos.impressora().impressora().porta();
    try {
        m_servicos.ImprimeCabecalho(QStringLiteral("N"));
        for (const QString& l : linhas)
            m_servicos.ImprimeLinha(l);
        m_servicos.FinalizaCupom();
    } catch (const PrinterError& e) {
        ui::refuse(QStringLiteral("A impressora da porta %1 não imprimiu a tabela de preços:\n%2")
                       .arg(porta, e.message()),
                   QStringLiteral("Impressora"), ui::Prompt::Icon::Error);
    }
}

bool TFCadastro::valoresAlterados() const {
    if (m_valores.editing())
        return true;
    for (const ui::FieldLink* l : m_linksValores)
        if (l->pending())
            return true;
    return false;
}

void TFCadastro::saiValores(const QString& aba) {
    if (!valoresAlterados())
        return;
    switch (ui::Prompt::saveChanges(aba)) {
    case ui::Prompt::Answer::Yes:
        GravarValoresClick();
        break;
    case ui::Prompt::Answer::No:
        if (m_valores.editing())
            m_valores.cancel();
        for (ui::FieldLink* l : std::as_const(m_linksValores))
            l->refresh();
        break;
    default:
        throw Abort();
    }
}

void TFCadastro::GravarValoresClick() {
    validaValores();
    // None chosen counts as a holiday, as the choice is read back.
    const int i = RgTipoDiaIndex();
    const QString tipo = i == 0   ? data::codigo::kDiaUtil
                         : i == 1 ? data::codigo::kFimDeSemana
                                  : data::codigo::kFeriado;
    m_servicos.comando([&] {
        m_valores.edit(); // an empty settings table gets its row here
        m_valores.setValue(data::col::TIPODIA, tipo);
        // Set by hand for today: kept until the date changes.
        m_valores.setValue(QStringLiteral("DIATIPO"), m_servicos.agora().date());
        m_valores.post();
    });
    // The three tabs share one row: each "Gravar" saves all of it, and says so.
    ui::Prompt::info(
        QStringLiteral("Gravados: os valores (tipo do dia: %1), os dados do estacionamento para a "
                       "impressão e os comentários do rodapé.")
            .arg(tipo == data::codigo::kDiaUtil       ? QStringLiteral("útil")
                 : tipo == data::codigo::kFimDeSemana ? QStringLiteral("final de semana")
                                                      : QStringLiteral("feriado")));
}

void TFCadastro::mostraParametros() {
    const Estacao e = leEstacao(data::iniPath(m_servicos.dataDir()));
    m_porta->setText(e.Porta);
    m_computador->setText(e.CaixaVornexNome);
    m_drive->setText(e.CaixaVornexDrive);
    m_caminho->setText(e.CaixaVornexCaminho);
    m_loja->setText(e.CaixaVornexLoja);
    m_terminal->setText(e.CaixaVornexTerminal);
    m_pix->mostra(e);
    const cash::ConfigCaixa c = cash::leConfigCaixa(data::iniPath(m_servicos.dataDir()));
    m_nomeEstacao->setText(c.estacao);
    m_fechamentoCego->setChecked(c.cego);
}

void TFCadastro::GravarParametrosClick() {
    Estacao e;
    e.Porta = m_porta->text();
    e.CaixaVornexNome = m_computador->text();
    e.CaixaVornexDrive = m_drive->text();
    e.CaixaVornexCaminho = m_caminho->text();
    e.CaixaVornexLoja = m_loja->text();
    e.CaixaVornexTerminal = m_terminal->text();
    m_pix->preenche(e);
    const Recusa r = erroParametros(e);
    if (!r.mensagem.isEmpty()) {
        const std::pair<QString Estacao::*, QLineEdit*> editores[] = {
            {&Estacao::Porta, m_porta},
            {&Estacao::CaixaVornexLoja, m_loja},
            {&Estacao::CaixaVornexTerminal, m_terminal}};
        for (const auto& [campo, editor] : editores)
            if (campo == r.campo) {
                editor->setFocus(Qt::OtherFocusReason);
                editor->selectAll();
            }
        m_pix->foca(r.campo);
        ui::refuse(r.mensagem);
    }
    // Left blank, the booth is called by the machine's name.
    QString nome = m_nomeEstacao->text().simplified();
    if (nome.isEmpty())
        nome = QSysInfo::machineHostName().left(cash::kEstacaoMax);
    gravaEstacao(data::iniPath(m_servicos.dataDir()), e);
    cash::gravaConfigCaixa(data::iniPath(m_servicos.dataDir()), {nome, m_fechamentoCego->isChecked()});
    // In use from now on: the next receipt goes to the new port and names the booth.
    m_servicos.carregaEstacao();
    m_servicos.modulo().setEstacao(nome);
    auto ou = [](const QString& v) {
        return v.trimmed().isEmpty() ? QStringLiteral("(vazio)") : v.trimmed();
    };
    auto sim = [](const QString& v) {
        return v == QLatin1String("S") ? QStringLiteral("sim") : QStringLiteral("não");
    };
    // The PIX line only where PIX or the codes are in use: every other shop reads what it read before.
    const bool pix = !e.PixChave.trimmed().isEmpty() || e.QrPix == QLatin1String("S") ||
                     e.CodigoBarras == QLatin1String("S");
    ui::Prompt::info(
        QStringLiteral("Parâmetros gravados, já em uso:\nPorta da impressora: %1\nCaixa Vornex: "
                       "computador %2, drive %3, caminho %4, loja %5, terminal %6")
            .arg(ou(e.Porta), ou(e.CaixaVornexNome), ou(e.CaixaVornexDrive), ou(e.CaixaVornexCaminho),
                 ou(e.CaixaVornexLoja), ou(e.CaixaVornexTerminal)) +
        (pix ? QStringLiteral(
                   "\nPIX: chave %1, recebedor %2, cidade %3; QR no recibo: %4; código de barras na "
                   "entrada: %5")
                   .arg(ou(e.PixChave), ou(e.PixNome), ou(e.PixCidade), sim(e.QrPix), sim(e.CodigoBarras))
             : QString()));
}

void TFCadastro::TestarImpressoraClick() {
    const QString porta = m_servicos.impressora().impressora().porta();
    try {
        m_servicos.ImprimeCabecalho(QStringLiteral("N"));
        m_servicos.ImprimeLinha(QStringLiteral("  TESTE DE IMPRESSORA"));
        m_servicos.ImprimeLinha(QStringLiteral("  Porta: ") + porta);
        m_servicos.ImprimeLinha(QStringLiteral("  ") + fmt::dateTime(m_servicos.agora()));
        m_servicos.FinalizaCupom();
    } catch (const PrinterError& e) {
        ui::refuse(QStringLiteral("A impressora da porta %1 não imprimiu o recibo de teste:\n%2")
                       .arg(porta, e.message()),
                   QStringLiteral("Impressora"), ui::Prompt::Icon::Error);
    }
    ui::Prompt::info(
        QStringLiteral("A impressora da porta %1 recebeu o recibo de teste. Confira o papel.").arg(porta),
        QStringLiteral("Impressora"));
}

void TFCadastro::postaVeiculo() {
    m_grade->terminaEdicao();
    if (!m_veiculo.active() || !m_veiculo.editing())
        return;
    // A row left blank is not a make.
    if (m_veiculo.text(data::col::VEICULO).trimmed().isEmpty()) {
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

void TFCadastro::incluiVeiculo() {
    postaVeiculo(); // the make being typed first
    if (!m_veiculo.active())
        m_veiculo.open();
    m_veiculo.insert();
    m_grade->setFocus(Qt::OtherFocusReason);
    m_grade->editaAtual();
}

void TFCadastro::excluiVeiculo() {
    m_grade->terminaEdicao();
    if (!m_veiculo.active())
        return;
    // A row still being typed is only dropped.
    if (m_veiculo.state() == DsState::Insert) {
        m_veiculo.cancel();
        return;
    }
    if (m_veiculo.state() == DsState::Edit)
        m_veiculo.cancel();
    if (m_veiculo.isEmpty())
        return;
    const QString marca = m_veiculo.text(data::col::VEICULO).trimmed();
    if (!ui::Prompt::yesDestroys(QStringLiteral("Excluir a marca %1 da tabela de veículos?").arg(marca)))
        return;
    m_servicos.comando([this] { m_veiculo.remove(); });
}

} // namespace tarvona::registry
