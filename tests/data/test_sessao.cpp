#include "data/datasetmodel.h"
#include "data/modulo.h"
#include "support/versoes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;

// A desk left open for a long session: its commits let the engine collect the versions they leave,
// and rows freed meanwhile are never mistaken for the ones the datasets hold.
class TestSessao : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_n = 0;
    ConnectionSettings m_cs;
    std::unique_ptr<TModulo> m;
    // Another attachment to the same file: the other booth, and the one reading the monitoring tables.
    std::unique_ptr<Database> outra;

    qint64 valor(Database& db, const QString& sql, const QVector<QVariant>& params = {}) {
        const qint64 v = db.scalar(sql, params).toLongLong();
        db.commit(); // a monitoring snapshot lasts as long as its transaction
        return v;
    }

    struct Marcas {
        qint64 maisAntigaDaMesa = 0; // the oldest "oldest active" among the desk's transactions
        qint64 instantaneo = 0;      // the oldest snapshot the engine keeps versions for
        qint64 folga = 0;            // transactions from that snapshot to the next one
    };
    Marcas marcas(qint64 mesa) {
        Marcas r;
        r.maisAntigaDaMesa = valor(
            *outra,
            QStringLiteral("SELECT MIN(MON$OLDEST_ACTIVE) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = ?"),
            {mesa});
        r.instantaneo = valor(*outra, QStringLiteral("SELECT MON$OLDEST_SNAPSHOT FROM MON$DATABASE"));
        r.folga = valor(
            *outra, QStringLiteral("SELECT MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT FROM MON$DATABASE"));
        return r;
    }

    // A new ticket typed and saved as the desk does it: post, then the commit point.
    void novoTicket(int n) {
        Table* s = m->TBServico;
        s->open();
        s->append();
        s->setValue(QStringLiteral("ENTRADAN"), n);
        s->setValue(QStringLiteral("PLACA"), QStringLiteral("SES%1").arg(n % 10000, 4, 10, QLatin1Char('0')));
        s->setValue(QStringLiteral("VEICULO"), QStringLiteral("GOL"));
        s->post();
        m->ConfirmaTransacao();
    }

    QByteArray chaveDe(const QString& tabela, const QString& coluna, qint64 numero) {
        return outra
            ->scalar(QStringLiteral("SELECT RDB$DB_KEY FROM %1 WHERE %2 = ?").arg(tabela, coluna), {numero})
            .toByteArray();
    }

private slots:
    void init() {
        m_cs = ConnectionSettings();
        m_cs.database = m_dir.filePath(QStringLiteral("s%1.fdb").arg(++m_n));
        m_cs.asyncWrites = true;
        m = std::make_unique<TModulo>(m_cs);
        outra = Database::open(m_cs, false);
        outra->commit();
    }
    void cleanup() {
        outra.reset();
        m.reset();
    }

    // Each save ends the desk's transaction: the oldest mark follows the saves instead of staying
    // where the session began.
    void commitMovesTheOldestTransaction() {
        m->TBServico->open();
        const qint64 mesa =
            m->db().scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
        Marcas antes;
        for (int i = 1; i <= 5; ++i) {
            novoTicket(i);
            // The desk reads again (its watch on the other booth), in whatever transaction it now has.
            m->db().scalar(QStringLiteral("SELECT COUNT(*) FROM TBSERVICO"));
            const Marcas agora = marcas(mesa);
            QVERIFY2(agora.maisAntigaDaMesa > 0, "the desk has no transaction to look at");
            if (i > 1) {
                QVERIFY2(agora.maisAntigaDaMesa > antes.maisAntigaDaMesa,
                         qPrintable(QStringLiteral("save %1: the desk's oldest mark stayed at %2")
                                        .arg(i)
                                        .arg(agora.maisAntigaDaMesa)));
                QVERIFY(agora.instantaneo > antes.instantaneo);
            }
            QVERIFY2(agora.folga <= 10,
                     qPrintable(QStringLiteral("oldest snapshot %1, %2 transactions behind")
                                    .arg(agora.instantaneo)
                                    .arg(agora.folga)));
            antes = agora;
        }
    }

    // A few hundred saves with the dataset open and a grid on it: a sweep meanwhile removes every
    // back version they left, and the dataset keeps its row and its rows throughout.
    void sweepWithTheDeskOpenLeavesNoBackVersions() {
        Table* s = m->TBServico;
        s->open();
        for (int i = 1; i <= 20; ++i)
            novoTicket(i);
        DatasetModel grade(s, {{QStringLiteral("PLACA"), QStringLiteral("Placa"), {}, {}, false}});
        s->first();
        s->next();
        s->next();
        const qint64 atual = s->integer(QStringLiteral("ENTRADAN"));
        const int linhas = s->windowCount();
        QSignalSpy refeita(s, &Table::layoutReset);
        for (int i = 1; i <= 300; ++i) {
            s->edit();
            s->setValue(QStringLiteral("VEICULO"), QStringLiteral("volta %1").arg(i));
            s->post();
            m->ConfirmaTransacao();
        }
        QCOMPARE(s->integer(QStringLiteral("ENTRADAN")), atual);
        QCOMPARE(grade.currentRow(), s->windowIndex());
        QCOMPARE(s->windowCount(), linhas);
        QCOMPARE(refeita.count(), 0);

        teste::ServicoMotor motor(m_cs);
        motor.varre();
        const qint64 versoes = motor.versoesAntigas(QStringLiteral("TBSERVICO"));
        QVERIFY2(versoes >= 0, qPrintable(motor.ultimaSaida()));
        QCOMPARE(versoes, 0LL);
        // The desk goes on where it was.
        s->edit();
        s->setValue(QStringLiteral("VEICULO"), QStringLiteral("depois"));
        s->post();
        m->ConfirmaTransacao();
        QCOMPARE(valor(*outra,
                       QStringLiteral("SELECT COUNT(*) FROM TBSERVICO WHERE VEICULO = 'depois' AND "
                                      "ENTRADAN = ?"),
                       {atual}),
                 1LL);
    }

    // The other booth deletes the row the desk stands on; once collected, its place holds a new row.
    // The desk's save, delete or bookmark must not reach that row.
    void freedPlaceIsNeverHit_data() {
        QTest::addColumn<QString>("acao");
        QTest::newRow("edit") << QStringLiteral("edit");
        QTest::newRow("remove") << QStringLiteral("remove");
        QTest::newRow("bookmark") << QStringLiteral("bookmark");
    }
    void freedPlaceIsNeverHit() {
        QFETCH(QString, acao);
        Table* c = m->TBCaixa;
        c->open();
        for (int i = 1; i <= 5; ++i) {
            c->append();
            c->setValue(QStringLiteral("CODIGO"), i);
            c->setValue(QStringLiteral("TOTAL"), 10 * i);
            c->post();
        }
        m->ConfirmaTransacao();
        QVERIFY(c->locate(QStringLiteral("CODIGO"), 3));
        const Table::Bookmark marca = c->bookmark();
        const QByteArray chave = chaveDe(QStringLiteral("TBCAIXA"), QStringLiteral("CODIGO"), 3);
        outra->executeImmediate(QStringLiteral("DELETE FROM TBCAIXA WHERE CODIGO = 3"));
        outra->commit();
        m->ConfirmaTransacao(); // the desk's next commit point: nothing holds the deleted row any more
        teste::ServicoMotor(m_cs).varre();
        outra->executeImmediate(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, TOTAL) VALUES (99, 990)"));
        outra->commit();
        QCOMPARE(chaveDe(QStringLiteral("TBCAIXA"), QStringLiteral("CODIGO"), 99), chave); // the same place
        outra->commit();

        if (acao == QLatin1String("bookmark")) {
            QVERIFY(!c->bookmarkValid(marca));
            c->refresh(); // the window now holds the new row in that place
            QVERIFY_THROWS_EXCEPTION(DbError, c->gotoBookmark(marca));
            QVERIFY(c->integer(QStringLiteral("CODIGO")) != 99);
        } else {
            QCOMPARE(c->integer(QStringLiteral("CODIGO")), 3);
            try {
                if (acao == QLatin1String("edit")) {
                    c->edit();
                    c->setValue(QStringLiteral("TOTAL"), 1);
                    c->post();
                } else {
                    c->remove();
                }
                QFAIL("the row the desk held is gone: nothing may be written");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("não existe mais")), qPrintable(e.message()));
            }
            m->db().rollback();
        }
        QCOMPARE(
            valor(*outra, QStringLiteral("SELECT CAST(TOTAL AS INTEGER) FROM TBCAIXA WHERE CODIGO = 99")),
            990LL);
        QCOMPARE(valor(*outra, QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), 5LL);
    }

    // The row saved again elsewhere under its number (another place in the file): the number finds it.
    void rowIsFoundByItsNumber() {
        Table* c = m->TBCaixa;
        c->open();
        for (int i = 1; i <= 3; ++i) {
            c->append();
            c->setValue(QStringLiteral("CODIGO"), i);
            c->post();
        }
        m->ConfirmaTransacao();
        QVERIFY(c->locate(QStringLiteral("CODIGO"), 2));
        const QByteArray antes = chaveDe(QStringLiteral("TBCAIXA"), QStringLiteral("CODIGO"), 2);
        outra->executeImmediate(QStringLiteral("DELETE FROM TBCAIXA WHERE CODIGO = 2"));
        outra->executeImmediate(QStringLiteral("INSERT INTO TBCAIXA (CODIGO, TOTAL) VALUES (2, 5)"));
        outra->commit();
        QVERIFY(chaveDe(QStringLiteral("TBCAIXA"), QStringLiteral("CODIGO"), 2) != antes);
        outra->commit();
        c->edit();
        c->setValue(QStringLiteral("TOTAL"), 7);
        c->post();
        m->ConfirmaTransacao();
        QCOMPARE(valor(*outra, QStringLiteral("SELECT CAST(TOTAL AS INTEGER) FROM TBCAIXA WHERE CODIGO = 2")),
                 7LL);
        c->remove();
        m->ConfirmaTransacao();
        QCOMPARE(valor(*outra, QStringLiteral("SELECT COUNT(*) FROM TBCAIXA")), 2LL);
    }

    // A query still reading at a commit point reads on to its end.
    void queryReadsOnAcrossACommit() {
        for (int i = 1; i <= 3; ++i)
            novoTicket(i);
        Query& q = *m->Query1;
        q.setSql(QStringLiteral("SELECT ENTRADAN FROM TBSERVICO ORDER BY ENTRADAN"));
        q.open();
        QList<qint64> lidos;
        while (!q.eof()) {
            lidos << q.value(0).toLongLong();
            m->ConfirmaTransacao();
            q.next();
        }
        q.close();
        QCOMPARE(lidos, (QList<qint64>{1, 2, 3}));
        QCOMPARE(m->db().openCursors(), 0);
    }
};

QTEST_MAIN(TestSessao)
#include "test_sessao.moc"
