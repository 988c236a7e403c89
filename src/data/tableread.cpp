// How a table dataset reads: the SQL that fills its window of rows, and locating a row.
#include "data/table.h"

#include "core/money.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace tarvona::data {

QString Table::selectList() const {
    QStringList cols{QStringLiteral("RDB$DB_KEY")};
    for (const auto& c : m_cols)
        cols << c.name;
    return cols.join(QStringLiteral(", "));
}

QString Table::orderBy(Order order) const {
    if (m_order.isEmpty())
        return {};
    QStringList parts;
    for (const QString& o : m_order)
        parts << (order == Order::Descending ? o + QStringLiteral(" DESC") : o);
    // An expression that no index matches: the server sorts the rows its condition selected
    // instead of walking the order index over all the rows it leaves out.
    if (order == Order::Sorted)
        parts[0] = QStringLiteral("COALESCE(%1, %1)").arg(m_order[0]);
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString Table::whereFilter() const {
    if (!m_filtered || m_filter.trimmed().isEmpty())
        return {};
    return QStringLiteral("(") + m_filter + QStringLiteral(")");
}

QVector<QVariant> Table::aggregate(const QStringList& expressions) const {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(expressions.join(QStringLiteral(", ")), m_table);
    const QString where = whereFilter();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    Statement& s = m_db.statement(sql);
    s.bind({});
    s.open();
    QVector<QVariant> row;
    const bool got = s.fetch(row);
    s.closeCursor();
    if (!got)
        row.fill(QVariant(), expressions.size());
    return row;
}

Table::Row Table::makeRow(const QVector<QVariant>& raw) const {
    Row r;
    r.dbKey = raw[0].toByteArray();
    r.values = raw.mid(1);
    r.values.resize(m_cols.size() + m_calcNames.size());
    r.key = keyOf(r);
    return r;
}

QVector<QVariant> Table::keyOf(const Row& r) const {
    QVector<QVariant> k;
    for (int i : m_orderIdx)
        k << r.values[i];
    return k;
}

QVector<int> Table::identityIndexes() const {
    if (m_numbering.isEmpty())
        return m_orderIdx;
    const int i = fieldIndex(m_numbering);
    return i >= 0 && i < m_cols.size() ? QVector<int>{i} : m_orderIdx;
}

QVector<QVariant> Table::identityOf(const Row& r) const {
    QVector<QVariant> k;
    for (int i : identityIndexes())
        k << r.values.value(i);
    return k;
}

QByteArray Table::rowId(const QByteArray& dbKey, const QVector<QVariant>& identity) {
    QByteArray id = dbKey;
    for (const QVariant& v : identity) {
        id += '\x1f';
        if (v.isNull())
            id += '\x1e';
        else if (v.userType() == qMetaTypeId<Money>())
            id += QByteArray::number(v.value<Money>().cents());
        else
            id += v.toString().toUtf8();
    }
    return id;
}

QVector<Table::Row> Table::readRows(const QString& where, const QVector<QVariant>& params, Order order,
                                    int limit, bool* more) {
    QString sql = QStringLiteral("SELECT ");
    if (limit > 0)
        sql += QStringLiteral("FIRST %1 ").arg(limit + 1);
    sql += selectList() + QStringLiteral(" FROM ") + m_table;
    const QString filter = whereFilter();
    QStringList conds;
    if (!filter.isEmpty())
        conds << filter;
    if (!where.isEmpty())
        conds << where;
    if (!conds.isEmpty())
        sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    sql += orderBy(order);
    Statement& s = m_db.statement(sql);
    s.bind(params);
    s.open();
    QVector<Row> rows;
    QVector<QVariant> raw;
    *more = false;
    while (s.fetch(raw)) {
        if (limit > 0 && rows.size() == limit) {
            *more = true;
            break;
        }
        rows << makeRow(raw);
        calc(rows.back());
    }
    s.closeCursor();
    m_rowsRead += rows.size();
    return rows;
}

// The rows at or after (ge) / at or before (!ge) a key in dataset order, NULL being the smallest value.
QString Table::keyCondition(const QVector<QVariant>& key, bool ge, QVector<QVariant>& params) const {
    QString cond;
    for (int i = static_cast<int>(key.size()) - 1; i >= 0; --i) {
        const QString& c = m_order[i];
        const QVariant& v = key[i];
        const bool last = i == key.size() - 1;
        QString strict, eq, nonStrict;
        QVector<QVariant> pStrict, pEq, pNon;
        if (v.isNull()) {
            strict = ge ? c + QStringLiteral(" IS NOT NULL") : QStringLiteral("1=0");
            eq = c + QStringLiteral(" IS NULL");
            nonStrict = ge ? QStringLiteral("1=1") : eq;
        } else if (ge) {
            strict = c + QStringLiteral(" > ?");
            eq = c + QStringLiteral(" = ?");
            nonStrict = c + QStringLiteral(" >= ?");
            pStrict << v;
            pEq << v;
            pNon << v;
        } else {
            strict = QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(c);
            eq = c + QStringLiteral(" = ?");
            nonStrict = QStringLiteral("(%1 <= ? OR %1 IS NULL)").arg(c);
            pStrict << v;
            pEq << v;
            pNon << v;
        }
        if (last) {
            cond = nonStrict;
            params = pNon;
        } else {
            cond = QStringLiteral("(%1 OR (%2 AND %3))").arg(strict, eq, cond);
            params = pStrict + pEq + params;
        }
    }
    return cond;
}

QVector<Table::Row> Table::readFrom(const QVector<QVariant>& key, bool forward, int limit,
                                    const QVector<Row>& held, bool* more) {
    // Only held rows at or beyond the key widen the read, which costs a data page per row.
    RowsFromKey page(m_win, held, key, forward, limit);
    auto done = [&]() {
        *more = *more || page.overflow();
        return page.rows();
    };
    QVector<QVariant> params;
    QString cond = keyCondition(key, forward, params);
    const QVariant& head = key[0];
    if (forward) {
        // A lower bound on the first column lets the server start inside the index.
        if (!head.isNull()) {
            cond = m_order[0] + QStringLiteral(" >= ? AND ") + cond;
            params.prepend(head);
        }
        page.take(readRows(cond, params, Order::Ascending, page.ask(), more));
        return done();
    }
    if (head.isNull()) {
        page.take(readRows(cond, params, Order::Descending, page.ask(), more));
        return done();
    }
    // Descending: the non-NULL part through the index, then the NULL group that sorts last.
    cond = m_order[0] + QStringLiteral(" <= ? AND ") + cond;
    params.prepend(head);
    bool moreA = false;
    page.take(readRows(cond, params, Order::Descending, page.ask(), &moreA));
    if (moreA || page.overflow()) {
        *more = true;
        return page.rows();
    }
    page.take(readRows(m_order[0] + QStringLiteral(" IS NULL"), {}, Order::Descending, page.ask(), more));
    return done();
}

bool Table::loadWhole() {
    bool whole = m_order.isEmpty();
    if (!whole && !whereFilter().isEmpty())
        whole = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT FIRST %1 1 AS N FROM %2 WHERE %3)")
                                .arg(kWhole + 1)
                                .arg(m_table, whereFilter()))
                    .toLongLong() <= kWhole;
    m_win.setWhole(whole);
    if (whole) {
        bool more = false;
        m_win.reset(readRows({}, {}, Order::Sorted, 0, &more), false, false);
    }
    return whole;
}

void Table::loadFirstPage() {
    if (!loadWhole()) {
        bool after = false;
        QVector<Row> rows = readRows({}, {}, Order::Ascending, kPage, &after);
        m_win.reset(std::move(rows), false, after);
    }
    m_win.setCursor(m_win.isEmpty() ? -1 : 0);
    notifyLayout();
}

void Table::loadLastPage() {
    if (!loadWhole()) {
        bool before = false;
        QVector<Row> rows = readRows({}, {}, Order::Descending, kPage, &before);
        std::reverse(rows.begin(), rows.end());
        m_win.reset(std::move(rows), before, false);
    }
    m_win.setCursor(m_win.size() - 1);
    notifyLayout();
}

void Table::loadAround(const QVector<QVariant>& key, const QByteArray& id) {
    if (loadWhole()) {
        // The row's place when it has left the selection: the first row after it.
        m_win.setCursor(m_win.atOrAfter(key));
    } else {
        bool moreAfter = false, moreBefore = false;
        QVector<Row> after = readFrom(key, true, kPage, {}, &moreAfter);
        QVector<Row> before = readFrom(key, false, kAbove, after, &moreBefore);
        std::reverse(before.begin(), before.end());
        const int cur =
            after.isEmpty() ? static_cast<int>(before.size()) - 1 : static_cast<int>(before.size());
        m_win.reset(before + after, moreBefore, moreAfter);
        m_win.setCursor(cur);
    }
    if (const int at = m_win.indexOf(id); at >= 0)
        m_win.setCursor(at);
    notifyLayout();
}

void Table::loadAt(const QVector<QVariant>& key, const QByteArray& dbKey, const QByteArray& id) {
    // Only the row found: a search typed key by key jumps once per key, and the rows a grid shows
    // after it are read when the grid asks for them (or a move needs them).
    bool more = false;
    QVector<Row> rows = readRows(QStringLiteral("RDB$DB_KEY = ?"), {dbKey}, Order::Sorted, 0, &more);
    if (rows.size() != 1 || rowId(rows[0]) != id) {
        loadAround(key, id);
        return;
    }
    m_win.reset(std::move(rows), true, true);
    m_win.setCursor(0);
    notifyLayout();
}

bool Table::extendAfter() {
    if (!m_win.hasAfter() || m_adding)
        return false;
    const Row* last = m_win.lastInOrder();
    QVector<Row> rows;
    bool more = false;
    if (!last)
        rows = readRows({}, {}, Order::Ascending, kPage + m_win.size(), &more);
    else
        rows = readFrom(last->key, true, kPage, m_win.rows(), &more);
    m_win.setHasAfter(more);
    const QVector<Row> fresh = m_win.notHeld(rows);
    addRows(m_win.size(), fresh, true);
    return !fresh.isEmpty();
}

bool Table::extendBefore() {
    if (!m_win.hasBefore() || m_adding)
        return false;
    const Row* first = m_win.firstInOrder();
    if (!first)
        return false;
    bool more = false;
    QVector<Row> rows = readFrom(first->key, false, kPage, m_win.rows(), &more);
    m_win.setHasBefore(more);
    std::reverse(rows.begin(), rows.end());
    addRows(0, rows, false);
    return !rows.isEmpty();
}

void Table::addRows(int at, const QVector<Row>& rows, bool atEnd) {
    if (rows.isEmpty())
        return;
    const int n = static_cast<int>(rows.size());
    const bool announce = !m_controlsDisabled && !m_pendingLayout && m_win.size() + n <= kMaxWindow;
    const QScopedValueRollback guard(m_adding, true);
    if (announce)
        emit rowsAboutToBeAdded(at, n);
    m_win.add(rows, atEnd);
    if (announce)
        emit rowsAdded(at, n);
    // Memory stays bounded however far the user scrolls: the far side of the window goes.
    if (m_win.trim(atEnd, kMaxWindow) || !announce)
        notifyLayout();
}

bool Table::locate(const QString& field, const QVariant& value, LocateMode mode) {
    checkBrowseMode();
    const int fi = fieldIndex(field);
    if (fi < 0 || fi >= m_cols.size())
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    QVector<QVariant> params;
    const QString cond = matchCondition(m_cols[fi].name, value, mode, params);
    if (m_win.whole())
        return locateHeld(fi, value, mode, params.value(0).toString());
    const SearchColumns cols = searchColumns();
    QVector<QVariant> found;
    if (mode == LocateMode::PrefixNoCase)
        found = firstByPrefix(cols, fi, params.value(0).toString());
    if (found.isEmpty())
        found = firstMatch(cols, cond, params);
    if (found.isEmpty())
        return false;
    moveToFound(cols, found);
    return true;
}

// The search condition on the column; a prefix is matched in capitals, without its trailing blanks.
QString Table::matchCondition(const QString& col, const QVariant& value, LocateMode mode,
                              QVector<QVariant>& params) const {
    if (mode == LocateMode::PrefixNoCase) {
        QString s = value.toString();
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        params << s.toUpper();
        return QStringLiteral("UPPER(%1) STARTING WITH ?").arg(col);
    }
    if (value.isNull())
        return col + QStringLiteral(" IS NULL");
    params << value;
    return col + QStringLiteral(" = ?");
}

// A selection held whole is searched in memory.
bool Table::locateHeld(int fi, const QVariant& value, LocateMode mode, const QString& prefix) {
    for (int i = 0; i < m_win.size(); ++i) {
        const QVariant& v = m_win[i].values[fi];
        const bool hit = mode == LocateMode::PrefixNoCase
                             ? !v.isNull() && v.toString().toUpper().startsWith(prefix)
                             : compareValues(v, value) == 0 && v.toString() == value.toString();
        if (hit) {
            m_win.setCursor(i);
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

Table::SearchColumns Table::searchColumns() const {
    SearchColumns cols;
    cols.names << QStringLiteral("RDB$DB_KEY") << m_order;
    for (int i : identityIndexes()) {
        const int inOrder = static_cast<int>(m_orderIdx.indexOf(i));
        if (inOrder < 0)
            cols.names << m_cols[i].name;
        cols.identityAt << (inOrder >= 0 ? 1 + inOrder : static_cast<int>(cols.names.size()) - 1);
    }
    return cols;
}

QVector<QVariant> Table::firstInOrder(const SearchColumns& cols, const QString& cond,
                                      const QVector<QVariant>& params) {
    const QString filter = whereFilter().isEmpty() ? QString() : whereFilter() + QStringLiteral(" AND ");
    Statement& o = m_db.statement(
        QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3%4%5")
            .arg(cols.names.join(QStringLiteral(", ")), m_table, filter, cond, orderBy(Order::Ascending)));
    o.bind(params);
    o.open();
    QVector<QVariant> row;
    o.fetch(row);
    o.closeCursor();
    return row;
}

// A prefix in capitals on the first order column: among all the spellings that match, those
// starting with the prefix itself come first in the order (any other has a lower-case letter
// where the prefix has its capital, and sorts after), and the order index reaches them at once.
// Empty when that does not apply or finds nothing.
QVector<QVariant> Table::firstByPrefix(const SearchColumns& cols, int fi, const QString& prefix) {
    if (fi != m_orderIdx.value(0, -1) ||
        !std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c.unicode() < 128; }))
        return {};
    return firstInOrder(cols, m_cols[fi].name + QStringLiteral(" STARTING WITH ?"), {prefix});
}

// The matches are few for the searches in use: read their keys through the column's index and pick
// the first in dataset order here; only a very common value falls back to the ordered read.
QVector<QVariant> Table::firstMatch(const SearchColumns& cols, const QString& cond,
                                    const QVector<QVariant>& params) {
    constexpr int kCandidates = 1000;
    const int nOrder = static_cast<int>(m_order.size());
    const QString filter = whereFilter().isEmpty() ? QString() : whereFilter() + QStringLiteral(" AND ");
    Statement& s = m_db.statement(QStringLiteral("SELECT FIRST %1 %2 FROM %3 WHERE %4%5")
                                      .arg(kCandidates + 1)
                                      .arg(cols.names.join(QStringLiteral(", ")), m_table, filter, cond));
    s.bind(params);
    s.open();
    QVector<QVariant> best, raw;
    int count = 0;
    while (s.fetch(raw)) {
        if (++count > kCandidates)
            break;
        const QVector<QVariant> key = raw.mid(1, nOrder);
        if (best.isEmpty() || compareKeys(key, best.mid(1, nOrder)) < 0 ||
            (compareKeys(key, best.mid(1, nOrder)) == 0 && raw[0].toByteArray() < best[0].toByteArray()))
            best = raw;
    }
    s.closeCursor();
    if (count > kCandidates)
        return firstInOrder(cols, cond, params);
    return best;
}

// The cursor to the row found: in the window when held, else the row is read.
void Table::moveToFound(const SearchColumns& cols, const QVector<QVariant>& found) {
    const QByteArray dbKey = found[0].toByteArray();
    QVector<QVariant> identity;
    for (int at : cols.identityAt)
        identity << found.value(at);
    const QByteArray id = rowId(dbKey, identity);
    if (const int at = m_win.indexOf(id); at >= 0)
        m_win.setCursor(at);
    else
        loadAt(found.mid(1, static_cast<int>(m_order.size())), dbKey, id);
    m_bof = m_eof = false;
    scrolled();
}

Table::Bookmark Table::bookmark() const {
    if (!m_win.hasCurrent())
        return {};
    return {m_win.current().dbKey, m_win.current().key, identityOf(m_win.current())};
}

bool Table::bookmarkValid(const Bookmark& bm) {
    if (!bm.isValid() || !active())
        return false;
    QVector<QVariant> params;
    const QString where = rowCondition(bm.dbKey, bm.identity, params, true);
    const QVariant n =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_table, where), params);
    return n.toLongLong() > 0;
}

void Table::gotoBookmark(const Bookmark& bm) {
    checkBrowseMode();
    if (!bm.isValid())
        throw DbError(QStringLiteral("Marcador inválido em %1.").arg(m_table));
    const QByteArray id = rowId(bm.dbKey, bm.identity);
    int at = m_win.indexOf(id);
    if (at < 0) {
        loadAround(bm.key, id);
        if (!m_win.hasCurrent() || rowId(m_win.current()) != id)
            throw DbError(QStringLiteral("Registro não encontrado em %1.").arg(m_table));
        at = m_win.cursor();
    }
    m_win.setCursor(at);
    m_bof = m_eof = false;
    scrolled();
}

} // namespace tarvona::data
