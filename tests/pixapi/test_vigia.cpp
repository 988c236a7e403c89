#include "core/clock.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "pixapi/txid.h"
#include "pixapi/vigia.h"
#include "services/servicos.h"
#include "support/instituicao.h"
#include "support/relogio.h"
#include "verificacao.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

using namespace tarvona;
using namespace tarvona::pixapi;
using tarvona::teste::Instituicao;
using teste::TestClock;

// The charge of a receipt paid by PIX, from the desk's side: a real database, the stand-in
// institution over TLS. Each case ends with the ledger check, and a timer on the screen's thread
// measures the longest time it could not fire.
class TestVigia : public QObject {
    Q_OBJECT

    std::unique_ptr<Instituicao> m_inst;
    QTemporaryDir m_dir;
    int m_n = 0;
    QString m_pasta;
    std::unique_ptr<data::TModulo> m_modulo;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<Cliente> m_cliente;
    std::unique_ptr<Vigia> m_vigia;
    QStringList m_diario;
    teste::SondaTela m_sonda;

    // A workstation of its own per case: the stand-in outlives the cases, and a txid is its receiver's.
    Recebedor recebedor() const {
        return {QStringLiteral("lote@example.com"), QStringLiteral("LOTE CENTRAL"),
                QStringLiteral("SAO PAULO"), QStringLiteral("CAIXA-%1").arg(m_n)};
    }

    Configuracao configuracao() const {
        Configuracao c = m_inst->configuracao();
        c.intervaloMs = 150;
        return c;
    }

    void abre() {
        m_modulo = std::make_unique<data::TModulo>(data::connectionSettings(m_pasta));
        m_servicos = std::make_unique<Servicos>(*m_modulo, m_pasta);
        m_cliente = std::make_unique<Cliente>(configuracao());
        m_vigia = std::make_unique<Vigia>(*m_servicos, *m_cliente, recebedor());
        // What the watch said, shown when a case fails.
        Vigia* v = m_vigia.get();
        connect(v, &Vigia::codigoPronto, this,
                [this](qint64 c) { m_diario << QStringLiteral("código %1").arg(c); });
        connect(v, &Vigia::semInstituicao, this, [this](qint64 c, const QByteArray&, const QString& m) {
            m_diario << QStringLiteral("sem instituição %1: %2").arg(c).arg(m);
        });
        connect(v, &Vigia::encerrada, this, [this](qint64 c, const QString& m) {
            m_diario << QStringLiteral("encerrada %1: %2").arg(c).arg(m);
        });
        connect(v, &Vigia::aviso, this, [this](qint64 c, const QString& m) {
            m_diario << QStringLiteral("aviso %1: %2").arg(c).arg(m);
        });
    }
    // The screen's thread measured from here: what the case does with the charge, not its set-up.
    void mede() { m_sonda.zera(); }
    void fecha() {
        m_vigia.reset();
        m_cliente.reset();
        m_servicos.reset();
        m_modulo.reset();
    }

    // A closed private ticket and its receipt, paid by PIX, with the txid stored in the same commit.
    QString recebimentoPix(qint64 codigo, const QString& valor = QStringLiteral("12.50")) {
        const QString txid = m_vigia->txidPara(codigo, m_servicos->agora());
        m_servicos->comando([&] {
            data::Database& db = m_modulo->db();
            db.executeImmediate(
                QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, DATAENTRADA, "
                               "HORAENTRADA, DATASAIDA, HORASAIDA, TOTAL) VALUES (%1, 'ABC1D%1', "
                               "'GOL', 'P', CURRENT_DATE, '08:00:00', CURRENT_DATE, '09:00:00', %2)")
                    .arg(codigo)
                    .arg(valor));
            db.executeImmediate(
                QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, NATUREZA, CLIENTE, "
                               "VALOR, FORMA, TXID) VALUES (%1, %1, CURRENT_DATE, 'Particular', "
                               "'Particular', %2, 'P', '%3')")
                    .arg(codigo)
                    .arg(valor, txid));
        });
        return txid;
    }

    QVector<QVariant> linha(qint64 codigo) {
        data::Statement& s = m_modulo->db().statement(
            QStringLiteral("SELECT ENDTOENDID, DATACONFIRMACAO, FORMA FROM TBRECEBIMENTOS WHERE CODIGO = ?"));
        s.bind({codigo});
        s.open();
        QVector<QVariant> row;
        s.fetch(row);
        s.closeCursor();
        return row;
    }

private slots:
    void initTestCase() {
        m_inst = std::make_unique<Instituicao>();
        if (!m_inst->pronta())
            QSKIP(qPrintable(m_inst->erro()));
    }
    void init() {
        m_inst->concluiApos(0);
        m_inst->pagaCom(std::nullopt);
        m_inst->expiraJa(false);
        m_inst->atraso(0);
        m_inst->erroServidor(0);
        m_inst->validadeToken(3600);
        m_pasta = m_dir.filePath(QString::number(++m_n));
        QDir().mkpath(m_pasta);
        abre();
        m_sonda.zera();
        m_sonda.liga();
    }
    void cleanup() {
        m_sonda.para();
        if (QTest::currentTestFailed())
            qInfo("%s", qPrintable(m_diario.join(u'\n')));
        m_diario.clear();
        if (m_modulo) {
            const QString falhas = tools::descreve(tools::verificaBanco(m_modulo->db()));
            QVERIFY2(falhas.isEmpty(), qPrintable(falhas));
        }
        fecha();
        qInfo("Maior tempo sem o temporizador disparar: %lld ms", m_sonda.maior());
        QVERIFY2(m_sonda.maior() < teste::kTelaPresaMs, qPrintable(QString::number(m_sonda.maior())));
    }

    // Paid with the receipt's amount: the code shown first, then the confirmation stored with the
    // payment's end-to-end id and the moment.
    void paidAndConfirmed() {
        m_inst->concluiApos(3);
        const QString txid = recebimentoPix(1);
        QSignalSpy codigo(m_vigia.get(), &Vigia::codigoPronto);
        QSignalSpy confirmado(m_vigia.get(), &Vigia::confirmado);
        QSignalSpy avisos(m_vigia.get(), &Vigia::aviso);
        mede();
        m_vigia->acompanha(1);
        QTRY_COMPARE_WITH_TIMEOUT(confirmado.size(), 1, 15000);
        QCOMPARE(codigo.size(), 1);
        QVERIFY(codigo[0][1].toString().startsWith(QStringLiteral("000201")));
        QCOMPARE(confirmado[0][2].value<Money>(), Money::fromCents(1250));
        const QVector<QVariant> r = linha(1);
        QCOMPARE(r[0].toString(), confirmado[0][1].toString());
        QCOMPARE(r[0].toString().size(), 32);
        QVERIFY(!r[1].isNull());
        QVERIFY(!m_vigia->acompanhando(1));
        QCOMPARE(avisos.size(), 0);
        QCOMPARE(m_inst->pedidos(QStringLiteral("PUT"), txid), 1);
        QCOMPARE(m_inst->pedidos(QStringLiteral("GET"), txid), 3);
    }

    // Paid with another amount: said, and the receipt is not marked paid.
    void anotherAmountDoesNotPay() {
        m_inst->concluiApos(1);
        m_inst->pagaCom(Money::fromCents(1000));
        recebimentoPix(1);
        QSignalSpy outro(m_vigia.get(), &Vigia::outroValor);
        mede();
        m_vigia->acompanha(1);
        QTRY_COMPARE_WITH_TIMEOUT(outro.size(), 1, 15000);
        QCOMPARE(outro[0][1].value<Money>(), Money::fromCents(1000));
        QCOMPARE(outro[0][2].value<Money>(), Money::fromCents(1250));
        QVERIFY(linha(1)[0].isNull());
        QVERIFY(linha(1)[1].isNull());
    }

    void expired() {
        m_inst->expiraJa(true);
        m_inst->concluiApos(1);
        recebimentoPix(1);
        QSignalSpy fim(m_vigia.get(), &Vigia::encerrada);
        mede();
        m_vigia->acompanha(1);
        QTRY_COMPARE_WITH_TIMEOUT(fim.size(), 1, 15000);
        QVERIFY2(fim[0][1].toString().contains(QStringLiteral("expirou")), qPrintable(fim[0][1].toString()));
        QVERIFY(linha(1)[0].isNull());
    }

    // Given up (the customer pays cash): the institution sees the PATCH and the watch stops.
    void givenUp() {
        const QString txid = recebimentoPix(1);
        QSignalSpy codigo(m_vigia.get(), &Vigia::codigoPronto);
        QSignalSpy removida(m_vigia.get(), &Vigia::removida);
        mede();
        m_vigia->acompanha(1);
        QTRY_COMPARE_WITH_TIMEOUT(codigo.size(), 1, 15000);
        m_vigia->desiste(1);
        QTRY_COMPARE_WITH_TIMEOUT(removida.size(), 1, 15000);
        QCOMPARE(removida[0][1].toString(), QString());
        QCOMPARE(m_inst->pedidos(QStringLiteral("PATCH"), txid), 1);
        QCOMPARE(m_inst->situacao(txid), QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
        QVERIFY(!m_vigia->acompanhando(1));
        const int consultas = m_inst->pedidos(QStringLiteral("GET"), txid);
        QTest::qWait(500);
        QCOMPARE(m_inst->pedidos(QStringLiteral("GET"), txid), consultas);
    }

    // Given up at the moment it was paid: the removal is refused and the payment is taken, not lost.
    void givenUpWhenJustPaid() {
        const QString txid = recebimentoPix(1);
        QSignalSpy codigo(m_vigia.get(), &Vigia::codigoPronto);
        QSignalSpy confirmado(m_vigia.get(), &Vigia::confirmado);
        QSignalSpy removida(m_vigia.get(), &Vigia::removida);
        mede();
        m_vigia->acompanha(1);
        QTRY_COMPARE_WITH_TIMEOUT(codigo.size(), 1, 15000);
        m_inst->concluiApos(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_inst->situacao(txid), QStringLiteral("CONCLUIDA"), 15000);
        m_vigia->desiste(1);
        QTRY_COMPARE_WITH_TIMEOUT(confirmado.size(), 1, 15000);
        QCOMPARE(removida.size(), 0);
        QVERIFY(!linha(1)[0].isNull());
    }

    // The institution down: at once the static code carrying the txid's reference; later, with the
    // institution back, "Conferir PIX" confirms the receipt whose reference arrived with its amount,
    // and leaves the one paid with another amount.
    void institutionDownThenChecked() {
        m_inst->erroServidor(503);
        const QString txid = recebimentoPix(1);
        const QString outro = recebimentoPix(2, QStringLiteral("7.00"));
        QSignalSpy sem(m_vigia.get(), &Vigia::semInstituicao);
        QElapsedTimer t;
        t.start();
        mede();
        m_vigia->acompanha(1);
        m_vigia->acompanha(2);
        QTRY_COMPARE_WITH_TIMEOUT(sem.size(), 2, 15000);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        const QByteArray estatico = sem[0][1].toByteArray();
        QVERIFY2(estatico.contains("0525" + referenciaEstatica(txid).toLatin1()), estatico.constData());
        QVERIFY(estatico.contains("540512.50"));
        QVERIFY(sem[0][2].toString().contains(QStringLiteral("503")));
        QVERIFY(!m_vigia->acompanhando(1));

        m_inst->erroServidor(0);
        m_inst->recebe(referenciaEstatica(txid), Money::fromCents(1250));
        m_inst->recebe(referenciaEstatica(outro), Money::fromCents(500));
        m_inst->recebe(QString(), Money::fromCents(300)); // a PIX to the key without any reference
        QSignalSpy conferido(m_vigia.get(), &Vigia::conferido);
        m_vigia->confere(QDate::currentDate());
        QTRY_COMPARE_WITH_TIMEOUT(conferido.size(), 1, 15000);
        QCOMPARE(conferido[0][0].toInt(), 1);
        const QStringList avisos = conferido[0][1].toStringList();
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].contains(QStringLiteral("R$ 7,00")), qPrintable(avisos[0]));
        QVERIFY(!linha(1)[0].isNull());
        QVERIFY(linha(2)[0].isNull());
        // A second look confirms nothing twice.
        m_vigia->confere(QDate::currentDate());
        QTRY_COMPARE_WITH_TIMEOUT(conferido.size(), 2, 15000);
        QCOMPARE(conferido[1][0].toInt(), 0);
    }

    // The desk killed after its PUT reached the institution and before the answer came back; started
    // again, it finds the pending charge, asks for it (one charge only) and confirms it.
    void killedBetweenPutAndAnswer() {
        fecha();
        {
            // The ticket and its receipt, made before the desk that is killed starts.
            data::TModulo m(data::connectionSettings(m_pasta));
            m.comando([&] {
                m.db().executeImmediate(
                    QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, DATAENTRADA, "
                                   "DATASAIDA, TOTAL) VALUES "
                                   "(1, 'ABC1D23', 'GOL', 'P', CURRENT_DATE, CURRENT_DATE, 12.50)"));
                m.db().executeImmediate(QStringLiteral("INSERT INTO TBRECEBIMENTOS (CODIGO, ENTRADAN, DATA, "
                                                       "NATUREZA, CLIENTE, VALOR) VALUES (1, 1, "
                                                       "CURRENT_DATE, 'Particular', 'Particular', 12.50)"));
            });
        }
        const Configuracao c = configuracao();
        m_inst->atraso(60000);
        const int cobrancas = m_inst->cobrancas();
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVONA_TESTE_SEGREDO"), c.segredo);
        filho.setProcessEnvironment(env);
        filho.start(QStringLiteral(PIX_FILHO), {m_pasta, c.api.toString(), c.token.toString(), c.clienteId,
                                                c.certificado, c.chave, c.ca, QStringLiteral("1")});
        QVERIFY(filho.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(filho.canReadLine(), 15000);
        const QString txid = QString::fromLatin1(filho.readLine()).trimmed();
        QVERIFY2(txidValido(txid), qPrintable(txid));
        QTRY_COMPARE_WITH_TIMEOUT(m_inst->pedidos(QStringLiteral("PUT"), txid), 1, 15000);
        ::kill(pid_t(filho.processId()), SIGKILL);
        QVERIFY(filho.waitForFinished(5000));
        QCOMPARE(m_inst->cobrancas(), cobrancas + 1);

        m_inst->atraso(0);
        m_inst->concluiApos(2);
        abre();
        QSignalSpy codigo(m_vigia.get(), &Vigia::codigoPronto);
        QSignalSpy confirmado(m_vigia.get(), &Vigia::confirmado);
        mede();
        m_vigia->retomaPendentes();
        QTRY_COMPARE_WITH_TIMEOUT(confirmado.size(), 1, 15000);
        QCOMPARE(codigo.size(), 1);
        QCOMPARE(m_inst->cobrancas(), cobrancas + 1);
        QCOMPARE(m_inst->pedidos(QStringLiteral("PUT"), txid), 1);
        QVERIFY(!linha(1)[0].isNull());
    }

    // A charge left from a restart past its lifetime is not made again: "Conferir PIX" is its way.
    void resumedPastItsLifetimeMakesNoCharge() {
        TestClock::setFixed(QDateTime::currentDateTime().addSecs(-3600));
        const QString txid = recebimentoPix(1);
        TestClock::reset();
        const int cobrancas = m_inst->cobrancas();
        m_vigia->retomaPendentes();
        QVERIFY(!m_vigia->acompanhando(1));
        QTest::qWait(300);
        QCOMPARE(m_inst->cobrancas(), cobrancas);
        QCOMPARE(m_inst->pedidos(QStringLiteral("GET"), txid), 0);
    }

    // A token of one second renewed during the watch: no question fails, the payment is confirmed.
    void tokenExpiresDuringTheWatch() {
        m_inst->validadeToken(1);
        m_inst->concluiApos(14);
        recebimentoPix(1);
        const int tokens = m_inst->tokens();
        QSignalSpy confirmado(m_vigia.get(), &Vigia::confirmado);
        QSignalSpy avisos(m_vigia.get(), &Vigia::aviso);
        mede();
        m_vigia->acompanha(1);
        QTRY_COMPARE_WITH_TIMEOUT(confirmado.size(), 1, 20000);
        QVERIFY2(m_inst->tokens() >= tokens + 2, qPrintable(QString::number(m_inst->tokens() - tokens)));
        QCOMPARE(avisos.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVigia)
#include "test_vigia.moc"
