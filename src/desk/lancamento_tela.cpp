#include "desk/lancamento_tela.h"

#include "data/codigos.h"

#include "data/colunas.h"
#include "desk/painel.h"
#include "ui/dbcontrols.h"
#include "ui/fluxo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvona::desk {

namespace {

// Turns text to upper case as it is typed. textEdited fires only for the user's own edits, so the
// setText inside the handler cannot call it again, and text set by code keeps its case. The edit
// is also the connection's context, so the captured pointer never outlives it.
void maiusculas(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        if (t != t.toUpper()) {
            // setText moves the cursor to the end, which would spoil typing in the middle. A "b"
            // typed between "A" and "C" gives "AbC" with the cursor at 2; without the restore it
            // would jump to 3.
            const int pos = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(pos);
        }
    });
}

QLabel* rotulo(const QString& texto, QWidget* parent) {
    return new QLabel(texto, parent);
}

// The name becomes the objectName, by which other code looks the control up, so renaming a button
// here breaks those lookups without a compile error.
QPushButton* botao(QWidget* janela, const char* nome, const QString& texto, const QString& dica) {
    // The captions separate text and key with a carriage return, while the button breaks its text
    // at a line feed: "&Novo\rF2" is shown as "Novo" above "F2".
    auto* b = new QPushButton(QString(texto).replace(QLatin1Char('\r'), QLatin1Char('\n')), janela);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(dica);
    // Like a toolbar: pressing a button leaves the focus where the attendant is typing.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The hook runs before the base class opens the list, so items it loads are already there when the
// popup is measured and drawn. With no hook set the combo opens as usual.
void ComboLista::showPopup() {
    if (aoAbrir)
        aoAbrir();
    ui::DbComboBox::showPopup();
}

void TelaLancamento::monta(QWidget* janela, data::Table* servico, std::function<QDateTime()> agora) {
    auto* raiz = new QVBoxLayout(janela);
    QStyle* st = janela->style();

    // Toolbar: wraps onto a second row on a narrow screen.
    auto* barra = new ui::LayoutFluxo;
    raiz->addLayout(barra);
    btnPrimeiro = botao(janela, "btnPrimeiro", {}, QStringLiteral("Primeiro Registro(Home)"));
    btnVoltar = botao(janela, "btnVoltar", {}, QStringLiteral("Registro Anterior (PgUp)"));
    btnAvancar = botao(janela, "btnAvancar", {}, QStringLiteral("Próximo Registro (PgDn)"));
    btnUltimo = botao(janela, "btnUltimo", {}, QStringLiteral("Último Registro(End)"));
    btnPrimeiro->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    btnVoltar->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
    btnAvancar->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
    btnUltimo->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    btnnovo = botao(janela, "btnnovo", QStringLiteral("&Novo\rF2"), QStringLiteral("Novo Lançamento"));
    btngravar = botao(janela, "btngravar", QStringLiteral("&Grava\rF3"), {});
    btncancelar = botao(janela, "btncancelar", QStringLiteral("&Cancela\resc"), QStringLiteral("Alt+C"));
    btnimprimir = botao(janela, "btnimprimir", QStringLiteral("&Entrada\rF4"), {});
    BtnFechar = botao(janela, "BtnFechar", QStringLiteral("&Fecha\rF5"), {});
    BtnExportaVornex = botao(janela, "BtnExportaVornex", QStringLiteral("&Vornex\rF6"), {});
    BtnDeleta = botao(janela, "BtnDeleta", QStringLiteral("E&xclui\rF7"), {});
    BtnReimprime = botao(janela, "BtnReimprime", QStringLiteral("Reim&prime\rCtrl+P"),
                         QStringLiteral("Imprime de novo o recibo da conta fechada"));
    // In the bottom strip: one more button on the toolbar takes the desk over a 768-line screen.
    BtnPerdido = botao(janela, "BtnPerdido", QStringLiteral("Ticket perdido (Ctrl+T)"),
                       QStringLiteral("Ticket perdido: acha o veículo pela placa (Ctrl+T)"));
    for (QPushButton* b : {btnPrimeiro, btnVoltar, btnAvancar, btnUltimo, btnnovo, btngravar, btncancelar,
                           btnimprimir, BtnFechar, BtnExportaVornex, BtnDeleta, BtnReimprime})
        barra->addWidget(b);

    RadioGroup2 = new QGroupBox(QStringLiteral("Veículos <F8>"), janela);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setToolTip(QStringLiteral("Filtrar"));
    auto* layEscolha = new QVBoxLayout(RadioGroup2);
    RadioEstacionados = new QRadioButton(QStringLiteral("Estacionados"), RadioGroup2);
    RadioEstacionados->setObjectName(QStringLiteral("RadioEstacionados"));
    RadioTodos = new QRadioButton(QStringLiteral("Todos"), RadioGroup2);
    RadioTodos->setObjectName(QStringLiteral("RadioTodos"));
    layEscolha->addWidget(RadioEstacionados);
    layEscolha->addWidget(RadioTodos);
    selecao = new QButtonGroup(janela);
    selecao->addButton(RadioEstacionados, 0);
    selecao->addButton(RadioTodos, 1);
    RadioEstacionados->setChecked(true);
    barra->addWidget(RadioGroup2);

    BtnSair = new QPushButton(QStringLiteral("&Sair\nF12"), janela);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnSair->setFocusPolicy(Qt::NoFocus);
    barra->addWidget(BtnSair);

    auto* buscas = new QGridLayout;
    Edit1 = new QLineEdit(janela);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(janela);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setMaxLength(8);
        maiusculas(e);
    }
    buscas->addWidget(rotulo(QStringLiteral("Placa <F9>"), janela), 0, 0);
    buscas->addWidget(Edit1, 1, 0);
    buscas->addWidget(rotulo(QStringLiteral("Nº Entrada <F10>"), janela), 0, 1);
    buscas->addWidget(Edit2, 1, 1);
    barra->addLayout(buscas);
    barra->addStretch();
    // Where the customer at the window sees them too.
    Painel = new PainelCliente(std::move(agora), janela);
    barra->addWidget(Painel);

    // Page "Lançamentos".
    PageControl1 = new QTabWidget(janela);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Lançamentos"));
    raiz->addWidget(PageControl1, 1);
    auto* pagina = new QHBoxLayout(TabSheet1);
    auto* ficha = new QGridLayout;
    pagina->addLayout(ficha, 3);

    auto campo = [this, servico](const char* nome, const char* coluna) {
        auto* e = new ui::DbEdit(servico, QLatin1String(coluna), TabSheet1);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    // Alt+S is the Sair button's.
    LbSaida = rotulo(QStringLiteral("Nº Lançamento para Sai&r: (F1)"), TabSheet1);
    LbSaida->setObjectName(QStringLiteral("LbSaida"));
    edt_NumSaida = new QLineEdit(TabSheet1);
    edt_NumSaida->setObjectName(QStringLiteral("edt_NumSaida"));
    edt_NumSaida->setMaxLength(8);
    maiusculas(edt_NumSaida);
    LbSaida->setBuddy(edt_NumSaida);
    ficha->addWidget(LbSaida, 0, 0, 1, 2);
    ficha->addWidget(edt_NumSaida, 0, 2);

    LbEntrada = rotulo(QStringLiteral("Entrada Nº"), TabSheet1);
    LbEntrada->setObjectName(QStringLiteral("LbEntrada"));
    LbEntrada->setCursor(Qt::PointingHandCursor);
    EditEntradaN = campo("EditEntradaN", "ENTRADAN");
    EditEntradaN->setReadOnly(true);
    EditPlaca = campo("EditPlaca", "PLACA");
    EditPlaca->setUpperCase(true);
    EditPlaca->setMaxLength(8);
    EditVeiculo = new ui::DbComboBox(servico, data::col::VEICULO, false, TabSheet1);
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
    // The customer type has keys of its own, shown also while the page is hidden.
    PageControl2->addTab(selecaoPag, QStringLiteral("Seleção <Ctrl+1/2/3/4>"));
    ficha->addWidget(PageControl2, 3, 0, 1, 3);

    auto* layItens = new QHBoxLayout(itens);
    DBRadioGroup3 = new ui::DbRadioGroup(
        servico, data::col::ITENS, QStringLiteral("Itens de Limpeza"),
        {QStringLiteral("Interna"), QStringLiteral("Externa"), QStringLiteral("Completa "),
         QStringLiteral("Lavação...")},
        {QStringLiteral("I"), QStringLiteral("E"), QStringLiteral("C"), QStringLiteral("L")}, itens);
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
    // "Lavação..." has no price of its own: the hint says where it is typed.
    LbLavacao = rotulo(QStringLiteral("Lavação: digite o preço no campo \"Itens\"."), itens);
    LbLavacao->setObjectName(QStringLiteral("LbLavacao"));
    LbLavacao->setWordWrap(true);
    QSizePolicy lugar = LbLavacao->sizePolicy();
    lugar.setRetainSizeWhenHidden(true); // showing it does not move the page
    LbLavacao->setSizePolicy(lugar);
    LbLavacao->hide();
    layItens->addWidget(LbLavacao, 1);
    if (auto* lavacao = DBRadioGroup3->findChild<QRadioButton*>(QStringLiteral("ITENS_3")))
        lavacao->setToolTip(QStringLiteral("O preço da lavação é digitado no campo \"Itens\""));

    auto* laySel = new QGridLayout(selecaoPag);
    DBRadioGroup1 = new ui::DbRadioGroup(servico, data::col::ESPECIE, QStringLiteral("Espécie"),
                                         {QStringLiteral("Hora"), QStringLiteral("Diária")},
                                         {data::codigo::kPorHora, data::codigo::kDiaria}, selecaoPag);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    DBRadioGroup2 = new ui::DbRadioGroup(servico, data::col::TIPO, QStringLiteral("Tipo"),
                                         {QStringLiteral("Particular"), QStringLiteral("Convênio"),
                                          QStringLiteral("Pré-Pago"), QStringLiteral("Mensalista")},
                                         {data::codigo::kParticular, data::codigo::kConvenio,
                                          data::codigo::kPrePago, data::codigo::kMensalista},
                                         selecaoPag);
    DBRadioGroup2->setObjectName(QStringLiteral("DBRadioGroup2"));
    for (int i = 0; i < 4; ++i)
        if (auto* b = DBRadioGroup2->findChild<QRadioButton*>(QStringLiteral("TIPO_%1").arg(i)))
            b->setText(b->text() + QStringLiteral(" <Ctrl+%1>").arg(i + 1));
    LbCliente = rotulo(QStringLiteral("Cliente"), selecaoPag);
    LbCliente->setObjectName(QStringLiteral("LbCliente"));
    ComboConvenio = new ComboLista(servico, data::col::CONVENIO, true, selecaoPag);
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
    DBGrid1 = new ui::DbGrid(servico,
                             {{data::col::PLACA, QStringLiteral("Placa"), {}},
                              {data::col::HORASAIDA, QStringLiteral("Saída"), {}},
                              {data::col::ENTRADAN, QStringLiteral("Nº"), {}}},
                             relacao);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    naoTab(DBGrid1);
    layRel->addWidget(DBGrid1, 1);
    // Beside the total, where the vehicle list gives up the room.
    Calculo = new QuadroCalculo(relacao);
    Calculo->hide();
    layRel->addWidget(Calculo);
    pagina->addWidget(relacao, 2);

    // Bottom strip.
    auto* rodape = new QHBoxLayout;
    raiz->addLayout(rodape);
    BtGrava = botao(janela, "BtGrava", {}, QStringLiteral("Grava"));
    BtGrava->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    BtCancela = botao(janela, "BtCancela", {}, QStringLiteral("Cancela"));
    BtCancela->setIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
    BtImprime = botao(janela, "BtImprime", {}, QStringLiteral("Entrada"));
    BtImprime->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    // Paid up to a minute of that day: the day alone would hide hours the customer paid for.
    DBText1 = new ui::DbText(servico, data::col::VENCPAGO, janela, [servico](const QVariant& dia) {
        if (dia.isNull())
            return QString();
        const QVariant hora = servico->value(data::col::HORAVENCPAGO);
        return dia.toDate().toString(QStringLiteral("dd/MM/yyyy")) +
               (hora.isNull() ? QString() : hora.toTime().toString(QStringLiteral(" hh:mm")));
    });
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setMinimumWidth(DBText1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) +
                             8);
    EditDinheiro = new QLineEdit(janela);
    EditDinheiro->setObjectName(QStringLiteral("EditDinheiro"));
    LBTroco = new QLabel(janela);
    LBTroco->setObjectName(QStringLiteral("LBTroco"));
    LBTroco->setMinimumWidth(140);
    {
        // The change is read from a step away: large and bold.
        QFont f = LBTroco->font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        LBTroco->setFont(f);
    }
    for (QWidget* w :
         QList<QWidget*>{BtGrava, BtCancela, BtImprime, rotulo(QStringLiteral("Pago até"), janela), DBText1,
                         rotulo(QStringLiteral("Dinheiro"), janela), EditDinheiro,
                         rotulo(QStringLiteral("Troco"), janela), LBTroco})
        rodape->addWidget(w);
    rodape->addStretch();
    // Under the vehicle list, which gives up the room: in the bottom strip the code would make the desk
    // taller than a 768-line screen.
    LBQrPix = new QLabel(relacao);
    LBQrPix->setObjectName(QStringLiteral("LBQrPix"));
    LBQrPix->hide();
    layRel->addWidget(LBQrPix, 0, Qt::AlignHCenter);
    // The monthly customer of the plate: paid until when, or overdue since when.
    LbMensalista = new QLabel(relacao);
    LbMensalista->setObjectName(QStringLiteral("LbMensalista"));
    LbMensalista->setWordWrap(true);
    LbMensalista->hide();
    layRel->insertWidget(layRel->indexOf(LBQrPix), LbMensalista);
    LBFormaPagamento = new QLabel(janela);
    LBFormaPagamento->setObjectName(QStringLiteral("LBFormaPagamento"));
    rodape->insertWidget(rodape->indexOf(LBTroco) + 1, LBFormaPagamento);
    rodape->insertWidget(rodape->indexOf(BtImprime) + 1, BtnPerdido);
    // The desk's own status line: under a window manager the desk covers the main window's.
    LbMensagem = new QLabel(janela);
    LbMensagem->setObjectName(QStringLiteral("LbMensagem"));
    // In the bottom strip's free room: it neither widens nor heightens the desk.
    LbMensagem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LbMensagem->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    rodape->insertWidget(rodape->count() - 1, LbMensagem, 1);

    for (QPushButton* b :
         {btnPrimeiro, btnVoltar, btnAvancar, btnUltimo, btngravar, btncancelar, BtGrava, BtCancela})
        b->setEnabled(false);
}

} // namespace tarvona::desk
