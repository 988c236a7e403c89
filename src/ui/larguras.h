#pragma once

class QString;
class QTableView;

namespace tarvona::ui {

// Widens a grid's column so its title and a value as wide as `amostra` show whole.
void larguraParaAmostra(QTableView* grade, int coluna, const QString& amostra);
// The width a grid takes to show every column without scrolling sideways, frame included.
int larguraDasColunas(const QTableView* grade);

} // namespace tarvona::ui
