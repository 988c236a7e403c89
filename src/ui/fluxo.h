#pragma once

#include <QLayout>
#include <QList>

namespace tarvona::ui {

// A row of controls that wraps onto more rows when the window is too narrow for it, as a toolbar on
// a small screen: the width it asks for is that of its widest control, the height that of the rows
// its present width needs. Used like a QHBoxLayout.
class LayoutFluxo : public QLayout {
public:
    explicit LayoutFluxo(QWidget* parent = nullptr);
    ~LayoutFluxo() override;

    void addLayout(QLayout* layout);
    // Kept for the callers of a box layout: a row's free space is already at its end.
    void addStretch() {}

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_itens.size()); }
    QLayoutItem* itemAt(int index) const override { return m_itens.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The height the rows take at a given width, margins included.
    int alturaPara(int largura) const;

private:
    int dispoe(const QRect& area, bool aplicar) const;
    int espaco() const;

    QList<QLayoutItem*> m_itens;
    int m_largura = -1; // width of the last layout, -1 before the first
    int m_altura = -1;  // height it needed
    bool m_pedido = false;
};

} // namespace tarvona::ui
