// The window of rows around the cursor, apart from any database: rows are made here, each with an id
// and an order key.
#include "core/money.h"
#include "data/rowwindow.h"

#include <QDate>
#include <QTest>

using namespace tarvona;
using namespace tarvona::data;

namespace {

using Row = WindowRow;

// A row with its id in the first value; the order key is the id unless given.
Row row(int id, const QVariant& key = {}, bool inOrder = true) {
    Row r;
    r.values = {id};
    r.key = {key.isValid() ? key : QVariant(id)};
    r.inOrder = inOrder;
    return r;
}

// Rows first..last with their ids as keys.
QVector<Row> rows(int first, int last) {
    QVector<Row> out;
    for (int i = first; i <= last; ++i)
        out << row(i);
    return out;
}

QVector<int> ids(const QVector<Row>& rs) {
    QVector<int> out;
    for (const Row& r : rs)
        out << r.values[0].toInt();
    return out;
}

RowWindow window() {
    return RowWindow([](const Row& r) { return QByteArray::number(r.values[0].toInt()); });
}

int currentId(const RowWindow& w) {
    return w.hasCurrent() ? w.current().values[0].toInt() : -1;
}

} // namespace

class TestRowWindow : public QObject {
    Q_OBJECT

private slots:
    void ordersValuesAsTheServer_data() {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("expected");
        QTest::addRow("NULL before a value") << QVariant() << QVariant(qint64(-5)) << -1;
        QTest::addRow("NULL with NULL") << QVariant() << QVariant() << 0;
        QTest::addRow("value after NULL") << QVariant(QStringLiteral("A")) << QVariant() << 1;
        QTest::addRow("money by its cents")
            << QVariant::fromValue(Money::fromUnits(2)) << QVariant::fromValue(Money::fromUnits(10)) << -1;
        QTest::addRow("equal money") << QVariant::fromValue(Money::fromUnits(3))
                                     << QVariant::fromValue(Money::fromUnits(3)) << 0;
        QTest::addRow("dates") << QVariant(QDate(2024, 3, 1)) << QVariant(QDate(2024, 2, 29)) << 1;
        QTest::addRow("integers as numbers, not text") << QVariant(qint64(9)) << QVariant(qint64(10)) << -1;
    }
    void ordersValuesAsTheServer() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, expected);
        QCOMPARE(compareValues(a, b), expected);
        QCOMPARE(compareValues(b, a), -expected);
    }

    void comparesKeysColumnByColumn() {
        const QVector<QVariant> a{QStringLiteral("ABC"), qint64(2)};
        QCOMPARE(compareKeys(a, {QStringLiteral("ABC"), qint64(3)}), -1);
        QCOMPARE(compareKeys(a, {QStringLiteral("ABB"), qint64(9)}), 1);
        QCOMPARE(compareKeys(a, {QStringLiteral("ABC"), QVariant()}), 1);
        QCOMPARE(compareKeys(a, a), 0);
    }

    // Memory stays bounded: the side away from the end just read goes, never the current row, and
    // that side then has more to read.
    void trimsTheFarSide_data() {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("keepEnd");
        QTest::addColumn<bool>("trimmed");
        QTest::addColumn<int>("firstId");
        QTest::addColumn<int>("lastId");
        QTest::addColumn<bool>("hasBefore");
        QTest::addColumn<bool>("hasAfter");
        // Ten rows, ids 0..9, at most six kept.
        QTest::addRow("read at the end: the rows before go") << 7 << true << true << 4 << 9 << true << false;
        QTest::addRow("read at the end: not past the cursor") << 2 << true << true << 2 << 9 << true << false;
        QTest::addRow("read at the end, cursor on the first row")
            << 0 << true << false << 0 << 9 << false << false;
        QTest::addRow("read at the start: the rows after go")
            << 1 << false << true << 0 << 5 << false << true;
        QTest::addRow("read at the start: not past the cursor")
            << 7 << false << true << 0 << 7 << false << true;
        QTest::addRow("read at the start, cursor on the last row")
            << 9 << false << false << 0 << 9 << false << false;
    }
    void trimsTheFarSide() {
        QFETCH(int, cursor);
        QFETCH(bool, keepEnd);
        QFETCH(bool, trimmed);
        QFETCH(int, firstId);
        QFETCH(int, lastId);
        QFETCH(bool, hasBefore);
        QFETCH(bool, hasAfter);
        RowWindow w = window();
        w.reset(rows(0, 9), false, false);
        w.setCursor(cursor);
        QCOMPARE(w.trim(keepEnd, 6), trimmed);
        QCOMPARE(w[0].values[0].toInt(), firstId);
        QCOMPARE(w[w.size() - 1].values[0].toInt(), lastId);
        QCOMPARE(w.size(), lastId - firstId + 1);
        QCOMPARE(currentId(w), cursor);
        QCOMPARE(w.hasBefore(), hasBefore);
        QCOMPARE(w.hasAfter(), hasAfter);
    }

    void underTheLimitNothingIsTrimmed() {
        RowWindow w = window();
        w.reset(rows(0, 5), true, true);
        w.setCursor(3);
        QVERIFY(!w.trim(true, 6));
        QVERIFY(!w.trim(false, 6));
        QCOMPARE(ids(w.rows()), ids(rows(0, 5)));
    }

    // Scrolling page by page through many rows, as a grid does: the cursor keeps its row and the
    // window never holds more than its bound.
    void scrollingKeepsTheCurrentRowAndTheBound() {
        RowWindow w = window();
        w.reset(rows(100, 109), false, false);
        w.setCursor(9);
        for (int page = 0; page < 10; ++page) {
            const int next = w[w.size() - 1].values[0].toInt() + 1;
            w.add(rows(next, next + 9), true);
            QCOMPARE(currentId(w), 109 + page * 10);
            w.trim(true, 25);
            QVERIFY(w.size() <= 25);
            w.setCursor(w.size() - 1);
        }
        QCOMPARE(currentId(w), 209);
        w.setCursor(0);
        for (int page = 0; page < 18; ++page) {
            const int before = w[0].values[0].toInt();
            w.add(rows(before - 10, before - 1), false);
            QCOMPARE(currentId(w), before);
            w.trim(false, 25);
            QVERIFY(w.size() <= 25);
            w.setCursor(0);
        }
        QCOMPARE(currentId(w), 5);
        QVERIFY(w.hasBefore() && w.hasAfter());
    }

    void passesOverRowsHeld() {
        RowWindow w = window();
        w.reset(rows(3, 6), false, true);
        QCOMPARE(ids(w.notHeld(rows(5, 9))), (QVector<int>{7, 8, 9}));
        QCOMPARE(ids(w.notHeld(rows(3, 6))), QVector<int>{});
        QCOMPARE(w.indexOf("5"), 2);
        QCOMPARE(w.indexOf("2"), -1);
    }

    // Rows posted here keep their place until a re-read, so they do not bound the next read.
    void readsOnFromRowsInOrder() {
        RowWindow w = window();
        QVERIFY(!w.firstInOrder() && !w.lastInOrder());
        w.reset({row(1, 1, false), row(2), row(3), row(4, 0, false)}, true, true);
        QCOMPARE(w.firstInOrder()->values[0].toInt(), 2);
        QCOMPARE(w.lastInOrder()->values[0].toInt(), 3);
        w.reset({row(1, 1, false)}, true, true);
        QVERIFY(!w.firstInOrder() && !w.lastInOrder());
    }

    void findsThePlaceOfAKey_data() {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<int>("index");
        QTest::addRow("a key held") << QVariant(30) << 1;
        QTest::addRow("between keys: the next row") << QVariant(31) << 2;
        QTest::addRow("past the last: the last row") << QVariant(99) << 2;
        QTest::addRow("NULL sorts first") << QVariant() << 0;
    }
    void findsThePlaceOfAKey() {
        QFETCH(QVariant, key);
        QFETCH(int, index);
        RowWindow w = window();
        QCOMPARE(w.atOrAfter({key}), -1);
        w.reset({row(1, 10), row(2, 30), row(3, 50)}, false, false);
        QCOMPARE(w.atOrAfter({key}), index);
    }

    // A row being inserted is dropped when cancelled or rolled back: the cursor goes back to the row
    // it was on before, if that is still there.
    void dropsTheInsertedRow_data() {
        QTest::addColumn<int>("count"); // rows, the inserted one among them
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("expected"); // the cursor after; -1 none
        QTest::addRow("back to the row it was on") << 5 << 2 << 0 << 0;
        QTest::addRow("inserted on an empty place: stays there") << 5 << 2 << -1 << 2;
        QTest::addRow("appended: back on the former last row") << 5 << 4 << 3 << 3;
        QTest::addRow("the former row is gone: the last row") << 3 << 2 << 7 << 1;
        QTest::addRow("the only row") << 1 << 0 << -1 << -1;
    }
    void dropsTheInsertedRow() {
        QFETCH(int, count);
        QFETCH(int, cursor);
        QFETCH(int, back);
        QFETCH(int, expected);
        RowWindow w = window();
        w.reset(rows(0, count - 1), false, false);
        w.setCursor(cursor);
        w.dropCurrent(back);
        QCOMPARE(w.size(), count - 1);
        QVERIFY(w.indexOf(QByteArray::number(cursor)) < 0);
        QCOMPARE(w.cursor(), expected);
    }

    // Reading on from a key: rows held at or beyond the key come back again and are passed over, so
    // the read asks for that many more; what comes past the limit says there is more.
    void readsFromAKey_data() {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QVector<int>>("incoming"); // ids; the key is id / 10
        QTest::addColumn<int>("ask");
        QTest::addColumn<QVector<int>>("taken");
        QTest::addColumn<bool>("overflow");
        // Held: ids 20, 21, 30 (keys 2, 2, 3); the read goes from key 2.
        QTest::addRow("forward: ties and later rows held")
            << true << 2 << QVector<int>{20, 21, 22, 30, 40, 50} << 5 << QVector<int>{22, 40} << true;
        QTest::addRow("forward: exactly the limit")
            << true << 3 << QVector<int>{20, 21, 22, 30, 40, 50} << 6 << QVector<int>{22, 40, 50} << false;
        QTest::addRow("backward: only the ties count")
            << false << 2 << QVector<int>{21, 20, 12, 11} << 4 << QVector<int>{12, 11} << false;
        QTest::addRow("backward: more than the limit")
            << false << 1 << QVector<int>{21, 20, 12, 11} << 3 << QVector<int>{12} << true;
    }
    void readsFromAKey() {
        QFETCH(bool, forward);
        QFETCH(int, limit);
        QFETCH(QVector<int>, incoming);
        QFETCH(int, ask);
        QFETCH(QVector<int>, taken);
        QFETCH(bool, overflow);
        const RowWindow w = window();
        const QVector<Row> held{row(20, 2), row(21, 2), row(30, 3)};
        RowsFromKey page(w, held, {2}, forward, limit);
        QCOMPARE(page.ask(), ask);
        QVector<Row> in;
        for (int id : incoming)
            in << row(id, id / 10);
        // In two reads, as the descending read takes the NULL group apart.
        page.take(in.mid(0, in.size() / 2));
        page.take(in.mid(in.size() / 2));
        QCOMPARE(ids(page.rows()), taken);
        QCOMPARE(page.overflow(), overflow);
    }
};

QTEST_GUILESS_MAIN(TestRowWindow)
#include "test_rowwindow.moc"
