/*
 * Presents a database table as an editable dataset: a cursor over a window of rows in memory that
 * is widened, trimmed or reloaded as the cursor moves. A small filtered selection, or a table
 * without an order, is held whole; otherwise pages are read by conditions on the order columns.
 * Changes gather in the current row between insert or edit and post or cancel, and moving away
 * posts them first. Rows are recognised by record key plus identity values, since a freed record
 * key can come to mean another row. In a row, calculated values follow the stored ones.
 */
#include "data/table.h"

#include "core/formats.h"
#include "core/money.h"
#include "data/numeracao.h"

#include <firebird/Interface.h>

#include <QDateTime>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvona::data {
namespace {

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
    // Values that cannot be ordered, such as NaN, count as equal.
    return 0;
}

QString placeholders(int n) {
    QStringList q;
    for (int i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

} // namespace

Table::Table(Database& db, const QString& tableName, const QStringList& orderColumns, QObject* parent)
    : QObject(parent), m_db(db), m_table(tableName.toUpper()), m_order(orderColumns) {
    // The listener captures this object, so the destructor must take it off again before the
    // database can call it.
    m_db.addRollbackListener(this, [this] { onRollback(); });
}

Table::~Table() { m_db.removeRollbackListener(this); }

void Table::requireActive() const {
    if (m_state == DsState::Inactive)
        throw DbError(QStringLiteral("A tabela %1 não está aberta.").arg(m_table));
}

// Moves and re-reads start here, so a pending row is saved before the window changes. When post
// throws, the move does not happen and the row stays pending.
void Table::checkBrowseMode() {
    requireActive();
    if (m_state == DsState::Edit || m_state == DsState::Insert)
        post();
}

// Runs once, as the column list outlives close(). The SELECT is not opened here; its statement
// only supplies the column descriptions. The order columns are then resolved to positions, which
// keyOf and the identity use.
void Table::describeColumns() {
    if (!m_cols.isEmpty())
        return;
    Statement& s = m_db.statement(QStringLiteral("SELECT * FROM %1").arg(m_table));
    m_cols = s.columns();
    m_orderIdx.clear();
    for (const QString& o : std::as_const(m_order)) {
        const int i = fieldIndex(o);
        if (i < 0)
            throw DbError(QStringLiteral("Campo de ordem %1 inexistente em %2").arg(o, m_table));
        m_orderIdx << i;
    }
}

QStringList Table::fieldNames() const {
    QStringList names;
    for (const auto& c : m_cols)
        names << c.name;
    return names + m_calcNames;
}

// Stored columns come first and calculated ones after them, the same numbering as a row's values:
// with 25 stored columns, the first calculated field is 25. An unknown name gives -1.
int Table::fieldIndex(const QString& field) const {
    for (int i = 0; i < m_cols.size(); ++i)
        if (m_cols[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_calcNames.size(); ++i)
        if (m_calcNames[i].compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(m_cols.size()) + i;
    return -1;
}

const ColumnInfo& Table::fieldInfo(const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    return i < m_cols.size() ? m_cols[i] : m_calcInfo[i - m_cols.size()];
}

// Describes a calculated field as if it were a column, so formatting and conversion treat both
// alike. Money is a 64-bit integer with scale -2, the mark the other methods look for. Add the
// fields before opening: a row gets its calculated places when it is read.
void Table::addCalculatedField(const QString& name, FieldType type, int size) {
    ColumnInfo c;
    c.name = name;
    switch (type) {
    case FieldType::Text:
        c.type = SQL_VARYING;
        c.charLength = size > 0 ? static_cast<unsigned>(size) : 32765;
        break;
    case FieldType::Integer:
        c.type = SQL_INT64;
        break;
    case FieldType::Money:
        c.type = SQL_INT64;
        c.scale = -2;
        break;
    case FieldType::Date:
        c.type = SQL_TYPE_DATE;
        break;
    case FieldType::Time:
        c.type = SQL_TYPE_TIME;
        break;
    case FieldType::DateTime:
        c.type = SQL_TIMESTAMP;
        break;
    }
    m_calcNames << name;
    m_calcInfo << c;
}

void Table::setDisplayFormat(const QString& field, const QString& format) { m_formats[field.toUpper()] = format; }

QString Table::displayFormat(const QString& field) const { return displayFormat(fieldIndex(field)); }

// A format set for the field wins; without one, an integer type with two decimals is shown as
// money and anything else has no format.
QString Table::displayFormat(int i) const {
    if (i < 0)
        return {};
    const ColumnInfo& c = i < m_cols.size() ? m_cols[i] : m_calcInfo[i - m_cols.size()];
    const auto it = m_formats.constFind(c.name.toUpper());
    if (it != m_formats.cend())
        return *it;
    const bool money = (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64) && c.scale == -2;
    return money ? kMoneyFormat : QString();
}

QString Table::displayText(const QString& field) const { return formatValue(value(field), displayFormat(field)); }

// Shows a value by format first and type second. With 1250 hundredths, the hours format gives
// "12:50", because the last two digits are minutes there, while no format gives "12,5". NULL is
// shown as an empty text.
QString Table::formatValue(const QVariant& v, const QString& format) {
    if (v.isNull())
        return {};
    const bool isMoney = v.userType() == qMetaTypeId<Money>();
    const bool numeric = isMoney || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ||
                         v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
    if (numeric && (format == kMoneyFormat || format == kHoursFormat || isMoney)) {
        Money m;
        if (isMoney)
            m = v.value<Money>();
        else if (const auto d = Money::fromDouble(v.toDouble()))
            m = *d;
        else
            return v.toString();
        const qint64 c = m.cents();
        // Negated as unsigned, because the lowest qint64 has no positive counterpart.
        const quint64 a = c < 0 ? 0 - static_cast<quint64>(c) : static_cast<quint64>(c);
        if (format == kHoursFormat)
            return QStringLiteral("%1%2:%3").arg(c < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(
                a % 100, 2, 10, QLatin1Char('0'));
        if (format == kMoneyFormat)
            return fmt::money(m);
        // No format: the plain number, as a general float shows it ("2,5", "2").
        QString s = QString::number(a / 100);
        // 250 gives "2,50" and then "2,5", 205 stays "2,05", and 200 has no fraction at all.
        if (a % 100) {
            QString frac = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
            if (frac.endsWith(QLatin1Char('0')))
                frac.chop(1);
            s += QLatin1Char(',') + frac;
        }
        return (c < 0 ? QStringLiteral("-") : QString()) + s;
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return fmt::date(v.toDate());
    case QMetaType::QTime:
        return fmt::time(v.toTime());
    case QMetaType::QDateTime:
        return fmt::dateTime(v.toDateTime());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return v.toString();
    }
}

// The way back from typed text to a value of the column's type. Blank text is NULL for every type;
// text columns otherwise keep the text untrimmed, and the other known types throw an Error naming
// the text and the field when it does not fit.
QVariant Table::parseText(const QString& field, const QString& text) const {
    if (text.trimmed().isEmpty())
        return {};
    const ColumnInfo& c = fieldInfo(field);
    if (c.isText() || c.isTextBlob())
        return text;
    const QString t = text.trimmed();
    auto bad = [&]() { return Error(QStringLiteral("'%1' não é um valor válido para %2.").arg(text, field)); };
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == -2) {
            // "12:30" becomes 12 * 100 + 30 = 1230. "12:5" is refused for lacking a second minute
            // digit, and "12:60" for passing 59.
            if (displayFormat(field) == kHoursFormat && t.contains(QLatin1Char(':'))) {
                // "h:mm": whole hours, then minutes below 60.
                const QStringList p = t.split(QLatin1Char(':'));
                bool okH = false, okM = false;
                const qint64 h = p.value(0).toLongLong(&okH);
                const int min = p.value(1).toInt(&okM);
                if (p.size() != 2 || !okH || !okM || h < 0 || p[1].size() != 2 || min < 0 || min > 59)
                    throw bad();
                return QVariant::fromValue(Money::fromCents(h * 100 + min));
            }
            const auto m = Money::parse(t);
            if (!m)
                throw bad();
            return QVariant::fromValue(*m);
        } else {
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            // Only scale 0 takes a plain whole number; scale -2 was handled above and other scales
            // are refused.
            if (!ok || c.scale != 0)
                throw bad();
            return n;
        }
    case SQL_DOUBLE:
    case SQL_FLOAT: {
        bool ok = false;
        const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw bad();
        return d;
    }
    case SQL_TYPE_DATE: {
        const QDate d = fmt::parseDate(t);
        if (!d.isValid())
            throw bad();
        return d;
    }
    case SQL_TYPE_TIME: {
        // Seconds are optional: the longer form is tried first, then hh:mm.
        QTime tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("hh:mm"));
        if (!tm.isValid())
            throw bad();
        return tm;
    }
    case SQL_TIMESTAMP: {
        const QStringList p = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QDate d = fmt::parseDate(p.value(0));
        // A date alone means midnight. A third part, as in "01/02/2024 10:00 x", is refused below.
        QTime tm = p.size() > 1 ? QTime::fromString(p[1], QStringLiteral("hh:mm:ss")) : QTime(0, 0);
        if (p.size() > 1 && !tm.isValid())
            tm = QTime::fromString(p[1], QStringLiteral("hh:mm"));
        if (!d.isValid() || !tm.isValid() || p.size() > 2)
            throw bad();
        return QDateTime(d, tm);
    }
    default:
        return text;
    }
}

// The record key must stay first and the columns in m_cols order, because makeRow takes a row
// apart by position.
QString Table::selectList() const {
    QStringList cols{QStringLiteral("RDB$DB_KEY")};
    for (const auto& c : m_cols)
        cols << c.name;
    return cols.join(QStringLiteral(", "));
}

// For the order PLACA, DATAENTRADA, Sorted gives "ORDER BY COALESCE(PLACA, PLACA), DATAENTRADA":
// the same sequence as Ascending, since COALESCE(x, x) is x. Without order columns there is no
// clause.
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

// The parentheses keep an OR inside the filter from mixing with conditions joined to it by AND. An
// empty result means that no filter applies.
QString Table::whereFilter() const {
    if (!m_filtered || m_filter.trimmed().isEmpty())
        return {};
    return QStringLiteral("(") + m_filter + QStringLiteral(")");
}

// Computed by the server over all rows the filter lets through, not over the window, so values not
// yet posted do not count. If no row comes back, the result still has one NULL per expression.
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

// Splits a row read with selectList: column 0 is the record key and the rest are the stored
// values. The places for calculated fields are added as NULL and filled later by calc.
Table::Row Table::makeRow(const QVector<QVariant>& raw) const {
    Row r;
    r.dbKey = raw[0].toByteArray();
    r.values = raw.mid(1);
    r.values.resize(m_cols.size() + m_calcNames.size());
    r.key = keyOf(r);
    return r;
}

// The row's place in the dataset order. Without order columns the key is empty, and compareKeys
// then finds all rows equal.
QVector<QVariant> Table::keyOf(const Row& r) const {
    QVector<QVariant> k;
    for (int i : m_orderIdx)
        k << r.values[i];
    return k;
}

// The numbering column alone identifies a row when one is set and is a stored column; otherwise
// the order columns do. With neither, the identity is empty and only the record key is left.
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

// Makes one byte string per row for sets and comparisons. A separator goes before each value, and
// NULL has a mark of its own so that it differs from an empty text. Money is written as cents.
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

// Builds "RDB$DB_KEY = ? AND ENTRADAN = ?" and appends the values in the same order. They go after
// what params already holds, so a caller's SET values must be there first. NULL needs IS NULL, as
// "= NULL" is never true in SQL.
QString Table::rowCondition(const QByteArray& dbKey, const QVector<QVariant>& identity,
                            QVector<QVariant>& params, bool withKey) const {
    QStringList conds;
    if (withKey) {
        conds << QStringLiteral("RDB$DB_KEY = ?");
        params << dbKey;
    }
    const QVector<int> idx = identityIndexes();
    for (int i = 0; i < idx.size() && i < identity.size(); ++i) {
        if (identity[i].isNull()) {
            conds << m_cols[idx[i]].name + QStringLiteral(" IS NULL");
        } else {
            conds << m_cols[idx[i]].name + QStringLiteral(" = ?");
            params << identity[i];
        }
    }
    return conds.join(QStringLiteral(" AND "));
}

// Runs an UPDATE or DELETE on exactly one row and returns the record key it was found under. The
// first try demands both record key and identity; if that hits nothing, the identity is looked up
// alone and the command repeated with the key found. No match, or more than one, throws.
QByteArray Table::writeRow(const QString& head, const QVector<QVariant>& params, const QByteArray& dbKey,
                           const QVector<QVariant>& identity) {
    // Works on a copy of the parameters, because rowCondition appends to them and a second try
    // needs the original list.
    auto run = [&](const QByteArray& key) {
        QVector<QVariant> p = params;
        const QString where = rowCondition(key, identity, p, true);
        Statement& s = m_db.statement(head + QStringLiteral(" WHERE ") + where);
        s.bind(p);
        return s.execute() == 1;
    };
    if (run(dbKey))
        return dbKey;
    const auto gone = [this] {
        return DbError(QStringLiteral("O registro de %1 não existe mais; releia os dados.").arg(m_table));
    };
    // The key no longer holds the row (its place was freed and may hold another one): the row is the
    // one with its identity, when exactly one has it.
    if (identity.isEmpty())
        throw gone();
    QVector<QVariant> p;
    const QString where = rowCondition({}, identity, p, false);
    // Two rows are enough to tell a single match from an ambiguous one.
    Statement& find =
        m_db.statement(QStringLiteral("SELECT FIRST 2 RDB$DB_KEY FROM %1 WHERE %2").arg(m_table, where));
    find.bind(p);
    find.open();
    QVector<QVariant> row;
    QByteArrayList found;
    while (find.fetch(row))
        found << row.value(0).toByteArray();
    find.closeCursor();
    if (found.size() != 1 || !run(found[0]))
        throw gone();
    return found[0];
}

// The common read behind pages, jumps and whole loads. The filter is joined to the caller's
// condition but brings no parameters, so params must match the question marks in where alone. A
// limit of 0 reads everything. Calculated fields are filled in as the rows arrive.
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
        // With a limit of 50, FIRST 51 was asked for: the 51st row only proves that more exist and
        // is not kept.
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
    // Built from the last column inwards. For PLACA, DATAENTRADA going forward, the last gives
    // DATAENTRADA >= ? and the next wraps it: (PLACA > ? OR (PLACA = ? AND DATAENTRADA >= ?)). The
    // parameters are then PLACA, PLACA, DATAENTRADA.
    QString cond;
    for (int i = static_cast<int>(key.size()) - 1; i >= 0; --i) {
        const QString& c = m_order[i];
        const QVariant& v = key[i];
        const bool last = i == key.size() - 1;
        QString strict, eq, nonStrict;
        QVector<QVariant> pStrict, pEq, pNon;
        if (v.isNull()) {
            // Nothing sorts before NULL, hence 1=0 going back; everything is at or after it, hence
            // 1=1 going forward.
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
            // NULL sorts below any value, but "NULL < ?" is not true in SQL, so those rows are
            // added by name.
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
            // The new column's question marks stand before those already built, so its values go
            // in front.
            params = pStrict + pEq + params;
        }
    }
    return cond;
}

// Returns up to limit new rows starting at a key, nearest first: a backward read comes out
// descending and the callers reverse it. It needs at least one order column. more is set when rows
// remain beyond those returned.
QVector<Table::Row> Table::readFrom(const QVector<QVariant>& key, bool forward, int limit,
                                    const QVector<Row>& held, bool* more) {
    // Rows already held (ties and rows posted here) come back from the >= / <= query and are skipped;
    // only those at or beyond the key widen the read, which costs a data page per row.
    QSet<QByteArray> skip;
    int back = 0;
    for (const Row& r : held) {
        skip.insert(rowId(r));
        const int c = compareKeys(r.key, key);
        if (forward ? c >= 0 : c <= 0)
            ++back;
    }
    QVector<Row> out;
    bool overflow = false; // rows left over past the limit: there is more to read later
    auto take = [&](const QVector<Row>& rows) {
        for (const Row& r : rows) {
            if (skip.contains(rowId(r)))
                continue;
            if (out.size() < limit)
                out << r;
            else
                overflow = true;
        }
    };
    auto done = [&]() {
        *more = *more || overflow;
        return out;
    };
    // With a limit of 50 and 3 held rows at or beyond the key, 53 are asked for, so 50 new ones
    // can remain once the 3 are skipped.
    const int ask = limit + back;
    QVector<QVariant> params;
    QString cond = keyCondition(key, forward, params);
    const QVariant& head = key[0];
    if (forward) {
        // A lower bound on the first column lets the server start inside the index.
        if (!head.isNull()) {
            cond = m_order[0] + QStringLiteral(" >= ? AND ") + cond;
            // The added bound is now the first question mark, so its value goes first too.
            params.prepend(head);
        }
        take(readRows(cond, params, Order::Ascending, ask, more));
        return done();
    }
    // Going back from a NULL in the first column, only other NULL rows can follow, so one read is
    // enough.
    if (head.isNull()) {
        take(readRows(cond, params, Order::Descending, ask, more));
        return done();
    }
    // Descending: the non-NULL part through the index, then the NULL group that sorts last.
    cond = m_order[0] + QStringLiteral(" <= ? AND ") + cond;
    params.prepend(head);
    bool moreA = false;
    take(readRows(cond, params, Order::Descending, ask, &moreA));
    // The NULL group must wait while other rows remain; taken now, it would leave a gap in the
    // window.
    if (moreA || overflow) {
        *more = true;
        return out;
    }
    // Fills what is left of the limit from the NULL rows, adding to the same result.
    take(readRows(m_order[0] + QStringLiteral(" IS NULL"), {}, Order::Descending, ask, more));
    return done();
}

QSet<QByteArray> Table::windowKeys() const {
    QSet<QByteArray> keys;
    keys.reserve(m_rows.size());
    for (const Row& r : m_rows)
        keys.insert(rowId(r));
    return keys;
}

// Decides whether the window holds the complete selection, and loads it if so. Without order
// columns there is no key to page by, so everything is read. With a filter, the count stops at
// kWhole + 1 rows, so a huge selection costs little to turn down. An ordered table without a
// filter is always paged.
bool Table::loadWhole() {
    m_whole = m_order.isEmpty();
    if (!m_whole && !whereFilter().isEmpty())
        m_whole = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT FIRST %1 1 AS N FROM %2 WHERE %3)")
                                  .arg(kWhole + 1)
                                  .arg(m_table, whereFilter()))
                      .toLongLong() <= kWhole;
    if (m_whole) {
        bool more = false;
        m_rows = readRows({}, {}, Order::Sorted, 0, &more);
        m_hasBefore = m_hasAfter = false;
    }
    return m_whole;
}

void Table::loadFirstPage() {
    if (!loadWhole()) {
        m_rows = readRows({}, {}, Order::Ascending, kPage, &m_hasAfter);
        m_hasBefore = false;
    }
    m_cur = m_rows.isEmpty() ? -1 : 0;
    notifyLayout();
}

void Table::loadLastPage() {
    if (!loadWhole()) {
        // Read backwards from the end and turned round, so the window is ascending again. What
        // remains unread lies before it, hence m_hasBefore.
        m_rows = readRows({}, {}, Order::Descending, kPage, &m_hasBefore);
        std::reverse(m_rows.begin(), m_rows.end());
        m_hasAfter = false;
    }
    m_cur = static_cast<int>(m_rows.size()) - 1;
    notifyLayout();
}

// Rebuilds the window round a key: a page from the key on and up to kAbove rows before it. The
// cursor goes to the row with the given id; if that is gone, to the first row at or after the key,
// or else to the last row.
void Table::loadAround(const QVector<QVariant>& key, const QByteArray& id) {
    if (loadWhole()) {
        // The row's place when it has left the selection: the first row after it.
        const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                     [&](const Row& r) { return compareKeys(r.key, key) >= 0; });
        m_cur = it == m_rows.cend() ? static_cast<int>(m_rows.size()) - 1
                                    : static_cast<int>(it - m_rows.cbegin());
    } else {
        QVector<Row> after = readFrom(key, true, kPage, {}, &m_hasAfter);
        // The rows just read are passed as held: those sharing the key also match the backward
        // condition and would appear twice.
        QVector<Row> before = readFrom(key, false, kAbove, after, &m_hasBefore);
        std::reverse(before.begin(), before.end());
        m_rows = before + after;
        m_cur = after.isEmpty() ? static_cast<int>(m_rows.size()) - 1 : static_cast<int>(before.size());
    }
    for (int i = 0; i < m_rows.size(); ++i)
        if (rowId(m_rows[i]) == id) {
            m_cur = i;
            break;
        }
    notifyLayout();
}

void Table::loadAt(const QVector<QVariant>& key, const QByteArray& dbKey, const QByteArray& id) {
    // Only the row found: a search typed key by key jumps once per key, and the rows a grid shows
    // after it are read when the grid asks for them (or a move needs them).
    bool more = false;
    // readRows applies the filter too, so a row outside it is not found. That, or a record key now
    // holding another row, leads to the wider load.
    QVector<Row> rows = readRows(QStringLiteral("RDB$DB_KEY = ?"), {dbKey}, Order::Sorted, 0, &more);
    if (rows.size() != 1 || rowId(rows[0]) != id) {
        loadAround(key, id);
        return;
    }
    m_rows = rows;
    m_cur = 0;
    // Both sides are unknown, so both are assumed to have more; the next read on a side corrects
    // its flag.
    m_hasBefore = m_hasAfter = true;
    notifyLayout();
}

// Reads the next page below the window. It starts from the last row known to be in order, because
// a row inserted or re-keyed here stands where the user left it and its key says nothing about its
// neighbours. Returns true only if new rows were added.
bool Table::extendAfter() {
    if (!m_hasAfter || m_adding)
        return false;
    auto it = std::find_if(m_rows.crbegin(), m_rows.crend(), [](const Row& r) { return r.inOrder; });
    QVector<Row> rows;
    // No row can serve as a start, so the read begins at the top, longer by the window's size
    // because the rows already held may come back.
    if (it == m_rows.crend())
        rows = readRows({}, {}, Order::Ascending, kPage + static_cast<int>(m_rows.size()), &m_hasAfter);
    else
        rows = readFrom(it->key, true, kPage, m_rows, &m_hasAfter);
    // A second check for duplicates, needed because the read from the top skips nothing.
    const QSet<QByteArray> held = windowKeys();
    QVector<Row> fresh;
    for (const Row& r : std::as_const(rows))
        if (!held.contains(rowId(r)))
            fresh << r;
    addRows(static_cast<int>(m_rows.size()), fresh, true);
    return !fresh.isEmpty();
}

// The counterpart for the rows above, starting from the first row in order. When no row is in
// order it reads nothing.
bool Table::extendBefore() {
    if (!m_hasBefore || m_adding)
        return false;
    auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [](const Row& r) { return r.inOrder; });
    if (it == m_rows.cend())
        return false;
    QVector<Row> rows = readFrom(it->key, false, kPage, m_rows, &m_hasBefore);
    std::reverse(rows.begin(), rows.end());
    addRows(0, rows, false);
    return !rows.isEmpty();
}

bool Table::trim(bool keepEnd) {
    // Memory stays bounded however far the user scrolls: drop the far side of the window.
    const int excess = static_cast<int>(m_rows.size()) - kMaxWindow;
    if (excess <= 0)
        return false;
    // The current row is never dropped: with 30 rows too many and the cursor at 10, only 10 go
    // from the front and the cursor becomes 0. The flag for that side is set, so dropped rows can
    // be read again.
    if (keepEnd) {
        const int drop = std::min(excess, m_cur);
        if (drop <= 0)
            return false;
        m_rows.remove(0, drop);
        m_cur -= drop;
        m_hasBefore = true;
    } else {
        const int drop = std::min(excess, static_cast<int>(m_rows.size()) - 1 - m_cur);
        if (drop <= 0)
            return false;
        m_rows.resize(m_rows.size() - drop);
        m_hasAfter = true;
    }
    return true;
}

// Joins a page to one end of the window and tells the views. Rows added in front push the cursor
// along by their number, so it stays on the same row.
void Table::addRows(int at, const QVector<Row>& rows, bool atEnd) {
    if (rows.isEmpty())
        return;
    const int n = static_cast<int>(rows.size());
    // Exact row signals are sent only when views are listening, no reset is already due and no
    // trimming will follow. Otherwise one layout reset covers it all.
    const bool announce = !m_controlsDisabled && !m_pendingLayout && m_rows.size() + n <= kMaxWindow;
    // Stops a slot called by these signals from asking for yet another page while this one is
    // being added.
    const QScopedValueRollback guard(m_adding, true);
    if (announce)
        emit rowsAboutToBeAdded(at, n);
    if (atEnd) {
        m_rows += rows;
    } else {
        m_rows = rows + m_rows;
        m_cur += n;
    }
    if (announce)
        emit rowsAdded(at, n);
    if (trim(atEnd) || !announce)
        notifyLayout();
}

// The first column that differs decides, and only the columns both keys have are compared.
int Table::compareKeys(const QVector<QVariant>& a, const QVector<QVariant>& b) const {
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        if (const int c = compareValues(a[i], b[i]))
            return c;
    return 0;
}

void Table::calc(Row& r) {
    if (m_calcNames.isEmpty() || onCalcFields.hooks.empty())
        return;
    // The hooks see the row being calculated as the current one; it stays where it is (a row of the
    // window or one still being read), so nothing a hook does can move it.
    Row* const saved = m_calcRow;
    // While this is set, value and setValue work on this row. The earlier one is put back even
    // after an exception, so calculations can nest.
    m_calcRow = &r;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
}

void Table::notifyData() {
    if (m_controlsDisabled)
        m_pendingNotify = true;
    else
        emit dataChanged();
}

// While controls are disabled, changes are only noted, and enableControls reports them later.
void Table::notifyLayout() {
    if (m_controlsDisabled)
        m_pendingLayout = true;
    else
        emit layoutReset();
}

void Table::enableControls() {
    // Calls to disable can nest, and only the last enable sends anything: many changes in between
    // become one reset and one data signal. The reset goes first, so views know the rows before
    // they re-read values.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0) {
        if (m_pendingLayout)
            emit layoutReset();
        if (m_pendingLayout || m_pendingNotify)
            emit dataChanged();
        m_pendingLayout = m_pendingNotify = false;
    }
}

void Table::scrolled() {
    // The hook runs before the signal, so views already see what it changed.
    afterScroll(*this);
    notifyData();
}

// ---------------------------------------------------------------------------------------------

void Table::open() {
    if (active())
        return;
    beforeOpen(*this);
    describeColumns();
    // Set before the load, because calculation hooks run during it and setValue needs an active
    // table. A failed load takes it back.
    m_state = DsState::Browse;
    try {
        loadFirstPage();
    } catch (...) {
        m_state = DsState::Inactive;
        m_rows.clear();
        m_cur = -1;
        throw;
    }
    // The start flag is set although the cursor stands on a row; both flags are set when there are
    // none.
    m_bof = true;
    m_eof = m_rows.isEmpty();
    afterOpen(*this);
    scrolled();
}

// A pending row is dropped without being posted; callers that must keep it call checkBrowseMode
// first. The column list stays for the next open.
void Table::close() {
    if (!active())
        return;
    beforeClose(*this);
    m_state = DsState::Inactive;
    m_rows.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_hasAfter = m_hasBefore = false;
    notifyLayout();
    notifyData();
}

void Table::refresh() {
    checkBrowseMode();
    if (m_cur < 0) {
        loadFirstPage();
    } else {
        // Copied, because loadAround replaces the rows it would otherwise refer to.
        const Row cur = m_rows[m_cur];
        loadAround(cur.key, rowId(cur));
    }
    m_bof = m_eof = m_rows.isEmpty();
    notifyData();
}

void Table::first() {
    checkBrowseMode();
    // The page is read again only if the window does not reach the start; otherwise moving the
    // cursor is enough.
    if (m_hasBefore || m_rows.isEmpty())
        loadFirstPage();
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    scrolled();
}

void Table::last() {
    checkBrowseMode();
    // As in first(), but for the end of the table.
    if (m_hasAfter || m_rows.isEmpty())
        loadLastPage();
    m_cur = static_cast<int>(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.isEmpty();
    scrolled();
}

// The end flag is set not on reaching the last row but on the step beyond it, where the cursor
// stays put. A loop that runs until the end flag therefore visits the last row too.
void Table::next() {
    checkBrowseMode();
    if (m_eof)
        return;
    m_bof = false;
    if (m_cur + 1 < m_rows.size() || extendAfter())
        ++m_cur;
    else
        m_eof = true;
    scrolled();
}

void Table::prior() {
    checkBrowseMode();
    if (m_bof)
        return;
    m_eof = false;
    // Rows added in front shift the cursor: from 0, with 50 rows added, it becomes 50 and then 49,
    // the nearest earlier row.
    if (m_cur > 0 || extendBefore())
        --m_cur;
    else
        m_bof = true;
    scrolled();
}

void Table::moveToWindowIndex(int index) {
    // Posting comes first, so the index is checked against the window as it is afterwards.
    checkBrowseMode();
    if (index < 0 || index >= m_rows.size() || index == m_cur)
        return;
    m_cur = index;
    m_bof = m_eof = false;
    scrolled();
}

void Table::fetchMoreAfter() {
    requireActive();
    extendAfter();
}

void Table::fetchMoreBefore() {
    requireActive();
    extendBefore();
}

// A place outside the window gives NULL instead of an error.
QVariant Table::windowValue(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].values.size())
        return {};
    return m_rows[row].values[column];
}

// ---------------------------------------------------------------------------------------------

void Table::insert() {
    checkBrowseMode();
    beforeInsert(*this);
    Row r;
    r.values.resize(m_cols.size() + m_calcNames.size());
    // Its place is not the order's but the cursor's, so it must not serve as a starting point for
    // reading pages.
    r.inOrder = false;
    const int pos = m_cur < 0 ? 0 : m_cur;
    // Kept so that cancel can put the cursor back.
    m_savedCur = m_cur;
    m_rows.insert(pos, r);
    m_cur = pos;
    m_state = DsState::Insert;
    m_dirty.fill(false, m_cols.size());
    m_bof = m_eof = false;
    notifyLayout();
    // The state is already Insert, so the hook can fill in default values with setValue.
    afterInsert(*this);
    scrolled();
}

void Table::append() {
    checkBrowseMode();
    beforeInsert(*this);
    // The true end must be loaded first, or the new row would stand in the middle of the table.
    if (m_hasAfter)
        loadLastPage();
    Row r;
    r.values.resize(m_cols.size() + m_calcNames.size());
    r.inOrder = false;
    m_savedCur = static_cast<int>(m_rows.size()) - 1;
    m_rows.append(r);
    m_cur = static_cast<int>(m_rows.size()) - 1;
    m_state = DsState::Insert;
    m_dirty.fill(false, m_cols.size());
    m_bof = false;
    m_eof = true;
    notifyLayout();
    afterInsert(*this);
    scrolled();
}

void Table::edit() {
    requireActive();
    if (m_state == DsState::Edit || m_state == DsState::Insert)
        return;
    // Editing an empty table starts a new row instead.
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    beforeEdit(*this);
    // The row as read serves twice: cancel puts it back, and an update finds the record by its
    // identity.
    m_saved = m_rows[m_cur];
    m_state = DsState::Edit;
    m_dirty.fill(false, m_cols.size());
    afterEdit(*this);
    notifyData();
}

bool Table::modified() const {
    return (m_state == DsState::Edit || m_state == DsState::Insert) && m_dirty.contains(true);
}

// During a calculation this reads the row being calculated, not the one at the cursor. An unknown
// field throws even without a current row; a known one then gives NULL.
QVariant Table::value(const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    if (m_calcRow)
        return m_calcRow->values[i];
    if (m_cur < 0 || m_cur >= m_rows.size())
        return {};
    return m_rows[m_cur].values[i];
}

namespace {

bool isFloating(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Converts a value to the column's type before it enters a row, so that keys, comparisons and
// parameters work on uniform types. What does not fit throws, naming the field and the table.
QVariant coerce(const ColumnInfo& c, const QString& table, const QVariant& v) {
    if (v.isNull())
        return {};
    auto bad = [&]() {
        return DbError(QStringLiteral("Valor inválido para o campo %1 de %2: %3").arg(c.name, table, v.toString()));
    };
    if (c.isText() || c.isTextBlob()) {
        const QString s = v.toString();
        if (s.isEmpty())
            return {}; // an empty text is stored as NULL
        // Checked here, so a text that is too long is refused when it is set rather than at the
        // post.
        if (c.isText() && static_cast<unsigned>(s.size()) > c.charLength)
            throw DbError(QStringLiteral("O texto \"%1\" excede o tamanho do campo %2 (%3 caracteres).")
                              .arg(s, c.name)
                              .arg(c.charLength));
        return s;
    }
    switch (c.type) {
    case 500: // SQL_SHORT
    case 496: // SQL_LONG
    case 580: // SQL_INT64
        if (c.scale == -2) {
            if (v.userType() == qMetaTypeId<Money>())
                return v;
            std::optional<Money> m;
            if (isFloating(v))
                m = Money::fromDouble(v.toDouble());
            else if (v.typeId() == QMetaType::QString)
                m = Money::parse(v.toString());
            else {
                bool ok = false;
                const qint64 units = v.toLongLong(&ok);
                if (ok)
                    m = Money::fromUnits(units);
            }
            if (!m)
                throw bad();
            return QVariant::fromValue(*m);
        }
        if (c.scale == 0) {
            // A fraction is refused rather than cut off.
            if (v.userType() == qMetaTypeId<Money>()) {
                // 1200 cents become 12, while 1250 are refused; in the same way 2.0 passes below
                // and 2.5 does not.
                const qint64 cents = v.value<Money>().cents();
                if (cents % 100 != 0)
                    throw bad();
                return cents / 100;
            }
            if (isFloating(v) && std::trunc(v.toDouble()) != v.toDouble())
                throw bad();
            bool ok = false;
            const qint64 x = v.toLongLong(&ok);
            if (!ok)
                throw bad();
            return x;
        }
        // Numbers with any other scale are held as doubles.
        return v.toDouble();
    case 480: // SQL_DOUBLE
    case 482: // SQL_FLOAT
        if (v.userType() == qMetaTypeId<Money>())
            return v.value<Money>().cents() / 100.0;
        {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok)
                throw bad();
            return d;
        }
    case 570: // SQL_TYPE_DATE
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (!v.toDate().isValid())
            throw bad();
        return v.toDate();
    case 560: // SQL_TYPE_TIME
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time();
        if (!v.toTime().isValid())
            throw bad();
        return v.toTime();
    case 510: // SQL_TIMESTAMP
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        if (!v.toDateTime().isValid())
            throw bad();
        return v.toDateTime();
    default:
        return v;
    }
}

} // namespace

// Three cases: a calculation hook may set only calculated fields of its own row; a calculated
// field of the current row can be set in any active state; a stored column needs edit or insert.
void Table::setValue(const QString& field, const QVariant& value) {
    requireActive();
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    if (m_calcRow) {
        if (i < m_cols.size())
            throw DbError(QStringLiteral("O cálculo de %1 só altera campos calculados (%2).").arg(m_table, field));
        m_calcRow->values[i] = coerce(m_calcInfo[i - m_cols.size()], m_table, value);
        return;
    }
    if (m_cur < 0)
        throw DbError(QStringLiteral("Não há registro atual em %1.").arg(m_table));
    if (i >= m_cols.size()) { // calculated field
        m_rows[m_cur].values[i] = coerce(m_calcInfo[i - m_cols.size()], m_table, value);
        return;
    }
    if (m_state != DsState::Edit && m_state != DsState::Insert)
        throw DbError(QStringLiteral("A tabela %1 não está em edição ou inclusão.").arg(m_table));
    const QVariant v = coerce(m_cols[i], m_table, value);
    QVariant& slot = m_rows[m_cur].values[i];
    // An equal value is ignored only if the column is already marked. The first assignment counts
    // even when it changes nothing: modified() turns true and the column joins the UPDATE.
    if (slot.isNull() == v.isNull() && slot == v && m_dirty[i])
        return;
    slot = v;
    m_dirty[i] = true;
    if (!m_controlsDisabled)
        emit fieldChanged(i);
}

// Columns that are NULL are left out, and if none remain the DEFAULT VALUES form is used, as an
// empty column list is not valid SQL. The record key returned lets the row be found later without
// reading it again.
void Table::writeInsert(Row& r) {
    QStringList names;
    QVector<QVariant> params;
    for (int i = 0; i < m_cols.size(); ++i) {
        if (r.values[i].isNull())
            continue;
        names << m_cols[i].name;
        params << r.values[i];
    }
    QString sql;
    if (names.isEmpty())
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING RDB$DB_KEY").arg(m_table);
    else
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING RDB$DB_KEY")
                  .arg(m_table, names.join(QStringLiteral(", ")), placeholders(static_cast<int>(names.size())));
    Statement& s = m_db.statement(sql);
    s.bind(params);
    QVector<QVariant> ret;
    s.execute(&ret);
    r.dbKey = ret.value(0).toByteArray();
}

void Table::writeNumbered(Row& r) {
    const int i = fieldIndex(m_numbering);
    if (i < 0 || i >= m_cols.size() || r.values[i].isNull()) {
        writeInsert(r);
        return;
    }
    // The number handed back may differ from the one in the row. The row must take it before
    // writeInsert reads the values, and views are told only when it changed.
    gravaNumerado(m_db, m_table, m_cols[i].name, r.values[i].toLongLong(), [&](qint64 numero) {
        if (r.values[i].toLongLong() != numero) {
            r.values[i] = numero;
            m_dirty[i] = true;
            if (!m_controlsDisabled)
                emit fieldChanged(i);
        }
        writeInsert(r);
    });
}

// Sends only the marked columns, so changes made elsewhere to the other ones are left alone; with
// none marked, nothing is sent. The row is searched by its saved identity: a number changed from 7
// to 9 is still looked up as 7.
void Table::writeUpdate(Row& r) {
    QStringList sets;
    QVector<QVariant> params;
    for (int i = 0; i < m_cols.size(); ++i)
        if (m_dirty[i]) {
            sets << m_cols[i].name + QStringLiteral(" = ?");
            params << r.values[i];
        }
    if (sets.isEmpty())
        return;
    // The row as it was read is the one to change.
    r.dbKey = writeRow(QStringLiteral("UPDATE %1 SET %2").arg(m_table, sets.join(QStringLiteral(", "))),
                       params, r.dbKey, identityOf(m_saved));
}

// Saves the pending row: signal and hook first, then the write, then the recalculation. The state
// changes only after all that, so an exception on the way leaves the row in edit or insert with
// its marks, ready to be corrected and posted again.
void Table::post() {
    requireActive();
    if (m_state != DsState::Edit && m_state != DsState::Insert)
        throw DbError(QStringLiteral("A tabela %1 não está em edição ou inclusão.").arg(m_table));
    // Sent before the hook, so values stored by its receivers are seen by beforePost and written.
    emit updateRecord();
    beforePost(*this);
    // Worked on as a copy: the calculation hooks may read rows into the window meanwhile.
    Row r = m_rows[m_cur];
    if (m_state == DsState::Insert && !m_numbering.isEmpty())
        writeNumbered(r);
    else if (m_state == DsState::Insert)
        writeInsert(r);
    else
        writeUpdate(r);
    // The row keeps its place until the next re-read; its key now says where the server has it.
    r.key = keyOf(r);
    // Only an edited row that was in order and kept its key is still in order. An inserted row, or
    // one with a new key, no longer serves as a starting point for pages.
    if (m_state == DsState::Insert || m_dirty.contains(true))
        r.inOrder = r.inOrder && m_state == DsState::Edit && r.key == m_saved.key;
    calc(r);
    m_rows[m_cur] = std::move(r);
    m_state = DsState::Browse;
    afterPost(*this);
    notifyData();
}

// Undoes what insert, append or edit began. An inserted row was never sent and is just removed; an
// edited one gets its saved values back.
void Table::cancel() {
    requireActive();
    if (m_state == DsState::Browse)
        return;
    beforeCancel(*this);
    if (m_state == DsState::Insert) {
        m_rows.remove(m_cur);
        m_cur = m_rows.isEmpty() ? -1 : std::min(m_cur, static_cast<int>(m_rows.size()) - 1);
        // insert at index 4 saved 4, and with the new row gone index 4 is the old row again.
        if (m_savedCur >= 0 && m_savedCur < m_rows.size())
            m_cur = m_savedCur;
        m_bof = m_eof = m_rows.isEmpty();
        notifyLayout();
    } else {
        m_rows[m_cur] = m_saved;
    }
    m_state = DsState::Browse;
    afterCancel(*this);
    notifyData();
}

void Table::remove() {
    requireActive();
    if (m_state == DsState::Insert) {
        // A row not yet posted has nothing to delete on the server.
        cancel();
        return;
    }
    if (m_rows.isEmpty())
        throw DbError(QStringLiteral("Não há registro para excluir em %1.").arg(m_table));
    beforeDelete(*this);
    // The typed values are thrown away first, since the row must be found by the identity the
    // server has.
    if (m_state == DsState::Edit)
        m_rows[m_cur] = m_saved;
    writeRow(QStringLiteral("DELETE FROM %1").arg(m_table), {}, m_rows[m_cur].dbKey,
             identityOf(m_rows[m_cur]));
    m_state = DsState::Browse;
    m_rows.remove(m_cur);
    // The cursor stands on the following row, or on the last one.
    if (m_cur >= m_rows.size() && !extendAfter())
        m_cur = static_cast<int>(m_rows.size()) - 1;
    // The window ran empty although rows may remain on either side, so the last page is loaded
    // rather than showing an empty table.
    if (m_rows.isEmpty() && (m_hasBefore || m_hasAfter))
        loadLastPage();
    m_bof = m_eof = m_rows.isEmpty();
    notifyLayout();
    afterDelete(*this);
    scrolled();
}

// ---------------------------------------------------------------------------------------------

bool Table::locate(const QString& field, const QVariant& value, LocateMode mode) {
    // Moves to the first match in dataset order, within the filter, and returns true; without a
    // match the cursor stays where it is. A whole window is searched in memory. Otherwise the
    // server finds the row's keys, and then the cursor moves within the window or the row is
    // loaded.
    checkBrowseMode();
    const int fi = fieldIndex(field);
    if (fi < 0 || fi >= m_cols.size())
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    const QString col = m_cols[fi].name;
    QString cond;
    QVector<QVariant> params;
    if (mode == LocateMode::PrefixNoCase) {
        QString s = value.toString();
        // Trailing blanks are left out, so "abc " finds what "abc" finds.
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        cond = QStringLiteral("UPPER(%1) STARTING WITH ?").arg(col);
        params << s.toUpper();
    } else if (value.isNull()) {
        cond = col + QStringLiteral(" IS NULL");
    } else {
        cond = col + QStringLiteral(" = ?");
        params << value;
    }
    if (m_whole) {
        for (int i = 0; i < m_rows.size(); ++i) {
            const QVariant& v = m_rows[i].values[fi];
            // The texts are compared as well, because compareValues also answers 0 for values it
            // cannot order.
            const bool hit = mode == LocateMode::PrefixNoCase
                                 ? !v.isNull() && v.toString().toUpper().startsWith(params[0].toString())
                                 : compareValues(v, value) == 0 && v.toString() == value.toString();
            if (hit) {
                m_cur = i;
                m_bof = m_eof = false;
                scrolled();
                return true;
            }
        }
        return false;
    }
    // The record key, the order values, then the identity's that are not among them.
    QStringList keyCols{QStringLiteral("RDB$DB_KEY")};
    keyCols << m_order;
    const int nOrder = static_cast<int>(m_order.size());
    QVector<int> identityAt; // each identity value's place in a row read
    // Notes where each identity value lies in a row read. With the order PLACA, DATAENTRADA and
    // the numbering ENTRADAN, the row is key, PLACA, DATAENTRADA, ENTRADAN and the place is 3; if
    // ENTRADAN is itself the only order column, it is 1 and is not read twice.
    for (int i : identityIndexes()) {
        const int inOrder = static_cast<int>(m_orderIdx.indexOf(i));
        if (inOrder < 0)
            keyCols << m_cols[i].name;
        identityAt << (inOrder >= 0 ? 1 + inOrder : static_cast<int>(keyCols.size()) - 1);
    }
    const QString filter = whereFilter().isEmpty() ? QString() : whereFilter() + QStringLiteral(" AND ");
    // Lets the server sort and keeps only the top row. An empty row means no match.
    auto firstInOrder = [&](const QString& c, const QVector<QVariant>& p) {
        Statement& o = m_db.statement(
            QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3%4%5")
                .arg(keyCols.join(QStringLiteral(", ")), m_table, filter, c, orderBy(Order::Ascending)));
        o.bind(p);
        o.open();
        QVector<QVariant> row;
        o.fetch(row);
        o.closeCursor();
        return row;
    };
    QVector<QVariant> best;
    // A prefix in capitals on the first order column: among all the spellings that match, those
    // starting with the prefix itself come first in the order (any other has a lower-case letter
    // where the prefix has its capital, and sorts after), and the order index reaches them at once.
    const QString prefix = params.value(0).toString();
    // Only for plain ASCII prefixes. If nothing starts with the capitals, as when only "abc1" is
    // stored for ABC, best stays empty and the search below finds it through UPPER.
    if (mode == LocateMode::PrefixNoCase && fi == m_orderIdx.value(0, -1) &&
        std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c.unicode() < 128; }))
        best = firstInOrder(col + QStringLiteral(" STARTING WITH ?"), {prefix});
    if (best.isEmpty()) {
        // The matches are few for the searches in use: read their keys through the column's index
        // and pick the first in dataset order here; only a very common value falls back to the
        // ordered read.
        constexpr int kCandidates = 1000;
        Statement& s = m_db.statement(QStringLiteral("SELECT FIRST %1 %2 FROM %3 WHERE %4%5")
                                          .arg(kCandidates + 1)
                                          .arg(keyCols.join(QStringLiteral(", ")), m_table, filter, cond));
        s.bind(params);
        s.open();
        QVector<QVariant> raw;
        int count = 0;
        while (s.fetch(raw)) {
            // One row beyond the limit proves there are too many. The best so far is then no
            // longer reliable, and the ordered read below replaces it.
            if (++count > kCandidates)
                break;
            const QVector<QVariant> key = raw.mid(1, nOrder);
            // Equal order keys are settled by the record key, so the choice does not depend on the
            // order in which the server sends the rows.
            if (best.isEmpty() || compareKeys(key, best.mid(1, nOrder)) < 0 ||
                (compareKeys(key, best.mid(1, nOrder)) == 0 && raw[0].toByteArray() < best[0].toByteArray()))
                best = raw;
        }
        s.closeCursor();
        if (count > kCandidates)
            best = firstInOrder(cond, params);
    }
    if (best.isEmpty())
        return false;
    const QByteArray dbKey = best[0].toByteArray();
    QVector<QVariant> identity;
    for (int at : std::as_const(identityAt))
        identity << best.value(at);
    const QByteArray id = rowId(dbKey, identity);
    int at = -1;
    // A match already in the window needs only the cursor moved, without another read.
    for (int i = 0; i < m_rows.size(); ++i)
        if (rowId(m_rows[i]) == id) {
            at = i;
            break;
        }
    if (at >= 0)
        m_cur = at;
    else
        loadAt(best.mid(1, nOrder), dbKey, id);
    m_bof = m_eof = false;
    scrolled();
    return true;
}

// Holds the record key and identity to recognise the row, and the order key to find its
// surroundings again. Without a current row it is empty and not valid.
Table::Bookmark Table::bookmark() const {
    if (m_cur < 0 || m_cur >= m_rows.size())
        return {};
    return {m_rows[m_cur].dbKey, m_rows[m_cur].key, identityOf(m_rows[m_cur])};
}

// Asks the server whether the record key still holds the row with that identity. The filter is not
// considered, so a valid bookmark can still fail in gotoBookmark when the filter hides its row.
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
    int at = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (rowId(m_rows[i]) == id)
            at = i;
    if (at < 0) {
        loadAround(bm.key, id);
        // loadAround settles for a neighbour when the row is gone, so the id has to be checked
        // before the move counts as done.
        if (m_cur < 0 || rowId(m_rows[m_cur]) != id)
            throw DbError(QStringLiteral("Registro não encontrado em %1.").arg(m_table));
        at = m_cur;
    }
    m_cur = at;
    m_bof = m_eof = false;
    scrolled();
}

void Table::setFilter(const QString& condition) {
    if (condition == m_filter)
        return;
    // A pending row is posted, as before any re-read; a refused post leaves the condition as it was.
    if (m_filtered && active())
        checkBrowseMode();
    // With filtering off or the table closed the condition is only stored. Otherwise the table is
    // reopened, which runs the open and close hooks and puts the cursor on the first row; if the
    // new condition fails on the server, open throws and the table stays closed.
    m_filter = condition;
    if (m_filtered && active()) {
        close();
        open();
    }
}

void Table::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    // A pending row is posted while the old setting still holds, since close() would drop it.
    if (active())
        checkBrowseMode();
    m_filtered = on;
    if (active()) {
        close();
        open();
    }
}

void Table::onRollback() {
    if (!active())
        return;
    // Attached again after the server went away: a row being typed keeps its values, to be posted
    // on the new attachment.
    if (m_db.reconnecting() && (m_state == DsState::Insert || m_state == DsState::Edit))
        return;
    // A row being inserted never reached the server: it goes, and the cursor back to where it was.
    if (m_state == DsState::Insert && m_cur >= 0 && m_cur < m_rows.size()) {
        m_rows.remove(m_cur);
        m_cur = m_rows.isEmpty() ? -1 : std::min(m_cur, static_cast<int>(m_rows.size()) - 1);
        if (m_savedCur >= 0 && m_savedCur < m_rows.size())
            m_cur = m_savedCur;
    }
    // Must come before refresh(), which would otherwise post the row being edited. Its values are
    // given up and read again from the server.
    m_state = DsState::Browse;
    try {
        refresh();
    } catch (const DbError&) {
        // If the re-read fails as well, the table is left closed and the error goes no further, so
        // the code doing the rollback is not interrupted. The close hooks do not run.
        m_rows.clear();
        m_cur = -1;
        m_state = DsState::Inactive;
        notifyLayout();
    }
}

} // namespace tarvona::data
