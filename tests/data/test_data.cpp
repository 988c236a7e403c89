#include "core/money.h"
#include "data/datasetmodel.h"
#include "data/modulo.h"
#include "data/preservacondicao.h"
#include "data/sqltext.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <ctime>
#include <memory>

using namespace tarvona;
using namespace tarvona::data;

class TestData : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Tests reset and rebuild this over the same path to play a restart of the program; references
    // to its tables or connection do not survive that.
    std::unique_ptr<TModulo> m;
    // Numbers the files db1.fdb, db2.fdb and so on, so that a test row meets a path that does not
    // exist yet.
    int m_n = 0;

    // It does not commit. A test that closes the module, or needs a changed table or index in
    // place, commits for itself.
    void exec(const QString& sql) { m->db().executeImmediate(sql); }
    // Serves for any query with one number as its answer, not just counts; a NULL answer reads as
    // 0.
    qint64 count(const QString& sql) { return m->db().scalar(sql).toLongLong(); }
    static bool isFloating(const QVariant& v) {
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
    }

    // Tickets through SQL, bypassing the dataset; duplicates and NULLs on purpose.
    void addTicket(int n, const QVariant& placa, const QVariant& entrada) {
        Statement& s = m->db().statement(QStringLiteral(
            "INSERT INTO TBSERVICO (ENTRADAN, PLACA, DATAENTRADA, VEICULO) VALUES (?, ?, ?, 'GOL')"));
        s.bind({n, placa, entrada});
        s.execute();
    }

    // What the dataset must show, in order: the server's own ORDER BY.
    QList<qint64> orderedEntries(const QString& where = {}) {
        Statement& s =
            m->db().statement(QStringLiteral("SELECT ENTRADAN FROM TBSERVICO %1 ORDER BY PLACA, "
                                             "DATAENTRADA, ENTRADAN")
                                  .arg(where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where));
        s.bind({});
        s.open();
        QList<qint64> out;
        QVector<QVariant> row;
        while (s.fetch(row))
            out << row[0].toLongLong();
        return out;
    }

private slots:
    void init() {
        ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("db%1.fdb").arg(++m_n));
        cs.asyncWrites = true;
        m = std::make_unique<TModulo>(cs);
        // Shows that this is a new file: a database left from another row would bring its rows
        // along.
        QVERIFY(m->created());
    }
    void cleanup() { m.reset(); }

    void keyAllocation_data() {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<qint64>("next");
        QTest::addRow("empty table starts at 1") << QList<int>{} << qint64(1);
        QTest::addRow("after 1 to 7 comes 8") << QList<int>{1, 2, 3, 4, 5, 6, 7} << qint64(8);
        // The next key is the highest plus one: with 1 and 9 present it is 10, and 2 to 8 stay
        // free.
        QTest::addRow("gaps are never reused") << QList<int>{1, 9} << qint64(10);
    }
    void keyAllocation() {
        QFETCH(QList<int>, existing);
        QFETCH(qint64, next);
        for (int n : existing)
            exec(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO) VALUES (%1)").arg(n));
        QCOMPARE(m->proximoCodigo(QStringLiteral("Select max(Codigo) as codigo from TbRecebimentos")), next);
        // The module's shared query must be left closed once the key has been worked out.
        QVERIFY(!m->Query1->active());
    }

    // The engine keeps the cache size in the database and ignores a request made for one attachment:
    // the setting must still take effect, and change again later.
    void pageCacheSizeTakesEffect() {
        // Copied before the loop, because the connection that knows it goes away with the module.
        const QString path = m->db().path();
        // The second size is smaller than the first, so a setting that could be raised but not
        // lowered would fail here.
        for (int pages : {512, 300}) {
            // The old module must go first: assigning straight away would build the new one while
            // the old connection still held the database.
            m.reset();
            ConnectionSettings cs;
            cs.database = path;
            cs.pageBuffers = pages;
            m = std::make_unique<TModulo>(cs);
            QCOMPARE(count(QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")), pages);
        }
    }

    void emptyTextIsStoredAsNull() {
        Table* t = m->TBReceber;
        t->open();
        t->insert();
        t->setValue(QStringLiteral("Codigo"), 1);
        // This text is empty but not null, so it is the dataset that turns it into NULL.
        t->setValue(QStringLiteral("situacao"), QString(""));
        t->post();
        QVERIFY(t->isNull(QStringLiteral("SITUACAO")));
        // Setting a condition on the open dataset reads it again from the server, so the row is
        // found here because the stored value is NULL, not because of a value kept in memory.
        t->setFilter(QStringLiteral("Situacao is null"));
        t->setFiltered(true);
        QCOMPARE(t->integer(QStringLiteral("CODIGO")), 1);
        QVERIFY(!t->isEmpty());
    }

    void editingEmptySettingsCreatesTheRow() {
        Table* v = m->TBValores;
        v->open();
        QVERIFY(v->isEmpty());
        v->edit();
        QCOMPARE(v->state(), DsState::Insert);
        v->setValue(QStringLiteral("TIPODIA"), QStringLiteral("D"));
        v->setValue(QStringLiteral("VRHORA"), QVariant::fromValue(Money::fromCents(350)));
        v->setValue(QStringLiteral("CLAUSULA"),
                    QStringLiteral("Não nos responsabilizamos por objetos — “ação”"));
        v->post();
        v->close();
        v->open();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBVALOR")), 1);
        QCOMPARE(v->text(QStringLiteral("tipodia")), QStringLiteral("D"));
        QCOMPARE(v->value(QStringLiteral("VRHORA")).value<Money>().cents(), 350);
        QCOMPARE(v->text(QStringLiteral("CLAUSULA")),
                 QStringLiteral("Não nos responsabilizamos por objetos — “ação”"));
        v->edit(); // the one row is edited, never a second one inserted
        QCOMPARE(v->state(), DsState::Edit);
        v->setValue(QStringLiteral("TIPODIA"), QStringLiteral("U"));
        v->post();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBVALOR WHERE TIPODIA = 'U'")), 1);
    }

    void conditionTexts() {
        // The literal is month first: 1 February 2026 becomes 02/01/2026.
        QCOMPARE(sql::day(QDate(2026, 2, 1)), QStringLiteral("cast('02/01/2026' as date)"));
        // A quote inside a text is doubled, so it does not end the literal early.
        QCOMPARE(sql::text(QStringLiteral("D'Ávila")), QStringLiteral("'D''Ávila'"));
        // An empty condition is left out together with its "and", so callers can pass optional
        // parts without testing them.
        QCOMPARE(sql::join({QStringLiteral("a = 1"), QString(), QStringLiteral("b is null")}),
                 QStringLiteral("a = 1 and b is null"));
        // The server reads the literal as 1 February, not 2 January.
        exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA) VALUES (1, '2026-02-01 10:00:00')"));
        // The date a day-first reading of the same literal would find; if the order were mixed up,
        // this row would come back in place of the first.
        exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA) VALUES (2, '2026-01-02 10:00:00')"));
        Table* c = m->TBCaixa;
        c->setFilter(QStringLiteral("cast(Data as date) = ") + sql::day(QDate(2026, 2, 1)));
        c->setFiltered(true);
        c->open();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 1);
        c->next();
        QVERIFY(c->eof());
    }

    void quotedClientNameSelectsExactlyThatClient() {
        for (const auto& [cod, nome] :
             {std::pair{1, "D'Ávila"}, {2, "D"}, {3, "DÁvila"}, {4, "D'Ávila Filho"}})
            exec(QStringLiteral("INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (%1, %2)")
                     .arg(cod)
                     .arg(sql::text(QString::fromUtf8(nome))));
        Table* c = m->TBCliente;
        c->setFilter(QStringLiteral("NOMEFANTASIA = ") + sql::text(QStringLiteral("D'Ávila")));
        c->setFiltered(true);
        c->open();
        QCOMPARE(c->value(QStringLiteral("CODCLIENTE")).toDouble(), 1.0);
        c->next();
        QVERIFY(c->eof());
        QCOMPARE(m->nomesClientes(), (QStringList{"D", "D'Ávila", "D'Ávila Filho", "DÁvila"}));
    }

    // Posting "OK" takes the row out of the condition on the server, but the dataset must keep it
    // until it is read again. If post() removed it, the cursor would fall on the next row and
    // next() would step over that one, so the loop would visit about half of the 200.
    void postedRowStaysUntilReread() {
        for (int i = 1; i <= 200; ++i)
            exec(QStringLiteral("INSERT INTO TBRECEBER (CODIGO) VALUES (%1)").arg(i));
        Table* r = m->TBReceber;
        r->setFilter(QStringLiteral("Situacao is null"));
        r->setFiltered(true);
        r->open();
        int visited = 0;
        while (!r->eof()) {
            r->edit();
            r->setValue(QStringLiteral("SITUACAO"), QStringLiteral("OK"));
            r->post();
            ++visited;
            r->next();
        }
        QCOMPARE(visited, 200);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBRECEBER WHERE SITUACAO = 'OK'")), 200);
        QVERIFY(!r->isEmpty());
        // Reading again applies the condition to the stored values; as no row has an empty
        // SITUACAO any more, the dataset ends up empty.
        r->refresh();
        QVERIFY(r->isEmpty());
    }

    void deleteLeavesCursorOnFollowingRow() {
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (%1)").arg(i));
        Table* c = m->TBCaixa;
        c->open();
        // Removing 3 leaves the cursor on 4, the row that followed it.
        QVERIFY(c->locate(QStringLiteral("CODIGO"), 3));
        c->remove();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 4);
        // Row 5 has nothing after it, so removing it takes the cursor back to 4. Rows 1, 2 and 4
        // remain.
        c->last();
        c->remove();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 4);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), 3);
    }

    void filterSurvivesCloseAndOpen() {
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (%1)").arg(i));
        Table* c = m->TBCaixa;
        c->setFilter(QStringLiteral("Codigo = 2"));
        c->setFiltered(true);
        c->open();
        // Closing must keep both the condition and its switch, so that opening again reads the
        // same selection.
        c->close();
        c->open();
        QCOMPARE(c->filter(), QStringLiteral("Codigo = 2"));
        QVERIFY(c->filtered());
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 2);
        c->next();
        QVERIFY(c->eof());
        // Switching the condition off on the open dataset reads it again, which brings row 3
        // within reach of last().
        c->setFiltered(false);
        c->last();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 3);
    }

    void failedCommitRollsBackAndIsReported() {
        exec(QStringLiteral("CREATE EXCEPTION EX_RECUSA 'gravação recusada pelo servidor'"));
        exec(QStringLiteral(
            "CREATE TRIGGER TR_RECUSA ON TRANSACTION COMMIT AS BEGIN "
            "IF (EXISTS (SELECT 1 FROM TBCAIXA WHERE CODIGO = 999)) THEN EXCEPTION EX_RECUSA; END"));
        m->db().commit();
        Table* c = m->TBCaixa;
        c->open();
        c->insert();
        c->setValue(QStringLiteral("CODIGO"), 1);
        c->post();
        m->ConfirmaTransacao();
        c->insert();
        c->setValue(QStringLiteral("CODIGO"), 999);
        c->post();
        try {
            m->ConfirmaTransacao();
            QFAIL("a refused commit must be reported");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("gravação recusada pelo servidor")),
                     qPrintable(e.message()));
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 999")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 1")), 1);
        // The dataset dropped the rolled-back row and the transaction keeps working.
        c->first();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 1);
        c->next();
        QVERIFY(c->eof());
        c->insert();
        c->setValue(QStringLiteral("CODIGO"), 2);
        c->post();
        m->ConfirmaTransacao();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), 2);
    }

    // Reading page by page must give exactly the server's order, both ways, with NULLs and ties.
    void navigationMatchesServerOrder() {
        // Ties on the whole order key exist only in a database older than the unique entry numbers.
        exec(QStringLiteral("DROP INDEX UQ_SERVICO_ENTRADAN"));
        m->db().commit();
        int n = 0;
        for (int i = 0; i < 700; ++i) {
            const QVariant placa =
                i % 97 == 0 ? QVariant() : QVariant(QStringLiteral("P%1").arg(i % 150, 4, 10, QChar('0')));
            const QVariant dia = i % 53 == 0 ? QVariant() : QVariant(QDate(2020, 1, 1).addDays(i % 20));
            addTicket(++n, placa, dia);
            if (i % 41 == 0)
                addTicket(n, placa, dia); // duplicate order key
        }
        const QList<qint64> expected = orderedEntries();
        Table* s = m->TBServico;
        s->open();
        QList<qint64> forward;
        for (s->first(); !s->eof(); s->next())
            forward << s->integer(QStringLiteral("ENTRADAN"));
        QCOMPARE(forward, expected);
        QList<qint64> backward;
        for (s->last(); !s->bof(); s->prior())
            backward.prepend(s->integer(QStringLiteral("ENTRADAN")));
        QCOMPARE(backward, expected);
        QVERIFY(s->windowCount() <= Table::kMaxWindow);
    }

    void endsAndLocateReadOnlyAFewRows() {
        for (int i = 1; i <= 3000; ++i)
            addTicket(i, QStringLiteral("K%1").arg(i % 1000, 4, 10, QChar('0')),
                      QDate(2021, 1, 1).addDays(i % 300));
        exec(QStringLiteral("UPDATE TBSERVICO SET DATASAIDA = DATAENTRADA WHERE MOD(ENTRADAN, 100) <> 0"));
        const QList<qint64> all = orderedEntries();
        Table* s = m->TBServico;
        s->open();
        QVERIFY(s->rowsRead() < 200);
        s->last();
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), all.last());
        QVERIFY(s->rowsRead() < 300);
        QVERIFY(s->locate(QStringLiteral("EntradaN"), 1500));
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 1500);
        s->next();
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), all[all.indexOf(1500) + 1]);
        s->prior();
        s->prior();
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), all[all.indexOf(1500) - 1]);
        QVERIFY(!s->locate(QStringLiteral("ENTRADAN"), 99999));
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), all[all.indexOf(1500) - 1]);
        QVERIFY(s->rowsRead() < 600);

        s->setFilter(QStringLiteral("DataSaida is null"));
        s->setFiltered(true);
        QList<qint64> parked;
        for (s->first(); !s->eof(); s->next())
            parked << s->integer(QStringLiteral("ENTRADAN"));
        QCOMPARE(parked, orderedEntries(QStringLiteral("DATASAIDA IS NULL")));
    }

    // Capitals sort before small letters here: in plate order the rows are ABC0009, ABD0001,
    // XYZ9999, abc1234.
    void locateByPlatePrefix() {
        addTicket(1, QStringLiteral("abc1234"), QDate(2026, 1, 2));
        addTicket(2, QStringLiteral("ABD0001"), QDate(2026, 1, 1));
        addTicket(3, QStringLiteral("ABC0009"), QDate(2026, 1, 3));
        addTicket(4, QStringLiteral("XYZ9999"), QDate(2026, 1, 3));
        Table* s = m->TBServico;
        s->open();
        // Starting from the last row shows that the search covers the whole list and not just the
        // rows after the cursor.
        s->last();
        // Case and the space at the end are ignored, so "ab " fits three plates. The first in
        // plate order wins, although ticket 1 was stored first.
        QVERIFY(s->locate(QStringLiteral("PLACA"), QStringLiteral("ab "), LocateMode::PrefixNoCase));
        QCOMPARE(s->text(QStringLiteral("PLACA")), QStringLiteral("ABC0009")); // first in plate order
        QVERIFY(s->locate(QStringLiteral("PLACA"), QStringLiteral("abc1"), LocateMode::PrefixNoCase));
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 1);
        QVERIFY(!s->locate(QStringLiteral("PLACA"), QStringLiteral("abc1"))); // exact is case-sensitive
        // The whole plate in its own spelling is found, while the exact search for its first four
        // characters just above is not.
        QVERIFY(s->locate(QStringLiteral("PLACA"), QStringLiteral("abc1234")));
        QVERIFY(!s->locate(QStringLiteral("PLACA"), QStringLiteral("Q"), LocateMode::PrefixNoCase));
        // The failed search for Q leaves the cursor on ticket 1.
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 1);
    }

    // A small filtered selection is held whole and moving in it reads nothing more;
    // a larger one is read page by page, each row about once. Both in server order.
    void filteredSelectionsWholeOrByPage_data() {
        QTest::addColumn<QString>("filtro");
        // Tells whether opening reads the entire selection at once or leaves the rest to be read
        // by page.
        QTest::addColumn<bool>("inteira");
        QTest::addRow("parked: a few rows") << "DataSaida is null" << true;
        QTest::addRow("no row at all") << "1 = 0" << true;
        QTest::addRow("closed: most rows") << "DataSaida is not null" << false;
        // The ticket numbers run without gaps from 1, so this condition selects exactly as many
        // rows as are still read whole, and the next data row goes one past that limit.
        QTest::addRow("as many as read whole") << QStringLiteral("ENTRADAN <= %1").arg(Table::kWhole) << true;
        QTest::addRow("one more: by page")
            << QStringLiteral("ENTRADAN <= %1").arg(Table::kWhole + 1) << false;
    }
    void filteredSelectionsWholeOrByPage() {
        QFETCH(QString, filtro);
        QFETCH(bool, inteira);
        for (int i = 1; i <= 3000; ++i) {
            const QVariant placa =
                i % 97 == 0 ? QVariant() : QVariant(QStringLiteral("K%1").arg(i % 1000, 4, 10, QChar('0')));
            addTicket(i, placa, i % 53 == 0 ? QVariant() : QVariant(QDate(2021, 1, 1).addDays(i % 300)));
        }
        // Every twentieth ticket stays without an exit date: 150 parked and 2850 closed.
        exec(QStringLiteral("UPDATE TBSERVICO SET DATASAIDA = '2021-12-31' WHERE MOD(ENTRADAN, 20) <> 0"));
        const QList<qint64> expected = orderedEntries(filtro);
        Table* s = m->TBServico;
        s->setFilter(filtro);
        s->setFiltered(true);
        s->open();
        // Right after opening, a selection held whole has as many rows in the window as the server
        // counts; one read by page has fewer. The empty selection counts as whole, with 0 on both
        // sides.
        QCOMPARE(s->windowCount() == expected.size(), inteira);
        // The counter before any movement. The forward pass must add nothing to it for a whole
        // selection, and less than two reads per row for a paged one.
        const qint64 lidas = s->rowsRead();
        QList<qint64> forward;
        for (s->first(); !s->eof(); s->next())
            forward << s->integer(QStringLiteral("ENTRADAN"));
        QCOMPARE(forward, expected);
        if (inteira)
            QCOMPARE(s->rowsRead(), lidas);
        else
            QVERIFY2(s->rowsRead() - lidas < 2 * expected.size(),
                     qPrintable(QString::number(s->rowsRead() - lidas)));
        QList<qint64> backward;
        // The way back matters for a paged selection, whose earlier rows may have left the window
        // and have to be read again.
        for (s->last(); !s->bof(); s->prior())
            backward.prepend(s->integer(QStringLiteral("ENTRADAN")));
        QCOMPARE(backward, expected);
    }

    // Capital and lower-case spellings among many other plates: the first match in dataset order is
    // the server's, in the whole list read by pages and in the parked list held whole.
    void platePrefixFindsTheServersFirstMatch_data() {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("texto");
        // Two conditions times nine texts give eighteen rows. Among them are a text with a space
        // at the end, accented letters in both cases, one that fits no plate and the empty text,
        // which fits any plate that is not NULL.
        for (const char* filtro : {"", "DataSaida is null"})
            for (const char* texto : {"ab", "ABC1 ", "abc12", "abd", "é", "ÉB", "K05", "q", ""})
                QTest::addRow("%s, \"%s\"", *filtro ? "parked" : "all", texto)
                    << QString::fromLatin1(filtro) << QString::fromUtf8(texto);
    }
    void platePrefixFindsTheServersFirstMatch() {
        QFETCH(QString, filtro);
        QFETCH(QString, texto);
        int n = 0;
        // Tickets 1 to 600 put many other plates into the list, so that the answer cannot lie in
        // the first rows read by chance.
        for (int i = 0; i < 600; ++i)
            addTicket(++n, QStringLiteral("K%1").arg(i, 4, 10, QChar('0')), QDate(2026, 1, 1));
        for (const char* placa : {"abc1234", "ABC0009", "ABD0001", "Abc1000", "ABC1999", "abc1200", "ébano1",
                                  "ÉBANO2", "XYZ9999", "abd0000"})
            for (int dia = 3; dia >= 1; --dia)
                addTicket(++n, QString::fromUtf8(placa), QDate(2026, 2, dia));
        // Closes the day-1 ticket of each of these plates, as their numbers divide by 3. For
        // "abc12" the candidates include 603 in the full list but not in the parked one, so
        // ignoring the condition gives a different answer.
        exec(QStringLiteral("UPDATE TBSERVICO SET DATASAIDA = '2026-03-01' WHERE MOD(ENTRADAN, 3) = 0"));
        // The reference answer comes from the server: the first row in dataset order whose plate
        // in capitals starts with the text.
        Statement& q = m->db().statement(
            QStringLiteral("SELECT FIRST 1 ENTRADAN FROM TBSERVICO WHERE %1 UPPER(PLACA) STARTING WITH ? "
                           "ORDER BY PLACA, DATAENTRADA, ENTRADAN")
                .arg(filtro.isEmpty() ? QString() : filtro + QStringLiteral(" AND")));
        // Trimmed and put in capitals by the test, which is what the search is expected to do with
        // the typed text on its own.
        q.bind({texto.trimmed().toUpper()});
        q.open();
        QVector<QVariant> row;
        const QVariant esperado = q.fetch(row) ? row[0] : QVariant();
        // One row was asked for, so the cursor is closed by hand before the dataset starts
        // reading.
        q.closeCursor();

        Table* s = m->TBServico;
        s->setFilter(filtro);
        s->setFiltered(!filtro.isEmpty());
        s->open();
        s->last();
        // The position before the search, which is the expected one when nothing matches.
        const qint64 antes = s->integer(QStringLiteral("ENTRADAN"));
        QCOMPARE(s->locate(QStringLiteral("PLACA"), texto, LocateMode::PrefixNoCase), !esperado.isNull());
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), esperado.isNull() ? antes : esperado.toLongLong());
    }

    void bookmarkReturnsAfterMovingAway() {
        for (int i = 1; i <= 500; ++i)
            addTicket(i, QStringLiteral("B%1").arg(i, 4, 10, QChar('0')), QDate(2025, 5, 5));
        Table* s = m->TBServico;
        s->open();
        QVERIFY(s->locate(QStringLiteral("ENTRADAN"), 7));
        // Going to the last of 500 rows takes the cursor far from ticket 7, so the way back cannot
        // count on that row being still in the window.
        const Table::Bookmark bm = s->bookmark();
        s->last();
        s->gotoBookmark(bm);
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 7);
        s->remove();
        // Once its row is deleted the bookmark must say so, and a caller can ask before going back
        // to it.
        QVERIFY(!s->bookmarkValid(bm));
    }

    void refusedPostKeepsTheTypedRow() {
        Table* s = m->TBServico;
        // Plays a form's own check: the hook refuses a row without a plate by throwing Abort, and
        // post() must let that pass through.
        s->beforePost.add([](Table& t) {
            if (t.isNull(QStringLiteral("PLACA")))
                throw Abort();
        });
        s->open();
        s->insert();
        s->setValue(QStringLiteral("VEICULO"), QStringLiteral("FIAT"));
        QVERIFY_THROWS_EXCEPTION(Abort, s->post());
        // The refusal leaves the insert open with the typed values in place, so the attendant can
        // complete the row instead of typing it again.
        QCOMPARE(s->state(), DsState::Insert);
        QCOMPARE(s->text(QStringLiteral("VEICULO")), QStringLiteral("FIAT"));
        // Nine characters do not fit the field. This is refused when the value is set, before any
        // post, and it does not end the insert either.
        QVERIFY_THROWS_EXCEPTION(DbError, s->setValue(QStringLiteral("PLACA"), QStringLiteral("ABC12345X")));
        QCOMPARE(s->state(), DsState::Insert);
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("ABC1234"));
        // The same row goes in once the plate is valid, which satisfies the hook as well.
        s->post();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'ABC1234'")), 1);
    }

    void insertAndCancelRestorePosition() {
        for (int i = 1; i <= 3; ++i)
            addTicket(i, QStringLiteral("C%1").arg(i), QDate(2025, 5, 5));
        Table* s = m->TBServico;
        s->open();
        // Moves to the second ticket, so that returning to the first row would be noticed after
        // the cancel.
        s->next();
        s->insert();
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("NOVA"));
        s->cancel();
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 2);
        s->edit();
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("MUDOU"));
        // Cancelling an edit brings back the stored plate, and the count below shows that neither
        // cancel wrote or removed a row.
        s->cancel();
        QCOMPARE(s->text(QStringLiteral("PLACA")), QStringLiteral("C2"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO")), 3);
    }

    void valueTypesRoundTrip() {
        Table* e = m->TBExclusoes;
        e->open();
        e->insert();
        e->setValue(QStringLiteral("CODIGO"), 1);
        e->setValue(QStringLiteral("DATAEXCLUSAO"), QDate(2026, 12, 14));
        e->setValue(QStringLiteral("HORAEXCLUSAO"), QTime(23, 59, 58));
        e->setValue(QStringLiteral("VALOR"), QVariant::fromValue(Money::fromCents(-123456789)));
        // 40000 characters are more than a Firebird VARCHAR can hold, so this goes through the
        // long-text path; an accented letter also shows a wrong conversion that plain ASCII would
        // hide.
        e->setValue(QStringLiteral("JUSTIFICATIVA"), QString(40000, QChar(0x00E7)));
        e->post();
        // Opened again so that the values compared come back from the server, types included.
        e->close();
        e->open();
        QCOMPARE(e->value(QStringLiteral("DATAEXCLUSAO")).toDate(), QDate(2026, 12, 14));
        QCOMPARE(e->value(QStringLiteral("HORAEXCLUSAO")).toTime(), QTime(23, 59, 58));
        QCOMPARE(e->value(QStringLiteral("VALOR")).value<Money>().cents(), -123456789);
        QCOMPARE(e->text(QStringLiteral("JUSTIFICATIVA")), QString(40000, QChar(0x00E7)));
        // A column that was not set in the insert comes back as NULL and not as an empty text.
        QVERIFY(e->isNull(QStringLiteral("PLACA")));
    }

    // Calculated fields filled by a hook that queries the database for every row, after the statement
    // cache has filled up: no statement may be freed while rows are still read from it.
    void calcHookMayQueryWhileRowsAreRead() {
        // As many rows as are still read whole, in one cursor.
        const int quantas = Table::kWhole;
        for (int i = 1; i <= quantas; ++i) {
            exec(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN) VALUES (%1, %1)").arg(i));
            addTicket(i, QStringLiteral("R%1").arg(i, 4, 10, QChar('0')), QDate(2026, 1, 1));
        }
        for (int i = 0; i < Database::kMaxStatements + 20; ++i)
            QCOMPARE(m->db().scalar(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(i)).toLongLong(), i);
        QVERIFY(m->db().cachedStatements() <= Database::kMaxStatements);
        Table* r = m->TBRecebimentos;
        // Texts of their own per row: every row prepares two statements and pushes older ones out, so
        // the cursor's statement would be the next to go well before the last row.
        r->onCalcFields.add([this](Table& t) {
            const qint64 n = t.integer(QStringLiteral("ENTRADAN"));
            t.setValue(
                QStringLiteral("Placa"),
                m->db().scalar(QStringLiteral("SELECT PLACA FROM TBSERVICO WHERE ENTRADAN = %1").arg(n)));
            t.setValue(
                QStringLiteral("Veiculo"),
                m->db().scalar(QStringLiteral("SELECT VEICULO FROM TBSERVICO WHERE ENTRADAN = %1").arg(n)));
        });
        r->setFilter(QStringLiteral("Fechado is null"));
        r->setFiltered(true);
        r->open();
        QCOMPARE(r->windowCount(), quantas); // read whole, in one cursor
        int rows = 0;
        for (r->first(); !r->eof(); r->next()) {
            ++rows;
            const qint64 n = r->integer(QStringLiteral("ENTRADAN"));
            QCOMPARE(r->text(QStringLiteral("PLACA")), QStringLiteral("R%1").arg(n, 4, 10, QChar('0')));
            QCOMPARE(r->text(QStringLiteral("VEICULO")), QStringLiteral("GOL"));
        }
        QCOMPARE(rows, quantas);
    }

    // Posting recalculates the row; the hook's reads must not move the row being posted.
    void postKeepsItsCalculatedFields() {
        Table* r = m->TBRecebimentos;
        r->onCalcFields.add([](Table& t) {
            t.setValue(QStringLiteral("Placa"),
                       QStringLiteral("N%1").arg(t.integer(QStringLiteral("CODIGO"))));
        });
        r->open();
        for (int i = 1; i <= 70; ++i) {
            r->append();
            r->setValue(QStringLiteral("CODIGO"), i);
            r->post();
            QCOMPARE(r->text(QStringLiteral("PLACA")), QStringLiteral("N%1").arg(i));
            QCOMPARE(r->integer(QStringLiteral("CODIGO")), i);
        }
        QCOMPARE(r->windowCount(), 70);
        // A hook writes calculated fields only.
        r->onCalcFields.add([](Table& t) { t.setValue(QStringLiteral("VALOR"), 1); });
        QVERIFY_THROWS_EXCEPTION(DbError, r->refresh());
    }

    // A filter change re-reads the dataset: a typed row is posted first, and a refused post stops the
    // change with the row still there.
    void filterChangePostsThePendingRow_data() {
        // 0 sets a new condition, 1 switches the condition off, 2 switches it on; muda below
        // carries out the chosen one.
        QTest::addColumn<int>("mudanca");
        QTest::addColumn<bool>("editando");
        QTest::addRow("new condition, new row") << 0 << false;
        QTest::addRow("switch off, new row") << 1 << false;
        QTest::addRow("switch on, edited row") << 2 << true;
    }
    void filterChangePostsThePendingRow() {
        QFETCH(int, mudanca);
        QFETCH(bool, editando);
        exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (1)"));
        Table* c = m->TBCaixa;
        // One hook plays both parts: while this is true it refuses the post, and setting it to
        // false lets the same change go through.
        bool recusa = true;
        c->beforePost.add([&recusa](Table&) {
            if (recusa)
                throw Abort();
        });
        c->setFilter(QStringLiteral("Codigo > 0"));
        // The switch-on case has to start with the condition off, or switching it on would change
        // nothing.
        c->setFiltered(mudanca != 2);
        c->open();
        auto muda = [&] {
            if (mudanca == 0)
                c->setFilter(QStringLiteral("Codigo > 1"));
            else
                c->setFiltered(mudanca == 2);
        };
        if (editando)
            c->edit();
        else
            c->insert();
        c->setValue(QStringLiteral("CODIGO"), 7);
        const QString antes = c->filter();
        const bool antesLigado = c->filtered();
        // Changing the condition posts the typed row first, so the hook's refusal comes out of the
        // setter. The state, the typed value, the condition and its switch must then be as they
        // were.
        QVERIFY_THROWS_EXCEPTION(Abort, muda());
        QCOMPARE(c->state(), editando ? DsState::Edit : DsState::Insert);
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 7);
        QCOMPARE(c->filter(), antes);
        QCOMPARE(c->filtered(), antesLigado);
        recusa = false;
        muda();
        // The row was posted and the dataset read again, so nothing is pending any more.
        QCOMPARE(c->state(), DsState::Browse);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA WHERE CODIGO = 7")), 1);
        // An edit turns the one row with code 1 into code 7, so there is still one row; an insert
        // adds a second.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), editando ? 1 : 2);
    }

    // Money written from a floating-point value keeps its cents (halves away from zero), through the
    // dataset and through a parameter; what cannot be exact is refused, never cut.
    void moneyFromFloatingPoint_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QVariant>("esperado"); // cents for money, the integer otherwise; null: refused
        QTest::addRow("12.34") << "TOTAL" << QVariant(12.34) << QVariant(qint64(1234));
        QTest::addRow("1.005 as typed") << "TOTAL" << QVariant(1.005) << QVariant(qint64(101));
        QTest::addRow("half cent away from zero") << "TOTAL" << QVariant(-0.125) << QVariant(qint64(-13));
        QTest::addRow("0.1 + 0.2") << "TOTAL" << QVariant(0.1 + 0.2) << QVariant(qint64(30));
        QTest::addRow("float 2.5") << "TOTAL" << QVariant(2.5f) << QVariant(qint64(250));
        QTest::addRow("whole number") << "TOTAL" << QVariant(12) << QVariant(qint64(1200));
        QTest::addRow("typed text") << "TOTAL" << QVariant(QStringLiteral("1.234,56"))
                                    << QVariant(qint64(123456));
        QTest::addRow("not a number") << "TOTAL" << QVariant(std::nan("")) << QVariant();
        QTest::addRow("too large") << "TOTAL" << QVariant(1e20) << QVariant();
        QTest::addRow("text that is no amount") << "TOTAL" << QVariant(QStringLiteral("doze")) << QVariant();
        QTest::addRow("days from 3.0") << "QTDDIAS" << QVariant(3.0) << QVariant(qint64(3));
        QTest::addRow("days from 2.5") << "QTDDIAS" << QVariant(2.5) << QVariant();
        QTest::addRow("days from 4,00 money")
            << "QTDDIAS" << QVariant::fromValue(Money::fromCents(400)) << QVariant(qint64(4));
    }
    void moneyFromFloatingPoint() {
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(QVariant, esperado);
        Table* s = m->TBServico;
        s->open();
        s->insert();
        s->setValue(QStringLiteral("ENTRADAN"), 1);
        if (esperado.isNull()) {
            QVERIFY_THROWS_EXCEPTION(DbError, s->setValue(campo, valor));
            QVERIFY(s->isNull(campo));
            return;
        }
        s->setValue(campo, valor);
        s->post();
        const QString sql = QStringLiteral("SELECT %1 FROM TBSERVICO WHERE ENTRADAN = ?").arg(campo);
        const QVariant lido = m->db().scalar(sql, {1});
        if (campo == QLatin1String("TOTAL")) {
            QCOMPARE(lido.value<Money>().cents(), esperado.toLongLong());
            if (isFloating(valor)) { // the same value bound as a parameter
                Statement& u = m->db().statement(QStringLiteral("UPDATE TBSERVICO SET DESCONTO = ?"));
                u.bind({valor});
                u.execute();
                QCOMPARE(
                    m->db().scalar(QStringLiteral("SELECT DESCONTO FROM TBSERVICO")).value<Money>().cents(),
                    esperado.toLongLong());
            }
        } else {
            QCOMPARE(lido.toLongLong(), esperado.toLongLong());
        }
    }

    // Fields carry their display format, and typed text comes back through it.
    void displayFormats_data() {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("texto");
        QTest::addRow("ticket hours 2,05") << "TBSERVICO"
                                           << "QTDHORA" << qint64(205) << "2:05";
        QTest::addRow("ticket hours 0,45") << "TBSERVICO"
                                           << "QTDHORA" << qint64(45) << "0:45";
        QTest::addRow("ticket hours 125,00") << "TBSERVICO"
                                             << "QTDHORA" << qint64(12500) << "125:00";
        QTest::addRow("ticket total") << "TBSERVICO"
                                      << "TOTAL" << qint64(123456) << "1.234,56";
        QTest::addRow("negative total") << "TBSERVICO"
                                        << "TOTAL" << qint64(-50) << "-0,50";
        QTest::addRow("receivable hours, no format") << "TBRECEBER"
                                                     << "QTDHORA" << qint64(205) << "2,05";
        QTest::addRow("initial block 2,5 hours") << "TBVALOR"
                                                 << "QTDHORAINICIAL" << qint64(250) << "2,5";
        QTest::addRow("initial block 2 hours") << "TBVALOR"
                                               << "QTDHORAINICIAL" << qint64(200) << "2";
        QTest::addRow("large amount without grouping")
            << "TBVALOR"
            << "QTDHORAINICIALFERIADO" << qint64(123456) << "1234,56";
        QTest::addRow("rate") << "TBVALOR"
                              << "VRHORA" << qint64(350) << "3,50";
    }
    void displayFormats() {
        QFETCH(QString, tabela);
        QFETCH(QString, campo);
        QFETCH(qint64, centavos);
        QFETCH(QString, texto);
        Table* t = nullptr;
        for (Table* x : m->findChildren<Table*>())
            if (x->tableName() == tabela)
                t = x;
        QVERIFY(t);
        t->open();
        t->insert();
        t->setValue(campo, QVariant::fromValue(Money::fromCents(centavos)));
        QCOMPARE(t->displayText(campo), texto);
        const QVariant lido = t->parseText(campo, texto);
        QCOMPARE(lido.value<Money>().cents(), centavos);
        DatasetModel model(t, {{campo, campo, {}}});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.data(model.index(t->windowIndex(), 0)).toString(), texto);
        QCOMPARE(model.data(model.index(t->windowIndex(), 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
    }

    void badTypedTextIsRefused_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addRow("minutes past 59") << "QTDHORA"
                                         << "2:75";
        QTest::addRow("one minute digit") << "QTDHORA"
                                          << "2:5";
        QTest::addRow("hours and words") << "QTDHORA"
                                         << "duas:00";
        QTest::addRow("three decimals") << "TOTAL"
                                        << "12,345";
        QTest::addRow("letters for days") << "QTDDIAS"
                                          << "dois";
        QTest::addRow("no such day") << "DATAENTRADA"
                                     << "31/02/2026";
        QTest::addRow("no such time") << "HORAENTRADA"
                                      << "25:00";
    }
    void badTypedTextIsRefused() {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        m->TBServico->open();
        try {
            m->TBServico->parseText(campo, texto);
            QFAIL("accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(texto), qPrintable(e.message()));
        }
    }

    // Calculated fields have a type and a size: a value that does not fit is refused.
    void calculatedFieldsHaveTypeAndSize() {
        exec(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO) VALUES (1)"));
        Table* r = m->TBRecebimentos;
        // Asked before the dataset is opened, so the sizes of calculated fields are known without
        // reading a row.
        QCOMPARE(r->fieldInfo(QStringLiteral("placa")).charLength, 8u);
        QCOMPARE(r->fieldInfo(QStringLiteral("VEICULO")).charLength, 20u);
        QString placa = QStringLiteral("ABC1234");
        // The hook holds the variable by reference, so changing it further down changes what the
        // next recalculation writes.
        r->onCalcFields.add([&placa](Table& t) { t.setValue(QStringLiteral("Placa"), placa); });
        r->open();
        QCOMPARE(r->text(QStringLiteral("PLACA")), placa);
        QVERIFY(r->isCalculated(QStringLiteral("Placa")));
        QVERIFY(!r->isCalculated(QStringLiteral("VALOR")));
        // Nine characters against a size of eight: the refresh must fail and not show a shortened
        // plate.
        placa = QStringLiteral("ABC12345X");
        QVERIFY_THROWS_EXCEPTION(DbError, r->refresh());
    }

    // Totals come from one aggregate over the dataset's condition, whatever rows it holds.
    void aggregateFollowsTheCondition_data() {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<qint64>("quantos");
        QTest::addColumn<qint64>("soma"); // cents; -1: NULL
        QTest::addRow("open receipts")
            << "Fechado is null" << true << qint64(2000) << qint64(2000 * 2001 / 2);
        QTest::addRow("switch off: every row")
            << "Fechado is null" << false << qint64(3000) << qint64(3000 * 3001 / 2);
        QTest::addRow("no row: sum is null") << "1 = 0" << true << qint64(0) << qint64(-1);
    }
    void aggregateFollowsTheCondition() {
        QFETCH(QString, filtro);
        QFETCH(bool, ligado);
        QFETCH(qint64, quantos);
        QFETCH(qint64, soma);
        exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                            "INSERT INTO TBRECEBIMENTOS (CODIGO, VALOR, FECHADO) VALUES "
                            "(:I, :I / 100.00, IIF(:I > 2000, 'S', NULL)); I = I + 1; END END"));
        Table* r = m->TBRecebimentos;
        r->setFilter(filtro);
        r->setFiltered(ligado);
        r->open();
        const qint64 lidas = r->rowsRead();
        const QVector<QVariant> v = r->aggregate({QStringLiteral("COUNT(*)"), QStringLiteral("SUM(VALOR)")});
        QCOMPARE(v.size(), 2);
        QCOMPARE(v[0].toLongLong(), quantos);
        QCOMPARE(v[1].isNull() ? -1 : v[1].value<Money>().cents(), soma);
        QCOMPARE(r->rowsRead(), lidas); // no walk through the rows
        QCOMPARE(r->condition().isEmpty(), !ligado);
    }

    // A period on a timestamp column counts its last day whole and nothing of the next, whatever the
    // machine's time zone.
    void periodIsAHalfOpenDayRange_data() {
        QTest::addColumn<QByteArray>("zona");
        QTest::addRow("Sao Paulo") << QByteArray("America/Sao_Paulo");
        QTest::addRow("New York") << QByteArray("America/New_York");
    }
    void periodIsAHalfOpenDayRange() {
        QFETCH(QByteArray, zona);
        const QByteArray antes = qgetenv("TZ");
        qputenv("TZ", zona);
        tzset();
        const char* const momentos[] = {"2026-03-07 23:59:59", "2026-03-08 00:00:00", "2026-03-08 02:30:00",
                                        "2026-03-13 19:00:00", "2026-03-13 23:59:59", "2026-03-14 00:00:00"};
        int n = 0;
        for (const char* mo : momentos)
            exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA, TOTAL) VALUES (%1, '%2', 1)")
                     .arg(++n)
                     .arg(mo));
        Table* c = m->TBCaixa;
        const QString cond = sql::period(QStringLiteral("DATA"), QDate(2026, 3, 8), QDate(2026, 3, 13));
        QVERIFY(!cond.contains(QStringLiteral("<=")));
        c->setFilter(cond);
        c->setFiltered(true);
        c->open();
        QList<qint64> codigos;
        for (c->first(); !c->eof(); c->next())
            codigos << c->integer(QStringLiteral("CODIGO"));
        QCOMPARE(codigos, (QList<qint64>{2, 3, 4, 5}));
        QCOMPARE(c->aggregate({QStringLiteral("SUM(TOTAL)")}).value(0).value<Money>().cents(), 400);
        c->setFilter(sql::period(QStringLiteral("DATA"), QDate(2026, 3, 13), QDate(2026, 3, 13)));
        QCOMPARE(c->aggregate({QStringLiteral("COUNT(*)")}).value(0).toLongLong(), 2);
        qputenv("TZ", antes);
        tzset();
    }

    // One command, one commit: what was pending is committed first; a failing command leaves nothing
    // of its own writes, as another connection sees.
    void commandIsAllOrNothing() {
        Table* c = m->TBCaixa;
        c->open();
        c->insert();
        c->setValue(QStringLiteral("CODIGO"), 1);
        c->post(); // pending before the command
        // Code 1 is committed as the command begins, so it survives. The text that is no date then
        // fails the command, and the rollback takes code 2 with it although its post had
        // succeeded.
        QVERIFY_THROWS_EXCEPTION(DbError, m->comando([&] {
            c->insert();
            c->setValue(QStringLiteral("CODIGO"), 2);
            c->post();
            exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA) VALUES (3, 'não é data')"));
        }));
        // The dataset dropped the row the rollback took away.
        QList<qint64> codigos;
        for (c->first(); !c->eof(); c->next())
            codigos << c->integer(QStringLiteral("CODIGO"));
        QCOMPARE(codigos, QList<qint64>{1});
        m->comando([&] {
            c->append();
            c->setValue(QStringLiteral("CODIGO"), 4);
            c->post();
        });
        // A second connection sees committed rows alone, so it proves what the module's own
        // connection cannot: that 1 and 4 are really stored and 2 and 3 are not.
        ConnectionSettings cs;
        cs.database = m->db().path();
        auto outra = Database::open(cs, false);
        QCOMPARE(outra->column(QStringLiteral("SELECT CODIGO FROM TBCAIXA ORDER BY CODIGO")),
                 (QStringList{"1", "4"}));
        // An abort inside the command rolls back as well and passes on unchanged.
        QVERIFY_THROWS_EXCEPTION(Abort, m->comando([&] {
            exec(QStringLiteral("DELETE FROM TBCAIXA"));
            throw Abort();
        }));
        // The deletion was undone together with the command, so both rows are back.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), 2);
    }

    // A window's condition on a shared dataset is undone afterwards, with the row the dataset was on,
    // also when the window fails; a row it left pending is dropped.
    void sharedConditionIsRestored_data() {
        QTest::addColumn<bool>("falha");
        QTest::addColumn<bool>("pendente");
        QTest::addRow("normal end") << false << false;
        QTest::addRow("failure") << true << false;
        QTest::addRow("row left pending") << false << true;
    }
    void sharedConditionIsRestored() {
        QFETCH(bool, falha);
        QFETCH(bool, pendente);
        for (int i = 1; i <= 400; ++i)
            addTicket(i, QStringLiteral("S%1").arg(i, 4, 10, QChar('0')), QDate(2026, 1, 1).addDays(i % 30));
        // Tickets 1 to 50 stay parked, and ticket 37 among them is the row the dataset must return
        // to.
        exec(QStringLiteral("UPDATE TBSERVICO SET DATASAIDA = DATAENTRADA WHERE ENTRADAN > 50"));
        Table* s = m->TBServico;
        s->setFilter(QStringLiteral("DataSaida is null"));
        s->setFiltered(true);
        s->open();
        QVERIFY(s->locate(QStringLiteral("ENTRADAN"), 37));
        // Plays a window that uses the shared dataset as it likes: it sets its own condition,
        // moves the cursor, and as the case asks leaves a row unposted or fails.
        auto janela = [&] {
            s->setFilter(sql::period(QStringLiteral("DATAENTRADA"), QDate(2026, 1, 5), QDate(2026, 1, 9)));
            s->last();
            if (pendente) {
                s->insert();
                s->setValue(QStringLiteral("PLACA"), QStringLiteral("NOVA"));
            }
            if (falha)
                throw Error(QStringLiteral("relatório falhou"));
        };
        // The failure must still reach the caller after the dataset has been put back.
        if (falha)
            QVERIFY_THROWS_EXCEPTION(Error, preservaCondicao(*s, janela));
        else
            preservaCondicao(*s, janela);
        QCOMPARE(s->filter(), QStringLiteral("DataSaida is null"));
        QVERIFY(s->filtered());
        QCOMPARE(s->state(), DsState::Browse);
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 37);
        // Setting a condition normally posts a pending row first, so the restoring has to cancel
        // the window's row beforehand; otherwise NOVA would be stored here.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'NOVA'")), 0);
        int parked = 0;
        // Counting the rows shows that the old condition is really applied again and not just
        // reported by filter().
        for (s->first(); !s->eof(); s->next())
            ++parked;
        QCOMPARE(parked, 50);
        // A closed dataset stays closed, with its own condition.
        s->close();
        // The window opens the dataset itself and switches the condition off; afterwards it must
        // be closed again with the switch back on.
        preservaCondicao(*s, [&] {
            s->setFiltered(false);
            s->open();
        });
        QVERIFY(!s->active());
        QVERIFY(s->filtered());
    }

    // A server path has a host, perhaps a port after "/", and then a colon followed by an absolute
    // path. The local rows each break that form in one spot: a leading slash, a single letter
    // before the colon, no slash after it, or a port with a space.
    void serverOrLocalPath_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<bool>("servidor");
        QTest::addRow("host and path") << "caixa1:/dados/DbTarvona.fdb" << true;
        QTest::addRow("host, port and path") << "10.0.0.5/3051:/dados/DbTarvona.fdb" << true;
        QTest::addRow("local absolute") << "/home/loja/DbTarvona.fdb" << false;
        QTest::addRow("colon inside a folder") << "/home/loja/backup 10:30/DbTarvona.fdb" << false;
        QTest::addRow("folder ending in a colon") << "/mnt/dados:/DbTarvona.fdb" << false;
        QTest::addRow("drive letter") << "C:/Tarvona/Arquivos/DbTarvona.fdb" << false;
        QTest::addRow("relative with colon") << "loja:1/DbTarvona.fdb" << false;
        QTest::addRow("port not plain") << "caixa1/a b:/DbTarvona.fdb" << false;
    }
    void serverOrLocalPath() {
        QFETCH(QString, caminho);
        QFETCH(bool, servidor);
        QCOMPARE(isServerPath(caminho), servidor);
    }

    // The engine cannot take a local name with ":" (it goes looking for a server): a clear refusal that
    // names the folder, and nothing is created there.
    void folderWithAColonIsRefusedClearly() {
        // The colon comes from a time in the folder's name, as a copy named by the hour would
        // have; the path is local all the same.
        const QString pasta = m_dir.filePath(QStringLiteral("cópia 10:30"));
        ConnectionSettings cs;
        cs.database = pasta + QStringLiteral("/DbTarvona.fdb");
        try {
            TModulo outro(cs);
            QFAIL("opened");
        } catch (const DbError& e) {
            // The message must give the path and say what is wrong with it, so the user knows that
            // renaming the folder is the way out.
            QVERIFY2(e.message().contains(cs.database) && e.message().contains(QStringLiteral("sem \":\"")),
                     qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(cs.database));
    }

    // Indexes later versions need are added to an existing database at start.
    void missingIndexesAreAddedAtStart() {
        const QString path = m->db().path();
        exec(QStringLiteral("DROP INDEX IX_RECEBIMENTOS_FECHADO"));
        exec(QStringLiteral("DROP INDEX IX_RECEBER_SITUACAO_DATA"));
        m->db().commit();
        m.reset();
        ConnectionSettings cs;
        cs.database = path;
        m = std::make_unique<TModulo>(cs);
        QCOMPARE(m->db().column(QStringLiteral(
                     "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE "
                     "RDB$INDEX_NAME = 'IX_RECEBIMENTOS_FECHADO' ORDER BY RDB$FIELD_POSITION")),
                 (QStringList{"FECHADO", "DATA"}));
        QCOMPARE(m->db().column(QStringLiteral(
                     "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE "
                     "RDB$INDEX_NAME = 'IX_RECEBER_SITUACAO_DATA' ORDER BY RDB$FIELD_POSITION")),
                 (QStringList{"SITUACAO", "DATA"}));
    }

    // A database from before the fee rules gets their columns at start, empty: the seed's rule.
    void feeRuleColumnsAreAddedAtStart() {
        const QString path = m->db().path();
        for (const char* c :
             {"TOLERANCIAMIN", "FRACAOMIN", "FRACAOCARENCIAMIN", "VRFRACAO", "VRFRACAOFIMDESEMANA",
              "VRFRACAOFERIADO", "TETODIARIO", "DIARIAMINIMA", "VAGAS"})
            exec(QStringLiteral("ALTER TABLE TBVALOR DROP %1").arg(QLatin1String(c)));
        exec(QStringLiteral("ALTER TABLE TBSERVICO DROP CALCULO"));
        m->db().commit();
        exec(QStringLiteral("INSERT INTO TBVALOR (VRHORA) VALUES (5)"));
        m->db().commit();
        m.reset();
        ConnectionSettings cs;
        cs.database = path;
        m = std::make_unique<TModulo>(cs);
        QCOMPARE(
            m->db()
                .row(QStringLiteral("SELECT TOLERANCIAMIN, FRACAOMIN, FRACAOCARENCIAMIN, VRFRACAO, "
                                    "VRFRACAOFIMDESEMANA, VRFRACAOFERIADO, TETODIARIO, DIARIAMINIMA, VAGAS, "
                                    "VRHORA FROM TBVALOR"))
                .mid(0, 9),
            QVector<QVariant>(9));
        QCOMPARE(
            m->db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                       "'TBSERVICO' AND RDB$FIELD_NAME = 'CALCULO'"))
                .toLongLong(),
            1);
    }

    void gridModelIsConsistent() {
        for (int i = 1; i <= 300; ++i)
            addTicket(i, QStringLiteral("G%1").arg(i, 4, 10, QChar('0')), QDate(2025, 5, 5));
        Table* s = m->TBServico;
        s->open();
        DatasetModel model(s, {{QStringLiteral("PLACA"), QStringLiteral("Placa"), {}},
                               {QStringLiteral("DATAENTRADA"), QStringLiteral("Entrada"), {}}});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Opening must not read all 300 rows for the grid; the rest is fetched when the view asks,
        // as the loop below does.
        QVERIFY(model.rowCount() < 300); // read on demand
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("05/05/2025"));
        // The loop ends when the model says there is nothing left, so a model that kept promising
        // more rows would hang here.
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), 300);
        s->last();
        // Rows count from 0, so the last of 300 is 299: the model follows the dataset's cursor.
        QCOMPARE(model.currentRow(), 299);
    }
};

// The generated main uses an application object without a graphical interface, so the tests run
// without a display.
QTEST_GUILESS_MAIN(TestData)
#include "test_data.moc"
