#pragma once

#include <QDate>
#include <QDateEdit>

namespace tarvona::ui {

// A day typed as the attendant writes it, "01/11/2026" or "01112026": entered with Tab or Shift+Tab
// it starts at the day, and a "/" typed after a part the field already left by itself (two digits of
// the day or the month) is taken as that same move, not as a skip over the next part.
class CampoData : public QDateEdit {
public:
    CampoData(QWidget* parent, const char* nome, const QDate& dia = {});

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tarvona::ui
