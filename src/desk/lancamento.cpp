#include "desk/lancamento.h"

#include "app/principal.h"
#include "core/clock.h"
#include "data/sqltext.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <limits>

namespace tarvona::desk {

using data::DsState;
using data::LocateMode;
using data::Table;
using ui::Prompt;

namespace {

const QString kPendente =
    QStringLiteral("Você precisa Gravar ou Cancelar o registro atual,\rantes de realizar esta operação.");
const QString kIncompleto = QStringLiteral("O(s) campo(s) Placa ou Veículo não foram preenchidos.\rPreecha-o(s) ou "
                                           "Cancele o registro atual antes de realizar esta operação.");
const QString kEstacionados = QStringLiteral("DataSaida is null ");

// The client box rebuilds its list each time it is opened.
class ComboLista : public ui::DbComboBox {
public:
    using ui::DbComboBox::DbComboBox;
    std::function<void()> aoAbrir;
    void showPopup() override {
        if (aoAbrir)
            aoAbrir();
        ui::DbComboBox::showPopup();
    }
};

void maiusculas(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(pos);
        }
    });
}

QLabel* rotulo(const QString& texto, QWidget* parent) { return new QLabel(texto, parent); }

// Exits and entries the attendant causes; focus moved by a command or by switching windows is not
// leaving a control.
bool pelaPessoa(Qt::FocusReason r) {
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
           r == Qt::ShortcutFocusReason;
}

} // namespace

TFLancamento::TFLancamento(data::TModulo& modulo, app::TFrmPrincipal& principal, QWidget* parent)
    : QWidget(parent, Qt::Window), m_modulo(modulo), m_principal(principal), m_servico(*modulo.TBServico) {
    setObjectName(QStringLiteral("FLancamento"));
    setWindowTitle(QStringLiteral("Lançamentos de Entradas, Saídas e Serviços"));
    montaTela();
    ligaComandos();
    ligaSaida();
    move(42, 87);
}

TFLancamento::~TFLancamento() { qApp->removeEventFilter(this); }

QPushButton* TFLancamento::botao(const char* nome, const QString& texto, const QString& dica,
                                 void (TFLancamento::*comando)()) {
    auto* b = new QPushButton(QString(texto).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(dica);
    // Like a toolbar: pressing a button leaves the focus where the attendant is typing.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, comando] { executa([this, comando] { (this->*comando)(); }); });
    return b;
}

void TFLancamento::montaTela() {
    auto* raiz = new QVBoxLayout(this);
    QStyle* st = style();

    // Toolbar.
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    btnPrimeiro = botao("btnPrimeiro", {}, QStringLiteral("Primeiro Registro(Home)"), &TFLancamento::btnPrimeiroClick);
    btnVoltar = botao("btnVoltar", {}, QStringLiteral("Registro Anterior (PgUp)"), &TFLancamento::btnVoltarClick);
    btnAvancar = botao("btnAvancar", {}, QStringLiteral("Próximo Registro (PgDn)"), &TFLancamento::btnAvancarClick);
    btnUltimo = botao("btnUltimo", {}, QStringLiteral("Último Registro(End)"), &TFLancamento::btnUltimoClick);
    btnPrimeiro->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    btnVoltar->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    btnAvancar->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    btnUltimo->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    btnnovo = botao("btnnovo", QStringLiteral("&Novo\rF2"), QStringLiteral("Novo Lançamento"), &TFLancamento::btnnovoClick);
    btngravar = botao("btngravar", QStringLiteral("&Grava\rF3"), {}, &TFLancamento::btngravarClick);
    btncancelar = botao("btncancelar", QStringLiteral("&Cancela\resc"), QStringLiteral("Alt+C"),
                        &TFLancamento::btncancelarClick);
    btnimprimir = botao("btnimprimir", QStringLiteral("&Entrada\rF4"), {}, &TFLancamento::btnimprimirClick);
    BtnFechar = botao("BtnFechar", QStringLiteral("&Fecha\rF5"), {}, &TFLancamento::BtnFecharClick);
    BtnExportaVornex = botao("BtnExportaVornex", QStringLiteral("&Vornex\rF6"), {}, &TFLancamento::BtnExportaVornexClick);
    BtnDeleta = botao("BtnDeleta", QStringLiteral("E&xclui\rF7"), {}, &TFLancamento::BtnDeletaClick);
    for (QPushButton* b : {btnPrimeiro, btnVoltar, btnAvancar, btnUltimo, btnnovo, btngravar, btncancelar, btnimprimir,
                           BtnFechar, BtnExportaVornex, BtnDeleta})
        barra->addWidget(b);

    RadioGroup2 = new QGroupBox(QStringLiteral("Veículos <F8>"), this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setToolTip(QStringLiteral("Filtrar"));
    auto* selecao = new QVBoxLayout(RadioGroup2);
    RadioEstacionados = new QRadioButton(QStringLiteral("Estacionados"), RadioGroup2);
    RadioEstacionados->setObjectName(QStringLiteral("RadioEstacionados"));
    RadioTodos = new QRadioButton(QStringLiteral("Todos"), RadioGroup2);
    RadioTodos->setObjectName(QStringLiteral("RadioTodos"));
    selecao->addWidget(RadioEstacionados);
    selecao->addWidget(RadioTodos);
    m_selecao = new QButtonGroup(this);
    m_selecao->addButton(RadioEstacionados, 0);
    m_selecao->addButton(RadioTodos, 1);
    RadioEstacionados->setChecked(true);
    barra->addWidget(RadioGroup2);

    BtnSair = new QPushButton(QStringLiteral("&Sair\nF12"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnSair->setFocusPolicy(Qt::NoFocus);
    connect(BtnSair, &QPushButton::clicked, this, &QWidget::close);
    barra->addWidget(BtnSair);

    auto* buscas = new QGridLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setMaxLength(8);
        maiusculas(e);
    }
    buscas->addWidget(rotulo(QStringLiteral("Placa <F9>"), this), 0, 0);
    buscas->addWidget(Edit1, 1, 0);
    buscas->addWidget(rotulo(QStringLiteral("Nº Entrada <F10>"), this), 0, 1);
    buscas->addWidget(Edit2, 1, 1);
    barra->addLayout(buscas);
    barra->addStretch();

    // Page "Lançamentos".
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Lançamentos"));
    raiz->addWidget(PageControl1, 1);
    auto* pagina = new QHBoxLayout(TabSheet1);
    auto* ficha = new QGridLayout;
    pagina->addLayout(ficha, 3);

    auto campo = [this](const char* nome, const char* coluna) {
        auto* e = new ui::DbEdit(&m_servico, QLatin1String(coluna), TabSheet1);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    auto* lbSaida = rotulo(QStringLiteral("Nº Lançamento para &Sair: (F1)"), TabSheet1);
    edt_NumSaida = new QLineEdit(TabSheet1);
    edt_NumSaida->setObjectName(QStringLiteral("edt_NumSaida"));
    edt_NumSaida->setMaxLength(8);
    maiusculas(edt_NumSaida);
    lbSaida->setBuddy(edt_NumSaida);
    ficha->addWidget(lbSaida, 0, 0, 1, 2);
    ficha->addWidget(edt_NumSaida, 0, 2);

    LbEntrada = rotulo(QStringLiteral("Entrada Nº"), TabSheet1);
    LbEntrada->setObjectName(QStringLiteral("LbEntrada"));
    LbEntrada->setCursor(Qt::PointingHandCursor);
    EditEntradaN = campo("EditEntradaN", "ENTRADAN");
    EditEntradaN->setReadOnly(true);
    EditPlaca = campo("EditPlaca", "PLACA");
    EditPlaca->setUpperCase(true);
    EditPlaca->setMaxLength(8);
    EditVeiculo = new ui::DbComboBox(&m_servico, QStringLiteral("VEICULO"), false, TabSheet1);
    EditVeiculo->setObjectName(QStringLiteral("EditVeiculo"));
    EditVeiculo->setUpperCase(true);
    EditVeiculo->lineEdit()->setMaxLength(20);
    EditVeiculo->setInsertPolicy(QComboBox::NoInsert);
    ficha->addWidget(LbEntrada, 1, 0);
    ficha->addWidget(rotulo(QStringLiteral("Placa"), TabSheet1), 1, 1);
    ficha->addWidget(rotulo(QStringLiteral("Veículo"), TabSheet1), 1, 2);
    ficha->addWidget(EditEntradaN, 2, 0);
    ficha->addWidget(EditPlaca, 2, 1);
    ficha->addWidget(EditVeiculo, 2, 2);

    PageControl2 = new QTabWidget(TabSheet1);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    auto* itens = new QWidget(PageControl2);
    itens->setObjectName(QStringLiteral("TabSheet2"));
    auto* selecaoPag = new QWidget(PageControl2);
    selecaoPag->setObjectName(QStringLiteral("TabSheet3"));
    PageControl2->addTab(itens, QStringLiteral("Itens"));
    PageControl2->addTab(selecaoPag, QStringLiteral("Seleção"));
    ficha->addWidget(PageControl2, 3, 0, 1, 3);

    auto* layItens = new QHBoxLayout(itens);
    DBRadioGroup3 = new ui::DbRadioGroup(&m_servico, QStringLiteral("ITENS"), QStringLiteral("Itens de Limpeza"),
                                         {QStringLiteral("Interna"), QStringLiteral("Externa"), QStringLiteral("Completa "),
                                          QStringLiteral("Lavação...")},
                                         {QStringLiteral("I"), QStringLiteral("E"), QStringLiteral("C"), QStringLiteral("L")},
                                         itens);
    DBRadioGroup3->setObjectName(QStringLiteral("DBRadioGroup3"));
    auto* complemento = new QGroupBox(QStringLiteral("Complemento"), itens);
    complemento->setObjectName(QStringLiteral("GroupComplemento"));
    auto* layCompl = new QVBoxLayout(complemento);
    CkCera = new QCheckBox(QStringLiteral("Cêra"), complemento);
    CkCera->setObjectName(QStringLiteral("CkCera"));
    CkMotor = new QCheckBox(QStringLiteral("Motor"), complemento);
    CkMotor->setObjectName(QStringLiteral("CkMotor"));
    CkServico = new QCheckBox(QStringLiteral("Serv. Terceiros"), complemento);
    CkServico->setObjectName(QStringLiteral("CkServico"));
    for (QCheckBox* c : {CkCera, CkMotor, CkServico}) {
        c->setEnabled(false);
        layCompl->addWidget(c);
    }
    layItens->addWidget(DBRadioGroup3);
    layItens->addWidget(complemento);

    auto* laySel = new QGridLayout(selecaoPag);
    DBRadioGroup1 = new ui::DbRadioGroup(&m_servico, QStringLiteral("ESPECIE"), QStringLiteral("Espécie"),
                                         {QStringLiteral("Hora"), QStringLiteral("Diária")},
                                         {QStringLiteral("H"), QStringLiteral("D")}, selecaoPag);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup2 = new ui::DbRadioGroup(&m_servico, QStringLiteral("TIPO"), QStringLiteral("Tipo"),
                                         {QStringLiteral("Particular"), QStringLiteral("Convênio"), QStringLiteral("Pré-Pago")},
                                         {QStringLiteral("P"), QStringLiteral("C"), QStringLiteral("G")}, selecaoPag);
    DBRadioGroup2->setObjectName(QStringLiteral("DBRadioGroup2"));
    LbCliente = rotulo(QStringLiteral("Cliente"), selecaoPag);
    LbCliente->setObjectName(QStringLiteral("LbCliente"));
    auto* combo = new ComboLista(&m_servico, QStringLiteral("CONVENIO"), true, selecaoPag);
    combo->aoAbrir = [this] { executa([this] { ComboConvenioDropDown(); }); };
    ComboConvenio = combo;
    ComboConvenio->setObjectName(QStringLiteral("ComboConvenio"));
    ComboConvenio->setEnabled(false);
    LbCliente->setVisible(false);
    ComboConvenio->setVisible(false);
    laySel->addWidget(DBRadioGroup1, 0, 0, 2, 1);
    laySel->addWidget(DBRadioGroup2, 0, 1, 2, 1);
    laySel->addWidget(LbCliente, 0, 2);
    laySel->addWidget(ComboConvenio, 1, 2);

    // Moments and amounts: fields that commands fill are skipped by Tab.
    auto naoTab = [](QWidget* w) { w->setFocusPolicy(Qt::ClickFocus); };
    EditDataEntrada = campo("EditDataEntrada", "DATAENTRADA");
    EditHoraEntrada = campo("EditHoraEntrada", "HORAENTRADA");
    EditDataSaida = campo("EditDataSaida", "DATASAIDA");
    EditDataSaida->setReadOnly(true);
    EditHoraSaida = campo("EditHoraSaida", "HORASAIDA");
    for (QWidget* w : {EditDataEntrada, EditHoraEntrada, EditDataSaida, EditHoraSaida})
        naoTab(w);
    EditQtdDias = campo("EditQtdDias", "QTDDIAS");
    EditQtdHora = campo("EditQtdHora", "QTDHORA");
    EditVrDiaria = campo("EditVrDiaria", "VRDIARIA");
    EditVrHora = campo("EditVrHora", "VRHORA");
    EditVrItens = campo("EditVrItens", "VRITENS");
    EditVrCera = campo("EditVrCera", "VRCERA");
    EditVrMotor = campo("EditVrMotor", "VRMOTOR");
    EditVrTerceiro = campo("EditVrTerceiro", "VRTERCEIRO");
    EditSubTotal = campo("EditSubTotal", "SUBTOTAL");
    naoTab(EditSubTotal);
    EditDesconto = campo("EditDesconto", "DESCONTO");
    EditTotal = campo("EditTotal", "TOTAL");
    EditTotal->setReadOnly(true);

    auto* valores = new QGridLayout;
    const QList<QPair<QString, QWidget*>> linhas[] = {
        {{QStringLiteral("Data Entrada"), EditDataEntrada},
         {QStringLiteral("Hora Entrada"), EditHoraEntrada},
         {QStringLiteral("Data Saída"), EditDataSaida},
         {QStringLiteral("Hora Saída"), EditHoraSaida}},
        {{QStringLiteral("Qtd. Dias"), EditQtdDias}, {QStringLiteral("Qtd. Hora"), EditQtdHora}},
        {{QStringLiteral("Diárias"), EditVrDiaria},
         {QStringLiteral("Horas"), EditVrHora},
         {QStringLiteral("Itens"), EditVrItens},
         {QStringLiteral("Cêra"), EditVrCera},
         {QStringLiteral("Motor"), EditVrMotor},
         {QStringLiteral("Serv.Terceiros"), EditVrTerceiro}},
        {{QStringLiteral("Sub-Total"), EditSubTotal},
         {QStringLiteral("Descontos"), EditDesconto},
         {QStringLiteral("Total Geral"), EditTotal}},
    };
    int linha = 0;
    for (const auto& grupo : linhas) {
        for (int c = 0; c < grupo.size(); ++c) {
            valores->addWidget(rotulo(grupo[c].first, TabSheet1), linha, c);
            valores->addWidget(grupo[c].second, linha + 1, c);
        }
        linha += 2;
    }
    ficha->addLayout(valores, 4, 0, 1, 3);
    ficha->setRowStretch(5, 1);

    auto* relacao = new QGroupBox(QStringLiteral("Relação de Veículos <F11>"), TabSheet1);
    auto* layRel = new QVBoxLayout(relacao);
    DBGrid1 = new ui::DbGrid(&m_servico,
                             {{QStringLiteral("PLACA"), QStringLiteral("Placa"), {}},
                              {QStringLiteral("HORASAIDA"), QStringLiteral("Saída"), {}},
                              {QStringLiteral("ENTRADAN"), QStringLiteral("Nº"), {}}},
                             relacao);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    naoTab(DBGrid1);
    layRel->addWidget(DBGrid1);
    pagina->addWidget(relacao, 2);

    // Bottom strip.
    auto* rodape = new QHBoxLayout;
    raiz->addLayout(rodape);
    BtGrava = botao("BtGrava", {}, QStringLiteral("Grava"), &TFLancamento::btngravarClick);
    BtGrava->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    BtCancela = botao("BtCancela", {}, QStringLiteral("Cancela"), &TFLancamento::btncancelarClick);
    BtCancela->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
    BtImprime = botao("BtImprime", {}, QStringLiteral("Entrada"), &TFLancamento::btnimprimirClick);
    BtImprime->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    DBText1 = new ui::DbText(&m_servico, QStringLiteral("VENCPAGO"), this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setMinimumWidth(90);
    EditDinheiro = new QLineEdit(this);
    EditDinheiro->setObjectName(QStringLiteral("EditDinheiro"));
    LBTroco = new QLabel(this);
    LBTroco->setObjectName(QStringLiteral("LBTroco"));
    LBTroco->setMinimumWidth(110);
    BitBtn1 = botao("BitBtn1", QStringLiteral("Teste"), {}, &TFLancamento::BitBtn1Click);
    BitBtn1->setVisible(false);
    for (QWidget* w : QList<QWidget*>{BtGrava, BtCancela, BtImprime, rotulo(QStringLiteral("Pago até"), this), DBText1,
                                      rotulo(QStringLiteral("Dinheiro"), this), EditDinheiro,
                                      rotulo(QStringLiteral("Troco"), this), LBTroco, BitBtn1})
        rodape->addWidget(w);
    rodape->addStretch();

    for (QPushButton* b : {btnPrimeiro, btnVoltar, btnAvancar, btnUltimo, btngravar, btncancelar, BtGrava, BtCancela})
        b->setEnabled(false);
}

void TFLancamento::ligaComandos() {
    connect(Edit1, &QLineEdit::textChanged, this, [this] { executa([this] { Edit1Change(); }); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { executa([this] { Edit2Change(); }); });
    connect(edt_NumSaida, &QLineEdit::textChanged, this, [this] { executa([this] { edt_NumSaidaChange(); }); });
    connect(m_selecao, &QButtonGroup::idClicked, this, [this] {
        if (!executa([this] { RadioGroup2Click(); }))
            setRadioGroup2Index(m_servico.filtered() && m_servico.filter() == kEstacionados ? 0 : 1);
    });
    connect(DBRadioGroup2, &ui::DbRadioGroup::changed, this,
            [this](int i) { executa([this, i] { DBRadioGroup2Click(i); }); });
    connect(ComboConvenio, &QComboBox::activated, this, [this] { executa([this] { ComboConvenioChange(); }); });
    connect(&m_servico, &Table::dataChanged, this, [this] { mostraCliente(); });
    connect(&m_servico, &Table::fieldChanged, this, [this] { mostraCliente(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { janelaAtiva(w); });
    // The window sees every key before the focused control, and every focus move of its controls.
    qApp->installEventFilter(this);
}

bool TFLancamento::executa(const std::function<void()>& comando) {
    ++m_emComando;
    const bool ok = ui::guarded(comando);
    --m_emComando;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Events

bool TFLancamento::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::KeyPress && tipo != QEvent::FocusIn && tipo != QEvent::FocusOut &&
        tipo != QEvent::MouseButtonRelease)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this)
        return false;
    switch (tipo) {
    case QEvent::KeyPress:
        return w == QApplication::focusWidget() && FormKeyDown(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        if (pelaPessoa(static_cast<QFocusEvent*>(event)->reason()))
            focoEntrou(w);
        break;
    case QEvent::FocusOut: {
        // Stepping back from the make box to correct the plate is not leaving it for the entry receipt.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (pelaPessoa(r) && !(w == EditVeiculo && r == Qt::BacktabFocusReason))
            focoSaiu(w);
        break;
    }
    default:
        if (w == LbEntrada)
            executa([this] { LocalizarEntrada(); });
        break;
    }
    return false;
}

// True when the key is used up here; function and navigation keys go on to the control as well.
bool TFLancamento::FormKeyDown(QKeyEvent* key) {
    QWidget* foco = QApplication::focusWidget();
    if (foco == ComboConvenio)
        return false;
    if (foco == EditDinheiro)
        return teclaDinheiro(key);
    auto roda = [this](void (TFLancamento::*comando)()) { executa([this, comando] { (this->*comando)(); }); };
    switch (key->key()) {
    case Qt::Key_F1:
        edt_NumSaida->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F2:
    case Qt::Key_Insert:
        roda(&TFLancamento::btnnovoClick);
        break;
    case Qt::Key_F3:
        roda(&TFLancamento::btngravarClick);
        break;
    case Qt::Key_F4:
        roda(&TFLancamento::btnimprimirClick);
        break;
    case Qt::Key_F5:
        roda(&TFLancamento::BtnFecharClick);
        break;
    case Qt::Key_F6:
        roda(&TFLancamento::BtnExportaVornexClick);
        break;
    case Qt::Key_F7:
        roda(&TFLancamento::BtnDeletaClick);
        break;
    case Qt::Key_F8:
        m_selecao->checkedButton()->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F9:
        Edit1->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F10:
        Edit2->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F11:
        DBGrid1->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F12:
        close();
        break;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End: {
        static const QHash<int, void (TFLancamento::*)()> navegacao{{Qt::Key_Home, &TFLancamento::btnPrimeiroClick},
                                                                    {Qt::Key_PageUp, &TFLancamento::btnVoltarClick},
                                                                    {Qt::Key_PageDown, &TFLancamento::btnAvancarClick},
                                                                    {Qt::Key_End, &TFLancamento::btnUltimoClick}};
        roda(navegacao.value(key->key()));
        // The grid would move its cursor a second time, by a whole page.
        return foco == DBGrid1;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        // Backwards only: Esc never cancels the ticket being typed.
        focusPreviousChild();
        return true;
    default:
        break;
    }
    return false;
}

void TFLancamento::focoEntrou(QWidget* w) {
    if (w != Edit1 && w != Edit2 && w != edt_NumSaida && w != DBGrid1)
        return;
    executa([this, w] {
        if (editando())
            ErroCampo();
        if (w == Edit1 || w == edt_NumSaida)
            Edit2->clear();
        else if (w == Edit2)
            Edit1->clear();
    });
}

void TFLancamento::focoSaiu(QWidget* w) {
    if (w == Edit1 || w == Edit2) {
        static_cast<QLineEdit*>(w)->clear();
    } else if (w == edt_NumSaida) {
        if (!edt_NumSaida->text().isEmpty())
            executa([this] {
                BtnFecharClick();
                edt_NumSaida->clear();
            });
    } else if (w == EditPlaca) {
        if (editando())
            executa([this] { EditPlacaExit(); });
    } else if (w == EditVeiculo) {
        if (m_servico.state() == DsState::Insert)
            executa([this] { btnimprimirClick(); });
    } else if (w == EditDinheiro) {
        saiDinheiro();
    }
}

void TFLancamento::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        executa([this] {
            recarrega();
            FormShow();
        });
}

void TFLancamento::closeEvent(QCloseEvent* event) {
    if (btngravar->isEnabled()) {
        executa([] { ui::refuse(QStringLiteral("Você deverá gravar ou cancelar, para sair")); });
        event->ignore();
        return;
    }
    executa([this] {
        for (Table* t : {&m_servico, m_modulo.TBValores, m_modulo.TBCliente})
            t->close();
    });
    event->accept(); // hidden, not destroyed
}

// Other windows change clients, rates, makes and tickets: the desk re-reads when it comes back to
// the front after one of them, never while a ticket is being typed or a command is running.
void TFLancamento::janelaAtiva(QWindow* w) {
    if (!w)
        return;
    if (w == windowHandle()) {
        if (m_recarregar && m_emComando == 0 && !editando() && isVisible()) {
            m_recarregar = false;
            executa([this] { recarrega(); });
        }
        return;
    }
    if (w == m_principal.windowHandle() || w->transientParent() == windowHandle())
        return; // the main window changes nothing; the desk's own message boxes neither
    if (w->type() == Qt::Window || w->type() == Qt::Dialog)
        m_recarregar = true;
}

void TFLancamento::recarrega() {
    const QList<Table*> tabelas{m_modulo.TBReceber, m_modulo.TBCliente, m_modulo.TBValores, &m_servico};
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
    DBGrid1->setFocus();
}

void TFLancamento::carregaVeiculos() {
    Table& veiculos = *m_modulo.TbVeiculo;
    const auto fecha = qScopeGuard([&] { veiculos.close(); });
    veiculos.open();
    veiculos.first();
    QStringList marcas;
    for (; !veiculos.eof(); veiculos.next())
        marcas << veiculos.text(QStringLiteral("VEICULO"));
    // The list is only a suggestion: what the box shows stays as it is.
    const QSignalBlocker quieto(EditVeiculo);
    const QString texto = EditVeiculo->currentText();
    EditVeiculo->clear();
    EditVeiculo->addItems(marcas);
    EditVeiculo->setEditText(texto);
}

// ---------------------------------------------------------------------------------------------
// State

bool TFLancamento::editando() const {
    return m_servico.state() == DsState::Insert || m_servico.state() == DsState::Edit;
}

bool TFLancamento::FaltaPlacaVeiculo() const {
    if (!m_servico.active() || m_servico.isEmpty())
        return true;
    return m_servico.isNull(QStringLiteral("VEICULO")) || m_servico.isNull(QStringLiteral("PLACA"));
}

void TFLancamento::habilitaGravaCancela(bool on) {
    for (QPushButton* b : {btngravar, btncancelar, BtGrava, BtCancela})
        b->setEnabled(on);
}

int TFLancamento::RadioGroup2Index() const { return m_selecao->checkedId(); }

void TFLancamento::setRadioGroup2Index(int index) {
    if (QAbstractButton* b = m_selecao->button(index))
        b->setChecked(true);
}

bool TFLancamento::numeroInteiro(const QString& text, qint64& numero) {
    bool ok = false;
    numero = text.toLongLong(&ok);
    return ok && numero >= std::numeric_limits<qint32>::min() && numero <= std::numeric_limits<qint32>::max();
}

void TFLancamento::ErroCampo() {
    const bool completo = m_servico.active() && !m_servico.isNull(QStringLiteral("VEICULO")) &&
                          !m_servico.isNull(QStringLiteral("PLACA"));
    if (!completo && editando()) {
        Prompt::message(kIncompleto, QStringLiteral("Placa ou Veículo não preenchidos."), Prompt::Icon::Error);
        if (EditPlaca->text().isEmpty())
            EditPlaca->setFocus();
        else if (EditVeiculo->currentText().isEmpty())
            EditVeiculo->setFocus();
        throw Abort();
    }
    Prompt::message(kPendente, QStringLiteral("Atenção"), Prompt::Icon::Error);
    EditVeiculo->setFocus();
    throw Abort();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TFLancamento::btnnovoClick() {
    if (m_servico.active() && !m_servico.isNull(QStringLiteral("ENTRADAN")) && FaltaPlacaVeiculo())
        ErroCampo();
    // A complete ticket still pending is saved before the maximum is read, or both would get the
    // same number.
    if (editando())
        m_servico.post();
    btngravar->setEnabled(true);
    btncancelar->setEnabled(true);
    const qint64 numero = m_modulo.proximoCodigo(QStringLiteral("select max(EntradaN) as codigo from tbservico"));
    m_servico.insert();
    m_servico.setValue(QStringLiteral("ENTRADAN"), numero);
    m_servico.setValue(QStringLiteral("DATAENTRADA"), Clock::today());
    m_servico.setValue(QStringLiteral("HORAENTRADA"), Clock::time());
    m_servico.setValue(QStringLiteral("ESPECIE"), QStringLiteral("H"));
    m_servico.setValue(QStringLiteral("TIPO"), QStringLiteral("P"));
    m_servico.setValue(QStringLiteral("CONVENIO"), QStringLiteral("Particular"));
    EditPlaca->setFocus();
    ComboConvenio->setEnabled(false);
}

void TFLancamento::btngravarClick() {
    if (EditPlaca->text().isEmpty() || EditVeiculo->currentText().isEmpty())
        ErroCampo();
    if (m_servico.state() == DsState::Browse)
        m_servico.edit();
    m_servico.post();
    m_principal.ConfirmaTransacao();
    habilitaGravaCancela(false);
    ComboConvenio->setEnabled(false);
}

void TFLancamento::btncancelarClick() {
    m_servico.cancel();
    habilitaGravaCancela(false);
    ComboConvenio->setEnabled(false);
}

void TFLancamento::BtnDeletaClick() {
    if (!m_servico.active() || m_servico.isNull(QStringLiteral("ENTRADAN")))
        ui::refuse(QStringLiteral("Nenhum Registro a ser excluído."));
    if (Prompt::message(QStringLiteral("Deseja excluir esta entrada? "), QStringLiteral("Confirme"),
                        Prompt::Icon::Question, Prompt::Buttons::YesNo) == Prompt::Answer::Yes)
        m_servico.remove(); // the data module asks for the reason and audits
    btncancelar->setEnabled(false);
    btngravar->setEnabled(false);
    edt_NumSaida->setFocus();
}

void TFLancamento::navega(void (Table::*mover)()) {
    if (FaltaPlacaVeiculo())
        ErroCampo();
    (m_servico.*mover)();
}

void TFLancamento::btnPrimeiroClick() { navega(&Table::first); }
void TFLancamento::btnVoltarClick() { navega(&Table::prior); }
void TFLancamento::btnAvancarClick() { navega(&Table::next); }
void TFLancamento::btnUltimoClick() { navega(&Table::last); }

void TFLancamento::RadioGroup2Click() {
    // A pending ticket is saved as any move would save it; closing would drop it.
    if (editando())
        m_servico.post();
    const Table::Bookmark atual = m_servico.bookmark();
    m_servico.disableControls();
    const auto libera = qScopeGuard([this] { m_servico.enableControls(); });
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
}

void TFLancamento::selecionaTodos() {
    setRadioGroup2Index(1);
    m_servico.setFiltered(false);
}

void TFLancamento::Edit1Change() {
    if (FaltaPlacaVeiculo() || Edit1->text().isEmpty())
        return;
    m_servico.locate(QStringLiteral("PLACA"), Edit1->text(), LocateMode::PrefixNoCase);
}

void TFLancamento::Edit2Change() {
    // Emptying the box is no search: it leaves the selection alone.
    if (FaltaPlacaVeiculo() || Edit2->text().isEmpty())
        return;
    selecionaTodos();
    qint64 numero = 0;
    if (numeroInteiro(Edit2->text(), numero))
        m_servico.locate(QStringLiteral("ENTRADAN"), numero);
}

void TFLancamento::edt_NumSaidaChange() {
    qint64 numero = 0;
    if (edt_NumSaida->text().isEmpty() || FaltaPlacaVeiculo() || !numeroInteiro(edt_NumSaida->text(), numero))
        return;
    m_servico.locate(QStringLiteral("ENTRADAN"), numero);
}

void TFLancamento::LocalizarEntrada() {
    QString texto;
    if (!Prompt::input(QStringLiteral("Digite o número da entrada."), QStringLiteral("Localizar Entrada"), texto))
        return;
    qint64 numero = 0;
    if (!numeroInteiro(texto, numero) || !m_servico.locate(QStringLiteral("ENTRADAN"), numero))
        ui::refuse(QStringLiteral("Esta entrada não existe, ou foi deletada."));
}

void TFLancamento::EditPlacaExit() {
    if (EditPlaca->text().isEmpty())
        ErroCampo();
    // The ticket being corrected is parked under its own plate: it does not count.
    data::Query& q = *m_modulo.Query1;
    const auto fecha = qScopeGuard([&q] { q.close(); });
    q.close();
    q.setSql(QStringLiteral("select first 1 EntradaN from TbServico where Placa = :PLACA and DataSaida is null "
                            "and EntradaN is distinct from :ENTRADAN"));
    q.setParam(QStringLiteral("PLACA"), EditPlaca->text());
    q.setParam(QStringLiteral("ENTRADAN"), m_servico.value(QStringLiteral("ENTRADAN")));
    q.open();
    if (!q.eof()) {
        Prompt::message(QStringLiteral("O veículo com este número de placa já encontra-se estacionado.\rVerifique se a "
                                       "digitação está correta."),
                        QStringLiteral("Atenção"), Prompt::Icon::Warning);
        EditPlaca->setFocus();
    }
}

void TFLancamento::DBRadioGroup2Click(int index) {
    ComboConvenio->setEnabled(false);
    static const QString convenio[] = {QStringLiteral("Particular"), QStringLiteral("Convenio"),
                                       QStringLiteral("Pre-Pago")};
    if (index < 0 || index > 2)
        return;
    if (index == 1)
        ComboConvenio->setEnabled(true);
    m_servico.setValue(QStringLiteral("CONVENIO"), convenio[index]);
}

void TFLancamento::mostraCliente() {
    const bool convenio = m_servico.active() && m_servico.text(QStringLiteral("TIPO")) == QLatin1String("C");
    LbCliente->setVisible(convenio);
    ComboConvenio->setVisible(convenio);
    if (!convenio)
        return;
    // A pick-from-list box shows only names it holds: make sure the ticket's client is one of them.
    const QString nome = m_servico.text(QStringLiteral("CONVENIO"));
    if (!nome.isEmpty() && ComboConvenio->findText(nome) < 0) {
        const QSignalBlocker quieto(ComboConvenio);
        ComboConvenio->addItem(nome);
        ComboConvenio->link()->refresh();
    }
}

void TFLancamento::ComboConvenioDropDown() {
    const QSignalBlocker quieto(ComboConvenio);
    ComboConvenio->clear();
    ComboConvenio->addItem(QStringLiteral("Particular"));
    const QStringList nomes = m_modulo.nomesClientes();
    if (nomes.isEmpty())
        Prompt::info(QStringLiteral("Não existe nenhum Cliente cadastrado.\rCadastre-o em \"Cadastros\"."));
    ComboConvenio->addItems(nomes);
    ComboConvenio->link()->refresh();
}

void TFLancamento::ComboConvenioChange() {
    const QString nome = ComboConvenio->currentText();
    if (nome == QLatin1String("Particular") || !editando() || m_servico.text(QStringLiteral("CONVENIO")) != nome)
        return;
    Table& clientes = *m_modulo.TBCliente;
    const auto limpa = qScopeGuard([&clientes] {
        clientes.close();
        clientes.setFiltered(false);
    });
    clientes.close();
    clientes.setFilter(QStringLiteral("NOMEFANTASIA = ") + data::sql::text(nome));
    clientes.setFiltered(true);
    clientes.open();
    m_servico.setValue(QStringLiteral("CODCLIENTE"), clientes.value(QStringLiteral("CODCLIENTE")));
}


} // namespace tarvona::desk
