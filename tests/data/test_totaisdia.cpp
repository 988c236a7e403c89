#include "data/modulo.h"
#include "data/schema.h"
#include "data/totaisdia.h"
#include "receivables/cobranca.h"
#include "reports/arquivocontabil.h"
#include "reports/filtros.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using receivables::Situacao;

namespace {

const QDate kInicio(2025, 10, 20);
constexpr int kDias = 60;

} // namespace

namespace tarvona::reports {
bool operator==(const Totais& a, const Totais& b) {
    return a.lavador == b.lavador && a.estacionamento == b.estacionamento && a.desconto == b.desconto &&
           a.total == b.total && a.cobrado == b.cobrado && a.tickets == b.tickets;
}
char* toString(const Totais& t) {
    return qstrdup(QStringLiteral("lavador %1, estacionamento %2, desconto %3, cobrado %4, tickets %5")
                       .arg(t.lavador.cents())
                       .arg(t.estacionamento.cents())
                       .arg(t.desconto.cents())
                       .arg(t.cobrado.cents())
                       .arg(t.tickets)
                       .toUtf8()
                       .constData());
}
} // namespace tarvona::reports

namespace tarvona::receivables {
bool operator==(const Totais& a, const Totais& b) {
    return a.total == b.total && a.naoPago == b.naoPago && a.pago == b.pago;
}
char* toString(const Totais& t) {
    return qstrdup(QStringLiteral("total %1, não pago %2, pago %3")
                       .arg(t.total.cents())
                       .arg(t.naoPago.cents())
                       .arg(t.pago.cents())
                       .toUtf8()
                       .constData());
}
} // namespace tarvona::receivables

class TestTotaisDia : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_n = 0;
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Database> outra; // a second booth on the same file
    QRandomGenerator m_rng;
    int m_ticket = 0, m_cobranca = 0;

    ConnectionSettings settings() const {
        ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("db%1.fdb").arg(m_n));
        cs.asyncWrites = true;
        return cs;
    }

    int aleatorio(int ate) { return static_cast<int>(m_rng.bounded(ate)); }
    // A day of the period, or now and then none.
    QVariant dia() { return aleatorio(10) == 0 ? QVariant() : QVariant(kInicio.addDays(aleatorio(kDias))); }
    // An amount, NULL now and then.
    QVariant valor() {
        return aleatorio(6) == 0 ? QVariant() : QVariant::fromValue(Money::fromCents(aleatorio(9000)));
    }
    QVariant texto(std::initializer_list<const char*> opcoes) {
        const char* o = opcoes.begin()[aleatorio(static_cast<int>(opcoes.size()))];
        return o ? QVariant(QString::fromLatin1(o)) : QVariant();
    }
    QVariant especie() { return texto({"H", "D", nullptr, "X"}); }
    QVariant situacao() { return texto({nullptr, nullptr, "OK", "XX"}); }

    // Prepared once per booth and run again, as the desk does.
    static void executa(Database& db, const char* sql, const QVector<QVariant>& valores) {
        Statement& s = db.statement(QString::fromLatin1(sql));
        s.bind(valores);
        s.execute();
    }

    // One random write, of a ticket or of a charge: new, edited (also moved to another day, or
    // closed), or deleted. A row the other booth is writing is left alone, as the desk is told.
    void escreve(Database& db) {
        const qint64 ticket = 1 + aleatorio(m_ticket + 1), cobranca = 1 + aleatorio(m_cobranca + 1);
        try {
            switch (aleatorio(9)) {
            case 0:
            case 1:
                executa(db,
                        "INSERT INTO TBSERVICO (ENTRADAN, PLACA, TIPO, ESPECIE, DATAENTRADA, VRHORA, "
                        "VRDIARIA, VRITENS, "
                        "VRCERA, VRTERCEIRO, DESCONTO, TOTAL) VALUES (?, 'AAA0001', 'P', ?, ?, ?, ?, ?, ?, "
                        "?, ?, ?)",
                        {++m_ticket, especie(), dia(), valor(), valor(), valor(), valor(), valor(), valor(),
                         valor()});
                break;
            case 2:
                executa(db,
                        "UPDATE TBSERVICO SET DATASAIDA = DATAENTRADA + 1, ESPECIE = ?, VRHORA = ?, DESCONTO "
                        "= ?, "
                        "TOTAL = ? WHERE ENTRADAN = ?",
                        {especie(), valor(), valor(), valor(), ticket});
                break;
            case 3:
                executa(db, "UPDATE TBSERVICO SET DATAENTRADA = ?, VRITENS = ? WHERE ENTRADAN = ?",
                        {dia(), valor(), ticket});
                break;
            case 4:
                // Columns no total reads.
                executa(db, "UPDATE TBSERVICO SET PLACA = 'BBB0002' WHERE ENTRADAN = ?", {ticket});
                break;
            case 5:
                executa(db, "DELETE FROM TBSERVICO WHERE ENTRADAN = ?", {ticket});
                break;
            case 6:
                executa(
                    db,
                    "INSERT INTO TBRECEBER (CODIGO, FANTASIA, TOTAL, SITUACAO, DATA) VALUES (?, ?, ?, ?, ?)",
                    {++m_cobranca, QStringLiteral("CLIENTE %1").arg(aleatorio(3)), valor(), situacao(),
                     dia()});
                break;
            case 7:
                if (aleatorio(2))
                    executa(db, "UPDATE TBRECEBER SET SITUACAO = ? WHERE CODIGO = ?", {situacao(), cobranca});
                else
                    executa(db, "UPDATE TBRECEBER SET TOTAL = ?, DATA = ? WHERE CODIGO = ?",
                            {valor(), dia(), cobranca});
                break;
            default:
                executa(db, "DELETE FROM TBRECEBER WHERE CODIGO = ?", {cobranca});
                break;
            }
        } catch (const DbError& e) {
            if (!e.lockConflict())
                throw;
        }
    }

    static QVector<QVariant> linha(Database& db, const QString& sql) {
        Statement& s = db.statement(sql);
        s.bind({});
        s.open();
        QVector<QVariant> row;
        s.fetch(row);
        s.closeCursor();
        return row;
    }

    // The plain aggregates over the rows, as the listings select them.
    reports::Totais simples(Database& db, const QDate& de, const QDate& ate) {
        const QVector<QVariant> v =
            linha(db, QStringLiteral("SELECT %1 FROM TBSERVICO WHERE %2")
                          .arg(reports::expressoesTotais().join(QStringLiteral(", ")),
                               reports::condicao(reports::Filtro::Analitico, de, ate)));
        reports::Totais t;
        t.lavador = v.value(0).value<Money>();
        t.estacionamento = v.value(1).value<Money>();
        t.desconto = v.value(2).value<Money>();
        t.cobrado = v.value(3).value<Money>();
        t.tickets = v.value(4).toLongLong();
        t.total = t.lavador + t.estacionamento - t.desconto;
        return t;
    }

    receivables::Totais simples(Database& db, const QDate& de, const QDate& ate, Situacao s) {
        const QString cond = receivables::condicao(de, ate, s);
        auto soma = [&](const QString& extra) {
            const QVariant v =
                linha(db, QStringLiteral("SELECT SUM(TOTAL) FROM TBRECEBER WHERE %1%2").arg(cond, extra))
                    .value(0);
            return v.isNull() ? Money() : v.value<Money>();
        };
        return {soma({}), soma(QStringLiteral(" AND (SITUACAO IS NULL OR SITUACAO <> 'OK')")),
                soma(QStringLiteral(" AND SITUACAO = 'OK'"))};
    }

    // Both booths read, over random periods (some empty, some reversed, some outside the data),
    // the same totals as the plain aggregates over the rows.
    void confere(int periodos) { confere(m->db(), *outra, periodos); }
    void confere(Database& uma, Database& outra, int periodos) {
        for (int i = 0; i < periodos; ++i) {
            const QDate de = kInicio.addDays(aleatorio(kDias + 10) - 5);
            const QDate ate = aleatorio(8) == 0 ? de.addDays(-1) : de.addDays(aleatorio(kDias));
            for (Database* db : {&uma, &outra}) {
                QCOMPARE(reports::totaisEntrada(*db, de, ate), simples(*db, de, ate));
                // The PDF chart of the same period, as the window's dataset words its condition.
                const QString cond = QLatin1Char('(') +
                                     reports::condicao(reports::Filtro::Analitico, de, ate) +
                                     QLatin1Char(')');
                QCOMPARE(reports::cobradoPorDia(*db, {cond, reports::Filtro::Analitico, de, ate, {}, {}}),
                         reports::cobradoPorDia(*db, {cond, reports::Filtro::Outro, de, ate, {}, {}}));
                for (Situacao s : {Situacao::Todas, Situacao::NaoPagas, Situacao::Pagas})
                    QCOMPARE(receivables::totaliza(*db, de, ate, s), simples(*db, de, ate, s));
            }
        }
    }

private slots:
    void init() {
        ++m_n;
        m_ticket = m_cobranca = 0;
        m_rng.seed(29 + m_n);
        m = std::make_unique<TModulo>(settings());
        outra = Database::open(settings(), false);
    }
    void cleanup() {
        outra.reset();
        m.reset();
    }

    // Two booths write at random (new tickets and charges, edits and deletions of past days,
    // closings, payments), commit or roll back at random, and fold now and then while the other has
    // writes pending: the day totals always equal the plain aggregates.
    void twoBoothsWritingKeepTheTotalsExact() {
        QVERIFY(dayTotalsReady(m->db(), kTotalDia));
        QVERIFY(dayTotalsReady(m->db(), kTotalReceber));
        for (int rodada = 0; rodada < 30; ++rodada) {
            for (int i = 0; i < 40; ++i)
                escreve(aleatorio(2) ? m->db() : *outra);
            if (aleatorio(3) == 0) {
                // Folded by one booth while the other's writes are still pending.
                Database& dobra = aleatorio(2) ? m->db() : *outra;
                Database& pendente = &dobra == outra.get() ? m->db() : *outra;
                pendente.commit();
                escreve(pendente);
                escreve(pendente);
                foldDayTotals(dobra, kTotalDia);
                foldDayTotals(dobra, kTotalReceber);
            }
            if (aleatorio(5) == 0)
                m->db().rollback();
            else
                m->db().commit();
            if (aleatorio(5) == 0)
                outra->rollback();
            else
                outra->commit();
            confere(4);
        }
        // Folded at last, each day holds one row (three for charges: one per state).
        foldDayTotals(*outra, kTotalDia);
        foldDayTotals(*outra, kTotalReceber);
        outra->commit();
        QVERIFY(outra
                    ->scalar(
                        QStringLiteral("SELECT FIRST 1 DIA FROM TBTOTALDIA GROUP BY DIA HAVING COUNT(*) > 1"))
                    .isNull());
        QVERIFY(outra
                    ->scalar(QStringLiteral(
                        "SELECT FIRST 1 DIA FROM TBTOTALRECEBER GROUP BY DIA, ESTADO HAVING COUNT(*) > 1"))
                    .isNull());
        confere(20);
    }

    // A database from an older version gets its day totals at start. While another booth's
    // transaction has written the tickets and not committed, the filling waits
    // and the plain aggregates answer; a later start fills it with every ticket, those written
    // meanwhile included, and the triggers follow every write after it.
    void olderDatabaseIsFilledWithoutLosingWritesMeanwhile() {
        ConnectionSettings cs = settings();
        cs.database = m_dir.filePath(QStringLiteral("antigo%1.fdb").arg(m_n));
        auto db = Database::open(cs, true);
        createSchema(*db);
        for (int i = 0; i < 200; ++i)
            escreve(*db);
        db->commit();
        auto antigo = Database::open(cs, false);
        QVERIFY(!dayTotalsReady(*db, kTotalDia));
        confere(*db, *antigo, 5);

        // The other booth runs the older program: it has written and not committed.
        executa(*antigo, "INSERT INTO TBSERVICO (ENTRADAN, DATAENTRADA, TOTAL) VALUES (?, ?, ?)",
                {++m_ticket, kInicio, QVariant::fromValue(Money::fromCents(150))});
        executa(*antigo, "INSERT INTO TBRECEBER (CODIGO, DATA, TOTAL) VALUES (?, ?, ?)",
                {++m_cobranca, kInicio, QVariant::fromValue(Money::fromCents(250))});
        QCOMPARE(buildDayTotals(*db), QStringList{});
        QVERIFY(!dayTotalsReady(*db, kTotalDia));
        for (int i = 0; i < 30; ++i)
            escreve(*antigo);
        confere(*db, *antigo, 5);
        QCOMPARE(buildDayTotals(*db), QStringList{});
        antigo->commit();

        QCOMPARE(buildDayTotals(*db), (QStringList{QString::fromLatin1(kTotalDia.table),
                                                   QString::fromLatin1(kTotalReceber.table)}));
        confere(*db, *antigo, 10);
        // Written after the filling, through statements the other booth prepared before the
        // triggers existed.
        for (int i = 0; i < 100; ++i)
            escreve(*antigo);
        antigo->commit();
        confere(*db, *antigo, 10);
    }

    // A second start finds the totals ready and keeps them: nothing is filled twice.
    void secondStartKeepsTheTotals() {
        for (int i = 0; i < 100; ++i)
            escreve(m->db());
        m->db().commit();
        m.reset();
        m = std::make_unique<TModulo>(settings());
        confere(10);
    }
};

QTEST_GUILESS_MAIN(TestTotaisDia)
#include "test_totaisdia.moc"
