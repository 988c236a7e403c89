#include "reports/justificativa.h"

#include "data/colunas.h"
#include "reports/filtros.h"
#include "ui/campodata.h"
#include "ui/dbcontrols.h"
#include "ui/guard.h"
#include "ui/larguras.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tarvona::reports {

TFJustificativa::TFJustificativa(Servicos& servicos, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_exclusoes(*servicos.modulo().TBExclusoes) {
    setObjectName(QStringLiteral("FJustificativa"));
    setWindowTitle(QStringLiteral("Relação de Exclusões"));

    auto* topo = new QHBoxLayout;
    auto rotulo = [this](const QString& t) {
        auto* l = new QLabel(t, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(pal);
        return l;
    };
    Data1 = new ui::CampoData(this, "Data1");
    Data2 = new ui::CampoData(this, "Data2");
    topo->addWidget(rotulo(QStringLiteral("DE:")));
    topo->addWidget(Data1);
    topo->addWidget(rotulo(QStringLiteral("A:")));
    topo->addWidget(Data2);
    auto* filtrar = new QPushButton(QStringLiteral("&Filtrar"), this);
    filtrar->setObjectName(QStringLiteral("Button1"));
    auto* cancela = new QPushButton(QStringLiteral("&Cancela Filtro"), this);
    cancela->setObjectName(QStringLiteral("Button2"));
    QPalette vinho = cancela->palette();
    vinho.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
    cancela->setPalette(vinho);
    for (QPushButton* b : {filtrar, cancela}) {
        b->setFlat(true);
        b->setAutoDefault(false);
        topo->addWidget(b);
    }
    topo->addStretch();
    connect(filtrar, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button1Click(); }); });
    connect(cancela, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button2Click(); }); });
    // Picking a day in either calendar filters at once: the filter follows the calendar closing.
    for (QDateEdit* d : {Data1, Data2}) {
        QWidget* popup = d->calendarWidget()->window();
        popup->installEventFilter(this);
        m_calendarios << popup;
    }

    using Col = data::DatasetModel::Column;
    auto* grade =
        new ui::DbGrid(&m_exclusoes,
                       {Col{data::col::CODIGO, QStringLiteral("Código"), {}, {}},
                        Col{data::col::ENTRADAN, QStringLiteral("Entrada Nº"), {}, {}},
                        Col{QStringLiteral("DATAEXCLUSAO"), QStringLiteral("Data Exclusão"), {}, {}},
                        Col{QStringLiteral("HORAEXCLUSAO"), QStringLiteral("Hora Exclusão"), {}, {}},
                        Col{data::col::VALOR, QStringLiteral("VALOR"), {}, {}},
                        Col{data::col::VEICULO, QStringLiteral("VEICULO"), {}, {}},
                        Col{data::col::PLACA, QStringLiteral("PLACA"), {}, {}}},
                       this);
    grade->setObjectName(QStringLiteral("DBGrid1"));
    QFont titulos = grade->horizontalHeader()->font();
    titulos.setBold(true);
    grade->horizontalHeader()->setFont(titulos);
    grade->setColumnWidth(0, 56);
    // The entry number, the moment, the amount and the plate show whole.
    const QString amostras[] = {QStringLiteral("00000000"),   QStringLiteral("00000000"),
                                QStringLiteral("00/00/0000"), QStringLiteral("00:00:00"),
                                QStringLiteral("000.000,00"), {},
                                QStringLiteral("WWW0W000")};
    for (int c = 0; c < int(std::size(amostras)); ++c)
        if (!amostras[c].isEmpty())
            ui::larguraParaAmostra(grade, c, amostras[c]);

    auto* motivo = new QLabel(QStringLiteral("Motivo da Exclusão"), this);
    QFont negrito = motivo->font();
    negrito.setBold(true);
    motivo->setFont(negrito);
    auto* memo = new ui::DbMemo(&m_exclusoes, QStringLiteral("JUSTIFICATIVA"), this);
    memo->setObjectName(QStringLiteral("DBMemo1"));
    memo->setReadOnly(true);

    auto* v = new QVBoxLayout(this);
    v->addLayout(topo);
    v->addWidget(grade, 3);
    v->addWidget(motivo);
    v->addWidget(memo, 1);

    resize(std::max(531, ui::larguraDasColunas(grade) + 2 * v->contentsMargins().left()), 469);
    if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    m_exclusoes.open();
    const QDate hoje = servicos.agora().date();
    Data1->setDate(hoje);
    Data2->setDate(hoje);
}

// Takes the period from both fields at the moment of the call. The same day in both lists that
// whole day.
void TFJustificativa::Button1Click() {
    // Closed first, so the grid lays out once, for the new rows.
    m_exclusoes.disableControls();
    try {
        m_exclusoes.close();
        m_exclusoes.setFilter(condicaoExclusoes(Data1->date(), Data2->date()));
        m_exclusoes.setFiltered(true);
        m_exclusoes.open();
    } catch (...) {
        // Each disableControls needs its enableControls, on failure too; otherwise the grid and
        // the memo would stop following the dataset. The error then goes on to ui::guarded,
        // through which each caller runs this.
        m_exclusoes.enableControls();
        throw;
    }
    m_exclusoes.enableControls();
}

// Only switches the filter off: its text stays in the dataset until Button1Click replaces it, and
// the date fields keep their days.
void TFJustificativa::Button2Click() {
    m_exclusoes.setFiltered(false);
    m_exclusoes.open();
}

bool TFJustificativa::eventFilter(QObject* watched, QEvent* event) {
    // A popup also hides when closed without a choice, so that filters too, with the days already
    // in the fields. The call is guarded because Qt does not support exceptions thrown out of an
    // event handler.
    if (event->type() == QEvent::Hide && m_calendarios.contains(watched))
        ui::guarded([this] { Button1Click(); });
    // The event is passed on, so the popup still closes in the normal way.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvona::reports
