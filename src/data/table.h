#pragma once

#include "data/database.h"
#include "data/fieldtext.h"
#include "data/rowwindow.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <vector>

namespace tarvona::data {

enum class DsState { Inactive, Browse, Edit, Insert };
// A row being edited or inserted, not yet posted.
inline bool editing(DsState s) {
    return s == DsState::Edit || s == DsState::Insert;
}
enum class LocateMode { Exact, PrefixNoCase };

// A table dataset over one table: a window of rows around the cursor is read on demand in the
// table's order, so opening, reaching either end and locating cost an index look-up, not a scan.
class Table : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<void(Table&)>;

    // orderColumns: the columns giving the dataset order (an index should cover them, with a
    // descending twin); empty for tiny tables that are read whole.
    Table(Database& db, const QString& tableName, const QStringList& orderColumns, QObject* parent = nullptr);
    ~Table() override;

    const QString& tableName() const { return m_table; }
    Database& database() const { return m_db; }

    void open();
    void close();
    bool active() const { return m_state != DsState::Inactive; }
    void refresh(); // re-reads, staying on the current row when it still exists

    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_win.isEmpty(); }

    void insert(); // a new row before the current one
    void append(); // a new row after the last one
    void edit();   // on an empty dataset, inserts instead
    void post();
    void cancel();
    void remove();
    DsState state() const { return m_state; }
    bool editing() const { return data::editing(m_state); }
    bool modified() const;

    // Fields by case-insensitive name; a null QVariant is NULL. Writing "" into text stores NULL.
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);
    bool isNull(const QString& field) const { return value(field).isNull(); }
    QString text(const QString& field) const { return value(field).toString(); }
    qint64 integer(const QString& field) const { return value(field).toLongLong(); }
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    QStringList fieldNames() const;
    const ColumnInfo& fieldInfo(const QString& field) const;

    // Calculated fields: not stored; the calculation hooks fill them for every row read (a hook may
    // query the database). A value written into one is checked against its type and size.
    enum class FieldType { Text, Integer, Money, Date, Time, DateTime };
    void addCalculatedField(const QString& name, FieldType type = FieldType::Text, int size = 0);
    bool isCalculated(const QString& field) const { return fieldIndex(field) >= m_cols.size(); }

    // Display formats (see data/fieldtext.h).
    static inline const QString& kMoneyFormat = data::kMoneyFormat;
    static inline const QString& kHoursFormat = data::kHoursFormat;
    void setDisplayFormat(const QString& field, const QString& format);
    QString displayFormat(const QString& field) const;
    QString displayFormat(int fieldIndex) const;
    QString displayText(const QString& field) const; // the current row's value, formatted
    static QString formatValue(const QVariant& value, const QString& format) {
        return formatFieldValue(value, format);
    }
    // Typed text to the field's type under its format; throws Error with a message on a bad value.
    QVariant parseText(const QString& field, const QString& text) const;

    bool locate(const QString& field, const QVariant& value, LocateMode mode = LocateMode::Exact);

    // A column numbered max + 1 by the windows, under a unique index. Another desk may save the
    // number first: post then takes the next free one, a few times at most, and the row holds the
    // number saved. The number is also what finds a row to update or delete.
    void setNumbering(const QString& column) { m_numbering = column; }

    // A row: its record key (a hint, as the engine may give a freed record's place to a new row once
    // a transaction has ended), confirmed by its identity (the number, or the order values without one).
    struct Bookmark {
        QByteArray dbKey;
        QVector<QVariant> key;
        QVector<QVariant> identity;
        bool isValid() const { return !dbKey.isEmpty(); }
    };
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& bm); // throws when the row no longer exists
    bool bookmarkValid(const Bookmark& bm);

    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // Server-side filter: an SQL search condition over the table's columns.
    void setFilter(const QString& condition);
    const QString& filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // The condition in force (filter when filtered), empty when none; for queries over the same rows.
    QString condition() const { return whereFilter(); }
    // Aggregates (for example "COUNT(*)", "SUM(TOTAL)") over the rows of the current condition, in one
    // query; one value per expression.
    QVector<QVariant> aggregate(const QStringList& expressions) const;

    // Rule hooks, run in the order added; a hook may throw Abort to cancel the operation.
    struct Event {
        void add(Hook h) { hooks.push_back(std::move(h)); }
        void operator()(Table& t) const {
            for (const auto& h : hooks)
                h(t);
        }
        std::vector<Hook> hooks;
    };
    Event beforeOpen, afterOpen, beforeClose, beforePost, afterPost, beforeDelete, afterDelete, beforeEdit,
        afterEdit, beforeInsert, afterInsert, beforeCancel, afterCancel, afterScroll, onCalcFields;

    // For the grid: the rows held in memory and the cursor among them.
    int windowCount() const { return m_win.size(); }
    int windowIndex() const { return m_win.cursor(); }
    QVariant windowValue(int row, int column) const;
    int fieldIndex(const QString& field) const;
    bool hasMoreAfter() const { return m_win.hasAfter(); }
    bool hasMoreBefore() const { return m_win.hasBefore(); }
    void fetchMoreAfter();
    void fetchMoreBefore();
    void moveToWindowIndex(int index);

    // Rows read from the server since creation (for tests and benchmarks of lazy reading).
    qint64 rowsRead() const { return m_rowsRead; }

    // Rows read at a time: about what a grid shows, as every row read from a large table costs a data
    // page of its own.
    static constexpr int kPage = 24;
    // Rows read above a row reached through a bookmark or a re-read (a search reads only its row).
    static constexpr int kAbove = 4;
    static constexpr int kMaxWindow = 2048;
    // A filtered selection up to this size is read whole and sorted by the server. Above it the first
    // page walks the order's index, which costs a few index pages once the rows are not that rare,
    // while every row read whole costs a record and its conversion here. Rare rows (the parked cars
    // among ten years of tickets) would make that walk cross most of the index, so the desk's parked
    // list must stay under this size.
    static constexpr int kWhole = 512;

signals:
    // For bound controls; not emitted while controls are disabled.
    void dataChanged(); // current row, its values or the state changed
    void layoutReset(); // the rows in memory were replaced
    // Rows read on demand at either end, nothing else moved (announced before and after).
    void rowsAboutToBeAdded(int first, int count);
    void rowsAdded(int first, int count);
    void fieldChanged(int fieldIndex); // one value of the current row changed
    void updateRecord();               // controls must write pending edits now (before a post)

private:
    using Row = WindowRow;

    void requireActive() const;
    void requireBrowseOrPost();
    void checkBrowseMode(); // posts a pending insert or edit before moving
    void describeColumns();
    QString selectList() const;
    // Ascending and Descending walk the order's index; Sorted leaves the order to a sort.
    enum class Order { Ascending, Descending, Sorted };
    QString orderBy(Order order) const;
    QString whereFilter() const;
    QVector<Row> readRows(const QString& where, const QVector<QVariant>& params, Order order, int limit,
                          bool* more);
    QString keyCondition(const QVector<QVariant>& key, bool ge, QVector<QVariant>& params) const;
    QVector<Row> readFrom(const QVector<QVariant>& key, bool forward, int limit, const QVector<Row>& held,
                          bool* more);
    bool loadWhole();
    void loadAround(const QVector<QVariant>& key, const QByteArray& id);
    void loadAt(const QVector<QVariant>& key, const QByteArray& dbKey, const QByteArray& id);
    void loadFirstPage();
    void loadLastPage();
    bool extendAfter();
    bool extendBefore();
    void addRows(int at, const QVector<Row>& rows, bool atEnd);
    Row makeRow(const QVector<QVariant>& raw) const;
    QVector<QVariant> keyOf(const Row& r) const;
    // The columns confirming a record key: the numbering column, else the order columns.
    QVector<int> identityIndexes() const;
    QVector<QVariant> identityOf(const Row& r) const;
    // The record key and the identity in one value, for telling rows apart.
    static QByteArray rowId(const QByteArray& dbKey, const QVector<QVariant>& identity);
    QByteArray rowId(const Row& r) const { return rowId(r.dbKey, identityOf(r)); }
    // "RDB$DB_KEY = ? AND" the identity's condition, with its parameters.
    QString rowCondition(const QByteArray& dbKey, const QVector<QVariant>& identity,
                         QVector<QVariant>& params, bool withKey) const;
    // Runs an UPDATE or DELETE (`head`, its parameters) on the row: through its record key when the
    // identity confirms it, else through the one row with that identity; returns the key used, or
    // throws when the row is gone.
    QByteArray writeRow(const QString& head, const QVector<QVariant>& params, const QByteArray& dbKey,
                        const QVector<QVariant>& identity);
    void scrolled();
    void notifyData();
    void notifyLayout();
    void calc(Row& r);
    void writeInsert(Row& r);
    void writeNumbered(Row& r);
    void writeUpdate(Row& r);
    void onRollback();
    void dropInserted(); // a row being inserted goes, and the cursor back to where it was

    // The steps of locate.
    QString matchCondition(const QString& column, const QVariant& value, LocateMode mode,
                           QVector<QVariant>& params) const;
    bool locateHeld(int field, const QVariant& value, LocateMode mode, const QString& prefix);
    // What a search reads of a row: the record key, the order values, then the identity's values that
    // are not among them (identityAt: each identity value's place in the row read).
    struct SearchColumns {
        QStringList names;
        QVector<int> identityAt;
    };
    SearchColumns searchColumns() const;
    QVector<QVariant> firstInOrder(const SearchColumns& cols, const QString& cond,
                                   const QVector<QVariant>& params);
    QVector<QVariant> firstByPrefix(const SearchColumns& cols, int field, const QString& prefix);
    QVector<QVariant> firstMatch(const SearchColumns& cols, const QString& cond,
                                 const QVector<QVariant>& params);
    void moveToFound(const SearchColumns& cols, const QVector<QVariant>& found);

    Database& m_db;
    QString m_table;
    QStringList m_order;
    QVector<int> m_orderIdx;
    QVector<ColumnInfo> m_cols; // stored columns (without RDB$DB_KEY)
    QStringList m_calcNames;
    QVector<ColumnInfo> m_calcInfo;
    QHash<QString, QString> m_formats; // by field name in capitals
    QString m_filter;
    bool m_filtered = false;

    DsState m_state = DsState::Inactive;
    // The rows around the cursor. Whole: a table without an order, or a small filtered selection
    // (read whole and sorted by the server, so the condition's own index serves it; walking the
    // order's index would pass over every row the condition leaves out).
    RowWindow m_win;
    bool m_bof = true, m_eof = true;
    Row m_saved;         // the row before edit, for cancel
    int m_savedCur = -1; // cursor before insert, for cancel
    QVector<bool> m_dirty;
    int m_controlsDisabled = 0;
    bool m_pendingNotify = false, m_pendingLayout = false;
    qint64 m_rowsRead = 0;
    QString m_numbering;
    bool m_adding = false;    // a view asking for more while rows are being added must wait
    Row* m_calcRow = nullptr; // the row the calculation hooks are filling
};

} // namespace tarvona::data
