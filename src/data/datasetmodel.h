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
        Qt::Alignment alignment = {};                   // empty: numbers right, the rest left
        bool readOnly = false;                          // kept from editing in an editable grid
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
    // Editable: a cell takes typed text as a bound control does (the field's format and rules); the row
    // left is posted when the cursor moves. A refused value is announced by refused() and not written.
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Rows above the first one held (a row reached directly starts the window): read a page of them.
    bool canFetchBefore() const;
    void fetchBefore();

    int currentRow() const; // the dataset's cursor, -1 when none
    // While set, the view gets no more rows: a view moving its selection onto the last row it holds
    // asks at once, but rows wanted only for showing are better read once the view lays out.
    void setFetchDeferred(bool deferred) { m_fetchDeferred = deferred; }
    bool fetchDeferred() const { return m_fetchDeferred; }
    Table* table() const { return m_table; }

    // Default display of a value: money "###,##0.00", dates dd/mm/yyyy, times hh:mm:ss. Columns without
    // a format function show their field's own display format.
    static QString display(const QVariant& v);

signals:
    void currentRowChanged(int row);
    void refused(const QString& message);

private:
    void reset();
    void resolveColumns();
    QPointer<Table> m_table;
    QVector<Column> m_columns;
    QVector<int> m_fieldIdx;
    int m_rows = 0;
    bool m_fetchDeferred = false;
    RowColor m_rowColor;
    bool m_editable = false;
};

} // namespace tarvona::data
