#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "data/colunas.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "desk/liquidacao.h"
#include "support/ajudantes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::desk::Liquidacao;
using teste::conta;

namespace {

const QString kValores =
    QStringLiteral("INSERT INTO TBVALOR (VRHORA, VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, TIPODIA) "
                   "VALUES (5, 30, 2, 1, 'U')");

QString ticket(int n, const QString& tipo, const QString& especie, const QString& extra = {}) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
               "HORAENTRADA) VALUES (%1, 'ABC1234', 'GOL', '%2', '%3', 'Particular', '2026-12-14', "
               "'10:00:00')%4")
        .arg(n)
        .arg(tipo, especie, extra.isEmpty() ? QString() : QStringLiteral(";") + extra);
}

QDateTime em(int dia, int hora, int minuto) {
    return QDateTime(QDate(2026, 12, dia), QTime(hora, minuto), Qt::UTC);
}

} // namespace

// Needed for Falta to be a QTest data column and to be read back by QFETCH.
Q_DECLARE_METATYPE(tarvona::desk::Liquidacao::Falta)

// The settlement without any window: the data module, its ticket dataset and one command.
class TestLiquidacao : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    // Names the next database folder. It grows at each abre, so data rows of the same test never
    // share a database.
    int m_n = 0;
    std::unique_ptr<TModulo> m;

    void abre(const QStringList& linhas, qint64 entradaN) {
        const QString pasta = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(pasta) && QFile::copy(m_modelo, databasePath(pasta)));
        m = std::make_unique<TModulo>(connectionSettings(pasta));
        for (const QString& sql : QStringList{kValores} + linhas)
            for (const QString& uma : sql.split(';'))
                m->db().executeImmediate(uma);
        m->ConfirmaTransacao();
        m->TBServico->open();
        QVERIFY(m->TBServico->locate(col::ENTRADAN, entradaN));
    }
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }

private slots:
    void initTestCase() {
        // The module lives in an inner scope so that it is destroyed, and the database file
        // released, before any test copies that file.
        const QString pasta = m_dir.filePath(QStringLiteral("modelo"));
        { TModulo criador(connectionSettings(pasta)); }
        m_modelo = databasePath(pasta);
    }
    void cleanup() { m.reset(); }

    void privateReceiptNumberedAfterTheLast() {
        abre({ticket(1, "P", "H", "UPDATE TBSERVICO SET TOTAL = 19.50"),
              "INSERT INTO TBRECEBIMENTOS (CODIGO, VALOR) VALUES (41, 1)"},
             1);
        Liquidacao l(*m);
        m->comando([&] { l.FechaParticular(em(14, 18, 30)); });
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CODIGO = 42 AND ENTRADAN = 1 AND "
                  "DATA = '2026-12-14 00:00:00' AND CLIENTE = 'Particular' AND NATUREZA = 'Particular' AND "
                  "VALOR = 19.50 AND FECHADO IS NULL"),
            1);
    }

    void agreementNeedsAClient_data() {
        QTest::addColumn<QString>("convenio");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("escolhido");
        QTest::addRow("private name") << "Particular"
                                      << "3" << false;
        QTest::addRow("placeholder of a client never chosen") << "Convenio"
                                                              << "3" << false;
        QTest::addRow("name without a client code") << "ACME"
                                                    << "NULL" << false;
        QTest::addRow("client chosen") << "ACME"
                                       << "3" << true;
    }
    void agreementNeedsAClient() {
        QFETCH(QString, convenio);
        QFETCH(QString, codigo);
        QFETCH(bool, escolhido);
        abre({ticket(1, "C", "H",
                     QStringLiteral(
                         "UPDATE TBSERVICO SET CONVENIO = '%1', CODCLIENTE = %2, DATASAIDA = '2026-12-14', "
                         "HORASAIDA = '12:00:00', VRHORA = 7, SUBTOTAL = 7, DESCONTO = 1, TOTAL = 6")
                         .arg(convenio, codigo))},
             1);
        Liquidacao l(*m);
        QCOMPARE(l.clienteEscolhido(), escolhido);
        bool recusado = false;
        try {
            m->comando([&] { l.FechaConvenio(em(14, 12, 0)); });
        } catch (const Error& e) {
            recusado = e.message() == QStringLiteral("Selecione o Cliente, antes de Fechar.");
        }
        QCOMPARE(recusado, !escolhido);
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBRECEBER R JOIN TBSERVICO S ON S.ENTRADAN = R.ENTRADAN WHERE "
                  "R.CODIGO = 1 AND R.SITUACAO IS NULL AND R.DATA = '2026-12-14' AND R.CODCLIENTE = 3 AND "
                  "R.FANTASIA = 'ACME' AND R.PLACA = S.PLACA AND R.HORASAIDA = S.HORASAIDA AND "
                  "R.VRHORA = S.VRHORA AND R.DESCONTO = S.DESCONTO AND R.TOTAL = 6"),
            escolhido ? 1 : 0);
    }

    void prepaidEntry_data() {
        QTest::addColumn<QString>("especie");
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QDateTime>("vence");
        QTest::addColumn<qint64>("total");
        QTest::addRow("3 hours at the rate") << "H"
                                             << "QTDHORA = 3" << em(14, 13, 0) << qint64(1500);
        QTest::addRow("2,5 hours at the ticket's own 4,00")
            << "H"
            << "QTDHORA = 2.5, VRHORA = 4" << em(14, 12, 30) << qint64(1000);
        QTest::addRow("2 days with a discount")
            << "D"
            << "QTDDIAS = 2, DESCONTO = 5" << em(16, 10, 0) << qint64(5500);
    }
    void prepaidEntry() {
        QFETCH(QString, especie);
        QFETCH(QString, quantidade);
        QFETCH(QDateTime, vence);
        QFETCH(qint64, total);
        abre({ticket(7, "G", especie, QStringLiteral("UPDATE TBSERVICO SET ") + quantidade)}, 7);
        Liquidacao l(*m);
        QCOMPARE(l.faltaQuantidade(), Liquidacao::Falta::Nada);
        m->comando([&] { l.EntraPago(em(14, 10, 0)); });
        QCOMPARE(l.vencimento(), vence);
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 7").value<Money>().cents(), total);
        QCOMPARE(
            conta(*m, QStringLiteral(
                          "SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 7 AND NATUREZA = 'Pré-Pago' "
                          "AND VALOR * 100 = %1")
                          .arg(total)),
            1);

        // Paid once: a second entry is refused and writes nothing.
        QVERIFY_THROWS_EXCEPTION(Error, m->comando([&] { l.EntraPago(em(14, 11, 0)); }));
        QCOMPARE(campo("SELECT TOTAL FROM TBSERVICO WHERE ENTRADAN = 7").value<Money>().cents(), total);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1);
    }

    void prepaidWithoutQuantity_data() {
        QTest::addColumn<QString>("especie");
        QTest::addColumn<Liquidacao::Falta>("falta");
        QTest::addRow("hours") << "H" << Liquidacao::Falta::Horas;
        QTest::addRow("days") << "D" << Liquidacao::Falta::Dias;
    }
    void prepaidWithoutQuantity() {
        QFETCH(QString, especie);
        QFETCH(Liquidacao::Falta, falta);
        abre({ticket(7, "G", especie)}, 7);
        Liquidacao l(*m);
        QCOMPARE(l.faltaQuantidade(), falta);
        // The missing quantity makes the entry throw, and no due moment is left behind.
        QVERIFY_THROWS_EXCEPTION(Error, m->comando([&] { l.EntraPago(em(14, 10, 0)); }));
        QVERIFY(!l.vencimento().isValid());
        // Never paid: it cannot be closed either.
        QVERIFY_THROWS_EXCEPTION(Error, m->comando([&] { l.FechaPago(em(14, 12, 0)); }));
        QVERIFY(campo("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = 7").isNull());
    }

    void prepaidClosing_data() {
        QTest::addColumn<QDateTime>("saida");
        QTest::addColumn<qint64>("renovacao");
        QTest::addRow("ten minutes past the due moment") << em(14, 13, 10) << qint64(0);
        QTest::addRow("overdue: the extra time is a new ticket") << em(14, 15, 30) << qint64(8);
    }
    void prepaidClosing() {
        QFETCH(QDateTime, saida);
        QFETCH(qint64, renovacao);
        abre({ticket(7, "G", "H", "UPDATE TBSERVICO SET QTDHORA = 3")}, 7);
        Liquidacao l(*m);
        m->comando([&] { l.EntraPago(em(14, 10, 0)); });
        qint64 nova = -1;
        m->comando([&] { nova = l.FechaPago(saida); });
        QCOMPARE(nova, renovacao);
        QCOMPARE(campo("SELECT HORASAIDA FROM TBSERVICO WHERE ENTRADAN = 7").toTime(), saida.time());
        QCOMPARE(
            conta(
                *m,
                "SELECT COUNT(*) FROM TBSERVICO WHERE ENTRADAN = 8 AND PLACA = 'ABC1234' AND VEICULO = 'GOL' "
                "AND TIPO = 'P' AND ESPECIE = 'H' AND CONVENIO = 'Particular' AND DATAENTRADA = '2026-12-14' "
                "AND HORAENTRADA = '13:00:00' AND DATASAIDA IS NULL"),
            renovacao ? 1 : 0);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBRECEBIMENTOS"), 1); // the renewal pays when it is closed
    }
};

QTEST_MAIN(TestLiquidacao)
#include "test_liquidacao.moc"
