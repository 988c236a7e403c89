#include "campodata.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace tarvona::ui {

CampoData::CampoData(QWidget* parent, const char* nome, const QDate& dia) : QDateEdit(parent) {
    if (dia.isValid())
        setDate(dia);
    setObjectName(QLatin1String(nome));
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    // Month and weekday names in the attendant's language, whatever the machine's locale.
    calendarWidget()->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The day after the last one of a period must still be a date the database takes.
    setDateRange(QDate(1900, 1, 1), QDate(9998, 12, 31));
}

void CampoData::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // Shift+Tab would start at the year; a click keeps the part clicked.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
        event->reason() == Qt::ShortcutFocusReason)
        setSelectedSection(DaySection);
}

void CampoData::abreCalendario() {
    // The calendar opens from a press on the field's arrow: pressed there, so it opens as it does
    // for the mouse.
    QStyleOptionComboBox opcao;
    opcao.initFrom(this);
    opcao.editable = true;
    opcao.subControls = QStyle::SC_All;
    const QPoint seta =
        style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent clique(QEvent::MouseButtonPress, seta, mapToGlobal(seta), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    mousePressEvent(&clique);
}

// Qt places the calendar by its size before it is laid out: by the right or bottom edge of the
// screen it ends a few pixels past it.
void CampoData::mousePressEvent(QMouseEvent* event) {
    QDateEdit::mousePressEvent(event);
    QWidget* calendario = calendarWidget() ? calendarWidget()->window() : nullptr;
    if (!calendario || calendario == window() || !calendario->isVisible())
        return;
    const QRect tela = screen()->availableGeometry();
    QRect g = calendario->frameGeometry();
    g.moveRight(std::min(g.right(), tela.right()));
    g.moveBottom(std::min(g.bottom(), tela.bottom()));
    g.moveLeft(std::max(g.left(), tela.left()));
    g.moveTop(std::max(g.top(), tela.top()));
    if (g.topLeft() != calendario->frameGeometry().topLeft())
        calendario->move(g.topLeft());
}

void CampoData::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (event->key() == Qt::Key_F4 || (alt && event->key() == Qt::Key_Down)) {
        event->accept();
        abreCalendario();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return;
    default:
        break;
    }
    if (event->text() == QLatin1String("/")) {
        const QLineEdit* texto = lineEdit();
        const int em = texto->hasSelectedText() ? texto->selectionStart() : texto->cursorPosition();
        if (em > 0 && texto->text().at(em - 1) == QLatin1Char('/')) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool CampoData::focusNextPrevChild(bool next) {
    // QDateTimeEdit moves between the parts here; the focus chain is the widget's own.
    return QWidget::focusNextPrevChild(next);
}

} // namespace tarvona::ui
