#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace tarvona::data {

class Database;

// Totals per day, kept by triggers so that a period of years sums a few thousand day rows instead of
// every ticket. Every write to a source table (any program, any booth, edits and deletions of past
// days) inserts rows of differences only: no row is ever updated by two writers, so booths never
// collide on them. A fold, in a snapshot of its own, replaces a day's rows with their sum.
//
// TBTOTALDIA: tickets by entry day (DATAENTRADA): TICKETS, LAVADOR, ESTACIONAMENTO, DESCONTO, COBRADO.
// TBTOTALRECEBER: agreement charges by day (DATA) and state (ESTADO: 'S' paid, 'N' SITUACAO null,
// 'O' any other), TOTAL; a NULL TOTAL counts nowhere.
struct DayTotals {
    const char* table;  // the totals table
    const char* source; // the table it totals
    int rowsPerDay;     // folded rows a day can have
};
inline constexpr DayTotals kTotalDia{"TBTOTALDIA", "TBSERVICO", 1};
inline constexpr DayTotals kTotalReceber{"TBTOTALRECEBER", "TBRECEBER", 3};

// Creates what is missing (tables, triggers) and fills a totals table from its source when it has
// never been filled, under a protected-read reservation of the source: no write to it is in flight
// or can start meanwhile, so no ticket is lost or counted twice. When another transaction is writing
// the source the filling waits for a later start (the plain aggregates answer meanwhile). Then folds.
// Returns the totals tables that are ready.
QStringList buildDayTotals(Database& db);

// True once the table was filled: from then on the triggers keep it exact.
bool dayTotalsReady(Database& db, const DayTotals& t);

// Replaces each day's rows by one row of their sum, in a snapshot of its own: rows written meanwhile
// by other transactions are not seen and stay as they are. A conflict with another fold leaves it to
// that one. Returns the rows removed.
qint64 foldDayTotals(Database& db, const DayTotals& t);

// Runs `select` (over the totals table, with the half-open day range [first, last + 1) as its two
// parameters) in a read-only snapshot of its own, so that a fold committed meanwhile is seen whole
// or not at all. Folds afterwards when the range held many unfolded rows.
QVector<QVariant> readDayTotals(Database& db, const DayTotals& t, const QString& select, const QDate& first,
                                const QDate& last);

// The same per day: `select` is summed by day, and `linha` gets the day and the sums, day by day.
void readDayTotalsByDay(Database& db, const DayTotals& t, const QString& select, const QDate& first,
                        const QDate& last, const std::function<void(const QVector<QVariant>&)>& linha);

} // namespace tarvona::data
