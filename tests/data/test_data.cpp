#include "core/money.h"
#include "data/datasetmodel.h"
#include "data/modulo.h"
#include "data/sqltext.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;

class TestData : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TModulo> m;
    int m_n = 0;

    void exec(const QString& sql) { m->db().executeImmediate(sql); }
    qint64 count(const QString& sql) { return m->db().scalar(sql).toLongLong(); }

    // Tickets through SQL, bypassing the dataset; duplicates and NULLs on purpose.
    void addTicket(int n, const QVariant& placa, const QVariant& entrada) {
        Statement& s = m->db().statement(
            QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA, DATAENTRADA, VEICULO) VALUES (?, ?, ?, 'GOL')"));
        s.bind({n, placa, entrada});
        s.execute();
    }

    // What the dataset must show, in order: the server's own ORDER BY.
    QList<qint64> orderedEntries(const QString& where = {}) {
        Statement& s = m->db().statement(QStringLiteral("SELECT ENTRADAN FROM TBSERVICO %1 ORDER BY PLACA, "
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
        m = std::make_unique<TModulo>(cs);
        QVERIFY(m->created());
    }
    void cleanup() { m.reset(); }

    void keyAllocation_data() {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<qint64>("next");
        QTest::addRow("empty table starts at 1") << QList<int>{} << qint64(1);
        QTest::addRow("after 1 to 7 comes 8") << QList<int>{1, 2, 3, 4, 5, 6, 7} << qint64(8);
        QTest::addRow("gaps are never reused") << QList<int>{1, 9} << qint64(10);
    }
    void keyAllocation() {
        QFETCH(QList<int>, existing);
        QFETCH(qint64, next);
        for (int n : existing)
            exec(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO) VALUES (%1)").arg(n));
        QCOMPARE(m->proximoCodigo(QStringLiteral("Select max(Codigo) as codigo from TbRecebimentos")), next);
        QVERIFY(!m->Query1->active());
    }

    // The engine keeps the cache size in the database and ignores a request made for one attachment:
    // the setting must still take effect, and change again later.
    void pageCacheSizeTakesEffect() {
        const QString path = m->db().path();
        for (int pages : {512, 300}) {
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
        t->setValue(QStringLiteral("situacao"), QString(""));
        t->post();
        QVERIFY(t->isNull(QStringLiteral("SITUACAO")));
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
        v->setValue(QStringLiteral("CLAUSULA"), QStringLiteral("Não nos responsabilizamos por objetos — “ação”"));
        v->post();
        v->close();
        v->open();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBVALOR")), 1);
        QCOMPARE(v->text(QStringLiteral("tipodia")), QStringLiteral("D"));
        QCOMPARE(v->value(QStringLiteral("VRHORA")).value<Money>().cents(), 350);
        QCOMPARE(v->text(QStringLiteral("CLAUSULA")), QStringLiteral("Não nos responsabilizamos por objetos — “ação”"));
        v->edit(); // the one row is edited, never a second one inserted
        QCOMPARE(v->state(), DsState::Edit);
        v->setValue(QStringLiteral("TIPODIA"), QStringLiteral("U"));
        v->post();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBVALOR WHERE TIPODIA = 'U'")), 1);
    }

    void conditionTexts() {
        QCOMPARE(sql::day(QDate(2026, 2, 1)), QStringLiteral("cast('02/01/2026' as date)"));
        QCOMPARE(sql::text(QStringLiteral("D'Ávila")), QStringLiteral("'D''Ávila'"));
        QCOMPARE(sql::join({QStringLiteral("a = 1"), QString(), QStringLiteral("b is null")}),
                 QStringLiteral("a = 1 and b is null"));
        // The server reads the literal as 1 February, not 2 January.
        exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, DATA) VALUES (1, '2026-02-01 10:00:00')"));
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
        for (const auto& [cod, nome] : {std::pair{1, "D'Ávila"}, {2, "D"}, {3, "DÁvila"}, {4, "D'Ávila Filho"}})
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
        r->refresh();
        QVERIFY(r->isEmpty());
    }

    void deleteLeavesCursorOnFollowingRow() {
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("INSERT INTO TBCAIXA (CODIGO) VALUES (%1)").arg(i));
        Table* c = m->TBCaixa;
        c->open();
        QVERIFY(c->locate(QStringLiteral("CODIGO"), 3));
        c->remove();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 4);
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
        c->close();
        c->open();
        QCOMPARE(c->filter(), QStringLiteral("Codigo = 2"));
        QVERIFY(c->filtered());
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 2);
        c->next();
        QVERIFY(c->eof());
        c->setFiltered(false);
        c->last();
        QCOMPARE(c->integer(QStringLiteral("CODIGO")), 3);
    }

    void failedCommitRollsBackAndIsReported() {
        exec(QStringLiteral("CREATE EXCEPTION EX_RECUSA 'gravação recusada pelo servidor'"));
        exec(QStringLiteral("CREATE TRIGGER TR_RECUSA ON TRANSACTION COMMIT AS BEGIN "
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
            QVERIFY2(e.message().contains(QStringLiteral("gravação recusada pelo servidor")), qPrintable(e.message()));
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
            const QVariant placa = i % 97 == 0 ? QVariant() : QVariant(QStringLiteral("P%1").arg(i % 150, 4, 10, QChar('0')));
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
            addTicket(i, QStringLiteral("K%1").arg(i % 1000, 4, 10, QChar('0')), QDate(2021, 1, 1).addDays(i % 300));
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

    void locateByPlatePrefix() {
        addTicket(1, QStringLiteral("abc1234"), QDate(2026, 1, 2));
        addTicket(2, QStringLiteral("ABD0001"), QDate(2026, 1, 1));
        addTicket(3, QStringLiteral("ABC0009"), QDate(2026, 1, 3));
        addTicket(4, QStringLiteral("XYZ9999"), QDate(2026, 1, 3));
        Table* s = m->TBServico;
        s->open();
        s->last();
        QVERIFY(s->locate(QStringLiteral("PLACA"), QStringLiteral("ab "), LocateMode::PrefixNoCase));
        QCOMPARE(s->text(QStringLiteral("PLACA")), QStringLiteral("ABC0009")); // first in plate order
        QVERIFY(s->locate(QStringLiteral("PLACA"), QStringLiteral("abc1"), LocateMode::PrefixNoCase));
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 1);
        QVERIFY(!s->locate(QStringLiteral("PLACA"), QStringLiteral("abc1"))); // exact is case-sensitive
        QVERIFY(s->locate(QStringLiteral("PLACA"), QStringLiteral("abc1234")));
        QVERIFY(!s->locate(QStringLiteral("PLACA"), QStringLiteral("Q"), LocateMode::PrefixNoCase));
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 1);
    }

    // A filtered selection that fits in the window is held whole and moving in it reads nothing more;
    // a larger one is read page by page, each row about once. Both in server order.
    void filteredSelectionsWholeOrByPage_data() {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("inteira");
        QTest::addRow("parked: a few rows") << "DataSaida is null" << true;
        QTest::addRow("no row at all") << "1 = 0" << true;
        QTest::addRow("closed: most rows") << "DataSaida is not null" << false;
    }
    void filteredSelectionsWholeOrByPage() {
        QFETCH(QString, filtro);
        QFETCH(bool, inteira);
        for (int i = 1; i <= 3000; ++i) {
            const QVariant placa =
                i % 97 == 0 ? QVariant() : QVariant(QStringLiteral("K%1").arg(i % 1000, 4, 10, QChar('0')));
            addTicket(i, placa, i % 53 == 0 ? QVariant() : QVariant(QDate(2021, 1, 1).addDays(i % 300)));
        }
        exec(QStringLiteral("UPDATE TBSERVICO SET DATASAIDA = '2021-12-31' WHERE MOD(ENTRADAN, 20) <> 0"));
        const QList<qint64> expected = orderedEntries(filtro);
        Table* s = m->TBServico;
        s->setFilter(filtro);
        s->setFiltered(true);
        s->open();
        QCOMPARE(s->windowCount() == expected.size(), inteira);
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
        for (s->last(); !s->bof(); s->prior())
            backward.prepend(s->integer(QStringLiteral("ENTRADAN")));
        QCOMPARE(backward, expected);
    }

    // Capital and lower-case spellings among many other plates: the first match in dataset order is
    // the server's, in the whole list read by pages and in the parked list held whole.
    void platePrefixFindsTheServersFirstMatch_data() {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("texto");
        for (const char* filtro : {"", "DataSaida is null"})
            for (const char* texto : {"ab", "ABC1 ", "abc12", "abd", "é", "ÉB", "K05", "q", ""})
                QTest::addRow("%s, \"%s\"", *filtro ? "parked" : "all", texto)
                    << QString::fromLatin1(filtro) << QString::fromUtf8(texto);
    }
    void platePrefixFindsTheServersFirstMatch() {
        QFETCH(QString, filtro);
        QFETCH(QString, texto);
        int n = 0;
        for (int i = 0; i < 600; ++i)
            addTicket(++n, QStringLiteral("K%1").arg(i, 4, 10, QChar('0')), QDate(2026, 1, 1));
        for (const char* placa : {"abc1234", "ABC0009", "ABD0001", "Abc1000", "ABC1999", "abc1200", "ébano1",
                                  "ÉBANO2", "XYZ9999", "abd0000"})
            for (int dia = 3; dia >= 1; --dia)
                addTicket(++n, QString::fromUtf8(placa), QDate(2026, 2, dia));
        exec(QStringLiteral("UPDATE TBSERVICO SET DATASAIDA = '2026-03-01' WHERE MOD(ENTRADAN, 3) = 0"));
        Statement& q = m->db().statement(
            QStringLiteral("SELECT FIRST 1 ENTRADAN FROM TBSERVICO WHERE %1 UPPER(PLACA) STARTING WITH ? "
                           "ORDER BY PLACA, DATAENTRADA, ENTRADAN")
                .arg(filtro.isEmpty() ? QString() : filtro + QStringLiteral(" AND")));
        q.bind({texto.trimmed().toUpper()});
        q.open();
        QVector<QVariant> row;
        const QVariant esperado = q.fetch(row) ? row[0] : QVariant();
        q.closeCursor();

        Table* s = m->TBServico;
        s->setFilter(filtro);
        s->setFiltered(!filtro.isEmpty());
        s->open();
        s->last();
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
        const Table::Bookmark bm = s->bookmark();
        s->last();
        s->gotoBookmark(bm);
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 7);
        s->remove();
        QVERIFY(!s->bookmarkValid(bm));
    }

    void refusedPostKeepsTheTypedRow() {
        Table* s = m->TBServico;
        s->beforePost.add([](Table& t) {
            if (t.isNull(QStringLiteral("PLACA")))
                throw Abort();
        });
        s->open();
        s->insert();
        s->setValue(QStringLiteral("VEICULO"), QStringLiteral("FIAT"));
        QVERIFY_THROWS_EXCEPTION(Abort, s->post());
        QCOMPARE(s->state(), DsState::Insert);
        QCOMPARE(s->text(QStringLiteral("VEICULO")), QStringLiteral("FIAT"));
        QVERIFY_THROWS_EXCEPTION(DbError, s->setValue(QStringLiteral("PLACA"), QStringLiteral("ABC12345X")));
        QCOMPARE(s->state(), DsState::Insert);
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("ABC1234"));
        s->post();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE PLACA = 'ABC1234'")), 1);
    }

    void insertAndCancelRestorePosition() {
        for (int i = 1; i <= 3; ++i)
            addTicket(i, QStringLiteral("C%1").arg(i), QDate(2025, 5, 5));
        Table* s = m->TBServico;
        s->open();
        s->next();
        s->insert();
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("NOVA"));
        s->cancel();
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), 2);
        s->edit();
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("MUDOU"));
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
        e->setValue(QStringLiteral("JUSTIFICATIVA"), QString(40000, QChar(0x00E7)));
        e->post();
        e->close();
        e->open();
        QCOMPARE(e->value(QStringLiteral("DATAEXCLUSAO")).toDate(), QDate(2026, 12, 14));
        QCOMPARE(e->value(QStringLiteral("HORAEXCLUSAO")).toTime(), QTime(23, 59, 58));
        QCOMPARE(e->value(QStringLiteral("VALOR")).value<Money>().cents(), -123456789);
        QCOMPARE(e->text(QStringLiteral("JUSTIFICATIVA")), QString(40000, QChar(0x00E7)));
        QVERIFY(e->isNull(QStringLiteral("PLACA")));
    }

    void gridModelIsConsistent() {
        for (int i = 1; i <= 300; ++i)
            addTicket(i, QStringLiteral("G%1").arg(i, 4, 10, QChar('0')), QDate(2025, 5, 5));
        Table* s = m->TBServico;
        s->open();
        DatasetModel model(s, {{QStringLiteral("PLACA"), QStringLiteral("Placa"), {}},
                               {QStringLiteral("DATAENTRADA"), QStringLiteral("Entrada"), {}}});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.rowCount() < 300); // read on demand
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("05/05/2025"));
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), 300);
        s->last();
        QCOMPARE(model.currentRow(), 299);
    }
};

QTEST_GUILESS_MAIN(TestData)
#include "test_data.moc"
