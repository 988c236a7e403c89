#include "data/database.h"
#include "data/modulo.h"
#include "gerador.h"
#include "verificacao.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;

class TestGerador : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the files, so that the three databases sameSeedSameData() holds open together stay
    // apart.
    int m_n = 0;

    // Owns the open module, because num() still queries it after gera() has returned.
    struct Gerado {
        std::unique_ptr<data::TModulo> modulo;
        tools::GeradorResumo resumo;
        qint64 num(const char* sql) { return modulo->db().scalar(QString::fromLatin1(sql)).toLongLong(); }
        // Changes with any plate, make, type, time or amount of any ticket.
        qint64 impressao() {
            // The factor ENTRADAN makes the sum react when two tickets swap their contents.
            // COALESCE is needed because || with a NULL gives NULL, and SUM would skip the parked
            // tickets. The remainder stays below 1000003, which keeps the sum well within 64 bits.
            return num("SELECT SUM(MOD(HASH(PLACA || VEICULO || TIPO || DATAENTRADA || HORAENTRADA || "
                       "COALESCE(DATASAIDA || ' ' || HORASAIDA || ' ' || TOTAL, '-')), 1000003) * ENTRADAN) "
                       "FROM TBSERVICO");
        }
    };

    Gerado gera(uint64_t seed, qint64 tickets = 3000, int parked = 40) {
        data::ConnectionSettings cs;
        cs.database = m_dir.filePath(QStringLiteral("g%1.fdb").arg(++m_n));
        cs.asyncWrites = true;
        Gerado g{std::make_unique<data::TModulo>(cs), {}};
        tools::GeradorOpcoes o;
        o.tickets = tickets;
        o.parked = parked;
        o.clients = 7;
        o.seed = seed;
        // A fixed day makes the data independent of when the test runs. The date limits in
        // ticketsReceiptsAndReceivablesAgree() are written for it and have to move with it.
        o.today = QDate(2026, 12, 15);
        g.resumo = tools::gerarDados(g.modulo->db(), o);
        return g;
    }

private slots:
    void sameSeedSameData() {
        Gerado a = gera(5), b = gera(5), c = gera(6);
        QCOMPARE(a.impressao(), b.impressao());
        QVERIFY(a.impressao() != c.impressao());
        QCOMPARE(a.num("SELECT SUM(VALOR * CODIGO) FROM TBRECEBIMENTOS"),
                 b.num("SELECT SUM(VALOR * CODIGO) FROM TBRECEBIMENTOS"));
    }

    void ticketsReceiptsAndReceivablesAgree() {
        Gerado g = gera(1);
        QCOMPARE(g.resumo.tickets, 3000);
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBSERVICO"), 3000);
        // The newest tickets are the parked ones, with nothing charged yet.
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NULL"), 40);
        QCOMPARE(g.num("SELECT MIN(ENTRADAN) FROM TBSERVICO WHERE DATASAIDA IS NULL"), 2961);
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBSERVICO WHERE DATASAIDA IS NULL AND TOTAL IS NOT NULL"), 0);
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBSERVICO WHERE DATAENTRADA < '2016-12-15' "
                       "OR DATAENTRADA > '2026-12-15' OR DATASAIDA < DATAENTRADA"),
                 0);
        // Every closed ticket is paid once: at the desk, or billed to its client.
        QCOMPARE(
            g.num("SELECT COUNT(*) FROM TBSERVICO S WHERE DATASAIDA IS NOT NULL AND "
                  "(SELECT COUNT(*) FROM TBRECEBIMENTOS R WHERE R.ENTRADAN = S.ENTRADAN AND R.VALOR = "
                  "S.TOTAL) + "
                  "(SELECT COUNT(*) FROM TBRECEBER R WHERE R.ENTRADAN = S.ENTRADAN AND R.TOTAL = S.TOTAL "
                  " AND R.CODCLIENTE = S.CODCLIENTE) <> 1"),
            0);
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBRECEBIMENTOS"), g.resumo.receipts);
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBRECEBER"), g.resumo.receivables);
        QVERIFY(g.resumo.receipts > 2000 && g.resumo.receivables > 100);
        QVERIFY(g.num("SELECT COUNT(DISTINCT PLACA) FROM TBSERVICO") < 1000); // vehicles come back
        QCOMPARE(g.num("SELECT COUNT(DISTINCT TIPO) FROM TBSERVICO"), 3);
        // One closing for each evening with receipts to close, of exactly those receipts.
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBCAIXA"),
                 g.num("SELECT COUNT(DISTINCT CAST(DATA AS DATE)) FROM TBRECEBIMENTOS WHERE FECHADO = 'S'"));
        QVERIFY(g.num("SELECT COUNT(*) FROM TBCAIXA") > 1000);
        const QVector<tools::Violacao> v = tools::verificaBanco(g.modulo->db());
        QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));
        QCOMPARE(g.num("SELECT COUNT(*) FROM TBVALOR"), 1);
        // The indexes switched off for loading are back on.
        QCOMPARE(g.num("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1"), 0);
    }
};

QTEST_GUILESS_MAIN(TestGerador)
#include "test_gerador.moc"
