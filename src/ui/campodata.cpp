#include "campodata.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace tarvona::ui {

CampoData::CampoData(QWidget* parent, const char* nome, const QDate& dia) : QDateEdit(parent) {
    if (dia.isValid())
        setDate(dia);
    setObjectName(QLatin1String(nome));
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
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

void CampoData::keyPressEvent(QKeyEvent* event) {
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

} // namespace tarvona::ui
