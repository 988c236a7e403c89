#include "data/datasetmodel.h"

#include "core/formats.h"

namespace tarvona::data {

DatasetModel::DatasetModel(Table* table, QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns)) {
    resolveColumns();
    connect(table, &Table::layoutReset, this, [this] {
        beginResetModel();
        resolveColumns();
        endResetModel();
    });
    connect(table, &Table::rowsAboutToBeAdded, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    connect(table, &Table::rowsAdded, this, [this](int, int count) {
        m_rows += count;
        endInsertRows();
    });
    connect(table, &Table::dataChanged, this, [this] {
        if (!m_table)
            return;
        if (m_table->windowCount() != m_rows) {
            beginResetModel();
            resolveColumns();
            endResetModel();
        } else if (m_rows > 0) {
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

void DatasetModel::resolveColumns() {
    m_fieldIdx.clear();
    for (const Column& c : std::as_const(m_columns))
        m_fieldIdx << (m_table && m_table->active() ? m_table->fieldIndex(c.field) : -1);
    m_rows = m_table && m_table->active() ? m_table->windowCount() : 0;
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString DatasetModel::display(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.userType() == qMetaTypeId<Money>())
        return fmt::money(v.value<Money>());
    switch (v.typeId()) {
    case QMetaType::QDate:
        return fmt::date(v.toDate());
    case QMetaType::QTime:
        return fmt::time(v.toTime());
    case QMetaType::QDateTime:
        return fmt::dateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || !m_table || idx.row() >= m_rows)
        return {};
    const int fi = m_fieldIdx.value(idx.column(), -1);
    const QVariant v = fi >= 0 ? m_table->windowValue(idx.row(), fi) : QVariant();
    if (role == Qt::DisplayRole) {
        const Column& c = m_columns[idx.column()];
        return c.format ? c.format(v) : display(v);
    }
    if (role == Qt::TextAlignmentRole) {
        if (const Qt::Alignment a = m_columns[idx.column()].alignment; a != Qt::Alignment())
            return QVariant(a | Qt::AlignVCenter);
        if (v.userType() == qMetaTypeId<Money>() || v.typeId() == QMetaType::LongLong)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && m_rowColor) {
        const QColor c = m_rowColor(*m_table, idx.row());
        if (c.isValid())
            return c;
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !m_fetchDeferred && !parent.isValid() && m_table && m_table->active() && m_table->hasMoreAfter();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        m_table->fetchMoreAfter();
}

int DatasetModel::currentRow() const { return m_table && m_table->active() ? m_table->windowIndex() : -1; }

} // namespace tarvona::data
