#include "encaixe.h"

#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tarvona::ui {

void encaixaNaTela(QWidget* janela, const QPoint& canto) {
    QScreen* tela = janela->screen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    const QSize livre(area.width() - kMoldura.left() - kMoldura.right(),
                      area.height() - kMoldura.top() - kMoldura.bottom());
    QSize tamanho = janela->testAttribute(Qt::WA_Resized) ? janela->size() : janela->sizeHint();
    // A layout that wraps needs more height at the width it gets: laid out again until it settles.
    for (int i = 0; i < 3; ++i) {
        if (QLayout* l = janela->layout()) {
            l->invalidate();
            l->activate();
        }
        const QSize novo =
            tamanho.boundedTo(livre).expandedTo(janela->minimumSizeHint()).expandedTo(janela->minimumSize());
        if (novo == janela->size() && i > 0)
            break;
        tamanho = novo;
        janela->resize(tamanho);
    }
    // The position is the frame's corner.
    const int largura = tamanho.width() + kMoldura.left() + kMoldura.right();
    const int altura = tamanho.height() + kMoldura.top() + kMoldura.bottom();
    const int x =
        std::clamp(canto.x(), area.left(), std::max(area.left(), area.left() + area.width() - largura));
    const int y =
        std::clamp(canto.y(), area.top(), std::max(area.top(), area.top() + area.height() - altura));
    janela->move(x, y);
}

} // namespace tarvona::ui
