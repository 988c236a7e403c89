#include "desk/lancamento.h"

#include "data/codigos.h"
#include "data/colunas.h"
#include "data/sqltext.h"
#include "desk/eventos.h"
#include "desk/exclusao.h"
#include "desk/formapagamento.h"
#include "desk/leitor.h"
#include "desk/painel.h"
#include "desk/qrpix.h"
#include "ui/encaixe.h"
#include "ui/guard.h"
#include "ui/keypreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <limits>

namespace tarvona::desk {

namespace c = data::col;
using data::DsState;
using data::LocateMode;
using data::Table;
using ui::Prompt;

namespace {

const QString kIncompleto =
    QStringLiteral("O(s) campo(s) Placa ou Veículo não foram preenchidos.\rPreecha-o(s) ou "
                   "Cancele o registro atual antes de realizar esta operação.");
const QString kEstacionados = QStringLiteral("DataSaida is null ");
const QString kNaoExiste = QStringLiteral("Esta entrada não existe, ou foi deletada.");
const QString kSemCliente = QStringLiteral(
    "Uma entrada de convênio precisa de um cliente cadastrado.\rNa caixa Cliente, F4 abre a lista: "
    "escolha o cliente e grave (F3).\rSe o carro não é de convênio, escolha Particular (Ctrl+1).");

} // namespace

TFLancamento::TFLancamento(Servicos& servicos, QWidget* parent)
    : QWidget(parent, Qt::Window), m_servicos(servicos), m_servico(*servicos.modulo().TBServico),
      m_liquidacao(servicos.modulo()) {
    setObjectName(QStringLiteral("FLancamento"));
    setWindowTitle(QStringLiteral("Lançamentos de Entradas, Saídas e Serviços"));
    m_t.monta(this, &m_servico, [this] { return m_servicos.agora(); });
    connect(&m_servicos, &Servicos::mensagem, m_t.LbMensagem, &QLabel::setText);
    ligaAcoes();
    ui::encaixaNaTela(this, QPoint(42, 87));
    const QPointer<TFLancamento> eu(this);
    m_servicos.registraFechamento([eu] { return !eu || eu->podeFechar(); });
    m_servicos.registraEncerramento([eu] {
        if (eu)
            eu->encerra();
    });
    auto* acompanha = new QTimer(this);
    acompanha->setInterval(kIntervaloAcompanha);
    connect(acompanha, &QTimer::timeout, this, [this] { acompanhaOutraCabine(); });
    if (!ligaVigia())
        acompanha->start();
    m_servico.beforeOpen.add([eu](Table&) {
        if (eu)
            eu->anotaLeituraDaLista();
    });
}

// The key preview goes first: it must not call into a window being taken apart.
TFLancamento::~TFLancamento() {
    paraVigia();
    delete m_teclas;
}

void TFLancamento::ligaAcoes() {
    const std::pair<QPushButton*, void (TFLancamento::*)()> botoes[] = {
        {m_t.btnPrimeiro, &TFLancamento::btnPrimeiroClick},
        {m_t.btnVoltar, &TFLancamento::btnVoltarClick},
        {m_t.btnAvancar, &TFLancamento::btnAvancarClick},
        {m_t.btnUltimo, &TFLancamento::btnUltimoClick},
        {m_t.btnnovo, &TFLancamento::btnnovoClick},
        {m_t.btngravar, &TFLancamento::btngravarClick},
        {m_t.btncancelar, &TFLancamento::btncancelarClick},
        {m_t.btnimprimir, &TFLancamento::btnimprimirClick},
        {m_t.BtnFechar, &TFLancamento::BtnFecharClick},
        {m_t.BtnExportaVornex, &TFLancamento::BtnExportaVornexClick},
        {m_t.BtnDeleta, &TFLancamento::BtnDeletaClick},
        {m_t.BtnReimprime, &TFLancamento::BtnReimprimeClick},
        {m_t.BtnPerdido, &TFLancamento::TicketPerdidoClick},
        {m_t.BtGrava, &TFLancamento::btngravarClick},
        {m_t.BtCancela, &TFLancamento::btncancelarClick},
        {m_t.BtImprime, &TFLancamento::btnimprimirClick},
    };
    for (const auto& [botao, acao] : botoes)
        connect(botao, &QPushButton::clicked, this, [this, acao = acao] { acaoDoAtendente(acao); });
    connect(m_t.BtnSair, &QPushButton::clicked, this, &QWidget::close);

    connect(m_t.Edit1, &QLineEdit::textChanged, this, [this] { executa([this] { Edit1Change(); }); });
    connect(m_t.Edit2, &QLineEdit::textChanged, this, [this] { executa([this] { Edit2Change(); }); });
    connect(m_t.edt_NumSaida, &QLineEdit::textChanged, this,
            [this] { executa([this] { edt_NumSaidaChange(); }); });
    connect(m_t.selecao, &QButtonGroup::idClicked, this, [this] {
        if (!executa([this] { RadioGroup2Click(); }))
            setRadioGroup2Index(m_servico.filtered() && m_servico.filter() == kEstacionados ? 0 : 1);
    });
    connect(m_t.DBRadioGroup2, &ui::DbRadioGroup::changed, this,
            [this](int i) { executa([this, i] { DBRadioGroup2Click(i); }); });
    m_t.ComboConvenio->aoAbrir = [this] { executa([this] { ComboConvenioDropDown(); }); };
    m_t.ComboConvenio->view()->installEventFilter(this);
    connect(m_t.ComboConvenio, &QComboBox::activated, this,
            [this] { executa([this] { ComboConvenioChange(); }); });
    connect(&m_servico, &Table::dataChanged, this, [this] { mostraCliente(); });
    connect(&m_servico, &Table::fieldChanged, this, [this] { mostraCliente(); });
    connect(&m_servico, &Table::dataChanged, this, [this] { mostraCalculo(); });
    connect(&m_servico, &Table::fieldChanged, this, [this] { mostraCalculo(); });

    // Wash items and complements.
    connect(m_t.DBRadioGroup3, &ui::DbRadioGroup::changed, this,
            [this](int i) { executa([this, i] { DBRadioGroup3Click(i); }); });
    connect(m_t.CkCera, &QCheckBox::clicked, this,
            [this] { executa([this] { complementoClick(m_t.CkCera, c::VRCERA); }); });
    connect(m_t.CkMotor, &QCheckBox::clicked, this,
            [this] { executa([this] { complementoClick(m_t.CkMotor, c::VRMOTOR); }); });
    connect(m_t.CkServico, &QCheckBox::clicked, this, [this] { m_t.EditVrTerceiro->setFocus(); });
    connect(&m_servico, &Table::dataChanged, this, [this] { mostraComplementos(); });
    connect(&m_servico, &Table::fieldChanged, this, [this] { mostraLavacao(); });
    connect(m_t.EditDinheiro, &QLineEdit::textEdited, this, [this] { trocoAoDigitar(); });

    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { janelaAtiva(w); });
    m_teclas = new ui::KeyPreview(this);
    m_teclas->tecla = [this](QKeyEvent* k) { return FormKeyDown(k); };
    m_teclas->entrou = [this](QWidget* w) { focoEntrou(w); };
    m_teclas->saiu = [this](QWidget* w, Qt::FocusReason r) { focoSaiu(w, r); };
    m_teclas->clicou = [this](QWidget* w) {
        if (w == m_t.LbEntrada)
            executa([this] { LocalizarEntrada(); });
    };
    // After the key preview, so that a scanner's burst is taken before the desk sees its keys.
    new LeitorCodigo(this, m_t.edt_NumSaida);
    new FormaPagamento(m_servicos, m_servico, m_t.EditDinheiro, m_t.LBFormaPagamento, m_t.LBQrPix);
}

bool TFLancamento::executa(const std::function<void()>& acao) {
    ++m_emAcao;
    // Its boxes are the desk's, whatever window the system calls active meanwhile.
    const Prompt::Dono dono(this);
    const bool ok = ui::guarded(acao);
    --m_emAcao;
    return ok;
}

// An action from a key or a button works on what the focused control shows.
void TFLancamento::acaoDoAtendente(void (TFLancamento::*acao)()) {
    executa([this, acao] {
        ui::KeyPreview::gravaFoco(this);
        (this->*acao)();
    });
    // An action may have parked or closed a car.
    atualizaVagas();
}

// ---------------------------------------------------------------------------------------------
// Keys and focus

// True when the key is used up here; function and navigation keys go on to the control as well.
bool TFLancamento::FormKeyDown(QKeyEvent* key) {
    QWidget* foco = focusWidget();
    // The function keys work from every control of the desk.
    const bool funcao = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12;
    // The customer type, also from the client box and the cash box.
    if (const int indice = teclaDoTipo(key); indice >= 0) {
        executa([this, indice] { escolheTipo(indice); });
        return true;
    }
    // The client box's own keys act on the box (F4 opens its list, as in every list box).
    if (foco == m_t.ComboConvenio && ((!funcao && key->key() != Qt::Key_Escape) || key->key() == Qt::Key_F4))
        return false;
    // The receipt again, also from the cash box: the money is taken while it prints.
    if (key->key() == Qt::Key_P && key->modifiers() == Qt::ControlModifier) {
        acaoDoAtendente(&TFLancamento::BtnReimprimeClick);
        return true;
    }
    if (key->key() == Qt::Key_T && key->modifiers() == Qt::ControlModifier) {
        acaoDoAtendente(&TFLancamento::TicketPerdidoClick);
        return true;
    }
    if (foco == m_t.EditDinheiro && !funcao)
        return teclaDinheiro(key);
    switch (key->key()) {
    case Qt::Key_F1:
        m_t.edt_NumSaida->setFocus(Qt::ShortcutFocusReason);
        m_t.edt_NumSaida->selectAll(); // a new number replaces the one there
        break;
    case Qt::Key_F2:
    case Qt::Key_Insert:
        acaoDoAtendente(&TFLancamento::btnnovoClick);
        break;
    case Qt::Key_F3:
        acaoDoAtendente(&TFLancamento::btngravarClick);
        break;
    case Qt::Key_F4:
        acaoDoAtendente(&TFLancamento::btnimprimirClick);
        break;
    case Qt::Key_F5:
        acaoDoAtendente(&TFLancamento::BtnFecharClick);
        break;
    case Qt::Key_F6:
        acaoDoAtendente(&TFLancamento::BtnExportaVornexClick);
        break;
    case Qt::Key_F7:
        acaoDoAtendente(&TFLancamento::BtnDeletaClick);
        break;
    case Qt::Key_F8:
        m_t.selecao->checkedButton()->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F9:
        m_t.Edit1->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F10:
        m_t.Edit2->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F11:
        m_t.DBGrid1->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F12:
        close();
        break;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End: {
        static const QHash<int, void (TFLancamento::*)()> navegacao{
            {Qt::Key_Home, &TFLancamento::btnPrimeiroClick},
            {Qt::Key_PageUp, &TFLancamento::btnVoltarClick},
            {Qt::Key_PageDown, &TFLancamento::btnAvancarClick},
            {Qt::Key_End, &TFLancamento::btnUltimoClick}};
        acaoDoAtendente(navegacao.value(key->key()));
        // The grid would move its cursor a second time, by a whole page.
        return foco == m_t.DBGrid1;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        // A pending ticket is cancelled after a question, as the Cancela caption says; otherwise
        // Esc steps back one control.
        if (editando())
            executa([this] { cancelaDigitado(); });
        else
            focusPreviousChild();
        return true;
    default:
        break;
    }
    // The cash and client boxes would act on them a second time (F4 opens the client list).
    return funcao && (foco == m_t.ComboConvenio || foco == m_t.EditDinheiro);
}

int TFLancamento::teclaDoTipo(const QKeyEvent* key) {
    const bool ctrl = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    return ctrl && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_4 ? key->key() - Qt::Key_1 : -1;
}

bool TFLancamento::teclaDoBalcao(const QKeyEvent* key) {
    return teclaDoTipo(key) >= 0 ||
           (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 && key->key() != Qt::Key_F4);
}

// The client list, open, is a window of its own: the desk's keys close it and act as from the box.
// F4 stays the list's own key (it closes it).
bool TFLancamento::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_t.ComboConvenio->view() && event->type() == QEvent::KeyPress &&
        teclaDoBalcao(static_cast<QKeyEvent*>(event))) {
        m_t.ComboConvenio->hidePopup();
        FormKeyDown(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFLancamento::focoEntrou(QWidget* w) {
    if (w != m_t.Edit1 && w != m_t.Edit2 && w != m_t.edt_NumSaida && w != m_t.DBGrid1)
        return;
    executa([this, w] {
        if (editando())
            ErroCampo();
        if (w == m_t.Edit1 || w == m_t.edt_NumSaida)
            m_t.Edit2->clear();
        else if (w == m_t.Edit2)
            m_t.Edit1->clear();
    });
}

void TFLancamento::limpaDinheiro() {
    m_t.EditDinheiro->clear();
    m_t.EditDinheiro->setPlaceholderText({});
    m_t.LBTroco->clear();
    mostraQrPix(m_t.LBQrPix, {});
}

void TFLancamento::focoSaiu(QWidget* w, Qt::FocusReason razao) {
    if (w == m_t.EditDinheiro) {
        // Whatever moves the focus on (Novo included), the amount belongs to the ticket just closed.
        limpaDinheiro();
        if (ui::KeyPreview::pelaPessoa(razao))
            m_t.edt_NumSaida->setFocus();
        return;
    }
    // Stepping back from the make box to correct the plate is not leaving it for the entry receipt.
    if (!ui::KeyPreview::pelaPessoa(razao) || (w == m_t.EditVeiculo && razao == Qt::BacktabFocusReason))
        return;
    if (w == m_t.Edit1 || w == m_t.Edit2) {
        static_cast<QLineEdit*>(w)->clear();
    } else if (w == m_t.edt_NumSaida) {
        if (!m_t.edt_NumSaida->text().isEmpty())
            executa([this] { edt_NumSaidaExit(); });
    } else if (w == m_t.EditPlaca) {
        if (editando())
            executa([this] { EditPlacaExit(); });
    } else if (w == m_t.EditVeiculo) {
        // A prepaid ticket takes its quantity first: its entry routine runs when that is left.
        if (m_servico.state() == DsState::Insert && !vaiParaQuantidade())
            executa([this] { btnimprimirClick(); });
    } else if (w == m_t.EditQtdHora || w == m_t.EditQtdDias) {
        // The box's text reaches the row with the post that the entry routine makes first.
        if (m_servico.state() == DsState::Insert && m_servico.text(c::TIPO) == data::codigo::kPrePago &&
            !static_cast<QLineEdit*>(w)->text().trimmed().isEmpty())
            executa([this] { btnimprimirClick(); });
    }
}

bool TFLancamento::vaiParaQuantidade() {
    if (m_servico.text(c::TIPO) != data::codigo::kPrePago)
        return false;
    QLineEdit* campo = nullptr;
    switch (m_liquidacao.faltaQuantidade()) {
    case Liquidacao::Falta::Horas:
        campo = m_t.EditQtdHora;
        break;
    case Liquidacao::Falta::Dias:
        campo = m_t.EditQtdDias;
        break;
    case Liquidacao::Falta::Nada:
        return false;
    }
    m_t.PageControl1->setCurrentWidget(m_t.TabSheet1);
    campo->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TFLancamento::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        executa([this] {
            recarrega();
            FormShow();
        });
}

bool TFLancamento::podeFechar() {
    if (!m_t.btngravar->isEnabled())
        return true;
    executa([] { ui::refuse(QStringLiteral("Você deverá gravar ou cancelar, para sair")); });
    return false;
}

void TFLancamento::closeEvent(QCloseEvent* event) {
    if (!podeFechar()) {
        event->ignore();
        return;
    }
    executa([this] {
        for (Table* t : {&m_servico, modulo().TBValores, modulo().TBCliente})
            t->close();
    });
    event->accept(); // hidden, not destroyed
}

void TFLancamento::encerra() {
    // Nobody is there to answer a question: no message boxes here.
    if (editando()) {
        try {
            ui::KeyPreview::gravaFoco(this);
            if (!FaltaPlacaVeiculo()) {
                m_servico.post();
                m_servicos.ConfirmaTransacao();
            }
        } catch (const std::exception& e) {
            qWarning("Lançamento não gravado ao encerrar: %s", e.what());
        }
        if (editando())
            m_servico.cancel();
    }
    habilitaGravaCancela(false);
}

void TFLancamento::mostraCalculo() {
    if (!m_servico.active() || m_servico.isEmpty()) {
        m_t.Calculo->mostra({});
        return;
    }
    m_t.Calculo->mostra(loadBreakdown(m_servico.value(c::CALCULO).toString()));
}

bool TFLancamento::acompanhaOutraCabine() {
    if (m_emAcao > 0 || editando() || !isVisible() || !m_servico.active() || m_servico.controlsDisabled() ||
        QApplication::activeModalWidget())
        return false;
    QString assinatura;
    try {
        assinatura = assinaturaLista();
    } catch (const Error& e) {
        // The next check tries again; a message every few seconds would stop the attendant.
        qWarning("Verificação da outra estação: %s", qPrintable(e.message()));
        return false;
    }
    const bool mudou = assinatura != m_assinatura;
    m_assinatura = assinatura;
    bool contou = false;
    const qint64 n = assinatura.section(QLatin1Char('/'), 1).toLongLong(&contou);
    atualizaVagas(contou ? std::optional<qint64>(n) : std::nullopt);
    if (!mudou)
        return false;
    return executa([this] { m_servico.refresh(); });
}

// Other windows change clients, rates, makes and tickets: the desk re-reads when it comes back to
// the front after one of them, never while a ticket is being typed or a command is running.
void TFLancamento::janelaAtiva(QWindow* w) {
    if (!w)
        return;
    if (w == windowHandle()) {
        if (m_recarregar && m_emAcao == 0 && !editando() && isVisible()) {
            m_recarregar = false;
            executa([this] { recarrega(); });
        }
        return;
    }
    const QWindow* principal = parentWidget() ? parentWidget()->window()->windowHandle() : nullptr;
    if (w == principal) {
        // The main window covers the screen: the desk stays in front of it.
        if (isVisible())
            raise();
        return;
    }
    // The desk's own message boxes and dialogs change nothing, also one that came up without a parent.
    if (w->transientParent() == windowHandle() || m_emAcao > 0)
        return;
    if (w->type() == Qt::Window || w->type() == Qt::Dialog)
        m_recarregar = true;
}

void TFLancamento::recarrega() {
    const QList<Table*> tabelas{modulo().TBReceber, modulo().TBCliente, modulo().TBValores, &m_servico};
    for (Table* t : tabelas)
        t->close();
    // The list always matches the parked/all choice, also when the window opens.
    if (RadioGroup2Index() == 0)
        m_servico.setFilter(kEstacionados);
    m_servico.setFiltered(RadioGroup2Index() == 0);
    for (Table* t : tabelas)
        t->open();
    carregaVeiculos();
}

void TFLancamento::FormShow() {
    carregaVeiculos();
    m_t.DBGrid1->setFocus();
}

void TFLancamento::carregaVeiculos() {
    Table& veiculos = *modulo().TbVeiculo;
    QStringList marcas;
    ui::sempre(
        [&] {
            veiculos.open();
            veiculos.first();
            for (; !veiculos.eof(); veiculos.next())
                marcas << veiculos.text(c::VEICULO);
        },
        [&] { veiculos.close(); });
    // The list is only a suggestion: what the box shows stays as it is.
    const QSignalBlocker quieto(m_t.EditVeiculo);
    const QString texto = m_t.EditVeiculo->currentText();
    m_t.EditVeiculo->clear();
    m_t.EditVeiculo->addItems(marcas);
    m_t.EditVeiculo->setEditText(texto);
}

// ---------------------------------------------------------------------------------------------
// State

bool TFLancamento::editando() const {
    return m_servico.editing();
}

bool TFLancamento::FaltaPlacaVeiculo() const {
    if (!m_servico.active() || m_servico.isEmpty())
        return true;
    return m_servico.isNull(c::VEICULO) || m_servico.isNull(c::PLACA);
}

// A typed ticket that a move or a new ticket saves: what the attendant then sees as saved is
// committed. A refused post keeps the typing.
void TFLancamento::gravaPendente() {
    m_servico.post();
    m_servicos.ConfirmaTransacao();
}

void TFLancamento::habilitaGravaCancela(bool on) {
    for (QPushButton* b : {m_t.btngravar, m_t.btncancelar, m_t.BtGrava, m_t.BtCancela})
        b->setEnabled(on);
}

int TFLancamento::RadioGroup2Index() const {
    return m_t.selecao->checkedId();
}

void TFLancamento::setRadioGroup2Index(int index) {
    if (QAbstractButton* b = m_t.selecao->button(index))
        b->setChecked(true);
}

bool TFLancamento::numeroInteiro(const QString& text, qint64& numero) {
    bool ok = false;
    numero = text.toLongLong(&ok);
    return ok && numero >= std::numeric_limits<qint32>::min() && numero <= std::numeric_limits<qint32>::max();
}

void TFLancamento::ErroCampo() {
    const bool completo = m_servico.active() && !m_servico.isNull(c::VEICULO) && !m_servico.isNull(c::PLACA);
    if (!completo && editando()) {
        Prompt::message(kIncompleto, QStringLiteral("Placa ou Veículo não preenchidos."),
                        Prompt::Icon::Error);
        if (m_t.EditPlaca->text().isEmpty())
            m_t.EditPlaca->setFocus();
        else if (m_t.EditVeiculo->currentText().isEmpty())
            m_t.EditVeiculo->setFocus();
        throw Abort();
    }
    Prompt::message(kGravarOuCancelar, QStringLiteral("Atenção"), Prompt::Icon::Error);
    m_t.EditVeiculo->setFocus();
    throw Abort();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TFLancamento::btnnovoClick() {
    if (m_servico.active() && !m_servico.isNull(c::ENTRADAN) && FaltaPlacaVeiculo())
        ErroCampo();
    // A complete ticket still pending is saved before the maximum is read, or both would get the
    // same number.
    if (editando())
        gravaPendente();
    // A window that is not active moves no focus, so leaving the cash box cannot be relied on here.
    limpaDinheiro();
    confirmaLotado();
    m_t.btngravar->setEnabled(true);
    m_t.btncancelar->setEnabled(true);
    const qint64 numero = modulo().proximaEntrada();
    const QDateTime agora = m_servicos.agora(); // date and time of one reading
    m_servico.insert();
    m_servico.setValue(c::ENTRADAN, numero);
    m_servico.setValue(c::DATAENTRADA, agora.date());
    m_servico.setValue(c::HORAENTRADA, agora.time());
    m_servico.setValue(c::ESPECIE, data::codigo::kPorHora);
    m_servico.setValue(c::TIPO, data::codigo::kParticular);
    m_servico.setValue(c::CONVENIO, QStringLiteral("Particular"));
    m_t.EditPlaca->setFocus();
    m_t.ComboConvenio->setEnabled(false);
}

void TFLancamento::btngravarClick() {
    if (m_t.EditPlaca->text().isEmpty() || m_t.EditVeiculo->currentText().isEmpty())
        ErroCampo();
    if (m_servico.state() == DsState::Browse)
        m_servico.edit();
    gravaPendente();
    habilitaGravaCancela(false);
    m_t.ComboConvenio->setEnabled(false);
}

void TFLancamento::btncancelarClick() {
    m_servico.cancel();
    habilitaGravaCancela(false);
    m_t.ComboConvenio->setEnabled(false);
}

void TFLancamento::cancelaDigitado() {
    QString ticket = QStringLiteral("Entrada Nº %1").arg(m_servico.integer(c::ENTRADAN));
    if (!m_t.EditPlaca->text().isEmpty())
        ticket += QStringLiteral(" - Placa ") + m_t.EditPlaca->text();
    if (!Prompt::yesDestroys(QStringLiteral("Deseja cancelar o lançamento digitado?\r") + ticket,
                             QStringLiteral("Cancela")))
        return;
    btncancelarClick();
    // A command's move: leaving the plate or make box this way prints or checks nothing.
    m_t.edt_NumSaida->setFocus(Qt::OtherFocusReason);
}

void TFLancamento::escolheTipo(int indice) {
    if (!m_servico.active() || m_servico.isEmpty())
        ui::refuse(QStringLiteral("Não há lançamento para escolher o tipo de cliente."));
    m_t.PageControl2->setCurrentIndex(1); // the choice in sight
    // The client box hides for the other types: the focus goes to the type chosen, not where Qt sends it.
    if (indice != 1 && m_t.ComboConvenio->hasFocus())
        if (QWidget* botao = m_t.DBRadioGroup2->findChild<QWidget*>(QStringLiteral("TIPO_%1").arg(indice)))
            botao->setFocus(Qt::OtherFocusReason);
    m_t.DBRadioGroup2->setItemIndex(indice);
    // An agreement ticket needs its client next, also one saved earlier without it.
    if (indice == 1) {
        m_t.ComboConvenio->setEnabled(true);
        m_t.ComboConvenio->setFocus(Qt::OtherFocusReason);
    }
    // A prepaid ticket needs its quantity next, before its make is left.
    if (indice == 2 && editando())
        vaiParaQuantidade();
}

void TFLancamento::BtnDeletaClick() {
    if (!m_servico.active() || m_servico.isNull(c::ENTRADAN))
        ui::refuse(QStringLiteral("Nenhum Registro a ser excluído."));
    // Named, as the closing question is: the list may stand on another car than the one meant.
    if (Prompt::yesDestroys(QStringLiteral("Deseja excluir esta entrada?\rEntrada Nº %1 - Placa %2")
                                .arg(m_servico.integer(c::ENTRADAN))
                                .arg(m_servico.text(c::PLACA)),
                            QStringLiteral("Confirme"))) {
        // Refused before the reason is asked; the audit, the open receipt, the unpaid charge and the
        // ticket then go together.
        if (const QString recusa = recusaExclusao(modulo().db(), m_servico.value(c::ENTRADAN));
            !recusa.isEmpty())
            ui::refuse(recusa);
        QString motivo;
        if (!Prompt::input(QStringLiteral("Motivo da exclusão"),
                           QStringLiteral("Digite o Motivo da exclusão do Registro."), motivo))
            throw Abort();
        if (motivo.isEmpty())
            ui::refuse(QStringLiteral("É necessário digitar uma justificativa para Excluir o Registro."));
        const QDateTime agora = m_servicos.agora();
        m_servicos.comando([&] {
            if (const QString recusa = excluiEntrada(modulo(), motivo, agora); !recusa.isEmpty())
                ui::refuse(recusa);
        });
        m_t.edt_NumSaida->clear();
    }
    m_t.btncancelar->setEnabled(false);
    m_t.btngravar->setEnabled(false);
    m_t.edt_NumSaida->setFocus();
}

void TFLancamento::navega(void (Table::*mover)()) {
    if (FaltaPlacaVeiculo())
        ErroCampo();
    if (editando())
        gravaPendente();
    (m_servico.*mover)();
}

void TFLancamento::btnPrimeiroClick() {
    navega(&Table::first);
}
void TFLancamento::btnVoltarClick() {
    navega(&Table::prior);
}
void TFLancamento::btnAvancarClick() {
    navega(&Table::next);
}
void TFLancamento::btnUltimoClick() {
    navega(&Table::last);
}

void TFLancamento::RadioGroup2Click() {
    // A pending ticket is saved as any move would save it; closing would drop it.
    if (editando())
        gravaPendente();
    const Table::Bookmark atual = m_servico.bookmark();
    m_servico.disableControls();
    ui::sempre(
        [&] {
            m_servico.close();
            if (RadioGroup2Index() == 0)
                m_servico.setFilter(kEstacionados);
            m_servico.setFiltered(RadioGroup2Index() == 0);
            m_servico.open();
            bool mesmo = false;
            if (atual.isValid()) {
                try {
                    m_servico.gotoBookmark(atual);
                    mesmo = true;
                } catch (const data::DbError&) {
                    // the ticket left the selection
                }
            }
            if (!mesmo)
                m_servico.first();
        },
        [&] { m_servico.enableControls(); });
}

void TFLancamento::selecionaTodos() {
    setRadioGroup2Index(1);
    m_servico.setFiltered(false);
}

void TFLancamento::Edit1Change() {
    if (FaltaPlacaVeiculo() || m_t.Edit1->text().isEmpty())
        return;
    m_servico.locate(c::PLACA, m_t.Edit1->text(), LocateMode::PrefixNoCase);
}

void TFLancamento::Edit2Change() {
    // Emptying the box is no search: it leaves the selection alone.
    if (FaltaPlacaVeiculo() || m_t.Edit2->text().isEmpty())
        return;
    selecionaTodos();
    qint64 numero = 0;
    if (numeroInteiro(m_t.Edit2->text(), numero))
        m_servico.locate(c::ENTRADAN, numero);
}

void TFLancamento::edt_NumSaidaChange() {
    qint64 numero = 0;
    if (m_t.edt_NumSaida->text().isEmpty() || FaltaPlacaVeiculo() ||
        !numeroInteiro(m_t.edt_NumSaida->text(), numero))
        return;
    m_servico.locate(c::ENTRADAN, numero);
}

// Leaving the exit-number box closes the ticket of that number, never another one.
void TFLancamento::edt_NumSaidaExit() {
    qint64 numero = 0;
    if (!numeroInteiro(m_t.edt_NumSaida->text(), numero) || !localizaNaLista(numero)) {
        Prompt::message(kNaoExiste);
        // The number stays where it was typed, selected: the right one replaces it.
        // After the focus move that left the box has ended.
        QTimer::singleShot(0, m_t.edt_NumSaida, [caixa = m_t.edt_NumSaida] {
            caixa->setFocus(Qt::OtherFocusReason);
            caixa->selectAll();
        });
        throw Abort();
    }
    BtnFecharClick();
    m_t.edt_NumSaida->clear();
}

void TFLancamento::LocalizarEntrada() {
    QString texto;
    if (!Prompt::input(QStringLiteral("Digite o número da entrada."), QStringLiteral("Localizar Entrada"),
                       texto))
        return;
    qint64 numero = 0;
    if (!numeroInteiro(texto, numero) || !localizaNaLista(numero))
        ui::refuse(kNaoExiste);
}

void TFLancamento::EditPlacaExit() {
    if (m_t.EditPlaca->text().isEmpty())
        ErroCampo();
    // The ticket being corrected is parked under its own plate: it does not count.
    data::Query& q = *modulo().Query1;
    bool estacionado = false;
    ui::sempre(
        [&] {
            q.close();
            q.setSql(QStringLiteral(
                "select first 1 EntradaN from TbServico where Placa = :PLACA and DataSaida is null "
                "and EntradaN is distinct from :ENTRADAN"));
            q.setParam(c::PLACA, m_t.EditPlaca->text());
            q.setParam(c::ENTRADAN, m_servico.value(c::ENTRADAN));
            q.open();
            estacionado = !q.eof();
        },
        [&] { q.close(); });
    if (estacionado) {
        Prompt::message(
            QStringLiteral("O veículo com este número de placa já encontra-se estacionado.\rVerifique se a "
                           "digitação está correta."),
            QStringLiteral("Atenção"), Prompt::Icon::Warning);
        m_t.EditPlaca->setFocus();
    }
    reconheceMensalista();
}

void TFLancamento::DBRadioGroup2Click(int index) {
    m_t.ComboConvenio->setEnabled(false);
    static const QString convenio[] = {QStringLiteral("Particular"), QStringLiteral("Convenio"),
                                       QStringLiteral("Pre-Pago")};
    if (index == 3) {
        escolheMensalista();
        return;
    }
    if (index < 0 || index > 2)
        return;
    if (index == 1)
        m_t.ComboConvenio->setEnabled(true);
    m_servico.setValue(c::CONVENIO, convenio[index]);
}

void TFLancamento::mostraCliente() {
    mostraMensalista();
    const bool convenio = m_servico.active() && m_servico.text(c::TIPO) == data::codigo::kConvenio;
    m_t.LbCliente->setVisible(convenio);
    m_t.ComboConvenio->setVisible(convenio);
    if (!convenio)
        return;
    // A pick-from-list box shows only names it holds: make sure the ticket's client is one of them.
    const QString nome = m_servico.text(c::CONVENIO);
    if (!nome.isEmpty() && m_t.ComboConvenio->findText(nome) < 0) {
        const QSignalBlocker quieto(m_t.ComboConvenio);
        m_t.ComboConvenio->addItem(nome);
        m_t.ComboConvenio->link()->refresh();
    }
}

void TFLancamento::exigeCliente() {
    m_t.PageControl2->setCurrentIndex(1);
    m_t.ComboConvenio->setVisible(true);
    m_t.ComboConvenio->setEnabled(true);
    Prompt::message(kSemCliente, QStringLiteral("Cliente do convênio"));
    m_t.ComboConvenio->setFocus(Qt::OtherFocusReason);
    throw Abort();
}

void TFLancamento::ComboConvenioDropDown() {
    const QSignalBlocker quieto(m_t.ComboConvenio);
    m_t.ComboConvenio->clear();
    m_t.ComboConvenio->addItem(QStringLiteral("Particular"));
    const QStringList nomes = modulo().nomesClientes();
    if (nomes.isEmpty())
        Prompt::info(QStringLiteral("Não existe nenhum Cliente cadastrado.\rCadastre-o em \"Cadastros\"."));
    m_t.ComboConvenio->addItems(nomes);
    m_t.ComboConvenio->link()->refresh();
}

void TFLancamento::ComboConvenioChange() {
    const QString nome = m_t.ComboConvenio->currentText();
    if (nome == QLatin1String("Particular") || !editando() || m_servico.text(c::CONVENIO) != nome)
        return;
    Table& clientes = *modulo().TBCliente;
    QVariant codigo;
    ui::sempre(
        [&] {
            clientes.close();
            clientes.setFilter(c::NOMEFANTASIA + QStringLiteral(" = ") + data::sql::text(nome));
            clientes.setFiltered(true);
            clientes.open();
            codigo = clientes.value(c::CODCLIENTE);
        },
        [&] {
            clientes.close();
            clientes.setFiltered(false);
        });
    m_servico.setValue(c::CODCLIENTE, codigo);
}

} // namespace tarvona::desk
