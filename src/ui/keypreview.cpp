#include "ui/keypreview.h"

#include "ui/dbcontrols.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tarvona::ui {

KeyPreview::KeyPreview(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    qApp->removeEventFilter(this);
}

bool KeyPreview::pelaPessoa(Qt::FocusReason r) {
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
           r == Qt::ShortcutFocusReason;
}

void KeyPreview::gravaFoco(QWidget* janela) {
    // The link belongs to the bound control; the focus may sit in a part of it (a combo's line edit).
    for (QWidget* w = janela->focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* link = w->findChild<FieldLink*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (link->pending())
                link->commit();
            return;
        }
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::KeyPress && tipo != QEvent::FocusIn && tipo != QEvent::FocusOut &&
        tipo != QEvent::MouseButtonRelease)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != m_window)
        return false;
    switch (tipo) {
    case QEvent::KeyPress:
        // The window's own focus: with no window manager the window may get keys without being active.
        return tecla && w == m_window->focusWidget() && tecla(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        if (entrou && pelaPessoa(static_cast<QFocusEvent*>(event)->reason()))
            entrou(w);
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (saiu && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            saiu(w, r);
        break;
    }
    default:
        if (clicou)
            clicou(w);
        break;
    }
    return false;
}

} // namespace tarvona::ui
