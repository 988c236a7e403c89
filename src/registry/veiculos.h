#pragma once

#include "data/datasetmodel.h"

#include <QTableView>

namespace tarvona::registry {

// The makes grid: one column, typed in place. A cell's text goes into the row under the cursor,
// which starts its edit; posting is left to the window. Enter or F2 opens a saved make for a change
// (typing on it does not overwrite it), typing starts a new row's cell, Tab leaves the grid.
class GradeVeiculos : public QTableView {
    Q_OBJECT
public:
    GradeVeiculos(data::Table* veiculos, QWidget* parent = nullptr);
    data::DatasetModel* modelo() const { return m_modelo; }
    // Closes a cell being typed, its text written into the dataset.
    void terminaEdicao();
    // Opens the cell of the row under the cursor.
    void editaAtual();
    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // The user chose another row while one was being typed: the window posts it first.
    void saindoDaLinha();

private:
    class Modelo;
    void segueCursor();
    data::DatasetModel* m_modelo;
    bool m_sincronizando = false;
};

} // namespace tarvona::registry
