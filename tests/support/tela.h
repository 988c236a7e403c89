#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWidget>

#include "ui/encaixe.h"

namespace tarvona::teste {

// Makes the offscreen platform's one screen `largura` x `altura`: call before the QApplication exists.
inline void telaOffscreen(int largura, int altura) {
    const QString arquivo =
        QDir::temp().filePath(QStringLiteral("tarvona-tela-%1x%2.json").arg(largura).arg(altura));
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral(
                    R"({"screens":[{"name":"Tela","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                    .arg(largura)
                    .arg(altura)
                    .toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + arquivo.toLocal8Bit());
}

// Why a shown window is not whole on its screen: the window (with a title bar) past the screen's
// edge, squeezed below what its layout needs, or a visible control outside the screen, cut by its
// parent or narrower/shorter than its contents need. Controls inside a scrolling area are left
// alone: they are reached by scrolling.
// A popup (a calendar, a list) has no frame of the window manager.
inline QStringList cortes(QWidget* janela) {
    QStringList r;
    const QRect tela = janela->screen()->availableGeometry();
    const QRect g = janela->geometry();
    // A window's position is its frame's corner; the frame is a window manager's, which fits a
    // maximised window's frame in the screen itself.
    const bool semMoldura = janela->isMaximized() || janela->windowType() == Qt::Popup;
    // Under a real window manager (xcb) the frame is its own; offscreen has none, so a typical one.
    const bool molduraReal = QGuiApplication::platformName() == QLatin1String("xcb");
    const QRect comTitulo = semMoldura    ? g
                            : molduraReal ? janela->frameGeometry()
                                          : QRect(janela->pos(), g.size().grownBy(ui::kMoldura));
    if (!tela.contains(comTitulo))
        r << QStringLiteral("janela %1,%2 %3x%4 (com a moldura) fora da tela %5x%6")
                 .arg(comTitulo.x())
                 .arg(comTitulo.y())
                 .arg(comTitulo.width())
                 .arg(comTitulo.height())
                 .arg(tela.width())
                 .arg(tela.height());
    const QSize minimo = janela->minimumSizeHint();
    if (g.width() < minimo.width() || g.height() < minimo.height())
        r << QStringLiteral("janela %1x%2 menor que o mínimo %3x%4")
                 .arg(g.width())
                 .arg(g.height())
                 .arg(minimo.width())
                 .arg(minimo.height());
    auto rolando = [janela](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
                return true;
        return false;
    };
    auto nomeDe = [](QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    auto parteDoQt = [](QWidget* w) {
        QWidget* p = w->parentWidget();
        return qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) ||
               qobject_cast<QAbstractSpinBox*>(p);
    };
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        if (w->window() != janela || !w->isVisibleTo(janela) || rolando(w))
            continue;
        const QString nome =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (!tela.contains(global))
            r << QStringLiteral("%1 fora da tela").arg(nome);
        else if (QWidget* p = w->parentWidget(); p && !p->rect().contains(w->geometry()))
            r << QStringLiteral("%1 cortado por %2").arg(nome, p->objectName());
        // Qt's own parts (a spin box's or a combo box's text, a grid's headers, a tab bar's scroll
        // buttons) size themselves.
        else if (!w->objectName().startsWith(QLatin1String("qt_")) && !parteDoQt(w)) {
            const QSize precisa = w->minimumSizeHint();
            if (precisa.isValid() && (w->width() < precisa.width() || w->height() < precisa.height()))
                r << QStringLiteral("%1 com %2x%3, precisa de %4x%5")
                         .arg(nome)
                         .arg(w->width())
                         .arg(w->height())
                         .arg(precisa.width())
                         .arg(precisa.height());
        }
    }
    // Controls laid over one another (a row that wrapped into the space of the next control).
    QList<QWidget*> pais = janela->findChildren<QWidget*>();
    pais << janela;
    for (QWidget* p : std::as_const(pais)) {
        if (p->window() != janela || !p->isVisibleTo(janela) || rolando(p) || parteDoQt(p) ||
            qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) ||
            qobject_cast<QAbstractSpinBox*>(p))
            continue;
        QList<QWidget*> filhos;
        for (QWidget* f : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (f->isVisibleTo(janela) && !f->isWindow() && !f->objectName().startsWith(QLatin1String("qt_")))
                filhos << f;
        for (int i = 0; i < filhos.size(); ++i)
            for (int j = i + 1; j < filhos.size(); ++j)
                if (filhos[i]->geometry().intersects(filhos[j]->geometry()))
                    r << QStringLiteral("%1 sobre %2").arg(nomeDe(filhos[i]), nomeDe(filhos[j]));
    }
    return r;
}

// Columns of a grid that do not show whole: past the grid's visible width, or narrower than their
// title or than the text of one of the rows held.
inline QStringList colunasCortadas(QTableView* grade, const QList<int>& colunas) {
    QStringList r;
    QAbstractItemModel* m = grade->model();
    const int vista = grade->viewport()->width();
    QStyleOptionViewItem opcao;
    opcao.initFrom(grade);
    opcao.font = grade->font();
    opcao.fontMetrics = grade->fontMetrics();
    opcao.features = QStyleOptionViewItem::HasDisplay;
    for (int c : colunas) {
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        const int largura = grade->columnWidth(c);
        const int inicio = grade->columnViewportPosition(c);
        if (inicio < 0 || inicio + largura > vista)
            r << QStringLiteral("%1 fora da vista (%2 a %3 de %4)")
                     .arg(titulo)
                     .arg(inicio)
                     .arg(inicio + largura)
                     .arg(vista);
        if (grade->horizontalHeader()->sectionSizeHint(c) > largura)
            r << QStringLiteral("%1: título cortado").arg(titulo);
        for (int row = 0; row < std::min(m->rowCount(), 20); ++row) {
            const QModelIndex i = m->index(row, c);
            const int precisa = grade->itemDelegateForIndex(i)->sizeHint(opcao, i).width();
            if (precisa > largura)
                r << QStringLiteral("%1: \"%2\" precisa de %3, tem %4")
                         .arg(titulo, i.data().toString())
                         .arg(precisa)
                         .arg(largura);
        }
    }
    return r;
}

} // namespace tarvona::teste
