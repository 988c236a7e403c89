#include "pixapi/respostas.h"
#include "pixapi/txid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace tarvona;
using namespace tarvona::pixapi;

namespace {

const QString kTxid = QStringLiteral("TVABC1230000000042202701041530000");

QByteArray cob(const QString& status, const QString& extra = {}) {
    return QStringLiteral(R"({"calendario":{"criacao":"2027-01-04T15:30:00.000Z","expiracao":600},)"
                          R"("txid":"%1","revisao":0,"status":"%2","valor":{"original":"12.50"},)"
                          R"("chave":"lote@example.com","pixCopiaECola":"000201abc6304ABCD"%3})")
        .arg(kTxid, status, extra)
        .toUtf8();
}

const QString kPix = QStringLiteral(
    R"(,"pix":[{"endToEndId":"E12345678202701041531abcdefghijk","txid":"TVABC1230000000042202701041530000",)"
    R"("valor":"12.50","horario":"2027-01-04T15:31:10-03:00"}])");

} // namespace

// The institution's answers as the desk reads them: what holds is taken, anything else is refused
// with a reason, never read as paid.
class TestRespostas : public QObject {
    Q_OBJECT
private slots:
    void chargeRead() {
        QString erro;
        const auto ativa = leCobranca(cob(QStringLiteral("ATIVA")), kTxid, &erro);
        QVERIFY2(ativa, qPrintable(erro));
        QCOMPARE(ativa->situacao, Situacao::Ativa);
        QCOMPARE(ativa->valor, Money::fromCents(1250));
        QCOMPARE(ativa->pixCopiaECola, QStringLiteral("000201abc6304ABCD"));
        QCOMPARE(ativa->criacao, QDateTime(QDate(2027, 1, 4), QTime(15, 30), Qt::UTC));
        QVERIFY(!ativa->encerrada(QDateTime(QDate(2027, 1, 4), QTime(15, 39, 59), Qt::UTC)));
        QVERIFY(ativa->encerrada(QDateTime(QDate(2027, 1, 4), QTime(15, 40), Qt::UTC)));

        const auto paga = leCobranca(cob(QStringLiteral("CONCLUIDA"), kPix), kTxid, &erro);
        QVERIFY2(paga, qPrintable(erro));
        QCOMPARE(paga->situacao, Situacao::Concluida);
        QCOMPARE(paga->pix.size(), 1);
        QCOMPARE(paga->pix[0].endToEndId, QStringLiteral("E12345678202701041531abcdefghijk"));
        QCOMPARE(paga->pix[0].horario, QDateTime(QDate(2027, 1, 4), QTime(18, 31, 10), Qt::UTC));
        QCOMPARE(paga->pago(), Money::fromCents(1250));
        // A paid charge is over whatever the clock says; a removed one too.
        QVERIFY(!paga->encerrada(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC)));
        QVERIFY(leCobranca(cob(QStringLiteral("REMOVIDA_PELO_PSP")), kTxid, &erro)->encerrada(paga->criacao));
    }

    void chargeRefused_data() {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("motivo");
        QTest::addRow("not JSON") << QByteArray("<html>erro</html>") << "não é um objeto JSON";
        QTest::addRow("a list instead of an object") << QByteArray("[1,2]") << "não é um objeto JSON";
        QTest::addRow("unknown status") << cob(QStringLiteral("PAGA")) << "campo status";
        QTest::addRow("status of another type")
            << cob(QStringLiteral("ATIVA")).replace("\"status\":\"ATIVA\"", "\"status\":1") << "campo status";
        QTest::addRow("another charge's answer")
            << cob(QStringLiteral("ATIVA")).replace(kTxid.toUtf8(), "TVZZZ9990000000001202701041530000")
            << "outra cobrança";
        QTest::addRow("amount with a comma")
            << cob(QStringLiteral("ATIVA")).replace("\"12.50\"", "\"12,50\"") << "valor.original";
        QTest::addRow("amount as a number")
            << cob(QStringLiteral("ATIVA")).replace("\"12.50\"", "12.5") << "valor.original";
        QTest::addRow("creation without a zone")
            << cob(QStringLiteral("ATIVA")).replace("15:30:00.000Z", "15:30:00") << "calendario.criacao";
        QTest::addRow("negative lifetime")
            << cob(QStringLiteral("ATIVA")).replace("\"expiracao\":600", "\"expiracao\":-1")
            << "calendario.expiracao";
        QTest::addRow("code with a line break")
            << cob(QStringLiteral("ATIVA")).replace("abc6304", "abc\\n6304") << "pixCopiaECola";
        QTest::addRow("paid without a payment") << cob(QStringLiteral("CONCLUIDA")) << "sem nenhum PIX";
        QTest::addRow("paid with a short end-to-end id")
            << cob(QStringLiteral("CONCLUIDA"), kPix).replace("abcdefghijk", "abc") << "endToEndId";
        QTest::addRow("paid with a payment of no amount")
            << cob(QStringLiteral("CONCLUIDA"), kPix)
                   .replace("\"valor\":\"12.50\",\"horario\"", "\"horario\"")
            << "pix[0].valor";
        QTest::addRow("payments not a list")
            << cob(QStringLiteral("CONCLUIDA"), QStringLiteral(R"(,"pix":{"a":1})")) << "campo pix";
        QByteArray grande = cob(QStringLiteral("ATIVA"));
        grande.insert(1, "\"x\":\"" + QByteArray(kRespostaMax, 'a') + "\",");
        QTest::addRow("larger than the bound") << grande << "passa de 64 KB";
    }
    void chargeRefused() {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, motivo);
        QString erro;
        QVERIFY(!leCobranca(corpo, kTxid, &erro));
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
    }

    void token_data() {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<qint64>("validade"); // 0: refused
        QTest::addRow("usual") << QByteArray(
                                      R"({"access_token":"abc","token_type":"Bearer","expires_in":3600})")
                               << qint64(3600);
        QTest::addRow("type in lower case")
            << QByteArray(R"({"access_token":"abc","token_type":"bearer","expires_in":120})") << qint64(120);
        QTest::addRow("no lifetime: a short one")
            << QByteArray(R"({"access_token":"abc","token_type":"Bearer"})") << qint64(60);
        QTest::addRow("no token") << QByteArray(R"({"token_type":"Bearer","expires_in":3600})") << qint64(0);
        QTest::addRow("another kind of token")
            << QByteArray(R"({"access_token":"abc","token_type":"mac","expires_in":3600})") << qint64(0);
        QTest::addRow("lifetime as text")
            << QByteArray(R"({"access_token":"abc","token_type":"Bearer","expires_in":"3600"})") << qint64(0);
        QTest::addRow("a line break that would end the header")
            << QByteArray(R"({"access_token":"abc\r\nX-Outro: 1","token_type":"Bearer","expires_in":3600})")
            << qint64(0);
    }
    void token() {
        QFETCH(QByteArray, corpo);
        QFETCH(qint64, validade);
        QString erro;
        const auto t = leToken(corpo, &erro);
        QCOMPARE(t ? t->validade : 0, validade);
        QVERIFY(t || !erro.isEmpty());
    }

    void receivedList() {
        QString erro;
        const QByteArray pagina =
            R"({"parametros":{"inicio":"2027-01-04T03:00:00Z","fim":"2027-01-05T03:00:00Z",)"
            R"("paginacao":{"paginaAtual":0,"itensPorPagina":1,"quantidadeDePaginas":3,"quantidadeTotalDeItens":3}},)"
            R"("pix":[{"endToEndId":"E12345678202701041531abcdefghijk","valor":"7.00","horario":"2027-01-04T15:31:10Z"}]})";
        const auto l = leLista(pagina, &erro);
        QVERIFY2(l, qPrintable(erro));
        QCOMPARE(l->paginas, 3);
        QCOMPARE(l->pix.size(), 1);
        QVERIFY(l->pix[0].txid.isEmpty()); // a PIX without a charge's id
        // A static code's reference is kept; a txid of no form of ours is dropped, the payment kept.
        QCOMPARE(
            leLista(QByteArray(pagina).replace("\"valor\":\"7.00\"", "\"txid\":\"TV123\",\"valor\":\"7.00\""),
                    &erro)
                ->pix[0]
                .txid,
            QStringLiteral("TV123"));
        QVERIFY(
            leLista(QByteArray(pagina).replace("\"valor\":\"7.00\"", "\"txid\":\"***\",\"valor\":\"7.00\""),
                    &erro)
                ->pix[0]
                .txid.isEmpty());
        QVERIFY(!leLista(QByteArray(pagina).replace("\"valor\":\"7.00\"", "\"txid\":7,\"valor\":\"7.00\""),
                         &erro));
        QVERIFY(!leLista(R"({"pix":"nenhum"})", &erro));
        QVERIFY(!leLista(QByteArray(pagina).replace("\"7.00\"", "\"-7.00\""), &erro));
    }

    void amount_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("centavos"); // -1: refused
        QTest::addRow("cents") << "0.01" << qint64(1);
        QTest::addRow("usual") << "12.50" << qint64(1250);
        QTest::addRow("ten digits") << "9999999999.99" << qint64(999999999999);
        QTest::addRow("one decimal") << "12.5" << qint64(-1);
        QTest::addRow("no decimals") << "12" << qint64(-1);
        QTest::addRow("negative") << "-1.00" << qint64(-1);
        QTest::addRow("exponent") << "1e3.00" << qint64(-1);
        QTest::addRow("blank around") << " 1.00" << qint64(-1);
    }
    void amount() {
        QFETCH(QString, texto);
        QFETCH(qint64, centavos);
        const auto v = leValor(texto);
        QCOMPARE(v ? v->cents() : -1, centavos);
        if (v)
            QCOMPARE(textoValor(*v), texto);
    }

    // One txid per workstation, receipt and moment, always of the accepted form.
    void txid() {
        const QDateTime m(QDate(2027, 1, 4), QTime(15, 30, 0));
        QSet<QString> vistos;
        for (const QString& estacao :
             {QStringLiteral("CAIXA-1"), QStringLiteral("caixa-2"), QStringLiteral("Guichê ç")})
            for (const qint64 recebimento : {qint64(1), qint64(42), qint64(99999999999)})
                for (const QDateTime& momento : {m, m.addSecs(1), m.addDays(365)}) {
                    const QString t = txidDe(estacao, recebimento, momento);
                    QVERIFY2(txidValido(t), qPrintable(t));
                    vistos.insert(t);
                }
        QCOMPARE(vistos.size(), 27);
        QCOMPARE(txidDe(QStringLiteral("CAIXA-1"), 42, m), txidDe(QStringLiteral(" caixa-1 "), 42, m));
        QVERIFY(txidDe(QStringLiteral("CAIXA-1"), 0, m).isEmpty());
        QVERIFY(!txidValido(QStringLiteral("curto")));
        QVERIFY(!txidValido(QString(26, u'a') + QLatin1Char('-')));
        QVERIFY(!txidValido(QString(36, u'a')));
    }
};

QTEST_GUILESS_MAIN(TestRespostas)
#include "test_respostas.moc"
