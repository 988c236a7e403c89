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
    const QSize desejado = janela->testAttribute(Qt::WA_Resized) ? janela->size() : janela->sizeHint();
    QSize tamanho = janela->size();
    // A layout that wraps learns its rows when laid out at a width, and then asks for another
    // minimum: laid out again until the size settles.
    for (int i = 0; i < 4; ++i) {
        if (QLayout* l = janela->layout()) {
            l->invalidate();
            l->activate();
            l->invalidate();
        }
        const QSize novo =
            desejado.boundedTo(livre).expandedTo(janela->minimumSizeHint()).expandedTo(janela->minimumSize());
        if (i > 0 && novo == tamanho)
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
