#pragma once

#include <QByteArray>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <functional>

namespace tarvona::data {

// One row as a dataset holds it.
struct WindowRow {
    QVector<QVariant> values; // stored columns, then calculated ones
    QByteArray dbKey;
    QVector<QVariant> key; // order values as read; positions the window on the server
    bool inOrder = true;   // false for rows posted here: not used as a reading boundary
};

// The order of values as the server sorts an ascending column (NULL first); -1, 0 or 1.
int compareValues(const QVariant& a, const QVariant& b);
// Order keys compared column by column.
int compareKeys(const QVector<QVariant>& a, const QVector<QVariant>& b);

// The rows held in memory around the cursor, whether the selection goes on past either end, and
// whether they are the whole selection. It knows nothing of SQL: rows come in from whoever reads them,
// and a row is told apart from another by the id its owner gives it.
class RowWindow {
public:
    using Row = WindowRow;
    using IdOf = std::function<QByteArray(const Row&)>;

    explicit RowWindow(IdOf idOf) : m_idOf(std::move(idOf)) {}

    bool isEmpty() const { return m_rows.isEmpty(); }
    int size() const { return static_cast<int>(m_rows.size()); }
    const Row& operator[](int i) const { return m_rows[i]; }
    Row& operator[](int i) { return m_rows[i]; }
    const QVector<Row>& rows() const { return m_rows; }
    QByteArray idOf(const Row& r) const { return m_idOf(r); }

    // The cursor: -1 when there is no current row.
    int cursor() const { return m_cur; }
    void setCursor(int i) { m_cur = i; }
    bool hasCurrent() const { return m_cur >= 0 && m_cur < size(); }
    Row& current() { return m_rows[m_cur]; }
    const Row& current() const { return m_rows[m_cur]; }

    bool hasBefore() const { return m_hasBefore; }
    bool hasAfter() const { return m_hasAfter; }
    void setHasBefore(bool on) { m_hasBefore = on; }
    void setHasAfter(bool on) { m_hasAfter = on; }
    // Every row of the selection is held (nothing more either side).
    bool whole() const { return m_whole; }
    void setWhole(bool on) { m_whole = on; }

    // New rows in place of the held ones; the cursor is left for the caller to set.
    void reset(QVector<Row> rows, bool hasBefore, bool hasAfter);
    // No rows, no cursor, nothing more either side.
    void clear();

    int indexOf(const QByteArray& id) const; // -1 when not held
    // The first row whose key is at or after `key`, else the last row; -1 when empty.
    int atOrAfter(const QVector<QVariant>& key) const;
    // The rows of `rows` not held yet.
    QVector<Row> notHeld(const QVector<Row>& rows) const;
    // The first and last rows in the server's order (rows posted here are not); null when none.
    const Row* firstInOrder() const;
    const Row* lastInOrder() const;

    // Rows read on at one end; the cursor stays on its row.
    void add(const QVector<Row>& rows, bool atEnd);
    // Keeps at most `max` rows by dropping the side away from the end just read (keepEnd: the rows
    // before the cursor go), never the current row; the dropped side then has more to read. False
    // when nothing was dropped.
    bool trim(bool keepEnd, int max);

    void insert(int at, Row r) { m_rows.insert(at, std::move(r)); }
    void remove(int at) { m_rows.remove(at); }
    // Drops the current row, one that never reached the server: the cursor goes back to `back` when
    // that row is still there, else it stays at the same place (the last row when past the end).
    void dropCurrent(int back);

private:
    IdOf m_idOf;
    QVector<Row> m_rows;
    int m_cur = -1;
    bool m_hasBefore = false, m_hasAfter = false;
    bool m_whole = false;
};

// The rows read from a key on (forward: at or after it, else at or before it), up to a limit. Rows
// already held (ties and rows posted here) come back from such a read and are passed over; those at
// or beyond the key make the read ask for that many more.
class RowsFromKey {
public:
    using Row = WindowRow;
    RowsFromKey(const RowWindow& window, const QVector<Row>& held, const QVector<QVariant>& key, bool forward,
                int limit);
    // How many rows to ask the server for.
    int ask() const { return m_limit + m_back; }
    void take(const QVector<Row>& rows);
    // Rows came past the limit: there is more to read later.
    bool overflow() const { return m_overflow; }
    const QVector<Row>& rows() const { return m_out; }

private:
    const RowWindow& m_window;
    QSet<QByteArray> m_skip;
    int m_limit;
    int m_back = 0;
    QVector<Row> m_out;
    bool m_overflow = false;
};

} // namespace tarvona::data
