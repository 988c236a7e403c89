#pragma once

#include "data/table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <functional>

namespace tarvona::data {

// A grid over a dataset: shows the rows the dataset holds around its cursor and asks for more as
// the view scrolls down, so a grid over a large table never reads it whole.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        std::function<QString(const QVariant&)> format; // optional display format
        Qt::Alignment alignment = {};                    // empty: numbers right, the rest left
    };
    // Text colour of a row, from the values the dataset holds for it (window row index); an invalid
    // colour keeps the view's own.
    using RowColor = std::function<QColor(const Table& table, int row)>;
    void setRowColor(RowColor fn) { m_rowColor = std::move(fn); }

    DatasetModel(Table* table, QVector<Column> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int currentRow() const; // the dataset's cursor, -1 when none
    // While set, the view gets no more rows: a view moving its selection onto the last row it holds
    // asks at once, but rows wanted only for showing are better read once the view lays out.
    void setFetchDeferred(bool deferred) { m_fetchDeferred = deferred; }
    Table* table() const { return m_table; }

    // Default display of a value: money "###,##0.00", dates dd/mm/yyyy, times hh:mm:ss.
    static QString display(const QVariant& v);

signals:
    void currentRowChanged(int row);

private:
    void resolveColumns();
    QPointer<Table> m_table;
    QVector<Column> m_columns;
    QVector<int> m_fieldIdx;
    int m_rows = 0;
    bool m_fetchDeferred = false;
    RowColor m_rowColor;
};

} // namespace tarvona::data
