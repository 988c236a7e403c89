/*
 * Lays items from left to right and wraps them into rows when the width runs out. dispoe() does
 * the row breaking both for measuring and for placing; setGeometry() keeps the height it returns,
 * and the size queries report that height from then on. Because the height depends on a width
 * known only once laid out, a changed height makes the parent ask for the sizes again.
 */
#include "fluxo.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tarvona::ui {

LayoutFluxo::LayoutFluxo(QWidget* parent) : QLayout(parent) {}

LayoutFluxo::~LayoutFluxo() {
    while (!m_itens.isEmpty())
        delete m_itens.takeFirst();
}

// addChildLayout() makes this layout the parent of the nested one; addItem() then puts it in the
// flow.
void LayoutFluxo::addLayout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

void LayoutFluxo::addItem(QLayoutItem* item) {
    m_itens << item;
    invalidate();
}

// The caller takes ownership of the item. A null past the end lets a loop on takeAt(0) stop.
QLayoutItem* LayoutFluxo::takeAt(int index) {
    if (index < 0 || index >= m_itens.size())
        return nullptr;
    QLayoutItem* item = m_itens.takeAt(index);
    invalidate();
    return item;
}

QSize LayoutFluxo::sizeHint() const {
    int largura = 0, altura = 0, n = 0;
    for (QLayoutItem* i : m_itens) {
        if (i->isEmpty())
            continue;
        const QSize s = i->sizeHint();
        // The width wished for is that of a single row: items of 100, 80 and 60 with gaps of 6
        // give 252. Empty items add neither width nor gap.
        largura += s.width() + (n++ ? espaco() : 0);
        altura = std::max(altura, s.height());
    }
    const QMargins m = contentsMargins();
    // The rows it takes where it is now, when it has wrapped.
    return {largura + m.left() + m.right(), std::max(altura + m.top() + m.bottom(), m_altura)};
}

QSize LayoutFluxo::minimumSize() const {
    int largura = 0;
    for (QLayoutItem* i : m_itens)
        if (!i->isEmpty())
            largura = std::max(largura, std::max(i->sizeHint().width(), i->minimumSize().width()));
    const QMargins m = contentsMargins();
    largura += m.left() + m.right();
    // Until it is laid out, one row: the first layout tells how many it takes.
    const int altura = m_altura >= 0 ? m_altura : sizeHint().height();
    return {largura, altura};
}

int LayoutFluxo::espaco() const {
    return spacing() >= 0 ? spacing() : 6;
}

int LayoutFluxo::alturaPara(int largura) const {
    return dispoe(QRect(0, 0, largura, 0), false);
}

void LayoutFluxo::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int altura = dispoe(rect, true);
    if (rect.width() == m_largura && altura == m_altura)
        return;
    m_largura = rect.width();
    const bool mudou = altura != m_altura;
    m_altura = altura;
    // Another number of rows: the window's minimum changes, asked again once this layout is done.
    if (mudou && !m_pedido) {
        // Layout passes made before the timer fires share one request. The cycle ends by itself,
        // since a pass that gives the same height posts nothing.
        m_pedido = true;
        QTimer::singleShot(0, this, [this] {
            m_pedido = false;
            QLayout::invalidate();
            if (QWidget* w = parentWidget())
                w->updateGeometry();
        });
    }
}

// Lays the items in rows within `area` (when `aplicar`) and returns the height taken.
int LayoutFluxo::dispoe(const QRect& area, bool aplicar) const {
    const QMargins m = contentsMargins();
    const QRect util = area.marginsRemoved(m);
    const int esp = espaco();
    QList<QLayoutItem*> linha;
    int y = util.y(), larguraLinha = 0, alturaLinha = 0;
    auto fecha = [&] {
        int x = util.x();
        if (aplicar)
            for (QLayoutItem* i : linha) {
                // An item wider than the row is cut to the row's width, and each item gets the
                // full height of its row.
                const int w = std::min(i->sizeHint().width(), util.width());
                i->setGeometry(QRect(x, y, w, alturaLinha));
                x += w + esp;
            }
        y += alturaLinha + esp;
        linha.clear();
        larguraLinha = alturaLinha = 0;
    };
    for (QLayoutItem* i : m_itens) {
        if (i->isEmpty())
            continue;
        const QSize s = i->sizeHint();
        // In a width of 200 with gaps of 6, items of 100 and 80 take 186; a 60 would make 252, so
        // it opens a new row. An item too wide for any row still gets one, as an empty row is not
        // closed.
        if (!linha.isEmpty() && larguraLinha + esp + s.width() > util.width())
            fecha();
        larguraLinha += (linha.isEmpty() ? 0 : esp) + s.width();
        alturaLinha = std::max(alturaLinha, s.height());
        linha << i;
    }
    if (!linha.isEmpty())
        fecha();
    // Each closed row adds a gap, so the last one is taken off: two rows of 20 leave y at 52 and
    // use 46. With nothing visible, only the margins remain.
    const int usado = y == util.y() ? 0 : y - esp - util.y();
    return usado + m.top() + m.bottom();
}

} // namespace tarvona::ui
