// The registrations window's frame: opening, keys, tab changes and closing.
#include "registry/cadastro.h"

#include "data/codigos.h"
#include "data/colunas.h"
#include "registry/abamensalistas.h"
#include <QSignalBlocker>

#include "registry/avancado.h"
#include "registry/veiculos.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace tarvona::registry {

using data::DsState;

namespace {

bool pelaPessoa(Qt::FocusReason r) {
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
           r == Qt::ShortcutFocusReason;
}

} // namespace

TFCadastro::TFCadastro(Servicos& servicos, QWidget* parent)
    : QDialog(parent), m_servicos(servicos), m_modulo(servicos.modulo()), m_cliente(*m_modulo.TBCliente),
      m_valores(*m_modulo.TBValores), m_veiculo(*m_modulo.TbVeiculo) {
    setModal(true);
    abre();
    montaTela();
    // Toolbar buttons take no focus, so a click on Cancela never leaves the short name first.
    for (QPushButton* b : m_abaConvenios->findChildren<QPushButton*>())
        b->setFocusPolicy(Qt::NoFocus);
    for (ui::FieldLink* l : findChildren<ui::FieldLink*>())
        if (l->table() == &m_cliente)
            m_linksCliente << l;

    const QString tipo = m_valores.text(data::col::TIPODIA);
    setRgTipoDiaIndex(tipo == data::codigo::kDiaUtil ? 0 : tipo == data::codigo::kFimDeSemana ? 1 : 2);
    const bool varios = m_cliente.value(data::col::CODCLIENTE).toDouble() >= 2;
    navegacao(varios, varios);
    connect(&m_servicos, &Servicos::clienteEmEdicao, this, [this] { habilitaGravaCancela(true); });
    connect(&m_cliente, &data::Table::dataChanged, this, [this] {
        if (editandoCliente())
            habilitaGravaCancela(true);
    });

    m_abas->setCurrentWidget(m_abaVeiculos);
    m_abaAnterior = m_abas->currentIndex();
    connect(m_abas, &QTabWidget::currentChanged, this, [this](int i) { abaMudou(i); });
    // The window sees every key before the focused control, and the short name being left.
    qApp->installEventFilter(this);
}

TFCadastro::~TFCadastro() {
    qApp->removeEventFilter(this);
}

bool TFCadastro::executa(const std::function<void()>& acao) {
    return ui::guarded(acao);
}

void TFCadastro::abre() {
    m_cliente.open();
    m_cliente.refresh();
    m_cliente.last();
    m_valores.open();
    m_veiculo.open();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TFCadastro::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type tipo = event->type();
    if ((tipo != QEvent::KeyPress && tipo != QEvent::FocusOut) || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this)
        return false;
    if (tipo == QEvent::FocusOut) {
        if (w == m_nome && pelaPessoa(static_cast<QFocusEvent*>(event)->reason()))
            saiuDoNome();
        return false;
    }
    if (w != QApplication::focusWidget())
        return false;
    // Multi-line texts and the makes grid keep their own keys: Enter starts a line or ends a cell.
    if (qobject_cast<QPlainTextEdit*>(w) && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    if (m_abaVeiculos->isAncestorOf(w))
        return teclaVeiculos(w, static_cast<QKeyEvent*>(event));
    return FormKeyDown(static_cast<QKeyEvent*>(event));
}

// True when the key is used up here.
bool TFCadastro::FormKeyDown(QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto roda = [this](void (TFCadastro::*comando)()) { executa([this, comando] { (this->*comando)(); }); };
    // On the monthly customers' tab, Insert and F2 are its own Novo and Gravar.
    if (m_abas->currentWidget() == m_abaMensalistas &&
        (key->key() == Qt::Key_Insert || key->key() == Qt::Key_F2)) {
        executa(
            [this, key] { key->key() == Qt::Key_F2 ? m_abaMensalistas->grava() : m_abaMensalistas->novo(); });
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        focusPreviousChild();
        return true; // and never closes the window
    case Qt::Key_PageUp:
        roda(&TFCadastro::btnVoltarClick);
        return true;
    case Qt::Key_PageDown:
        roda(&TFCadastro::btnAvancarClick);
        return true;
    case Qt::Key_End:
        roda(&TFCadastro::btnUltimoClick);
        return false;
    case Qt::Key_Home:
        roda(&TFCadastro::btnPrimeiroClick);
        return false;
    case Qt::Key_Insert:
        roda(m_abas->currentWidget() == m_abaVeiculos ? &TFCadastro::incluiVeiculo
                                                      : &TFCadastro::btnnovoClick);
        return true;
    case Qt::Key_F2:
        roda(&TFCadastro::btngravarClick);
        return true;
    default:
        return false;
    }
}

// The makes tab: a cell being typed keeps every key (Esc drops its typing, Enter ends it); Esc
// elsewhere on the tab acts as on the other tabs and never closes the window.
bool TFCadastro::teclaVeiculos(QWidget* w, QKeyEvent* key) {
    if ((w != m_grade && m_grade->isAncestorOf(w)) ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        focusPreviousChild();
        return true;
    case Qt::Key_Insert:
        executa([this] { incluiVeiculo(); });
        return true;
    case Qt::Key_Delete:
        if (w != m_grade)
            return false;
        executa([this] { excluiVeiculo(); });
        return true;
    default:
        return false;
    }
}

void TFCadastro::abaMudou(int index) {
    const int anterior = m_abaAnterior;
    m_abaAnterior = index;
    if (m_saindoDaAba || index == anterior)
        return;
    if (anterior == m_abas->indexOf(m_abaVeiculos))
        executa([this] { saiVeiculos(); });
    // Edits of the tab being left are saved or dropped; Cancelar, or a refused value, stays on it.
    m_saindoDaAba = true;
    const bool saiu =
        executa([this, anterior, index] { saiDaAba(m_abas->widget(anterior), m_abas->widget(index)); });
    m_saindoDaAba = false;
    if (!saiu) {
        // Back to the tab left, or to the one a refusal showed.
        const int volta = m_abaAnterior != index ? m_abaAnterior : anterior;
        const QSignalBlocker quieto(m_abas);
        m_abas->setCurrentIndex(volta);
        m_abaAnterior = volta;
        return;
    }
    if (m_abas->widget(index) == m_abaMensalistas)
        executa([this] { m_abaMensalistas->mostra(); });
    if (m_abas->widget(index) == m_abaVeiculos)
        executa([this] { m_veiculo.open(); });
    else if (m_abas->widget(index) == m_abaParametros)
        executa([this] { mostraParametros(); });
    else if (m_abas->widget(index) == m_abaAvancado)
        executa([this] { m_abaAvancado->mostra(); });
}

// ---------------------------------------------------------------------------------------------
// Closing

void TFCadastro::reject() {
    if (m_fechando)
        return;
    m_fechando = true;
    const bool ok = executa([this] { fecha(); });
    m_fechando = false;
    if (ok)
        QDialog::reject();
}

bool TFCadastro::daLinha(QWidget* aba) const {
    return aba == m_abaValores || aba == m_abaImpressao || aba == m_abaMensagens;
}

void TFCadastro::saiDaAba(QWidget* aba, QWidget* destino) {
    if (aba == m_abaMensalistas)
        m_abaMensalistas->sai();
    else if (aba == m_abaConvenios)
        saiCliente();
    // The three tabs of the settings row share one edit and each one's Gravar saves it all.
    else if (daLinha(aba) && !daLinha(destino))
        saiValores(m_abas->tabText(m_abas->indexOf(aba)));
}

void TFCadastro::fecha() {
    // Nothing is written that was not saved: each kind of edit is asked about.
    m_abaMensalistas->sai();
    saiCliente();
    QWidget* atual = m_abas->currentWidget();
    saiValores(m_abas->tabText(m_abas->indexOf(daLinha(atual) ? atual : m_abaValores)));
    postaVeiculo();
    m_servicos.ConfirmaTransacao(); // what the makes grid changed
    m_cliente.refresh();
    m_cliente.close();
    m_veiculo.close();
    emit veiculosAlterados();
    m_valores.refresh();
}

} // namespace tarvona::registry
