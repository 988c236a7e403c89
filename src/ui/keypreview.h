#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace tarvona::ui {

// How a desk-style window sees the attendant: every key before the focused control (the key
// preview), and every entry into and exit from one of its controls.
//
//  - tecla: a key pressed in a control of the window; return true when used up (the control does
//    not see it). Keys pressed in message boxes and other windows never come here.
//  - entrou: the attendant entered a control (Tab, Shift+Tab, a click or a shortcut key). Focus
//    given by a command or by the window coming back to the front is no entry.
//  - saiu: a control lost the focus by any move inside the window: the attendant's or a command's
//    (the reason tells which, see pelaPessoa). A message box or another window taking the front is
//    no exit: the control keeps the focus and gets it back.
//  - clicou: the mouse was released over a control (labels that act on a click).
//
// Commands run from a key or a button call gravaFoco first, so they work on what the attendant sees
// in the focused control, as a post does.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    explicit KeyPreview(QWidget* window);
    ~KeyPreview() override;

    std::function<bool(QKeyEvent*)> tecla;
    std::function<void(QWidget*)> entrou;
    std::function<void(QWidget*, Qt::FocusReason)> saiu;
    std::function<void(QWidget*)> clicou;

    // Tab, Shift+Tab, a click or a shortcut: the attendant moved, not a command.
    static bool pelaPessoa(Qt::FocusReason reason);
    // Writes the pending value of the focused data-aware control into its field (throws on a value
    // the field refuses, keeping the typing).
    static void gravaFoco();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

} // namespace tarvona::ui
