#include "pixapi/cliente.h"
#include "pixapi/txid.h"
#include "support/instituicao.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace tarvona;
using namespace tarvona::pixapi;
using tarvona::teste::Instituicao;

Q_DECLARE_METATYPE(tarvona::pixapi::Falha)

// The client against a stand-in institution over real TLS: the exchanges, their bounds, the token's
// life and the refusals. A timer on the test's thread measures the longest time it could not fire:
// the client never holds the thread it is called from.
class TestCliente : public QObject {
    Q_OBJECT

    std::unique_ptr<Instituicao> m_inst;
    std::unique_ptr<Cliente> m_cliente;
    teste::SondaTela m_sonda;
    int m_n = 0;

    QString novoTxid() {
        return txidDe(QStringLiteral("TESTE"), ++m_n, QDateTime(QDate(2027, 1, 4), QTime(15, 30)));
    }

    Pedido pedido(qint64 centavos = 1250) {
        return {Money::fromCents(centavos), QStringLiteral("lote@example.com"),
                QStringLiteral("Estacionamento Central, entrada 7, placa ABC1D23"), 600};
    }

    // Waits for the answer of one call, the test's thread going on meanwhile.
    Resultado espera(const std::function<void(Cliente::Retorno)>& chamada, int ms = 15000) {
        std::optional<Resultado> r;
        chamada([&r](const Resultado& x) { r = x; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(r.has_value(), ms); }();
        if (!r) {
            Resultado nada;
            nada.falha = Falha::Invalida;
            nada.mensagem = QStringLiteral("sem resposta");
            return nada;
        }
        return *r;
    }
    Resultado cria(Cliente& c, const QString& txid, const Pedido& p) {
        return espera([&](Cliente::Retorno f) { c.criaCobranca(txid, p, this, f); });
    }
    Resultado consulta(Cliente& c, const QString& txid) {
        return espera([&](Cliente::Retorno f) { c.consultaCobranca(txid, this, f); });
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
        m_inst->derruba(false);
        m_inst->recusaToken(false);
        m_inst->erroServidor(0);
        m_inst->validadeToken(3600);
        m_inst->itensPorPagina(100);
        m_cliente = std::make_unique<Cliente>(m_inst->configuracao());
        m_sonda.zera();
        m_sonda.liga();
    }
    void cleanup() {
        m_sonda.para();
        m_cliente.reset();
        qInfo("Maior tempo sem o temporizador disparar: %lld ms", m_sonda.maior());
        QVERIFY2(m_sonda.maior() < teste::kTelaPresaMs, qPrintable(QString::number(m_sonda.maior())));
    }

    // Created, asked about until paid, with the payment's end-to-end id; one token for it all.
    void paidAfterSomeQueries() {
        m_inst->concluiApos(3);
        const QString txid = novoTxid();
        const int tokens = m_inst->tokens();
        const Resultado criada = cria(*m_cliente, txid, pedido());
        QVERIFY2(criada.ok(), qPrintable(criada.mensagem));
        QCOMPARE(criada.http, 201);
        QCOMPARE(criada.cobranca.situacao, Situacao::Ativa);
        QCOMPARE(criada.cobranca.valor, Money::fromCents(1250));
        QVERIFY(criada.cobranca.pixCopiaECola.startsWith(QStringLiteral("000201")));
        QVERIFY(criada.horaInstituicao.isValid());
        for (int i = 1; i < 3; ++i)
            QCOMPARE(consulta(*m_cliente, txid).cobranca.situacao, Situacao::Ativa);
        const Resultado paga = consulta(*m_cliente, txid);
        QVERIFY2(paga.ok(), qPrintable(paga.mensagem));
        QCOMPARE(paga.cobranca.situacao, Situacao::Concluida);
        QCOMPARE(paga.cobranca.pix.size(), 1);
        QCOMPARE(paga.cobranca.pix[0].endToEndId.size(), 32);
        QCOMPARE(paga.cobranca.pago(), Money::fromCents(1250));
        QCOMPARE(m_inst->tokens(), tokens + 1);
        QCOMPARE(m_inst->cobrancas() > 0, true);
    }

    // Paid with less: the answer says so, the amount paid is not the charge's.
    void paidWithAnotherAmount() {
        m_inst->concluiApos(1);
        m_inst->pagaCom(Money::fromCents(500));
        const QString txid = novoTxid();
        QVERIFY(cria(*m_cliente, txid, pedido()).ok());
        const Resultado r = consulta(*m_cliente, txid);
        QCOMPARE(r.cobranca.situacao, Situacao::Concluida);
        QCOMPARE(r.cobranca.pago(), Money::fromCents(500));
        QVERIFY(r.cobranca.pago() != r.cobranca.valor);
    }

    // Past its lifetime by the institution's own clock, though still ATIVA.
    void expired() {
        m_inst->expiraJa(true);
        m_inst->concluiApos(1);
        const QString txid = novoTxid();
        QVERIFY(cria(*m_cliente, txid, pedido()).ok());
        const Resultado r = consulta(*m_cliente, txid);
        QCOMPARE(r.cobranca.situacao, Situacao::Ativa);
        QVERIFY(r.cobranca.encerrada(r.horaInstituicao));
    }

    // Given up: the PATCH reaches the institution; the same txid cannot be created twice.
    void removedAndNeverCreatedTwice() {
        const QString txid = novoTxid();
        QVERIFY(cria(*m_cliente, txid, pedido()).ok());
        const Resultado removida =
            espera([&](Cliente::Retorno f) { m_cliente->removeCobranca(txid, this, f); });
        QVERIFY2(removida.ok(), qPrintable(removida.mensagem));
        QCOMPARE(removida.cobranca.situacao, Situacao::RemovidaPeloRecebedor);
        QCOMPARE(m_inst->situacao(txid), QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
        QCOMPARE(m_inst->pedidos(QStringLiteral("PATCH"), txid), 1);
        const int antes = m_inst->cobrancas();
        const Resultado denovo = cria(*m_cliente, txid, pedido());
        QCOMPARE(denovo.falha, Falha::Rejeitada);
        QCOMPARE(denovo.http, 400);
        QCOMPARE(m_inst->cobrancas(), antes);
        QCOMPARE(consulta(*m_cliente, novoTxid()).falha, Falha::NaoEncontrada);
    }

    // A token of one second, renewed by the client before its end, and one the institution revoked:
    // the watch goes on without a single refusal reaching it.
    void tokenExpiresDuringTheWatch() {
        m_inst->validadeToken(1);
        const QString txid = novoTxid();
        QVERIFY(cria(*m_cliente, txid, pedido()).ok());
        const int tokens = m_inst->tokens();
        QElapsedTimer t;
        t.start();
        int consultas = 0;
        while (t.elapsed() < 2500) {
            const Resultado r = consulta(*m_cliente, txid);
            QVERIFY2(r.ok(), qPrintable(r.mensagem));
            ++consultas;
            QTest::qWait(150);
        }
        QVERIFY2(m_inst->tokens() >= tokens + 2, qPrintable(QString::number(m_inst->tokens() - tokens)));
        m_inst->validadeToken(3600);
        QVERIFY(consulta(*m_cliente, txid).ok());
        m_inst->revogaTokens();
        const int recusas = m_inst->semToken();
        const Resultado r = consulta(*m_cliente, txid);
        QVERIFY2(r.ok(), qPrintable(r.mensagem));
        QCOMPARE(m_inst->semToken(), recusas + 1);
        QVERIFY(consultas > 5);
    }

    // Each way the institution fails ends in a result of ours within the bound, never a wait without
    // end and never a charge read as made.
    void failures_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<Falha>("falha");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("token refused") << "recusaToken" << Falha::Recusada << "Client secret";
        QTest::addRow("server error") << "503" << Falha::Inacessivel << "resposta 503";
        QTest::addRow("answers too late") << "lenta" << Falha::Inacessivel << "não respondeu em 3 segundos";
        QTest::addRow("drops the connection") << "derruba" << Falha::Inacessivel << "instituição";
        QTest::addRow("nobody listening") << "fechada" << Falha::Inacessivel << "recusou a conexão";
        QTest::addRow("server certificate of another CA")
            << "outraCa" << Falha::Inacessivel << "não é de uma autoridade confiável";
        QTest::addRow("client certificate of another CA")
            << "clienteEstranho" << Falha::Inacessivel << "certificado do cliente";
        QTest::addRow("key file missing") << "semChave" << Falha::Configuracao << "Chave do certificado";
    }
    void failures() {
        QFETCH(QString, modo);
        QFETCH(Falha, falha);
        QFETCH(QString, mensagem);
        Configuracao c = m_inst->configuracao();
        QTcpServer fechada;
        if (modo == QLatin1String("recusaToken"))
            m_inst->recusaToken(true);
        else if (modo == QLatin1String("503"))
            m_inst->erroServidor(503);
        else if (modo == QLatin1String("lenta"))
            m_inst->atraso(c.limite + 2000);
        else if (modo == QLatin1String("derruba"))
            m_inst->derruba(true);
        else if (modo == QLatin1String("fechada")) {
            QVERIFY(fechada.listen(QHostAddress::LocalHost, 0));
            const quint16 porta = fechada.serverPort();
            fechada.close();
            c.api.setPort(porta);
            c.token.setPort(porta);
        } else if (modo == QLatin1String("outraCa"))
            c.ca = m_inst->outraCa();
        else if (modo == QLatin1String("clienteEstranho")) {
            c.certificado = m_inst->outraCa();
            c.chave = m_inst->arquivo(QStringLiteral("outra-ca.key"));
        } else if (modo == QLatin1String("semChave"))
            c.chave = m_inst->arquivo(QStringLiteral("nada.key"));
        Cliente cliente(c);
        const QString txid = novoTxid();
        const int cobrancas = m_inst->cobrancas();
        QElapsedTimer t;
        t.start();
        const Resultado r = cria(cliente, txid, pedido());
        QCOMPARE(r.falha, falha);
        QVERIFY2(r.mensagem.contains(mensagem), qPrintable(r.mensagem));
        QVERIFY2(t.elapsed() < 2 * c.limite + 1500, qPrintable(QString::number(t.elapsed())));
        if (modo != QLatin1String("lenta"))
            QCOMPARE(m_inst->cobrancas(), cobrancas);
        m_inst->atraso(0);
    }

    // The institution refuses, at the handshake, a client that shows no certificate.
    void clientWithoutCertificateRefused() {
        QNetworkAccessManager rede;
        QNetworkRequest req(m_inst->configuracao().token);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(m_inst->configuracao().ca));
        req.setSslConfiguration(tls);
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
        const int antes = m_inst->recusadosSemCertificado(), tokens = m_inst->tokens();
        QNetworkReply* r = rede.post(req, QByteArray("grant_type=client_credentials"));
        QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 10000);
        QVERIFY(r->error() != QNetworkReply::NoError);
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        QVERIFY(m_inst->recusadosSemCertificado() > antes);
        QCOMPARE(m_inst->tokens(), tokens);
        delete r;
    }

    // Received PIX of a period, read over every page, those outside it left out.
    void periodsPixOverPages() {
        const QDateTime inicio = QDateTime::currentDateTimeUtc().addSecs(-1);
        m_inst->itensPorPagina(2);
        for (int i = 1; i <= 5; ++i)
            m_inst->recebe(novoTxid(), Money::fromCents(100 * i));
        const Resultado r = espera([&](Cliente::Retorno f) {
            m_cliente->consultaPix(inicio, QDateTime::currentDateTimeUtc().addSecs(1), this, f);
        });
        QVERIFY2(r.ok(), qPrintable(r.mensagem));
        QCOMPARE(r.pix.size(), 5);
        Money soma;
        for (const Pagamento& p : r.pix)
            soma += p.valor;
        QCOMPARE(soma, Money::fromCents(1500));
        const Resultado antes = espera([&](Cliente::Retorno f) {
            m_cliente->consultaPix(inicio.addDays(-2), inicio.addDays(-1), this, f);
        });
        QVERIFY(antes.ok());
        QVERIFY(antes.pix.isEmpty());
    }

    // An answer for a window that closed meanwhile is dropped; a client ended with calls in flight
    // ends at once.
    void answerWithoutRecipient() {
        const int atraso = 2 * teste::kTelaPresaMs;
        m_inst->atraso(atraso);
        bool chamado = false;
        {
            QObject janela;
            m_cliente->consultaCobranca(novoTxid(), &janela, [&](const Resultado&) { chamado = true; });
        }
        QTest::qWait(atraso + 500);
        QVERIFY(!chamado);
        m_cliente->consultaCobranca(novoTxid(), this, [&](const Resultado&) { chamado = true; });
        QElapsedTimer t;
        t.start();
        m_cliente.reset();
        QVERIFY2(t.elapsed() < teste::kTelaPresaMs, qPrintable(QString::number(t.elapsed())));
        QTest::qWait(atraso + 200);
        QVERIFY(!chamado);
        m_inst->atraso(0);
    }
};

QTEST_MAIN(TestCliente)
#include "test_cliente.moc"
