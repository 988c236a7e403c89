#include "app/principal.h"
#include "core/clock.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "data/senha.h"
#include "desk/lancamento.h"
#include "desk/lancamento_tela.h"
#include "desk/pixcobranca.h"
#include "pixapi/ajustes.h"
#include "pixapi/vigia.h"
#include "support/balcao.h"
#include "support/instituicao.h"
#include "support/pty.h"
#include "support/relogio.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tarvona;
using tarvona::teste::Instituicao;
using tarvona::ui::Prompt;

namespace {

const QString kValores = QStringLiteral(
    "INSERT INTO TBVALOR (NOME, VRHORA, VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, VRHORAFIMDESEMANA, "
    "VRHORAFIMDESEMANAFRACAO, QTDHORAINICIALFINALSEMANA, VRHORAFERIADO, VRHORAFERIADOFRACAO, "
    "QTDHORAINICIALFERIADO, TIPODIA) VALUES ('ESTACIONAMENTO CENTRAL', 5, 30, 2, 1, 8, 3, 2, 10, 4, 3, 'U')");

QWidget* foco() {
    return QApplication::focusWidget();
}

} // namespace

// A PIX exit at the desk by keys, against the stand-in institution: '*' in the cash box asks for the
// charge, its code takes the QR code's place, and what the institution says appears where the
// attendant looks. A timer on the screen's thread measures the longest time it could not fire.
class TestPixBalcao : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo;
    int m_n = 0;
    std::unique_ptr<Instituicao> m_inst;
    std::unique_ptr<data::TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    desk::TFLancamento* d = nullptr;
    std::unique_ptr<Pty> m_pty;
    teste::SondaTela m_sonda;

    // The desk with the institution set up in tarv.ini, the secret kept as the settings tab keeps it.
    void abre() {
        const QString pasta = m_dir.filePath(QString::number(++m_n));
        m_pty = std::make_unique<Pty>();
        d = teste::abreBalcao(
            m_modelo, pasta,
            {kValores, QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, "
                                      "ESPECIE, CONVENIO, DATAENTRADA, HORAENTRADA) VALUES (1, "
                                      "'ABC1D23', 'GOL', 'P', 'H', 'Particular', '2026-12-14', "
                                      "'08:00:30')")},
            m_pty->path(), m, m_servicos, m_principal);
        QVERIFY(d);
        const pixapi::Configuracao c = m_inst->configuracao();
        data::IniFile ini(data::iniPath(pasta));
        ini.write(QStringLiteral("Pix"), QStringLiteral("Chave"), QStringLiteral("lote@example.com"));
        ini.write(QStringLiteral("Pix"), QStringLiteral("Nome"), QStringLiteral("ESTACIONAMENTO CENTRAL"));
        ini.write(QStringLiteral("Pix"), QStringLiteral("Cidade"), QStringLiteral("SAO PAULO"));
        const QString s = pixapi::kSecao;
        ini.write(s, QLatin1String(pixapi::kEndereco), c.api.toString());
        ini.write(s, QLatin1String(pixapi::kEnderecoToken), c.token.toString());
        ini.write(s, QLatin1String(pixapi::kClienteId), c.clienteId);
        ini.write(s, QLatin1String(pixapi::kCertificado), c.certificado);
        ini.write(s, QLatin1String(pixapi::kChaveCertificado), c.chave);
        ini.write(s, QLatin1String(pixapi::kCa), c.ca);
        ini.write(s, QLatin1String(pixapi::kIntervalo), QStringLiteral("1"));
        data::storeSecret(pasta, pixapi::segredo(), c.segredo);
        m_servicos->carregaEstacao();
        QCOMPARE(desk::ligaCobrancaPix(*m_servicos, m_principal.get()), QString());
        QVERIFY(m_servicos->vigiaPix());
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }

    // The exit by keys: F5, Sim; then the cash box, where '*' corrects how it was paid.
    void fecha() {
        QVERIFY(m->TBServico->locate(QStringLiteral("ENTRADAN"), 1));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        QTest::keyClick(foco(), Qt::Key_F5);
        d->tela().EditDinheiro->setFocus(Qt::TabFocusReason);
        QCOMPARE(foco(), d->tela().EditDinheiro);
    }

    QString marca() const { return d->tela().LBFormaPagamento->text(); }

private slots:
    void initTestCase() {
        Prompt::setTestMode(true);
        m_inst = std::make_unique<Instituicao>();
        if (!m_inst->pronta())
            QSKIP(qPrintable(m_inst->erro()));
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        teste::TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)));
        m_inst->concluiApos(0);
        m_inst->erroServidor(0);
    }
    void cleanup() {
        m_sonda.para();
        if (m) {
            const QString falhas = tools::descreve(tools::verificaBanco(m->db()));
            QVERIFY2(falhas.isEmpty(), qPrintable(falhas));
        }
        m_principal.reset();
        d = nullptr;
        m_servicos.reset();
        m.reset();
        m_pty.reset();
        teste::TestClock::reset();
        qInfo("Maior tempo sem o temporizador disparar: %lld ms", m_sonda.maior());
        QVERIFY2(m_sonda.maior() < teste::kTelaPresaMs, qPrintable(QString::number(m_sonda.maior())));
    }

    // '*' marks PIX: the charge's code on screen, then "PIX recebido" when the institution says paid,
    // the receipt confirmed; the mark no longer changes.
    void pixConfirmedAtTheDesk() {
        abre();
        fecha();
        m_sonda.liga();
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QTRY_VERIFY_WITH_TIMEOUT(marca().contains(QStringLiteral("aguardando o pagamento")), 15000);
        QVERIFY(d->tela().LBQrPix->isVisible());
        m_inst->concluiApos(1);
        QTRY_VERIFY2_WITH_TIMEOUT(marca().startsWith(QStringLiteral("PIX recebido: R$ 7,00")),
                                  qPrintable(marca()), 15000);
        QVERIFY2(marca().contains(QStringLiteral("O carro pode sair")), qPrintable(marca()));
        QVERIFY(!d->tela().LBQrPix->isVisible());
        QCOMPARE(m->db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE FORMA = 'P' AND "
                                            "ENDTOENDID IS NOT NULL AND DATACONFIRMACAO IS NOT NULL"))
                     .toLongLong(),
                 1LL);
        m_sonda.para();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QVERIFY2(Prompt::asked().last().text.contains(QStringLiteral("já foi confirmado")),
                 qPrintable(Prompt::asked().last().text));
        QCOMPARE(m->db().scalar(QStringLiteral("SELECT FORMA FROM TBRECEBIMENTOS")).toString(),
                 QStringLiteral("P"));
    }

    // The institution down: at once the static code and "PIX não confirmado"; '*' again takes cash.
    void institutionDownShowsTheStaticCode() {
        m_inst->erroServidor(503);
        abre();
        fecha();
        m_sonda.liga();
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QTRY_VERIFY_WITH_TIMEOUT(marca().startsWith(QStringLiteral("PIX não confirmado")), 15000);
        QVERIFY(d->tela().LBQrPix->isVisible());
        QVERIFY(m->db().scalar(QStringLiteral("SELECT ENDTOENDID FROM TBRECEBIMENTOS")).isNull());
        QTest::keyClick(foco(), Qt::Key_Asterisk);
        QTRY_VERIFY_WITH_TIMEOUT(!marca().startsWith(QStringLiteral("Cancelando")), 15000);
        QVERIFY(m->db().scalar(QStringLiteral("SELECT FORMA FROM TBRECEBIMENTOS")).isNull());
        QVERIFY(!d->tela().LBQrPix->isVisible());
    }
};

QTEST_MAIN(TestPixBalcao)
#include "test_pix_balcao.moc"
