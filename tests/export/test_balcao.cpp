#include "app/principal.h"
#include "core/clock.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "desk/lancamento.h"
#include "export/destino.h"
#include "export/proxy.h"
#include "export/registros.h"
#include "export/smbd.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/relogio.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace tarvona;
using tarvona::desk::TFLancamento;
using tarvona::ui::Prompt;
using teste::Arvore;
using teste::arvore;
using teste::mensagens;
using teste::Proxy;
using teste::TestClock;

namespace {

// A failure box starts with this text, then a carriage return and the cause.
const QString kErro = QStringLiteral("Erro ao exportar cupom para Vornex, verifique");
const QString kSucesso = QStringLiteral("Cupom exportado para Vornex com sucesso");
// The exact bytes expected for ticket 1234 at 12,50 with store 01 and terminal 002. Amounts use a
// decimal comma, the same character that separates the fields, so a reader has to go by column
// positions and the padding is part of the format.
const QByteArray kRegistros =
    "C,01 ,1234      ,0         ,          12,50,              0,          12,50,002\r\n"
    "P,01 ,1234      ,001           ,             1,         12,50,             0,002\r\n";

// A row with exit date, exit time and total filled in. Tickets made here differ in ENTRADAN and
// TOTAL alone. The total is placed in the SQL as it stands, so it needs a decimal point.
QString fechado(qint64 entrada, const QString& total) {
    return QStringLiteral(
               "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
               "HORAENTRADA, DATASAIDA, HORASAIDA, TOTAL) VALUES (%1, 'ABC1234', 'GOL', 'P', 'H', "
               "'Particular', '2026-12-14', '08:00:30', '2026-12-14', '10:05:00', %2)")
        .arg(entrada)
        .arg(total);
}

// Replaces what the file held before; true when all the bytes were accepted.
bool grava(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

using Ajustes = QList<QPair<QString, QString>>;

} // namespace

class TestBalcaoExporta : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_modelo, m_pasta;
    // Numbers the data folders, so that no test opens one used by an earlier test.
    int m_n = 0;
    // These three are released in the reverse of this order: the window first, then the services,
    // then the data module. cleanup() follows it explicitly.
    std::unique_ptr<data::TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    // Not owned here; cleanup() clears it once the main window has been released.
    TFLancamento* d = nullptr;
    std::unique_ptr<teste::Smbd> m_smbd;

    // The program started on a fresh data folder with these tickets and Vornex settings, every ticket
    // listed, `entrada` current.
    void abre(const QStringList& linhas, const Ajustes& vornex, qint64 entrada = 1234) {
        m_pasta = m_dir.filePath(QString::number(++m_n));
        d = teste::abreBalcao(m_modelo, m_pasta, linhas,
                              QStringLiteral("file:") + QDir(m_pasta).filePath("cupons.txt"), m, m_servicos,
                              m_principal);
        QVERIFY(d);
        data::IniFile ini(data::iniPath(m_pasta));
        for (const auto& [chave, valor] : vornex)
            ini.write(QStringLiteral("Vornex"), chave, valor);
        m_servicos->carregaEstacao();
        d->setRadioGroup2Index(1);
        QVERIFY(d->executa([this] { d->RadioGroup2Click(); }));
        if (!linhas.isEmpty())
            QVERIFY(m->TBServico->locate(QStringLiteral("ENTRADAN"), entrada));
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
    }
    Ajustes compartilhamento() const {
        return {{"CaixaVornexNome", "127.0.0.1"},
                {"CaixaVornexDrive", "k"},
                {"CaixaVornexCaminho", "mov\\recep"},
                {"CaixaVornexLoja", "01"},
                {"CaixaVornexTerminal", "002"},
                {"CaixaVornexPorta", QString::number(m_smbd->porta() ? m_smbd->porta() : 445)},
                {"CaixaVornexCredenciais", m_smbd->credenciais()},
                {"CaixaVornexLimite", "20"}};
    }
    QString recepcao() const { return m_smbd->compartilhamento() + QStringLiteral("/MOV/RECEP"); }
    void precisaSmbd() {
        if (!m_smbd->ok())
            QSKIP(qPrintable(QStringLiteral("sem servidor SMB: ") + m_smbd->motivo()));
    }
    // F6 with the answers for the boxes it shows (the outcome's OK by default).
    void f6(const QList<Prompt::Answer>& respostas = {Prompt::Answer::Ok}) {
        for (Prompt::Answer r : respostas)
            Prompt::queueAnswer(r);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_F6);
    }
    QString barra() const { return m_principal->statusBar()->currentMessage(); }
    QStringList exportacoes() {
        return m->db().column(
            QStringLiteral("SELECT ENTRADAN || ' ' || ARQUIVO || COALESCE(' ' || PENDENTE, '') FROM "
                           "TBEXPORTACAO ORDER BY MOMENTO"));
    }

private slots:
    void initTestCase() {
        // Wall-clock work file ages across a daylight-saving change.
        qputenv("TZ", "America/New_York");
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
        // The program's working folder must receive nothing.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("corrente"))));
        QVERIFY(QDir::setCurrent(m_dir.filePath(QStringLiteral("corrente"))));
        m_smbd = std::make_unique<teste::Smbd>();
    }
    void cleanupTestCase() {
        m_smbd->para();
        QCOMPARE(m_smbd->processos(), QList<qint64>());
        QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)));
        if (m_smbd->ok()) {
            QDir(m_smbd->compartilhamento()).removeRecursively();
            QDir().mkpath(recepcao());
        }
    }
    void cleanup() {
        m_principal.reset();
        d = nullptr;
        m_servicos.reset();
        m.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    void f6OnAClosedTicketDeliversItToTheShare() {
        precisaSmbd();
        abre({fechado(1234, "12.50"), fechado(1235, "3")}, compartilhamento());
        f6();
        QCOMPARE(mensagens(), QStringList{kSucesso});
        const QString est = QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100510.est");
        QCOMPARE(arvore(recepcao()), (Arvore{{est, kRegistros}}));
        // The work file, under the data folder in a folder of its own, holds the same bytes.
        QCOMPARE(arvore(exportacao::pastaTrabalho(m_pasta)),
                 (Arvore{{"Mov_Pdv_Esc_20261214100510.txt", kRegistros}}));
        QCOMPARE(QDir(m_pasta).entryList({QStringLiteral("Mov_Pdv_Esc*")}, QDir::Files), QStringList());
        QCOMPARE(exportacoes(), QStringList{QStringLiteral("1234 ") + est});
        QCOMPARE(m->db().scalar(QStringLiteral("SELECT MOMENTO FROM TBEXPORTACAO")).toDateTime(),
                 QDateTime(QDate(2026, 12, 14), QTime(10, 5, 10)));
        QCOMPARE(barra(), QString());

        // Exported before: asked first; Não does nothing.
        Prompt::clear();
        f6({Prompt::Answer::No});
        QCOMPARE(mensagens(),
                 QStringList{QStringLiteral("Este cupom já foi exportado para Vornex em 14/12/2026 "
                                            "10:05:10.\rDeseja exportar novamente?")});
        QCOMPARE(arvore(recepcao()).size(), 1);

        // Sim within the same second: the point-of-sale system's file (here already read) stays.
        QVERIFY(grava(recepcao() + '/' + est, "lido pelo PDV\r\n"));
        Prompt::clear();
        f6({Prompt::Answer::Yes, Prompt::Answer::Ok});
        QCOMPARE(mensagens().last(), kErro + QStringLiteral("\rTerminal002_Mov_Pdv_Esc_20261214100510.est já "
                                                            "existe: este cupom foi exportado neste mesmo "
                                                            "segundo"));
        QVERIFY2(barra().contains(QStringLiteral("já existe")), qPrintable(barra()));
        QCOMPARE(arvore(recepcao()), (Arvore{{est, "lido pelo PDV\r\n"}}));
        QCOMPARE(exportacoes().size(), 1);

        // A second later: a second pick-up file.
        TestClock::advanceSeconds(1);
        Prompt::clear();
        f6({Prompt::Answer::Yes, Prompt::Answer::Ok});
        QCOMPARE(mensagens().last(), kSucesso);
        QCOMPARE(arvore(recepcao()).value(QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100511.est")),
                 kRegistros);
        QCOMPARE(exportacoes().size(), 2);
        QCOMPARE(barra(), QString());

        // Another ticket was never exported: no question.
        QVERIFY(m->TBServico->locate(QStringLiteral("ENTRADAN"), 1235));
        TestClock::advanceSeconds(1);
        Prompt::clear();
        f6();
        QCOMPARE(mensagens(), QStringList{kSucesso});
    }

    // With a fault between the desk and the share, the share ends with one file for the sale and the
    // record says so: a failure whose outcome is unknown is decided on the share, at once or at the
    // ticket's next F6, and nothing is sent twice.
    void faultsEndWithOneFilePerSale_data() {
        QTest::addColumn<int>("acao");
        QTest::addColumn<int>("comando");
        QTest::addColumn<bool>("caiDepois");
        QTest::addColumn<QString>("caixa");        // the first F6's box starts so
        QTest::addColumn<QStringList>("arquivos"); // then in the pick-up folder
        QTest::addColumn<QStringList>("registro"); // then in the log: entry, file, pending mark

        const QString est = QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100510.est");
        const QString tmp = exportacao::arquivoTemporario(est);
        const QString semResposta = kErro + QStringLiteral("\rO computador 127.0.0.1 não respondeu em 2 s");
        const QString caiu = kErro + QStringLiteral("\rA conexão com o computador 127.0.0.1 caiu");
        QTest::addRow("rename done, its reply lost")
            << int(Proxy::Acao::SemResposta) << int(Proxy::kSetInfo) << false << kSucesso << QStringList{est}
            << QStringList{"1234 " + est};
        QTest::addRow("rename done, its reply lost, then the computer is gone")
            << int(Proxy::Acao::SemResposta) << int(Proxy::kSetInfo) << true << semResposta
            << QStringList{est} << QStringList{"1234 " + est + " S"};
        QTest::addRow("write done, its reply lost") << int(Proxy::Acao::SemResposta) << int(Proxy::kWrite)
                                                    << false << semResposta << QStringList{} << QStringList{};
        QTest::addRow("connection cut while writing") << int(Proxy::Acao::Corta) << int(Proxy::kWrite)
                                                      << false << caiu << QStringList{} << QStringList{};
        QTest::addRow("connection cut while writing, then the computer is gone")
            << int(Proxy::Acao::Corta) << int(Proxy::kWrite) << true << caiu << QStringList{tmp}
            << QStringList{"1234 " + est + " S"};
    }
    void faultsEndWithOneFilePerSale() {
        QFETCH(int, acao);
        QFETCH(int, comando);
        QFETCH(bool, caiDepois);
        QFETCH(QString, caixa);
        QFETCH(QStringList, arquivos);
        QFETCH(QStringList, registro);
        precisaSmbd();
        Proxy proxy(m_smbd->porta());
        QVERIFY(proxy.porta() > 0);
        Ajustes ajustes = compartilhamento();
        ajustes << QPair<QString, QString>{"CaixaVornexPorta", QString::number(proxy.porta())}
                << QPair<QString, QString>{"CaixaVornexLimite", "2"};
        abre({fechado(1234, "12.50")}, ajustes);
        proxy.arma({Proxy::Acao(acao), quint16(comando), 1, 0, caiDepois});
        f6();
        QVERIFY(proxy.disparou());
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(caixa), qPrintable(mensagens().first()));
        QCOMPARE(QDir(recepcao()).entryList(QDir::Files), arquivos);
        QCOMPARE(exportacoes(), registro);
        if (caixa == kSucesso)
            QVERIFY2(barra().contains(QStringLiteral("conferido na pasta")), qPrintable(barra()));

        const bool pendente = !registro.isEmpty() && registro.first().endsWith(QLatin1String(" S"));
        if (pendente) {
            // Still gone: nothing is decided, nothing sent.
            Prompt::clear();
            f6();
            QCOMPARE(mensagens().size(), 1);
            QVERIFY2(
                mensagens().first().startsWith(
                    kErro + QStringLiteral("\rA exportação anterior deste cupom (") +
                    registro.first().mid(5).chopped(2) +
                    QStringLiteral(") não pôde ser conferida: a conexão com o computador 127.0.0.1 caiu")),
                qPrintable(mensagens().first()));
            QCOMPARE(QDir(recepcao()).entryList(QDir::Files), arquivos);
            QCOMPARE(exportacoes(), registro);
        }

        // The computer back, a second later: F6 again.
        proxy.arma({});
        TestClock::advanceSeconds(1);
        Prompt::clear();
        const bool exportado = !registro.isEmpty() && !pendente;
        f6({exportado ? Prompt::Answer::No : Prompt::Answer::Ok});
        QCOMPARE(mensagens(),
                 QStringList{exportado ? QStringLiteral("Este cupom já foi exportado para Vornex em "
                                                        "14/12/2026 10:05:10.\rDeseja exportar novamente?")
                                       : kSucesso});
        const QStringList fim = QDir(recepcao()).entryList(QDir::Files);
        QCOMPARE(fim.size(), 1);
        QCOMPARE(arvore(recepcao()).first(), kRegistros);
        QCOMPARE(exportacoes(), QStringList{QStringLiteral("1234 ") + fim.first()});
        // The first file, when it had arrived; otherwise the second F6's.
        QCOMPARE(fim.first(), arquivos.contains(QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100510.est"))
                                  ? QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100510.est")
                                  : QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100511.est"));
    }

    // Delivered, then the log refuses the mark: the ticket stays pending, and its next F6 finds the
    // file on the share and records it instead of sending a second one.
    void failedRecordAfterDeliveryIsSettledOnTheShare() {
        precisaSmbd();
        abre({fechado(1234, "12.50")}, compartilhamento());
        m_servicos->comando([this] {
            m->db().executeImmediate(QStringLiteral("CREATE EXCEPTION E_TESTE_REGISTRO 'registro recusado'"));
        });
        m_servicos->comando([this] {
            m->db().executeImmediate(
                QStringLiteral("CREATE TRIGGER T_TESTE_REGISTRO FOR TBEXPORTACAO BEFORE UPDATE AS BEGIN IF "
                               "(RDB$GET_CONTEXT('USER_SESSION', 'RECUSA') = 'S') THEN EXCEPTION "
                               "E_TESTE_REGISTRO; END"));
        });
        const auto recusa = [this](const char* valor) {
            m->db().scalar(
                QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'RECUSA', '%1') FROM RDB$DATABASE")
                    .arg(QLatin1String(valor)));
        };
        recusa("S");
        const QString est = QStringLiteral("Terminal002_Mov_Pdv_Esc_20261214100510.est");
        f6();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(kErro + QStringLiteral("\r") + est +
                                                QStringLiteral(" foi entregue, mas gravar o registro")),
                 qPrintable(mensagens().first()));
        QVERIFY2(mensagens().first().contains(QStringLiteral("registro recusado")),
                 qPrintable(mensagens().first()));
        QCOMPARE(arvore(recepcao()), (Arvore{{est, kRegistros}}));
        QCOMPARE(exportacoes(), QStringList{"1234 " + est + " S"});

        recusa("N");
        TestClock::advanceSeconds(1);
        Prompt::clear();
        f6();
        QCOMPARE(mensagens(), QStringList{kSucesso});
        QCOMPARE(arvore(recepcao()), (Arvore{{est, kRegistros}}));
        QCOMPARE(exportacoes(), QStringList{"1234 " + est});
    }

    // A log written by an earlier version has no pending mark: its rows are delivered exports. Here it
    // comes back with a restored copy of the data folder, whose reattach completes the schema.
    void logOfAnEarlierVersionKeepsWorking() {
        QTemporaryDir pdv;
        // Delivers to a plain local folder, so this test runs without the SMB server.
        abre({fechado(1234, "12.50"), fechado(1235, "3")},
             {{"CaixaVornexPasta", pdv.path()}, {"CaixaVornexLoja", "01"}, {"CaixaVornexTerminal", "002"}});
        // Counts the column in the database's own catalogue: 1 when TBEXPORTACAO has PENDENTE, 0
        // when it does not.
        const auto pendente = [this] {
            return m->db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                       "'TBEXPORTACAO' AND RDB$FIELD_NAME = 'PENDENTE'"))
                .toLongLong();
        };
        QCOMPARE(pendente(), 1);
        m_servicos->comando(
            [this] { m->db().executeImmediate(QStringLiteral("ALTER TABLE TBEXPORTACAO DROP PENDENTE")); });
        // No column list is given, so the three values fit just because the column was dropped
        // first.
        m_servicos->comando([this] {
            m->db().executeImmediate(
                QStringLiteral("INSERT INTO TBEXPORTACAO VALUES (1234, '2026-12-13 09:00:00', "
                               "'Terminal002_Mov_Pdv_Esc_20261213090000.est')"));
        });
        QCOMPARE(pendente(), 0);
        // Detaching and attaching again is the step under test: it must bring the missing column
        // back and keep the row.
        m->religa(m->desliga());
        QCOMPARE(pendente(), 1);
        QVERIFY(m->TBServico->locate(QStringLiteral("ENTRADAN"), 1234));

        // The old row has no mark after the upgrade and has to count as delivered. The question
        // with its date proves that; a pending row would have been looked up in the folder
        // instead.
        f6({Prompt::Answer::No});
        QCOMPARE(mensagens(),
                 QStringList{QStringLiteral("Este cupom já foi exportado para Vornex em 13/12/2026 "
                                            "09:00:00.\rDeseja exportar novamente?")});
        QCOMPARE(arvore(pdv.path()), Arvore());

        QVERIFY(m->TBServico->locate(QStringLiteral("ENTRADAN"), 1235));
        Prompt::clear();
        f6();
        QCOMPARE(mensagens(), QStringList{kSucesso});
        QCOMPARE(exportacoes(), (QStringList{"1234 Terminal002_Mov_Pdv_Esc_20261213090000.est",
                                             "1235 Terminal002_Mov_Pdv_Esc_20261214100510.est"}));
    }

    void ticketStillBeingTypedIsRefused() {
        abre({fechado(1234, "12.50")}, compartilhamento());
        // F2 puts the desk into typing a new ticket, so F6 finds an unfinished one although a
        // closed ticket was current a moment before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        Prompt::clear();
        f6();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(QStringLiteral("O(s) campo(s) Placa ou Veículo")),
                 qPrintable(mensagens().first()));
        // The folder for work files does not even exist, so the refusal came before any writing.
        QVERIFY(!QFileInfo::exists(exportacao::pastaTrabalho(m_pasta)));
    }

    // Refused before anything is written: a field wider than its column would shift the rest of the
    // record; the status bar says which setting or value is wrong.
    void settingsThatCannotWorkAreRefused_data() {
        QTest::addColumn<Ajustes>("mudancas");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("culpado");
        QTest::addRow("store code of 4") << Ajustes{{"CaixaVornexLoja", "0123"}} << "12.50"
                                         << "CaixaVornexLoja";
        QTest::addRow("terminal of 4") << Ajustes{{"CaixaVornexTerminal", "0007"}} << "12.50"
                                       << "CaixaVornexTerminal";
        QTest::addRow("amount wider than its field") << Ajustes{} << "1000000000.00"
                                                     << "1.000.000.000,00";
        QTest::addRow("no share named")
            << Ajustes{{"CaixaVornexNome", ""}, {"CaixaVornexDrive", ""}} << "12.50"
            << "\"Nome computador\" e \"Drive\" do grupo Caixa Vornex (Cadastros, aba Parâmetros)";
        QTest::addRow("computer name that is not one")
            << Ajustes{{"CaixaVornexNome", "A B"}} << "12.50"
            << "campo \"Nome computador\" do grupo Caixa Vornex (Cadastros, aba Parâmetros) não é um nome";
        QTest::addRow("credentials others can read")
            << Ajustes{{"CaixaVornexCredenciais", "aberto.cred"}} << "12.50"
            << "chmod 600";
        QTest::addRow("port that is not one") << Ajustes{{"CaixaVornexPorta", "445x"}} << "12.50"
                                              << "CaixaVornexPorta";
    }
    void settingsThatCannotWorkAreRefused() {
        QFETCH(Ajustes, mudancas);
        QFETCH(QString, total);
        QFETCH(QString, culpado);
        Ajustes ajustes = compartilhamento();
        for (const auto& mudanca : mudancas)
            ajustes.append(mudanca);
        abre({fechado(1234, total)}, ajustes);
        QFile aberto(QDir(m_pasta).filePath(QStringLiteral("aberto.cred")));
        QVERIFY(aberto.open(QIODevice::WriteOnly));
        aberto.write("username = caixa\npassword = segredo\n");
        aberto.close();
        QVERIFY(aberto.setPermissions(aberto.permissions() | QFile::ReadOther | QFile::ReadGroup));
        f6();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(kErro + '\r'), qPrintable(mensagens().first()));
        QVERIFY2(mensagens().first().contains(culpado), qPrintable(mensagens().first()));
        QVERIFY2(barra().contains(culpado), qPrintable(barra()));
        // Said on the desk itself too: under a window manager it covers the main window's status line.
        QVERIFY2(d->findChild<QLabel*>("LbMensagem")->text().contains(culpado),
                 qPrintable(d->findChild<QLabel*>("LbMensagem")->text()));
        QVERIFY(!barra().contains(QStringLiteral("segredo")));
        QVERIFY(!mensagens().first().contains(QStringLiteral("segredo")));
        QVERIFY(!QFileInfo::exists(exportacao::pastaTrabalho(m_pasta)));
        if (m_smbd->ok())
            QCOMPARE(arvore(m_smbd->compartilhamento()), Arvore());
    }

    // Work files stay out of the working folder and the data folder's own files, and go after 30
    // days counted on the clock's wall time.
    void workFilesAreKeptThirtyDays() {
        TestClock::setFixed(QDateTime(QDate(2026, 11, 20), QTime(10, 5, 10)));
        QTemporaryDir pdv;
        abre({fechado(1234, "12.50")},
             {{"CaixaVornexPasta", pdv.path()}, {"CaixaVornexLoja", "01"}, {"CaixaVornexTerminal", "002"}});
        const QString trabalho = exportacao::pastaTrabalho(m_pasta);
        QVERIFY(QDir().mkpath(trabalho));
        for (const char* nome : {"Mov_Pdv_Esc_20261021100509.txt", "Mov_Pdv_Esc_20261021100510.txt",
                                 "Mov_Pdv_Esc_20250101000000.txt", "Mov_Pdv_Esc_velho.txt", "notas.txt"})
            QVERIFY(grava(QDir(trabalho).filePath(QLatin1String(nome)), "x"));
        f6();
        QCOMPARE(mensagens(), QStringList{kSucesso});
        QCOMPARE(arvore(pdv.path()), (Arvore{{"Terminal002_Mov_Pdv_Esc_20261120100510.est", kRegistros}}));
        QCOMPARE(QDir(trabalho).entryList(QDir::Files),
                 (QStringList{"Mov_Pdv_Esc_20261021100510.txt", "Mov_Pdv_Esc_20261120100510.txt",
                              "Mov_Pdv_Esc_velho.txt", "notas.txt"}));
        QCOMPARE(QDir(m_pasta).entryList({QStringLiteral("Mov_Pdv_Esc*")}, QDir::Files), QStringList());
    }
};

// Runs with a full QApplication, which the windows, focus and key presses here need.
QTEST_MAIN(TestBalcaoExporta)
#include "test_balcao.moc"
