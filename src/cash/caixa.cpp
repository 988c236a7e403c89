#include "cash/caixa.h"

#include "cash/condicoes.h"
#include "cash/fechamento.h"
#include "cash/formas.h"
#include "cash/gaveta_tela.h"
#include "cash/resumocaixa.h"
#include "cash/resumofechamentos.h"
#include "core/formats.h"
#include "data/colunas.h"
#include "data/paths.h"
#include "data/preservacondicao.h"
#include "data/sqltext.h"
#include "pixapi/vigia.h"
#include "printing/printer_error.h"
#include "ui/campodata.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvona::cash {

namespace {

// Fills the receipt's plate and make from its ticket (the entry-number index); a receipt without a
// ticket (an agreement payment) or whose ticket is gone shows them empty. The statement is the
// window's own, so no cached statement is prepared while the receipts are being read.
struct PlacaVeiculo {
    // Tells one window's hook from another's when retiraCalculo() looks for the one to remove; it
    // is not used to read anything.
    const TFCaixa* dono;
    std::shared_ptr<data::Statement> busca;

    void operator()(data::Table& t) const {
        QVariant placa, veiculo;
        const QVariant entrada = t.value(data::col::ENTRADAN);
        if (!entrada.isNull()) {
            busca->bind({entrada});
            busca->open();
            QVector<QVariant> row;
            if (busca->fetch(row)) {
                placa = row[0];
                veiculo = row[1];
            }
            busca->closeCursor();
        }
        t.setValue(QStringLiteral("Placa"), placa);
        t.setValue(QStringLiteral("Veiculo"), veiculo);
    }
};

// Receipts are dated as days; a time of day is shown only when there is one.
QString diaOuMomento(const QVariant& v) {
    if (v.isNull())
        return {};
    const QDateTime dt = v.toDateTime();
    // Midnight exactly stands for no time: 05/03 00:00 shows the day alone, 05/03 14:30 shows day
    // and time.
    return dt.time() == QTime(0, 0) ? fmt::date(dt.date()) : fmt::dateTime(dt);
}

// The last closing, named as such: the window's own total is that of the receipts listed.
void mostraUltimoFechamento(QLabel* rotulo, data::Table& caixa) {
    rotulo->setText(caixa.isEmpty() ? QStringLiteral("Nenhum fechamento de caixa ainda.")
                                    : QStringLiteral("Último fechamento: %1, total %2")
                                          .arg(diaOuMomento(caixa.value(data::col::DATA)),
                                               fmt::currency(dinheiro(caixa.value(data::col::TOTAL)))));
}

QPushButton* botao(QWidget* parent, const char* nome, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(nome));
    // Qt makes buttons in a dialog auto-default; switched off, Enter in a date field does not
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFCaixa::TFCaixa(Servicos& servicos, QWidget* parent)
    : QDialog(parent), m_servicos(servicos), m_modulo(servicos.modulo()) {
    setObjectName(QStringLiteral("FCaixa"));
    setWindowTitle(QStringLiteral("Fechamento do Caixa"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    BtnFecharCaixa = botao(this, "BtnFecharCaixa", QStringLiteral("&Fechar Caixa"));
    BtnImprime = botao(this, "BtnImprime", QStringLiteral("&Imprime"));
    BtnResumo = botao(this, "BtnResumo", QStringLiteral("&Resumo "));
    BtnSair = botao(this, "BtnSair", QStringLiteral("&Sair"));
    BtnSuprimento = botao(this, "BtnSuprimento", QStringLiteral("S&uprimento"));
    BtnSangria = botao(this, "BtnSangria", QStringLiteral("Sa&ngria"));
    BtnReimprimir = botao(this, "BtnReimprimir", QStringLiteral("Reimpri&mir"));
    m_config = leConfigCaixa(data::iniPath(servicos.dataDir()));
    BtnConferirPix = botao(this, "BtnConferirPix", QStringLiteral("Conferir PI&X"));
    BtnConferirPix->setVisible(m_servicos.vigiaPix() != nullptr);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b :
         {BtnFecharCaixa, BtnImprime, BtnResumo, BtnSuprimento, BtnSangria, BtnReimprimir, BtnConferirPix})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(BtnSair);

    auto* filtro = new QGroupBox(QStringLiteral("Filtro"), this);
    filtro->setObjectName(QStringLiteral("GroupFiltro"));
    DataInicial = new ui::CampoData(filtro, "DataInicial");
    DataFinal = new ui::CampoData(filtro, "DataFinal");
    BtnFiltroData = botao(filtro, "BtnFiltroData", QStringLiteral("Filtro pela &Data"));
    BtnCancelaFiltro = botao(filtro, "BtnCancelaFiltro", QStringLiteral("&Cancela Filtro"));
    BtnParticular = botao(filtro, "BtnParticular", QStringLiteral("&Particular"));
    BtnConvenio = botao(filtro, "BtnConvenio", QStringLiteral("Con&vênio"));
    BtnPrePago = botao(filtro, "BtnPrePago", QStringLiteral("Pré-Pa&go"));
    BtnMensalidade = botao(filtro, "BtnMensalidade", QStringLiteral("Mensa&lidade"));
    auto* gf = new QGridLayout(filtro);
    gf->addWidget(DataInicial, 0, 0);
    gf->addWidget(DataFinal, 0, 1);
    gf->addWidget(BtnFiltroData, 0, 2);
    gf->addWidget(BtnCancelaFiltro, 0, 3);
    gf->addWidget(BtnParticular, 1, 1);
    gf->addWidget(BtnConvenio, 1, 2);
    gf->addWidget(BtnPrePago, 1, 3);
    gf->addWidget(BtnMensalidade, 1, 0);

    data::Table* recebimentos = m_modulo.TBRecebimentos;
    data::Table* caixa = m_modulo.TBCaixa;
    const auto direita = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid1 = new ui::DbGrid(recebimentos,
                             {{data::col::CODIGO, QStringLiteral("Cód"), {}, {}},
                              {QStringLiteral("Placa"), QStringLiteral("PLACA"), {}, {}},
                              {QStringLiteral("Veiculo"), QStringLiteral("VEÍCULO"), {}, {}},
                              {data::col::DATA, QStringLiteral("DATA"), diaOuMomento, {}},
                              {data::col::NATUREZA, QStringLiteral("NATUREZA"), {}, {}},
                              {data::col::CLIENTE, QStringLiteral("CLIENTE"), {}, {}},
                              {data::col::VALOR, QStringLiteral("VALOR"), {}, direita}},
                             this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Counted blind: no amount of the open receipts before the closing.
    if (m_config.cego)
        DBGrid1->setColumnHidden(6, true);

    auto* rotuloTotal = new QLabel(QStringLiteral("Total"), this);
    rotuloTotal->setObjectName(QStringLiteral("LabelTotal"));
    TextTotal = new ui::DbText(caixa, data::col::TOTAL, this, [](const QVariant& v) {
        return v.isNull() ? QString() : fmt::reais(dinheiro(v));
    });
    TextTotal->setObjectName(QStringLiteral("TextTotal"));
    auto* rotuloPeriodo = new QLabel(QStringLiteral("Data da Movimentação"), this);
    rotuloPeriodo->setObjectName(QStringLiteral("LabelMovimentacao"));
    LabelPeriodo = new QLabel(this);
    LabelPeriodo->setObjectName(QStringLiteral("LabelPeriodo"));
    LabelAnteriores = new QLabel(this);
    LabelAnteriores->setObjectName(QStringLiteral("LabelAnteriores"));
    LabelAnteriores->setStyleSheet(QStringLiteral("color: #b00020;"));
    LabelAnteriores->hide();
    auto* rodape = new QGridLayout;
    rodape->addWidget(rotuloTotal, 0, 0);
    rodape->addWidget(TextTotal, 0, 1);
    rodape->addWidget(rotuloPeriodo, 1, 0);
    rodape->addWidget(LabelPeriodo, 1, 1);
    rodape->setColumnStretch(1, 1);
    auto* ultimo = new QLabel(this);
    ultimo->setObjectName(QStringLiteral("LabelUltimoFechamento"));
    rodape->addWidget(ultimo, 2, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(botoes);
    layout->addWidget(filtro);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(rodape);
    layout->addWidget(LabelAnteriores);
    resize(760, 480);

    auto liga = [this](QPushButton* b, std::function<void()> fn) {
        connect(b, &QPushButton::clicked, this, [fn = std::move(fn)] { ui::guarded(fn); });
    };
    liga(BtnFecharCaixa, [this] { BtnFecharCaixaClick(); });
    liga(BtnImprime, [this] { BtnImprimeClick(); });
    liga(BtnResumo, [this] { BtnResumoClick(); });
    liga(BtnConferirPix, [this] { BtnConferirPixClick(); });
    liga(BtnFiltroData, [this] { BtnFiltroDataClick(); });
    liga(BtnCancelaFiltro, [this] { BtnCancelaFiltroClick(); });
    liga(BtnParticular, [this] { BtnNaturezaClick(kParticular); });
    liga(BtnConvenio, [this] { BtnNaturezaClick(kConvenio); });
    liga(BtnPrePago, [this] { BtnNaturezaClick(kPrePago); });
    liga(BtnMensalidade, [this] { BtnNaturezaClick(kMensalidade); });
    liga(BtnSuprimento, [this] { BtnSuprimentoClick(); });
    liga(BtnSangria, [this] { BtnSangriaClick(); });
    liga(BtnReimprimir, [this] { BtnReimprimirClick(); });
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);

    m_ticket = std::make_shared<data::Statement>(
        m_modulo.db(), QStringLiteral("SELECT FIRST 1 PLACA, VEICULO FROM TBSERVICO WHERE ENTRADAN = ?"));
    recebimentos->onCalcFields.add(PlacaVeiculo{this, m_ticket});

    const QDate hoje = m_servicos.agora().date();
    DataInicial->setDate(hoje);
    DataFinal->setDate(hoje);
    // The receipts are read once, under the window's condition (on show); the closings show the last one.
    recebimentos->close();
    caixa->open();
    caixa->last();
    if (!caixa->isEmpty())
        LabelPeriodo->setText(fmt::date(caixa->value(data::col::DATA).toDate()));
    mostraUltimoFechamento(ultimo, *caixa);
}

TFCaixa::~TFCaixa() {
    // Covers a window destroyed without passing through done(); when the hook is already off, this
    // changes nothing.
    retiraCalculo();
}

void TFCaixa::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again, for instance after minimising, and must not reset the filter the
    // operator has chosen since.
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    ui::guarded([this] {
        BtnCancelaFiltroClick();
        SomaFiltro(); // today's open total, not the last closing's
        avisaAnteriores(m_servicos.agora().date());
    });
}

// Sair, Esc and the close button all end here.
void TFCaixa::done(int r) {
    QDialog::done(r);
    fecha();
}

void TFCaixa::fecha() {
    ui::guarded([this] {
        m_modulo.TBRecebimentos->close();
        m_modulo.TBCaixa->close();
    });
    retiraCalculo();
}

// Rows read after the window is gone get no plate from a statement that is gone.
void TFCaixa::retiraCalculo() noexcept {
    auto& hooks = m_modulo.TBRecebimentos->onCalcFields.hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                               [this](const data::Table::Hook& h) {
                                   // target() gives null for a hook that holds some other type, so
                                   // hooks put there by other code are kept, and the test on dono
                                   // keeps those of another window.
                                   const auto* f = h.target<PlacaVeiculo>();
                                   return f && f->dono == this;
                               }),
                hooks.end());
}

void TFCaixa::aplica(const QString& condicao) {
    data::Table& r = *m_modulo.TBRecebimentos;
    // Closed first, so the new condition costs one read.
    r.close();
    r.setFiltered(false);
    // A named booth lists its own drawer: its receipts and those of no booth, what its closing takes.
    r.setFilter(m_modulo.estacao().isEmpty()
                    ? condicao
                    : data::sql::join({condicao, condicaoEstacao(m_modulo.estacao())}));
    r.setFiltered(true);
    r.open();
}

void TFCaixa::SomaFiltro() {
    if (cego()) {
        TextTotal->setText(QStringLiteral("(fechamento cego: o total aparece depois do fechamento)"));
        LabelPeriodo->setText(QStringLiteral("De: ") + fmt::date(DataInicial->date()) +
                              QStringLiteral(" A: ") + fmt::date(DataFinal->date()));
        m_modulo.TBRecebimentos->first();
        return;
    }
    const Money soma = dinheiro(m_modulo.TBRecebimentos->aggregate({QStringLiteral("SUM(VALOR)")}).value(0));
    const Parcela pix = pixDe(m_modulo.TBRecebimentos->aggregate(expressoesPix()));
    TextTotal->setText(fmt::reais(soma) + textoFormas(soma, pix));
    LabelPeriodo->setText(QStringLiteral("De: ") + fmt::date(DataInicial->date()) + QStringLiteral(" A: ") +
                          fmt::date(DataFinal->date()));
    m_modulo.TBRecebimentos->first();
}

void TFCaixa::BtnCancelaFiltroClick() {
    // Drops the choice of kind and returns to open receipts between the two dates, which keep the
    // operator's values.
    aplica(condicao::abertos(DataInicial->date(), DataFinal->date()));
}

void TFCaixa::BtnFiltroDataClick() {
    aplica(condicao::abertos(DataInicial->date(), DataFinal->date()));
    SomaFiltro();
}

// Combines the kind with the dates and replaces the previous condition: pressing a second kind
// does not narrow the first.
void TFCaixa::BtnNaturezaClick(const QString& natureza) {
    aplica(condicao::abertosNatureza(natureza, DataInicial->date(), DataFinal->date()));
    SomaFiltro();
}

void TFCaixa::BtnFecharCaixaClick() {
    // One reading of the clock: the day closed and the moment recorded agree, also around midnight.
    const QDateTime agora = m_servicos.agora();
    const QString estacao = m_modulo.estacao();
    // Receipts left open on earlier days (a closing made after midnight) are offered to this one, so
    // no money stays outside every closing.
    QString condicao = condicao::aFechar(agora.date());
    Fechamento fechamento(m_modulo);
    const Parcela antes = fechamento.aFechar(condicao::anteriores(agora.date()));
    if (antes.qtd > 0 &&
        ui::Prompt::message(
            cego() ? QStringLiteral(
                         "Há %1 recebimento(s) em aberto de dias anteriores.\rIncluí-los neste fechamento?")
                         .arg(antes.qtd)
                   : QStringLiteral("Há %1 recebimento(s) em aberto de dias anteriores, no total de %2.\r"
                                    "Incluí-los neste fechamento?")
                         .arg(antes.qtd)
                         .arg(fmt::currency(antes.valor)),
            QStringLiteral("Fechar Caixa"), ui::Prompt::Icon::Question,
            ui::Prompt::Buttons::YesNo) == ui::Prompt::Answer::Yes)
        condicao = condicao::aFecharAte(agora.date());
    aplica(condicao);
    // Asked first, with what will be closed: a closing is not undone.
    const Parcela visto = fechamento.aFechar(condicao);
    const qint64 movimentos = fechamento.movimentosAFechar();
    if (visto.qtd == 0 && movimentos == 0)
        ui::refuse(kSemLancamentos);
    const QString qual = estacao.isEmpty()
                             ? QStringLiteral("do dia %1").arg(fmt::date(agora.date()))
                             : QStringLiteral("da estação %1, dia %2").arg(estacao, fmt::date(agora.date()));
    const QString recebimentos = QStringLiteral("%1 %2").arg(visto.qtd).arg(
        visto.qtd == 1 ? QStringLiteral("recebimento") : QStringLiteral("recebimentos"));
    const QString doCaixa =
        movimentos > 0 ? QStringLiteral(" e %1 suprimento(s)/sangria(s)").arg(movimentos) : QString();
    auto pergunta = [&](const QString& texto) {
        if (ui::Prompt::message(texto, QStringLiteral("Fechar Caixa"), ui::Prompt::Icon::Question,
                                ui::Prompt::Buttons::YesNo,
                                ui::Prompt::Default::No) != ui::Prompt::Answer::Yes)
            throw Abort();
    };
    qint64 numero = 0;
    auto fechaCom = [&](const Contagem& contagem) {
        m_servicos.comando([&] {
            // A day another booth closed meanwhile gets no empty closing.
            numero = fechamento.fecha(condicao, visto, agora, contagem);
            if (numero == 0)
                ui::refuse(kSemLancamentos);
        });
    };
    if (cego()) {
        // Counted before the program says what should be there; asked after the count.
        TFContagem contagem(
            estacao,
            [&](const Contagem& c) {
                pergunta(QStringLiteral("Fechar o caixa %1?\n%2%3, dinheiro contado %4.\n"
                                        "O fechamento não pode ser desfeito.")
                             .arg(qual, recebimentos, doCaixa, fmt::currency(*c.contado)));
                fechaCom(c);
            },
            this);
        if (contagem.exec() != QDialog::Accepted || numero == 0)
            throw Abort();
    } else {
        pergunta(QStringLiteral("Fechar o caixa %1?\n%2%3, total %4.\nO fechamento não pode ser desfeito.")
                     .arg(qual, recebimentos, doCaixa, fmt::currency(visto.valor)));
        fechaCom({});
    }
    LabelPeriodo->setText(fmt::date(agora.date()));
    mostraUltimoFechamento(findChild<QLabel*>(QStringLiteral("LabelUltimoFechamento")), *m_modulo.TBCaixa);
    m_modulo.TBRecebimentos->refresh();
    avisaAnteriores(agora.date());
    // Printed when counted, or when the drawer had movements: a closing of receipts alone prints as before.
    if (cego() || movimentos > 0)
        imprimeFechamento(numero);
}

void TFCaixa::BtnSuprimentoClick() {
    movimento(TipoMovimento::Suprimento);
}

void TFCaixa::BtnSangriaClick() {
    movimento(TipoMovimento::Sangria);
}

void TFCaixa::movimento(TipoMovimento tipo) {
    qint64 codigo = 0;
    TFMovimento janela(
        tipo, m_modulo.estacao(),
        [&](Money valor, const QString& motivo, const QString& atendente) {
            m_servicos.comando([&] {
                codigo =
                    registraMovimento(m_modulo, tipo, valor, motivo, atendente, m_servicos.agora()).codigo;
            });
        },
        this);
    if (janela.exec() != QDialog::Accepted || codigo == 0)
        return;
    imprimeMovimento(codigo);
}

void TFCaixa::imprimeMovimento(qint64 codigo) {
    m_ultimo = Ultimo::Movimento;
    m_ultimoCodigo = codigo;
    const Movimento m = leMovimento(m_modulo.db(), codigo);
    imprime(QStringLiteral("%1 nº %2").arg(nomeTipo(m.tipo)).arg(codigo), linhasMovimento(m));
}

void TFCaixa::imprimeFechamento(qint64 codigo) {
    m_ultimo = Ultimo::Fechamento;
    m_ultimoCodigo = codigo;
    imprime(QStringLiteral("O fechamento nº %1").arg(codigo),
            linhasFechamento(leFechamento(m_modulo.db(), codigo)));
}

void TFCaixa::imprime(const QString& oQue, const QStringList& linhas) {
    try {
        m_servicos.ImprimeCabecalho(QStringLiteral("N"));
        for (const QString& l : linhas)
            m_servicos.ImprimeLinha(l);
        m_servicos.FinalizaCupom();
    } catch (const PrinterError& e) {
        ui::refuse(oQue + QStringLiteral(" foi gravado, mas não foi impresso; use Reimprimir.\r") +
                       e.message(),
                   QStringLiteral("Impressora"), ui::Prompt::Icon::Error);
    }
}

void TFCaixa::BtnReimprimirClick() {
    if (m_ultimo == Ultimo::Nada) {
        // The booth's last closing, from an earlier session.
        const QVariant ultimo =
            m_modulo.db().scalar(QStringLiteral("SELECT MAX(CODIGO) FROM TBCAIXA WHERE ") +
                                 (m_modulo.estacao().isEmpty()
                                      ? QStringLiteral("ESTACAO IS NULL")
                                      : QStringLiteral("ESTACAO = ") + data::sql::text(m_modulo.estacao())));
        if (ultimo.isNull())
            ui::refuse(QStringLiteral("Nada a reimprimir: esta estação ainda não fechou o caixa."));
        imprimeFechamento(ultimo.toLongLong());
        return;
    }
    if (m_ultimo == Ultimo::Movimento)
        imprimeMovimento(m_ultimoCodigo);
    else
        imprimeFechamento(m_ultimoCodigo);
}

void TFCaixa::BtnImprimeClick() {
    if (ui::Prompt::message(QStringLiteral("Deseja mesmo imprimir o Resumo do Caixa"),
                            QStringLiteral("Imprimir?"), ui::Prompt::Icon::Question,
                            ui::Prompt::Buttons::YesNo) != ui::Prompt::Answer::Yes)
        return;
    // Prints the closings of today; the date fields play no part.
    ImprimeCaixa(m_servicos.agora().date());
}

void TFCaixa::ImprimeCaixa(const QDate& dia) {
    // The figures first: the grid then shows the receipts printed.
    QList<qint64> caixasDoDia;
    for (const QString& c : m_modulo.db().column(QStringLiteral("SELECT CODIGO FROM TBCAIXA WHERE ") +
                                                 condicao::caixas(dia, dia)))
        caixasDoDia << c.toLongLong();
    aplica(condicao::fechados(dia, caixasDoDia));
    const ResumoCaixa resumo = resumoDe(m_modulo.TBRecebimentos->aggregate(expressoesResumo(dia)));
    const Parcela pix = pixDe(m_modulo.TBRecebimentos->aggregate(expressoesPix()));
    const Parcela confirmado = pixDe(m_modulo.TBRecebimentos->aggregate(expressoesPixConfirmado()));
    std::optional<Parcela> divide;
    if (m_servicos.vigiaPix() || confirmado.qtd > 0)
        divide = confirmado;
    m_servicos.ImprimeCabecalho(QStringLiteral("N"));
    for (const QString& linha : linhasResumoCaixa(dia, resumo))
        m_servicos.ImprimeLinha(linha);
    for (const QString& linha : linhasFormas(resumo, pix, divide))
        m_servicos.ImprimeLinha(linha);
    m_servicos.FinalizaCupom();
}

// The day's PIX received at the institution confirm the open receipts whose txid they carry; the
// answer comes later, the window staying usable meanwhile.
void TFCaixa::BtnConferirPixClick() {
    pixapi::Vigia* v = m_servicos.vigiaPix();
    if (!v)
        return;
    BtnConferirPix->setEnabled(false);
    BtnConferirPix->setText(QStringLiteral("Conferindo…"));
    auto* conexao = new QMetaObject::Connection;
    *conexao = connect(
        v, &pixapi::Vigia::conferido, this, [this, conexao](int confirmados, const QStringList& avisos) {
            disconnect(*conexao);
            delete conexao;
            BtnConferirPix->setEnabled(true);
            BtnConferirPix->setText(QStringLiteral("Conferir PI&X"));
            ui::guarded([&] {
                m_modulo.TBRecebimentos->refresh();
                QString texto =
                    confirmados == 0 ? QStringLiteral("Nenhum PIX novo confirmado hoje.")
                    : confirmados == 1
                        ? QStringLiteral("1 recebimento confirmado pelo PIX que chegou à instituição.")
                        : QStringLiteral("%1 recebimentos confirmados pelos PIX que chegaram à instituição.")
                              .arg(confirmados);
                if (!avisos.isEmpty())
                    texto += QLatin1Char('\n') + avisos.join(QLatin1Char('\n'));
                ui::Prompt::info(texto);
            });
        });
    v->confere(m_servicos.agora().date());
}

void TFCaixa::BtnResumoClick() {
    TFResumo resumo(m_servicos, this);
    resumo.exec();
}

Parcela TFCaixa::anteriores(const QDate& hoje) {
    const QVector<QVariant> row =
        m_modulo.db().row(QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM TBRECEBIMENTOS WHERE ") +
                          condicao::anteriores(hoje));
    // SUM over no rows is null in SQL, so the callers look at qtd before they use valor.
    return {row.value(0).toLongLong(), dinheiro(row.value(1))};
}

void TFCaixa::avisaAnteriores(const QDate& hoje) {
    const Parcela antes = anteriores(hoje);
    if (antes.qtd == 0) {
        LabelAnteriores->hide();
        return;
    }
    const QString valor = cego() ? QStringLiteral("valor só no fechamento") : fmt::currency(antes.valor);
    LabelAnteriores->setText(
        antes.qtd == 1
            ? QStringLiteral(
                  "Há 1 recebimento em aberto de dias anteriores (%1): o próximo fechamento de caixa "
                  "pode incluí-lo.")
                  .arg(valor)
            : QStringLiteral("Há %1 recebimentos em aberto de dias anteriores (%2): o próximo fechamento de "
                             "caixa pode incluí-los.")
                  .arg(antes.qtd)
                  .arg(valor));
    LabelAnteriores->show();
}

void abreCaixa(Servicos& servicos, QWidget* parent) {
    // A failed closing rolls back the shared transaction: the desk's unsaved ticket must not be there.
    servicos.ErroCampoExecute();
    data::TModulo& m = servicos.modulo();
    // The window closes both tables and changes the receipts' filter, so each table is wrapped.
    // The dialog lives inside the inner call, and its hook is off before either wrapper ends.
    data::preservaCondicao(*m.TBRecebimentos, [&] {
        data::preservaCondicao(*m.TBCaixa, [&] {
            TFCaixa caixa(servicos, parent);
            caixa.exec();
        });
    });
}

} // namespace tarvona::cash
