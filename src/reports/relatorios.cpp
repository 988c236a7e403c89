#include "reports/relatorios.h"

#include "core/formats.h"
#include "data/colunas.h"
#include "data/preservacondicao.h"
#include "reports/arquivocontabil.h"
#include "reports/justificativa.h"
#include "ui/campodata.h"
#include "ui/dbcontrols.h"
#include "ui/encaixe.h"
#include "ui/guard.h"
#include "ui/larguras.h"
#include "ui/progresso.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvona::reports {

namespace {

QPushButton* botao(QWidget* parent, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, parent);
    // The name is more than a label: the constructor looks BtCancelaFiltro up by it.
    b->setObjectName(QLatin1String(nome));
    b->setFlat(true);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter typed in a date
    // field would then press one of them.
    b->setAutoDefault(false);
    return b;
}

// Fonts and colours through the palette: a style sheet would put every child on the slower
// style-sheet painting.
void estilo(QWidget* w, bool negrito, const QColor& cor = {}, int pixels = 0, bool sublinhado = false) {
    QFont f = w->font();
    f.setBold(negrito);
    f.setUnderline(sublinhado);
    // Zero keeps the size the font already has; setPixelSize accepts positive sizes only.
    if (pixels > 0)
        f.setPixelSize(pixels);
    w->setFont(f);
    // A default QColor is invalid and leaves the palette alone. Both roles are set because labels
    // draw their text with WindowText and push buttons with ButtonText.
    if (cor.isValid()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, cor);
        pal.setColor(QPalette::ButtonText, cor);
        w->setPalette(pal);
    }
}

// Makes a filter's name fit for a file name. Form D splits an accented letter into its base letter
// and a combining mark, and the mark then goes with everything else outside A-Z, a-z and 0-9:
// "Lavação" becomes "lavacao". Without that step the accented letters would be dropped whole,
// leaving "lavao".
QString semAcentos(QString s) {
    s = s.normalized(QString::NormalizationForm_D);
    s.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    return s.toLower();
}

} // namespace

TFrmRelatorios::TFrmRelatorios(Servicos& servicos, QWidget* parent)
    : QDialog(parent), m_servicos(servicos), m_servico(*servicos.modulo().TBServico) {
    setObjectName(QStringLiteral("FrmRelatorios"));
    setWindowTitle(QStringLiteral("Relatórios"));

    auto* grupo = new QGroupBox(QStringLiteral("Movimentação"), this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    estilo(grupo, true);
    Data1 = new ui::CampoData(grupo, "Data1");
    Data2 = new ui::CampoData(grupo, "Data2");
    auto* g = new QHBoxLayout(grupo);
    g->addWidget(new QLabel(QStringLiteral("De:"), grupo));
    g->addWidget(Data1);
    g->addWidget(new QLabel(QStringLiteral("A:"), grupo));
    g->addWidget(Data2);
    struct Cmd {
        const char* nome;
        QString texto;
        void (TFrmRelatorios::*fn)();
    };
    const Cmd periodo[] = {
        {"SpeedButton3", QStringLiteral("C&onvênios"), &TFrmRelatorios::SpeedButton3Click},
        {"SpeedButton1", QStringLiteral("Particular"), &TFrmRelatorios::SpeedButton1Click},
        {"SpeedButton7", QStringLiteral("&Analítico"), &TFrmRelatorios::SpeedButton7Click},
        {"SpeedButton6", QStringLiteral("&Lavação"), &TFrmRelatorios::SpeedButton6Click},
        {"BtCarroEst", QStringLiteral("E&stacionados"), &TFrmRelatorios::BtCarroEstClick},
        {"BtCancelaFiltro", QStringLiteral("&Cancelar Filtro"), &TFrmRelatorios::BtCancelaFiltroClick},
    };
    auto liga = [this](QPushButton* b, void (TFrmRelatorios::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] { ui::guarded([this, fn] { (this->*fn)(); }); });
    };
    for (const Cmd& c : periodo) {
        QPushButton* b = botao(grupo, c.nome, c.texto);
        liga(b, c.fn);
        g->addWidget(b);
    }
    // The title alone is bold.
    for (QWidget* c : grupo->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        estilo(c, false);
    estilo(findChild<QPushButton*>(QStringLiteral("BtCancelaFiltro")), false, QColor(0x80, 0, 0));

    // The period's group on a row of its own, the other commands on the next: one row would need
    // some 1400 pixels.
    auto* topo = new QVBoxLayout;
    topo->addWidget(grupo);
    auto* comandos = new QHBoxLayout;
    topo->addLayout(comandos);
    const Cmd outros[] = {
        {"BTExcluidos", QStringLiteral("&Excluidos"), &TFrmRelatorios::BTExcluidosClick},
        {"BtCaixa", QStringLiteral("Cai&xa"), &TFrmRelatorios::BtCaixaClick},
        {"SpeedButton8", QStringLiteral("&Receber Convênio"), &TFrmRelatorios::SpeedButton8Click},
        {"BtExportaCsv", QStringLiteral("Exportar CS&V"), &TFrmRelatorios::exportaCsv},
        {"BtExportaPdf", QStringLiteral("Exportar P&DF"), &TFrmRelatorios::exportaPdf},
    };
    for (const Cmd& c : outros) {
        QPushButton* b = botao(this, c.nome, c.texto);
        liga(b, c.fn);
        comandos->addWidget(b);
    }
    comandos->addStretch();
    // "E&stacionados" holds Alt+S.
    QPushButton* sair = botao(this, "SpeedButton9", QStringLiteral("Sa&ir"));
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    comandos->addWidget(sair);

    using Col = data::DatasetModel::Column;
    const auto esq = Qt::AlignLeft, dir = Qt::AlignRight;
    DBGrid2 = new ui::DbGrid(&m_servico,
                             {Col{data::col::PLACA, QStringLiteral("PLACA"), {}, esq},
                              Col{data::col::DATAENTRADA, QStringLiteral("Data entrada"), {}, dir},
                              Col{data::col::DATASAIDA, QStringLiteral("Data saída"), {}, dir},
                              Col{data::col::QTDDIAS, QStringLiteral("Qtd Dias"), {}, esq},
                              Col{data::col::HORAENTRADA, QStringLiteral("Hora entrada"), {}, dir},
                              Col{data::col::HORASAIDA, QStringLiteral("Hora saída"), {}, dir},
                              Col{data::col::QTDHORA, QStringLiteral("Qtd Hora"), qtdHora, esq},
                              Col{data::col::TOTAL, QStringLiteral("TOTAL"), {}, dir},
                              Col{data::col::TIPO, QStringLiteral("TIPO"), {}, dir}},
                             this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    QFont titulos = DBGrid2->horizontalHeader()->font();
    titulos.setBold(true);
    DBGrid2->horizontalHeader()->setFont(titulos);
    const int larguras[] = {76, 100, 89, 66, 97, 93, 92, 128};
    for (int i = 0; i < 8; ++i)
        DBGrid2->setColumnWidth(i, larguras[i]);
    // TIPO holds one letter: its title decides its width.
    DBGrid2->setColumnWidth(8, 0);
    ui::larguraParaAmostra(DBGrid2, 8, QStringLiteral("W"));

    // The totals of the last "Analítico"; the last one is what the tickets actually charged.
    auto* rodape = new QGridLayout;
    auto valor = [this, rodape](int col, const char* nome, const QString& titulo, const QColor& cor = {},
                                int pixels = 0) {
        auto* t = new QLabel(titulo, this);
        estilo(t, true, {}, 0, true);
        t->setAlignment(Qt::AlignRight);
        auto* v = new QLabel(this);
        v->setObjectName(QLatin1String(nome));
        estilo(v, true, cor, pixels);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rodape->addWidget(t, 0, col);
        rodape->addWidget(v, 1, col);
        return v;
    };
    LbLavador = valor(0, "LbLavador", QStringLiteral("Lavador"));
    LbEstacionamento = valor(1, "LbEstacionamento", QStringLiteral("Estacionamento"));
    LbDesconto = valor(2, "LbDesconto", QStringLiteral("Descontos"), Qt::red);
    LbTotal = valor(3, "LbTotal", QStringLiteral("Total"), Qt::blue, 16);
    LbCobrado = valor(4, "LbCobrado", QStringLiteral("Total cobrado"));
    LbCobrado->setToolTip(
        QStringLiteral("Soma do TOTAL das entradas: o que foi de fato cobrado no período."));

    auto* v = new QVBoxLayout(this);
    v->addLayout(topo);
    v->addWidget(DBGrid2, 1);
    v->addLayout(rodape);

    // Every column shows without scrolling sideways.
    resize(std::max(871, ui::larguraDasColunas(DBGrid2) + v->contentsMargins().left() +
                             v->contentsMargins().right()),
           525);
    ui::encaixaNaTela(this, QPoint(42, 87));
    m_servico.open();
    if (m_servico.filtered() && m_servico.filter().trimmed().compare(kEstacionados, Qt::CaseInsensitive) == 0)
        m_filtro = Filtro::Estacionados;
    else if (m_servico.condition().isEmpty())
        m_filtro = Filtro::Nenhum;
}

void TFrmRelatorios::executa(Servicos& servicos, QWidget* parent) {
    // Closing the ticket dataset here would drop a ticket being typed on the desk.
    servicos.ErroCampoExecute();
    // The window lives inside the callback, so it has closed the dataset and is destroyed before
    // the earlier condition comes back. Building it outside would leave its grid attached during
    // the restoring.
    data::preservaCondicao(*servicos.modulo().TBServico, [&] {
        TFrmRelatorios janela(servicos, parent);
        janela.exec();
    });
}

void TFrmRelatorios::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again while the window is in use, for instance after it was minimised;
    // the flag keeps the dates the user has picked by then.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // One reading for both fields, so they cannot differ when midnight falls between them.
    const QDate hoje = m_servicos.agora().date();
    Data1->setDate(hoje);
    Data2->setDate(hoje);
}

// accept, reject and closing the window all end here, which makes it the one place to release the
// dataset. The close is guarded so that its failure does not keep QDialog::done from ending the
// modal loop in executa.
void TFrmRelatorios::done(int r) {
    ui::guarded([this] { m_servico.close(); });
    QDialog::done(r);
}

// Puts a filter in force. The dates are read once at the start and become m_de and m_ate only
// after the dataset has opened with them. When a step throws, m_filtro stays at Outro, the earlier
// period is kept and the exception goes on to the caller.
void TFrmRelatorios::aplica(Filtro filtro) {
    const QDate de = Data1->date(), ate = Data2->date();
    m_filtro = Filtro::Outro; // until the dataset holds the new selection
    // Closed first: the settings cost one read, and pressing a button again reads anew. The grid
    // lays out once, for the new rows.
    m_servico.disableControls();
    // disableControls needs its enableControls on the failing path too, or the grid would stay
    // frozen after an error.
    try {
        m_servico.close();
        if (filtro == Filtro::Nenhum) {
            // Only the switch is turned here and the filter's text is not cleared, so filter()
            // alone does not tell whether a filter is in force. The constructor therefore tests
            // filtered() first.
            m_servico.setFiltered(false);
        } else {
            m_servico.setFilter(condicao(filtro, de, ate));
            m_servico.setFiltered(true);
        }
        m_servico.open();
    } catch (...) {
        m_servico.enableControls();
        throw;
    }
    m_servico.enableControls();
    m_filtro = filtro;
    m_de = de;
    m_ate = ate;
}

void TFrmRelatorios::SpeedButton3Click() {
    aplica(Filtro::Convenios);
}
void TFrmRelatorios::SpeedButton1Click() {
    aplica(Filtro::Particular);
}
void TFrmRelatorios::SpeedButton6Click() {
    // The washes of the period have their totals too: what the grid lists, summed.
    mostraTotais(nullptr);
    aplica(Filtro::Lavacao);
    const Totais t = calculaTotais(m_servico);
    mostraTotais(&t);
}
void TFrmRelatorios::BtCarroEstClick() {
    aplica(Filtro::Estacionados);
}
void TFrmRelatorios::BtCancelaFiltroClick() {
    aplica(Filtro::Nenhum);
}

void TFrmRelatorios::SpeedButton7Click() {
    // Emptied first: after a failure no figure of an earlier run may pass for this one.
    mostraTotais(nullptr);
    aplica(Filtro::Analitico);
    // Uses the period aplica has just recorded, so the totals cover the same days as the rows in
    // the grid. When aplica throws, this line is not reached and the labels stay blank.
    const Totais t = totaisEntrada(m_servicos.modulo().db(), m_de, m_ate);
    mostraTotais(&t);
}

// Null blanks the five labels, which is different from totals of zero: those are written out as
// amounts.
void TFrmRelatorios::mostraTotais(const Totais* t) {
    LbLavador->setText(t ? fmt::reais(t->lavador) : QString());
    LbEstacionamento->setText(t ? fmt::reais(t->estacionamento) : QString());
    LbDesconto->setText(t ? fmt::reais(t->desconto) : QString());
    LbTotal->setText(t ? fmt::reais(t->total) : QString());
    LbCobrado->setText(t ? fmt::reais(t->cobrado) : QString());
}

void TFrmRelatorios::BTExcluidosClick() {
    TFJustificativa janela(m_servicos, this);
    janela.exec();
}

void TFrmRelatorios::BtCaixaClick() {
    m_servicos.abre(Servicos::Janela::Caixa);
}
void TFrmRelatorios::SpeedButton8Click() {
    m_servicos.abre(Servicos::Janela::Convenio);
}

void TFrmRelatorios::exportaCsv() {
    exporta(false);
}
void TFrmRelatorios::exportaPdf() {
    exporta(true);
}

void TFrmRelatorios::exporta(bool pdf) {
    const QString ext = pdf ? QStringLiteral("pdf") : QStringLiteral("csv");
    QString nome = QStringLiteral("movimento-") + semAcentos(nomeFiltro(m_filtro));
    if (temPeriodo(m_filtro))
        nome += QStringLiteral("-%1-%2").arg(m_de.toString(QStringLiteral("ddMMyyyy")),
                                             m_ate.toString(QStringLiteral("ddMMyyyy")));
    QString caminho = ui::Prompt::saveFile(
        pdf ? QStringLiteral("Exportar PDF") : QStringLiteral("Exportar CSV"), ext,
        nome + QLatin1Char('.') + ext,
        pdf ? QStringLiteral("Arquivos PDF (*.pdf)") : QStringLiteral("Arquivos CSV (*.csv)"));
    if (caminho.isEmpty())
        return;
    if (QFileInfo(caminho).suffix().isEmpty())
        caminho += QLatin1Char('.') + ext;

    m_servico.open();
    const Totais totais = m_filtro == Filtro::Analitico ? totaisEntrada(m_servicos.modulo().db(), m_de, m_ate)
                                                        : calculaTotais(m_servico);
    const Selecao sel{m_servico.condition(), m_filtro, m_de, m_ate, totais, m_servicos.agora()};
    bool feito = false;
    {
        ui::Progresso progresso(this, pdf ? QStringLiteral("Exportar PDF") : QStringLiteral("Exportar CSV"),
                                QStringLiteral("Exportando %1 entradas...").arg(sel.totais.tickets),
                                sel.totais.tickets);
        const Progresso passo = [&](qint64 linhas) { return progresso.passo(linhas); };
        data::Database& db = m_servicos.modulo().db();
        feito =
            pdf ? reports::exportaPdf(db, sel, caminho, passo) : reports::exportaCsv(db, sel, caminho, passo);
    }
    if (feito)
        ui::Prompt::info(QStringLiteral("%1 entradas exportadas para\r%2")
                             .arg(sel.totais.tickets)
                             .arg(QDir::toNativeSeparators(caminho)),
                         QStringLiteral("Exportação"));
}

} // namespace tarvona::reports
