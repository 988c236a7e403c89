/*
 * Keeps running day sums of two source tables, so a report can add up a few rows per day instead
 * of scanning the source. Triggers only insert rows of differences, so a day's true figure is the
 * sum of its rows and two desks saving on the same day do not update a shared row. Building
 * creates table, index and trigger, then fills the sums once and marks them as ready. Folding
 * later collapses the rows that pile up; it runs at building and after a range read that met too
 * many of them. Both reads sum whatever rows exist, so they are right before and after a fold.
 */
#include "data/totaisdia.h"

#include "data/database.h"

#include <algorithm>

namespace tarvona::data {

namespace {

// Unfolded rows a read may pass over before it folds.
constexpr qint64 kFoldAfter = 5000;

// Holds one row per totals table that has been filled. The existence of a totals table proves
// nothing by itself, since it is created and committed before its sums are in.
const char* const kReady = "TBTOTAISPRONTOS";

// The SQL texts of one totals table, which must agree with each other. Example for the trigger: a
// ticket whose TOTAL goes from 50 to 30 on the same day adds a row with TICKETS 0 and COBRADO -20;
// moved to another day instead, it adds -1 and -50 to the old day and 1 and 30 to the new one. The
// expressions in fill must match those in the trigger, or later negated rows would not cancel what
// was filled.
struct Definition {
    DayTotals t;
    const char* table;   // CREATE TABLE
    const char* index;   // CREATE INDEX
    const char* trigger; // CREATE TRIGGER
    // Inserted without a column list, so its columns must stand in the order of the CREATE TABLE.
    const char* fill;    // the source's day sums, as rows of the totals table
    // Returns the net number of rows removed: a day with 5 rows loses 4 when a sum is not zero,
    // and all 5 when everything cancels out. Groups that already have a single row are left alone.
    const char* fold;    // one row per day of the visible rows
};

// The trigger writes one row for the old values (negated) and one for the new, or a single row of
// differences when the day and the state stay; an update touching none of the summed columns
// writes nothing.
const Definition kDefinitions[] = {
    {kTotalDia,
     "CREATE TABLE TBTOTALDIA (DIA DATE NOT NULL, TICKETS INTEGER NOT NULL, LAVADOR NUMERIC(18,2) NOT NULL, "
     "ESTACIONAMENTO NUMERIC(18,2) NOT NULL, DESCONTO NUMERIC(18,2) NOT NULL, COBRADO NUMERIC(18,2) NOT "
     "NULL)",
     "CREATE INDEX IX_TOTALDIA_DIA ON TBTOTALDIA (DIA)",
     "CREATE TRIGGER TG_SERVICO_TOTALDIA FOR TBSERVICO ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION "
     "32000 AS\n"
     "DECLARE L1 NUMERIC(18,2) = 0; DECLARE E1 NUMERIC(18,2) = 0; DECLARE D1 NUMERIC(18,2) = 0;\n"
     "DECLARE C1 NUMERIC(18,2) = 0; DECLARE N1 INTEGER = 0;\n"
     "DECLARE L2 NUMERIC(18,2) = 0; DECLARE E2 NUMERIC(18,2) = 0; DECLARE D2 NUMERIC(18,2) = 0;\n"
     "DECLARE C2 NUMERIC(18,2) = 0; DECLARE N2 INTEGER = 0;\n"
     "BEGIN\n"
     "  IF (UPDATING) THEN\n"
     "    IF (NEW.DATAENTRADA IS NOT DISTINCT FROM OLD.DATAENTRADA AND NEW.VRITENS IS NOT DISTINCT FROM "
     "OLD.VRITENS\n"
     "        AND NEW.VRCERA IS NOT DISTINCT FROM OLD.VRCERA AND NEW.VRTERCEIRO IS NOT DISTINCT FROM "
     "OLD.VRTERCEIRO\n"
     "        AND NEW.ESPECIE IS NOT DISTINCT FROM OLD.ESPECIE AND NEW.VRHORA IS NOT DISTINCT FROM "
     "OLD.VRHORA\n"
     "        AND NEW.VRDIARIA IS NOT DISTINCT FROM OLD.VRDIARIA AND NEW.DESCONTO IS NOT DISTINCT FROM "
     "OLD.DESCONTO\n"
     "        AND NEW.TOTAL IS NOT DISTINCT FROM OLD.TOTAL) THEN EXIT;\n"
     "  IF (NOT INSERTING AND OLD.DATAENTRADA IS NOT NULL) THEN BEGIN\n"
     "    N1 = 1;\n"
     "    L1 = COALESCE(OLD.VRITENS, 0) + COALESCE(OLD.VRCERA, 0) + COALESCE(OLD.VRTERCEIRO, 0);\n"
     "    E1 = COALESCE(CASE OLD.ESPECIE WHEN 'H' THEN OLD.VRHORA WHEN 'D' THEN OLD.VRDIARIA END, 0);\n"
     "    D1 = COALESCE(OLD.DESCONTO, 0); C1 = COALESCE(OLD.TOTAL, 0);\n"
     "  END\n"
     "  IF (NOT DELETING AND NEW.DATAENTRADA IS NOT NULL) THEN BEGIN\n"
     "    N2 = 1;\n"
     "    L2 = COALESCE(NEW.VRITENS, 0) + COALESCE(NEW.VRCERA, 0) + COALESCE(NEW.VRTERCEIRO, 0);\n"
     "    E2 = COALESCE(CASE NEW.ESPECIE WHEN 'H' THEN NEW.VRHORA WHEN 'D' THEN NEW.VRDIARIA END, 0);\n"
     "    D2 = COALESCE(NEW.DESCONTO, 0); C2 = COALESCE(NEW.TOTAL, 0);\n"
     "  END\n"
     "  IF (N1 = 1 AND N2 = 1 AND OLD.DATAENTRADA = NEW.DATAENTRADA) THEN\n"
     "    INSERT INTO TBTOTALDIA (DIA, TICKETS, LAVADOR, ESTACIONAMENTO, DESCONTO, COBRADO)\n"
     "      VALUES (NEW.DATAENTRADA, 0, :L2 - :L1, :E2 - :E1, :D2 - :D1, :C2 - :C1);\n"
     "  ELSE BEGIN\n"
     "    IF (N1 = 1) THEN\n"
     "      INSERT INTO TBTOTALDIA (DIA, TICKETS, LAVADOR, ESTACIONAMENTO, DESCONTO, COBRADO)\n"
     "        VALUES (OLD.DATAENTRADA, -1, -:L1, -:E1, -:D1, -:C1);\n"
     "    IF (N2 = 1) THEN\n"
     "      INSERT INTO TBTOTALDIA (DIA, TICKETS, LAVADOR, ESTACIONAMENTO, DESCONTO, COBRADO)\n"
     "        VALUES (NEW.DATAENTRADA, 1, :L2, :E2, :D2, :C2);\n"
     "  END\n"
     "END",
     "SELECT DATAENTRADA, COUNT(*), COALESCE(SUM(COALESCE(VRITENS, 0) + COALESCE(VRCERA, 0) + "
     "COALESCE(VRTERCEIRO, 0)), 0), COALESCE(SUM(CASE ESPECIE WHEN 'H' THEN VRHORA WHEN 'D' THEN VRDIARIA "
     "END), 0), "
     "COALESCE(SUM(DESCONTO), 0), COALESCE(SUM(TOTAL), 0) FROM TBSERVICO WHERE DATAENTRADA IS NOT NULL "
     "GROUP BY DATAENTRADA",
     "EXECUTE BLOCK RETURNS (REMOVIDAS INTEGER) AS\n"
     "DECLARE DIA DATE; DECLARE N INTEGER; DECLARE T BIGINT; DECLARE L NUMERIC(18,2); DECLARE E "
     "NUMERIC(18,2);\n"
     "DECLARE D NUMERIC(18,2); DECLARE C NUMERIC(18,2);\n"
     "BEGIN\n"
     "  REMOVIDAS = 0;\n"
     "  FOR SELECT DIA, COUNT(*), SUM(TICKETS), SUM(LAVADOR), SUM(ESTACIONAMENTO), SUM(DESCONTO), "
     "SUM(COBRADO)\n"
     "      FROM TBTOTALDIA GROUP BY DIA HAVING COUNT(*) > 1 INTO :DIA, :N, :T, :L, :E, :D, :C DO BEGIN\n"
     "    DELETE FROM TBTOTALDIA WHERE DIA = :DIA;\n"
     "    IF (T <> 0 OR L <> 0 OR E <> 0 OR D <> 0 OR C <> 0) THEN BEGIN\n"
     "      INSERT INTO TBTOTALDIA (DIA, TICKETS, LAVADOR, ESTACIONAMENTO, DESCONTO, COBRADO)\n"
     "        VALUES (:DIA, :T, :L, :E, :D, :C);\n"
     "      N = N - 1;\n"
     "    END\n"
     "    REMOVIDAS = REMOVIDAS + N;\n"
     "  END\n"
     "  SUSPEND;\n"
     "END"},
    {kTotalReceber,
     "CREATE TABLE TBTOTALRECEBER (DIA DATE NOT NULL, ESTADO CHAR(1) NOT NULL, TOTAL NUMERIC(18,2) NOT NULL)",
     "CREATE INDEX IX_TOTALRECEBER_DIA ON TBTOTALRECEBER (DIA)",
     "CREATE TRIGGER TG_RECEBER_TOTALRECEBER FOR TBRECEBER ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION "
     "32000 AS\n"
     "DECLARE E1 CHAR(1); DECLARE E2 CHAR(1);\n"
     "BEGIN\n"
     "  IF (UPDATING) THEN\n"
     "    IF (NEW.DATA IS NOT DISTINCT FROM OLD.DATA AND NEW.SITUACAO IS NOT DISTINCT FROM OLD.SITUACAO\n"
     "        AND NEW.TOTAL IS NOT DISTINCT FROM OLD.TOTAL) THEN EXIT;\n"
     "  IF (NOT INSERTING AND OLD.DATA IS NOT NULL AND OLD.TOTAL IS NOT NULL) THEN\n"
     "    E1 = CASE WHEN OLD.SITUACAO IS NULL THEN 'N' WHEN OLD.SITUACAO = 'OK' THEN 'S' ELSE 'O' END;\n"
     "  IF (NOT DELETING AND NEW.DATA IS NOT NULL AND NEW.TOTAL IS NOT NULL) THEN\n"
     "    E2 = CASE WHEN NEW.SITUACAO IS NULL THEN 'N' WHEN NEW.SITUACAO = 'OK' THEN 'S' ELSE 'O' END;\n"
     "  IF (E1 IS NOT NULL AND E2 IS NOT NULL AND OLD.DATA = NEW.DATA AND E1 = E2) THEN\n"
     "    INSERT INTO TBTOTALRECEBER (DIA, ESTADO, TOTAL) VALUES (NEW.DATA, :E2, NEW.TOTAL - OLD.TOTAL);\n"
     "  ELSE BEGIN\n"
     "    IF (E1 IS NOT NULL) THEN\n"
     "      INSERT INTO TBTOTALRECEBER (DIA, ESTADO, TOTAL) VALUES (OLD.DATA, :E1, -OLD.TOTAL);\n"
     "    IF (E2 IS NOT NULL) THEN\n"
     "      INSERT INTO TBTOTALRECEBER (DIA, ESTADO, TOTAL) VALUES (NEW.DATA, :E2, NEW.TOTAL);\n"
     "  END\n"
     "END",
     "SELECT DATA, CASE WHEN SITUACAO IS NULL THEN 'N' WHEN SITUACAO = 'OK' THEN 'S' ELSE 'O' END, "
     "SUM(TOTAL) "
     "FROM TBRECEBER WHERE DATA IS NOT NULL AND TOTAL IS NOT NULL GROUP BY 1, 2",
     "EXECUTE BLOCK RETURNS (REMOVIDAS INTEGER) AS\n"
     "DECLARE DIA DATE; DECLARE ESTADO CHAR(1); DECLARE N INTEGER; DECLARE T NUMERIC(18,2);\n"
     "BEGIN\n"
     "  REMOVIDAS = 0;\n"
     "  FOR SELECT DIA, ESTADO, COUNT(*), SUM(TOTAL) FROM TBTOTALRECEBER GROUP BY DIA, ESTADO HAVING "
     "COUNT(*) > 1\n"
     "      INTO :DIA, :ESTADO, :N, :T DO BEGIN\n"
     "    DELETE FROM TBTOTALRECEBER WHERE DIA = :DIA AND ESTADO = :ESTADO;\n"
     "    IF (T <> 0) THEN BEGIN\n"
     "      INSERT INTO TBTOTALRECEBER (DIA, ESTADO, TOTAL) VALUES (:DIA, :ESTADO, :T);\n"
     "      N = N - 1;\n"
     "    END\n"
     "    REMOVIDAS = REMOVIDAS + N;\n"
     "  END\n"
     "  SUSPEND;\n"
     "END"},
};

// The catalogue and column go into the SQL text, so they must be constants from this code; only
// the name is bound. Firebird stores unquoted identifiers in capitals, so the name must be given
// in capitals to be found.
bool exists(Database& db, const char* catalogue, const char* column, const char* name) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                         .arg(QLatin1String(catalogue), QLatin1String(column)),
                     {QString::fromLatin1(name)})
               .toLongLong() > 0;
}

// The trigger's name is the word after CREATE TRIGGER.
QString triggerName(const Definition& d) {
    // Sections count from zero, so "CREATE TRIGGER TG_SERVICO_TOTALDIA FOR ..." gives
    // TG_SERVICO_TOTALDIA. This relies on single spaces between the first words of the text.
    return QString::fromLatin1(d.trigger).section(QLatin1Char(' '), 2, 2);
}

// Can be run at each start, as it adds only what the catalogue lacks. The index is made only
// together with its table, while the trigger is looked up on its own.
void create(Database& db, const Definition& d) {
    if (!exists(db, "RDB$RELATIONS", "RDB$RELATION_NAME", d.t.table)) {
        db.executeImmediate(QString::fromLatin1(d.table));
        db.executeImmediate(QString::fromLatin1(d.index));
    }
    if (!exists(db, "RDB$TRIGGERS", "RDB$TRIGGER_NAME", triggerName(d).toLatin1().constData()))
        db.executeImmediate(QString::fromLatin1(d.trigger));
    // Firebird lets data statements use a new table only after the commit that created it, and
    // fill needs the table next.
    db.commit();
}

// Replaces the contents of the totals table with sums taken from the source, and sets the ready
// mark in the same isolated run, so the mark and the sums belong together.
void fill(Database& db, const Definition& d) {
    Database::Isolated o;
    o.protectedTables = {QString::fromLatin1(d.t.source)};
    db.isolated(o, [&] {
        // Read again in this snapshot: another booth may have filled it meanwhile.
        if (dayTotalsReady(db, d.t))
            return;
        // The trigger is live before the filling, so it may already have written rows here. The
        // source sums include those same changes, and keeping the rows would count them twice.
        db.executeImmediate(QStringLiteral("DELETE FROM %1").arg(QLatin1String(d.t.table)));
        db.executeImmediate(
            QStringLiteral("INSERT INTO %1 %2").arg(QLatin1String(d.t.table), QLatin1String(d.fill)));
        // Its key makes a second filling at the same time fail instead of counting twice.
        db.statement(QStringLiteral("INSERT INTO %1 (TABELA) VALUES (?)").arg(QLatin1String(kReady)))
            .bind({QString::fromLatin1(d.t.table)});
        db.statement(QStringLiteral("INSERT INTO %1 (TABELA) VALUES (?)").arg(QLatin1String(kReady)))
            .execute();
    });
}

// Matches by table name, so a copy of a DayTotals works as well as the original constant.
const Definition& definition(const DayTotals& t) {
    for (const Definition& d : kDefinitions)
        if (qstrcmp(d.t.table, t.table) == 0)
            return d;
    return kDefinitions[0];
}

} // namespace

// The catalogue is asked first because the second query names the mark table and would fail to
// prepare if it did not exist.
bool dayTotalsReady(Database& db, const DayTotals& t) {
    return exists(db, "RDB$RELATIONS", "RDB$RELATION_NAME", kReady) &&
           db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TABELA = ?").arg(QLatin1String(kReady)),
                     {QString::fromLatin1(t.table)})
                   .toLongLong() > 0;
}

// Returns the names of the totals tables that can be read now; callers must not rely on one that
// is absent from the list. Each definition has its own try, so a failure in one is logged and the
// next is still attempted.
QStringList buildDayTotals(Database& db) {
    QStringList ready;
    try {
        if (!exists(db, "RDB$RELATIONS", "RDB$RELATION_NAME", kReady)) {
            db.executeImmediate(QStringLiteral("CREATE TABLE %1 (TABELA VARCHAR(31) NOT NULL PRIMARY KEY)")
                                    .arg(QLatin1String(kReady)));
            db.commit();
        }
    } catch (const DbError& e) {
        // Another booth creating it at the same moment: the next start finds it.
        db.rollback();
        qWarning("Totais por dia não criados: %s", qPrintable(e.message()));
        // Without the mark table no totals can be known as filled, so the list is empty and no
        // definition is tried.
        return ready;
    }
    for (const Definition& d : kDefinitions) {
        try {
            create(db, d);
            if (!dayTotalsReady(db, d.t))
                fill(db, d);
            // Asked again after the filling, so that only a table whose mark can be read is folded
            // and reported.
            if (dayTotalsReady(db, d.t)) {
                foldDayTotals(db, d.t);
                ready << QString::fromLatin1(d.t.table);
            }
        } catch (const DbError& e) {
            // Drops what the failed step left pending, so the next definition does not start
            // inside a broken transaction.
            db.rollback();
            qWarning("Totais por dia de %s ainda não preenchidos: %s", d.t.source, qPrintable(e.message()));
        }
    }
    return ready;
}

// Changes the number of rows but not their sums. It covers the whole table, not a range of days,
// and rows it cannot see yet, such as those of a transaction still open elsewhere, stay beside the
// folded row and are added by later reads.
qint64 foldDayTotals(Database& db, const DayTotals& t) {
    qint64 removed = 0;
    try {
        // The block ends in SUSPEND, so it yields exactly one row, with 0 when there was nothing
        // to fold, and can be read like a query.
        db.isolated({}, [&] { removed = db.scalar(QString::fromLatin1(definition(t).fold)).toLongLong(); });
    } catch (const DbError& e) {
        // A conflict means another transaction is working on the same rows. Folding only saves
        // reading time, so it can wait for a later call; other errors go to the caller.
        if (!e.lockConflict())
            throw;
    }
    return removed;
}

// The select text goes into the SQL as it is and must hold aggregates only, as there is no GROUP
// BY. The result has one value per expression; over days without rows, a plain SUM comes back as
// NULL, not 0. Both days are included: for 1 to 31 March the bounds are DIA >= 1 March and DIA < 1
// April.
QVector<QVariant> readDayTotals(Database& db, const DayTotals& t, const QString& select, const QDate& first,
                                const QDate& last) {
    QVector<QVariant> row;
    Database::Isolated o;
    o.readOnly = true;
    db.isolated(o, [&] {
        row = db.row(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE DIA >= ? AND DIA < ?")
                         .arg(select, QLatin1String(t.table)),
                     {first, last.addDays(1)});
    });
    // Must come before takeLast, which needs a non-empty vector.
    if (row.isEmpty())
        return {};
    // Takes off the COUNT(*) added to the query, so the caller sees only its own expressions.
    const qint64 rows = row.takeLast().toLongLong();
    // Compares the rows met with what a folded table would hold at most. With 3 rows per day, 31
    // days allow 93 + 5000, so the 5094th row triggers a fold. A reversed range gives a negative
    // day count, which is raised to 0. The fold has to stay outside the read above, which is
    // read-only, and the values already read remain valid.
    if (rows > std::max<qint64>(first.daysTo(last) + 1, 0) * t.rowsPerDay + kFoldAfter)
        foldDayTotals(db, t);
    return row;
}

// Calls linha once per day in ascending order, with DIA first and then the selected aggregates.
// Days without rows are skipped, so the caller must fill gaps itself; a day whose rows cancel out
// may still arrive with zeros until it is folded. Unlike readDayTotals, it does not start a fold.
void readDayTotalsByDay(Database& db, const DayTotals& t, const QString& select, const QDate& first,
                        const QDate& last, const std::function<void(const QVector<QVariant>&)>& linha) {
    Database::Isolated o;
    o.readOnly = true;
    db.isolated(o, [&] {
        Statement& s = db.statement(
            QStringLiteral("SELECT DIA, %1 FROM %2 WHERE DIA >= ? AND DIA < ? GROUP BY DIA ORDER BY DIA")
                .arg(select, QLatin1String(t.table)));
        s.bind({first, last.addDays(1)});
        s.open();
        // One buffer serves all fetches, so linha must copy what it wants to keep after it
        // returns.
        QVector<QVariant> row;
        // The statement is held by reference, so leaving this scope does not close its cursor. An
        // exception from linha or from a fetch must therefore close it here before going on to the
        // caller.
        try {
            while (s.fetch(row))
                linha(row);
        } catch (...) {
            s.closeCursor();
            throw;
        }
        s.closeCursor();
    });
}

} // namespace tarvona::data
