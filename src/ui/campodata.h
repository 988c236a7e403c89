#pragma once

#include <QDate>
#include <QDateEdit>

namespace tarvona::ui {

// A day typed as the attendant writes it, "01/11/2026" or "01112026": entered with Tab or Shift+Tab
// it starts at the day, and a "/" typed after a part the field already left by itself (two digits of
// the day or the month) is taken as that same move, not as a skip over the next part.
// Tab and Shift+Tab leave the field, as in every other control (the parts are reached by typing, "/",
// Left and Right). The arrows and Page keys change the day only in the open calendar (F4 or Alt+Down):
// a Down pressed to reach the next control must not move a period by a day.
class CampoData : public QDateEdit {
public:
    CampoData(QWidget* parent, const char* nome, const QDate& dia = {});

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void abreCalendario();
};

} // namespace tarvona::ui
