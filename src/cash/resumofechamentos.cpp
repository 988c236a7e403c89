#include "cash/resumofechamentos.h"

#include "cash/condicoes.h"
#include "cash/fechamento.h"
#include "cash/formas.h"
#include "cash/resumocaixa.h"
#include "core/formats.h"
#include "data/colunas.h"
#include "ui/campodata.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"
#include "ui/larguras.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>

namespace tarvona::cash {

TFResumo::TFResumo(Servicos& servicos, QWidget* parent) : QDialog(parent), m_servicos(servicos) {
    setObjectName(QStringLiteral("FResumo"));
    setWindowTitle(QStringLiteral("Resumo de Caixa"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto botao = [this](const char* nome, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
        return b;
    };
    DataInicial = new ui::CampoData(this, "DataInicial");
    DataFinal = new ui::CampoData(this, "DataFinal");
    BtnTotalizar = botao("BtnTotalizar", QStringLiteral("&Totalizar"));
    BtnCancelaFiltro = botao("BtnCancelaFiltro", QStringLiteral("&Cancela Filtro"));
    BtnExportar = botao("BtnExportar", QStringLiteral("E&xportar CSV"));

    data::Table* caixa = m_servicos.modulo().TBCaixa;
    DBGrid1 = new ui::DbGrid(caixa,
                             {{data::col::CODIGO, QStringLiteral("Código"), {}, {}},
                              {data::col::DATA, QStringLiteral("DATA"), {}, {}},
                              {data::col::TOTAL, QStringLiteral("TOTAL"), {}, {}},
                              {QStringLiteral("PIX"), QStringLiteral("PIX"), {}, {}},
                              {QStringLiteral("ESTACAO"), QStringLiteral("Estação"), {}, {}},
                              {QStringLiteral("ATENDENTE"), QStringLiteral("Atendente"), {}, {}},
                              {QStringLiteral("ESPERADO"), QStringLiteral("Esperado"), {}, {}},
                              {QStringLiteral("CONTADO"), QStringLiteral("Contado"), {}, {}},
                              {QStringLiteral("DIFERENCA"), QStringLiteral("Diferença"), {}, {}}},
                             this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ui::larguraParaAmostra(DBGrid1, 1, QStringLiteral("00/00/0000 00:00:00"));
    auto* rotulo = new QLabel(QStringLiteral("Total"), this);
    rotulo->setObjectName(QStringLiteral("LabelTotal"));
    TextTotal = new QLabel(this);
    TextTotal->setObjectName(QStringLiteral("TextTotal"));
    auto* rotuloDif = new QLabel(QStringLiteral("Diferenças"), this);
    TextDiferencas = new QLabel(this);
    TextDiferencas->setObjectName(QStringLiteral("TextDiferencas"));

    auto* de = new QLabel(QStringLiteral("De"), this);
    auto* ate = new QLabel(QStringLiteral("Até"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(de, 0, 0);
    g->addWidget(DataInicial, 0, 1);
    g->addWidget(ate, 0, 2);
    g->addWidget(DataFinal, 0, 3);
    g->addWidget(BtnTotalizar, 0, 4);
    g->addWidget(BtnCancelaFiltro, 0, 5);
    g->addWidget(BtnExportar, 0, 6);
    g->addWidget(DBGrid1, 1, 0, 1, 7);
    g->addWidget(rotuloDif, 2, 0, 1, 2);
    g->addWidget(TextDiferencas, 2, 2, 1, 2);
    g->addWidget(rotulo, 2, 4);
    g->addWidget(TextTotal, 2, 5, 1, 2);
    g->setRowStretch(1, 1);
    resize(1000, 420);

    connect(BtnTotalizar, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnTotalizarClick(); }); });
    connect(BtnCancelaFiltro, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnCancelaFiltroClick(); }); });
    connect(BtnExportar, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnExportarClick(); }); });

    const QDate hoje = m_servicos.agora().date();
    DataInicial->setDate(hoje);
    DataFinal->setDate(hoje);
    ui::guarded([caixa] { caixa->open(); });
}

void TFResumo::BtnTotalizarClick() {
    data::Table& caixa = *m_servicos.modulo().TBCaixa;
    // Closed first, so the new condition costs one read.
    caixa.close();
    caixa.setFiltered(false);
    caixa.setFilter(condicao::caixas(DataInicial->date(), DataFinal->date()));
    caixa.setFiltered(true);
    caixa.open();
    // A closing without a total adds nothing; the PIX part is what the drawer did not receive.
    const QVector<QVariant> somas =
        caixa.aggregate({QStringLiteral("SUM(TOTAL)"), QStringLiteral("COUNT(CASE WHEN PIX <> 0 THEN 1 END)"),
                         QStringLiteral("SUM(PIX)")});
    const Money total = dinheiro(somas.value(0));
    TextTotal->setText(fmt::f8(total) + textoFormas(total, pixDe(somas.mid(1))));
    // The counted closings' differences together: what the period's drawers were over or short.
    const QVector<QVariant> dif =
        caixa.aggregate({QStringLiteral("COUNT(DIFERENCA)"), QStringLiteral("SUM(DIFERENCA)")});
    TextDiferencas->setText(dif.value(0).toLongLong() == 0
                                ? QStringLiteral("nenhum fechamento contado")
                                : QStringLiteral("%1 (%2 fechamento(s) contado(s))")
                                      .arg(textoDiferenca(dinheiro(dif.value(1))))
                                      .arg(dif.value(0).toLongLong()));
}

void TFResumo::BtnExportarClick() {
    const QDate d1 = DataInicial->date(), d2 = DataFinal->date();
    const QString caminho = ui::Prompt::saveFile(
        QStringLiteral("Exportar o resumo de caixa"), QStringLiteral("csv"),
        QStringLiteral("caixa-%1-a-%2.csv")
            .arg(d1.toString(QStringLiteral("yyyyMMdd")), d2.toString(QStringLiteral("yyyyMMdd"))),
        QStringLiteral("Arquivos CSV (*.csv)"));
    if (caminho.isEmpty())
        throw Abort();
    const QByteArray dados = csvFechamentos(m_servicos.modulo().db(), d1, d2);
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        ui::refuse(QStringLiteral("Não foi possível gravar o arquivo %1: verifique a pasta e o espaço livre.")
                       .arg(caminho));
    ui::Prompt::info(QStringLiteral("Resumo de caixa de %1 a %2 gravado em %3.")
                         .arg(fmt::date(d1), fmt::date(d2), caminho));
}

void TFResumo::BtnCancelaFiltroClick() {
    m_servicos.modulo().TBCaixa->setFiltered(false);
}

} // namespace tarvona::cash
