#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

namespace tarvona::ui {

// What a window manager adds around a window: the title bar and thin borders.
inline const QMargins kMoldura(4, 30, 4, 4);

// Sizes a window to what it asks for, no larger than its screen's free area (never below its minimum),
// and places it at `canto` or, where that would put part of it off the screen, as near as it fits.
void encaixaNaTela(QWidget* janela, const QPoint& canto);

} // namespace tarvona::ui
