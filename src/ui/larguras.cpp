#include "ui/larguras.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tarvona::ui {

void larguraParaAmostra(QTableView* grade, int coluna, const QString& amostra) {
    // The item's text margins on both sides, and a little air.
    const int margem =
        2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1) + 4;
    const int texto = grade->fontMetrics().horizontalAdvance(amostra) + margem;
    const int titulo = grade->horizontalHeader()->sectionSizeHint(coluna);
    grade->setColumnWidth(coluna, std::max({texto, titulo, grade->columnWidth(coluna)}));
}

int larguraDasColunas(const QTableView* grade) {
    int largura = 0;
    for (int c = 0; c < grade->horizontalHeader()->count(); ++c)
        if (!grade->isColumnHidden(c))
            largura += grade->columnWidth(c);
    if (grade->verticalHeader()->isVisible())
        largura += grade->verticalHeader()->sizeHint().width();
    return largura + 2 * grade->frameWidth() + grade->verticalScrollBar()->sizeHint().width();
}

} // namespace tarvona::ui
