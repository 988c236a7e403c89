#include "cash/resumofechamentos.h"

#include "cash/condicoes.h"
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

    data::Table* caixa = m_servicos.modulo().TBCaixa;
    DBGrid1 = new ui::DbGrid(caixa,
                             {{data::col::CODIGO, QStringLiteral("Código"), {}, {}},
                              {data::col::DATA, QStringLiteral("DATA"), {}, {}},
                              {data::col::TOTAL, QStringLiteral("TOTAL"), {}, {}},
                              {QStringLiteral("PIX"), QStringLiteral("PIX"), {}, {}}},
                             this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ui::larguraParaAmostra(DBGrid1, 1, QStringLiteral("00/00/0000 00:00:00"));
    auto* rotulo = new QLabel(QStringLiteral("Total"), this);
    rotulo->setObjectName(QStringLiteral("LabelTotal"));
    TextTotal = new QLabel(this);
    TextTotal->setObjectName(QStringLiteral("TextTotal"));

    auto* de = new QLabel(QStringLiteral("De"), this);
    auto* ate = new QLabel(QStringLiteral("Até"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(de, 0, 0);
    g->addWidget(DataInicial, 0, 1);
    g->addWidget(ate, 0, 2);
    g->addWidget(DataFinal, 0, 3);
    g->addWidget(BtnTotalizar, 0, 4);
    g->addWidget(BtnCancelaFiltro, 0, 5);
    g->addWidget(DBGrid1, 1, 0, 1, 6);
    g->addWidget(rotulo, 2, 4);
    g->addWidget(TextTotal, 2, 5);
    g->setRowStretch(1, 1);
    resize(560, 400);

    connect(BtnTotalizar, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnTotalizarClick(); }); });
    connect(BtnCancelaFiltro, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnCancelaFiltroClick(); }); });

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
}

void TFResumo::BtnCancelaFiltroClick() {
    m_servicos.modulo().TBCaixa->setFiltered(false);
}

} // namespace tarvona::cash
