#include "registry/veiculos.h"

#include "data/colunas.h"
#include "ui/guard.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tarvona::registry {

using data::DsState;

class GradeVeiculos::Modelo : public data::DatasetModel {
public:
    using DatasetModel::DatasetModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? DatasetModel::flags(index) | Qt::ItemIsEditable : DatasetModel::flags(index);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return DatasetModel::data(index, role == Qt::EditRole ? int(Qt::DisplayRole) : role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || !table())
            return false;
        data::Table* t = table();
        return ui::guarded([&] {
            if (t->windowIndex() != index.row())
                t->moveToWindowIndex(index.row());
            if (t->state() == DsState::Browse)
                t->edit();
            t->setValue(data::col::VEICULO, value.toString().trimmed());
        });
    }
};

GradeVeiculos::GradeVeiculos(data::Table* veiculos, QWidget* parent)
    : QTableView(parent),
      m_modelo(new Modelo(veiculos, {{data::col::VEICULO, QStringLiteral("Veículo"), {}, {}}}, this)) {
    setModel(m_modelo);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab goes on to the navigator and Sair; the rows are walked with the arrows.
    setTabKeyNavigation(false);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_modelo, &data::DatasetModel::currentRowChanged, this, [this] { segueCursor(); });
    connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] { segueCursor(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        data::Table* t = m_modelo->table();
        if (m_sincronizando || !cur.isValid() || !t || cur.row() == t->windowIndex())
            return;
        if (t->state() != DsState::Browse)
            emit saindoDaLinha();
        ui::guarded([&] { t->moveToWindowIndex(cur.row()); });
        segueCursor();
    });
    segueCursor();
}

// Run this before testing the table's state: text in an open editor is not in the row yet.
void GradeVeiculos::terminaEdicao() {
    if (state() != QAbstractItemView::EditingState)
        return;
    // Leaving the cell hands the editor's text to setData and closes it.
    m_sincronizando = true;
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_sincronizando = false;
    segueCursor();
}

void GradeVeiculos::editaAtual() {
    const int row = m_modelo->currentRow();
    if (row < 0 || state() == QAbstractItemView::EditingState)
        return;
    segueCursor();
    // The class name is needed because the edit overload below hides the one-argument version.
    QTableView::edit(m_modelo->index(row, 0));
}

bool GradeVeiculos::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A key typed on a saved make would replace it: only a row being typed takes typing.
    if (trigger == AnyKeyPressed && m_modelo->table() && m_modelo->table()->state() == DsState::Browse)
        return false;
    return QTableView::edit(index, trigger, event);
}

void GradeVeiculos::keyPressEvent(QKeyEvent* event) {
    // Shift+Enter also opens the editor; Ctrl or Alt combinations, and Enter while editing, go to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && state() != EditingState) {
        editaAtual();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GradeVeiculos::segueCursor() {
    const int row = m_modelo->currentRow();
    m_sincronizando = true;
    if (row >= 0) {
        setCurrentIndex(m_modelo->index(row, 0));
        scrollTo(m_modelo->index(row, 0));
    } else {
        clearSelection();
    }
    // The flag is cleared, not restored, so a caller's own setting does not outlast this call.
    m_sincronizando = false;
}

} // namespace tarvona::registry
