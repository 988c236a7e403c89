#include "data/datasetmodel.h"

#include "core/errors.h"
#include "core/formats.h"

namespace tarvona::data {

DatasetModel::DatasetModel(Table* table, QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns)) {
    resolveColumns();
    connect(table, &Table::layoutReset, this, [this] { reset(); });
    // Qt wants the last new row, not the count: 3 rows added at 10 are announced as 10 to 12.
    connect(table, &Table::rowsAboutToBeAdded, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    // m_rows grows before endInsertRows(), because views ask rowCount() as soon as that call tells
    // them.
    connect(table, &Table::rowsAdded, this, [this](int, int count) {
        m_rows += count;
        endInsertRows();
    });
    connect(table, &Table::dataChanged, this, [this] {
        if (!m_table)
            return;
        // A window whose size differs from m_rows cannot be announced as changed cells, so the
        // model is reset; with the same size, repainting the rows is enough.
        if (m_table->windowCount() != m_rows)
            reset();
        else if (m_rows > 0) {
            emit QAbstractTableModel::dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        }
        emit currentRowChanged(currentRow());
    });
    connect(table, &Table::fieldChanged, this, [this] {
        const int r = currentRow();
        if (r >= 0)
            emit QAbstractTableModel::dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

void DatasetModel::reset() {
    // Whoever reacts to the reset gets no rows yet: a view reads what it shows once it lays out.
    const bool deferred = m_fetchDeferred;
    // The former value is put back afterwards instead of false, so a deferral set through
    // setFetchDeferred() outlives the reset.
    m_fetchDeferred = true;
    beginResetModel();
    resolveColumns();
    endResetModel();
    m_fetchDeferred = deferred;
}

void DatasetModel::resolveColumns() {
    m_fieldIdx.clear();
    // One entry per column, in the same order. -1 means there is no field to read, as for each
    // column while the table is closed.
    for (const Column& c : std::as_const(m_columns))
        m_fieldIdx << (m_table && m_table->active() ? m_table->fieldIndex(c.field) : -1);
    m_rows = m_table && m_table->active() ? m_table->windowCount() : 0;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString DatasetModel::display(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.userType() == qMetaTypeId<Money>())
        return fmt::money(v.value<Money>());
    return formatPlainValue(v);
}

QVariant DatasetModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || !m_table || idx.row() >= m_rows)
        return {};
    const int fi = m_fieldIdx.value(idx.column(), -1);
    const QVariant v = fi >= 0 ? m_table->windowValue(idx.row(), fi) : QVariant();
    // An editor opens with the same formatted text the cell shows; setData() turns typed text back
    // into a value.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const Column& c = m_columns[idx.column()];
        return c.format ? c.format(v) : Table::formatValue(v, m_table->displayFormat(fi));
    }
    if (role == Qt::TextAlignmentRole) {
        if (const Qt::Alignment a = m_columns[idx.column()].alignment; a != Qt::Alignment())
            return QVariant(a | Qt::AlignVCenter);
        // Without an alignment on the column, the type of this cell's value decides; other types
        // fall through to the view's own alignment.
        if (v.userType() == qMetaTypeId<Money>() || v.typeId() == QMetaType::LongLong ||
            v.typeId() == QMetaType::Double)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && m_rowColor) {
        const QColor c = m_rowColor(*m_table, idx.row());
        if (c.isValid())
            return c;
    }
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& idx) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(idx);
    if (!idx.isValid() || !m_editable || !m_table)
        return f;
    const int fi = m_fieldIdx.value(idx.column(), -1);
    const Column& c = m_columns[idx.column()];
    if (fi >= 0 && !c.readOnly && !m_table->isCalculated(c.field))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(idx) & Qt::ItemIsEditable) || idx.row() >= m_rows)
        return false;
    const QString field = m_columns[idx.column()].field;
    try {
        // The same road as a bound control: move there (posting the row left), edit, write.
        if (idx.row() != m_table->windowIndex())
            m_table->moveToWindowIndex(idx.row());
        if (m_table->windowIndex() != idx.row() && m_table->state() == DsState::Browse)
            return false; // the rows moved under the editor
        m_table->edit();
        const QVariant v =
            value.typeId() == QMetaType::QString ? m_table->parseText(field, value.toString()) : value;
        m_table->setValue(field, v);
    } catch (const Abort&) {
        return false;
    } catch (const Error& e) {
        emit refused(e.message());
        return false;
    }
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The deferral is tested here, so it stops both the view's question and fetchMore(), which asks
// again.
bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !m_fetchDeferred && !parent.isValid() && m_table && m_table->active() && m_table->hasMoreAfter();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        m_table->fetchMoreAfter();
}

// Qt has no such call for rows above, so a view must ask for them itself. The deferral does not
// apply.
bool DatasetModel::canFetchBefore() const {
    return m_table && m_table->active() && m_table->hasMoreBefore();
}

void DatasetModel::fetchBefore() {
    if (canFetchBefore())
        m_table->fetchMoreBefore();
}

int DatasetModel::currentRow() const {
    return m_table && m_table->active() ? m_table->windowIndex() : -1;
}

} // namespace tarvona::data
