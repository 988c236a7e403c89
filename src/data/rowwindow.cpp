#include "data/rowwindow.h"

#include "core/money.h"

#include <algorithm>

namespace tarvona::data {

int compareValues(const QVariant& a, const QVariant& b) {
    // NULL sorts first, as the server orders ascending columns.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.userType() == qMetaTypeId<Money>() && b.userType() == qMetaTypeId<Money>()) {
        const auto x = a.value<Money>(), y = b.value<Money>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}

int compareKeys(const QVector<QVariant>& a, const QVector<QVariant>& b) {
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        if (const int c = compareValues(a[i], b[i]))
            return c;
    return 0;
}

void RowWindow::reset(QVector<Row> rows, bool hasBefore, bool hasAfter) {
    m_rows = std::move(rows);
    m_hasBefore = hasBefore;
    m_hasAfter = hasAfter;
}

void RowWindow::clear() {
    m_rows.clear();
    m_cur = -1;
    m_hasBefore = m_hasAfter = false;
}

int RowWindow::indexOf(const QByteArray& id) const {
    for (int i = 0; i < size(); ++i)
        if (m_idOf(m_rows[i]) == id)
            return i;
    return -1;
}

int RowWindow::atOrAfter(const QVector<QVariant>& key) const {
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                 [&](const Row& r) { return compareKeys(r.key, key) >= 0; });
    return it == m_rows.cend() ? size() - 1 : static_cast<int>(it - m_rows.cbegin());
}

QVector<RowWindow::Row> RowWindow::notHeld(const QVector<Row>& rows) const {
    QSet<QByteArray> held;
    held.reserve(m_rows.size());
    for (const Row& r : m_rows)
        held.insert(m_idOf(r));
    QVector<Row> fresh;
    for (const Row& r : rows)
        if (!held.contains(m_idOf(r)))
            fresh << r;
    return fresh;
}

const RowWindow::Row* RowWindow::firstInOrder() const {
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [](const Row& r) { return r.inOrder; });
    return it == m_rows.cend() ? nullptr : &*it;
}

const RowWindow::Row* RowWindow::lastInOrder() const {
    const auto it = std::find_if(m_rows.crbegin(), m_rows.crend(), [](const Row& r) { return r.inOrder; });
    return it == m_rows.crend() ? nullptr : &*it;
}

void RowWindow::add(const QVector<Row>& rows, bool atEnd) {
    if (atEnd) {
        m_rows += rows;
    } else {
        m_rows = rows + m_rows;
        m_cur += static_cast<int>(rows.size());
    }
}

bool RowWindow::trim(bool keepEnd, int max) {
    const int excess = size() - max;
    if (excess <= 0)
        return false;
    if (keepEnd) {
        const int drop = std::min(excess, m_cur);
        if (drop <= 0)
            return false;
        m_rows.remove(0, drop);
        m_cur -= drop;
        m_hasBefore = true;
    } else {
        const int drop = std::min(excess, size() - 1 - m_cur);
        if (drop <= 0)
            return false;
        m_rows.resize(m_rows.size() - drop);
        m_hasAfter = true;
    }
    return true;
}

void RowWindow::dropCurrent(int back) {
    m_rows.remove(m_cur);
    m_cur = m_rows.isEmpty() ? -1 : std::min(m_cur, size() - 1);
    if (back >= 0 && back < size())
        m_cur = back;
}

RowsFromKey::RowsFromKey(const RowWindow& window, const QVector<Row>& held, const QVector<QVariant>& key,
                         bool forward, int limit)
    : m_window(window), m_limit(limit) {
    for (const Row& r : held) {
        m_skip.insert(window.idOf(r));
        const int c = compareKeys(r.key, key);
        if (forward ? c >= 0 : c <= 0)
            ++m_back;
    }
}

void RowsFromKey::take(const QVector<Row>& rows) {
    for (const Row& r : rows) {
        if (m_skip.contains(m_window.idOf(r)))
            continue;
        if (m_out.size() < m_limit)
            m_out << r;
        else
            m_overflow = true;
    }
}

} // namespace tarvona::data
