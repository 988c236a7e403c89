#include "app/principal.h"
#include "core/clock.h"
#include "core/codepage.h"
#include "core/money.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "data/senha.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "registry/cadastro.h"
#include "registry/parametros.h"
#include "support/ajudantes.h"
#include "support/balcao.h"
#include "support/relogio.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"
#include "verificacao.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::registry::TFCadastro;
using tarvona::ui::Prompt;
using teste::conta;
using teste::mensagens;
using teste::TestClock;

namespace {

QString cliente(int codigo, const QString& nome) {
    return QStringLiteral(
               "INSERT INTO TBCLIENTE (CODCLIENTE, NOME, NOMEFANTASIA) VALUES (%1, 'Empresa %1', '%2')")
        .arg(codigo)
        .arg(nome);
}

QString receber(int codigo, int cliente, const QString& fantasia, const QString& total, bool pago) {
    return QStringLiteral(
               "INSERT INTO TBRECEBER (CODIGO, CODCLIENTE, FANTASIA, TOTAL, SITUACAO) VALUES (%1, %2, '%3', "
               "%4, %5)")
        .arg(codigo)
        .arg(cliente)
        .arg(fantasia, total, pago ? QStringLiteral("'OK'") : QStringLiteral("NULL"));
}

QWidget* foco() {
    return QApplication::focusWidget();
}

} // namespace

class TestCadastro : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made once in initTestCase() and handed to abreBalcao() for each new folder, so the cost of
    // making it is paid a single time per run.
    QString m_modelo;
    // Data folder of the running test. The paths of tarv.ini, of the password's key file and of
    // the receipt file are all worked out from it, so it has to be set before any of them is asked
    // for.
    QString m_pasta;
    // Raised before use, so the first folder is "1". The folders share one temporary directory for
    // the whole run, and the counter keeps a test from finding what an earlier one left.
    int m_n = 0;
    // The services are built on this object and the main window on the services. Members are
    // destroyed in reverse order of declaration, so these three must stay in this order.
    std::unique_ptr<TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    // Not owned here: no line of this class deletes it. cleanup() clears it right after the main
    // window goes, and the second start in newOwnerSetsEverythingHereAndClosesATicket() overwrites
    // it.
    desk::TFLancamento* d = nullptr;
    // The window deletes itself when closed, so a plain pointer would dangle. QPointer turns null
    // at that moment, which fechou() and cleanup() rely on.
    QPointer<TFCadastro> c;

    // The program on a fresh data folder holding the rows given, with the registrations open as the
    // menu opens them.
    void abre(const QStringList& linhas = {}, const QByteArray& ini = {}) {
        m_pasta = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(m_pasta));
        if (!ini.isNull()) {
            QFile f(iniPath(m_pasta));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        d = teste::abreBalcao(m_modelo, m_pasta, linhas,
                              QStringLiteral("file:") + QDir(m_pasta).filePath("cupons.txt"), m, m_servicos,
                              m_principal);
        QVERIFY(d);
        abreCadastro();
    }
    void abreCadastro() {
        c = new TFCadastro(*m_servicos, m_principal.get());
        c->setAttribute(Qt::WA_DeleteOnClose);
        connect(c, &TFCadastro::veiculosAlterados, d, [this] { d->FormShow(); });
        c->show();
        c->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c));
    }
    template <class T = QWidget> T* w(const char* nome) {
        T* x = c->findChild<T*>(QLatin1String(nome));
        if (!x)
            qFatal("sem controle %s", nome);
        return x;
    }
    QLineEdit* edit(const char* nome) { return w<QLineEdit>(nome); }
    QPushButton* botao(const char* nome) { return w<QPushButton>(nome); }
    QTabWidget* abas() { return w<QTabWidget>("PageControl1"); }
    void aba(const char* nome) {
        abas()->setCurrentWidget(w(nome));
        QApplication::processEvents();
    }
    Table& clientes() { return *m->TBCliente; }
    QVariant campo(const QString& sql) { return m->db().scalar(sql); }
    // What is committed: whatever the open transaction holds is dropped first, and the datasets
    // with it, so only after the window has nothing left pending.
    qint64 gravados(const QString& sql) {
        m->db().rollback();
        return conta(*m, sql);
    }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    // Key by key; letters outside ASCII arrive as the text of a key, as an accented key sends them.
    void digita(const QString& texto) {
        for (QChar ch : texto) {
            if (ch.unicode() < 128) {
                QTest::keyClick(foco(), ch.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(foco(), &press);
            }
        }
    }
    // Replaces an editor's text as typed by the user, then leaves it with Tab.
    void preenche(const char* nome, const QString& texto) {
        QLineEdit* e = edit(nome);
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        digita(texto);
    }
    bool navegacao(bool primeiroAnterior, bool proximoUltimo) {
        return botao("btnPrimeiro")->isEnabled() == primeiroAnterior &&
               botao("btnVoltar")->isEnabled() == primeiroAnterior &&
               botao("btnAvancar")->isEnabled() == proximoUltimo &&
               botao("btnUltimo")->isEnabled() == proximoUltimo;
    }
    bool fechou() {
        QApplication::processEvents();
        return !c || !c->isVisible();
    }
    QByteArray arquivo(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "America/Sao_Paulo");
        qunsetenv("TARVONA_DB_PASSWORD");
        Prompt::setTestMode(true);
        m_modelo = teste::criaModelo(m_dir.filePath(QStringLiteral("modelo")));
    }
    void init() {
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(9, 15, 30))); // a Wednesday
    }
    void cleanup() {
        delete c.data();
        c = nullptr;
        m_principal.reset();
        d = nullptr;
        m_servicos.reset();
        m.reset();
        TestClock::reset();
        QVERIFY2(!mensagens().join(' ').contains("Teste sem resposta"), qPrintable(mensagens().join(" | ")));
    }

    // --- Clients ------------------------------------------------------------------------------

    void opensOnTheMakesTabWithNavigationByLastCode_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<bool>("navega");
        QTest::addRow("empty register") << QStringList{} << false;
        QTest::addRow("one client, code 1") << QStringList{cliente(1, "ACME")} << false;
        QTest::addRow("clients 1 and 2") << QStringList{cliente(1, "ACME"), cliente(2, "BETA")} << true;
    }
    void opensOnTheMakesTabWithNavigationByLastCode() {
        QFETCH(QStringList, linhas);
        QFETCH(bool, navega);
        abre(linhas);
        QCOMPARE(c->objectName(), QStringLiteral("FCadastro"));
        QCOMPARE(c->windowTitle(), QStringLiteral("CADASTROS"));
        QCOMPARE(abas()->currentWidget(), w("TabVeiculos"));
        QStringList titulos;
        for (int i = 0; i < abas()->count(); ++i)
            titulos << abas()->tabText(i);
        QCOMPARE(titulos, (QStringList{"Convênios", "Valores", "Impressão", "Mensagens", "Parâmetros",
                                       "Avançado", "Tabela de Veículos", "Mensalistas"}));
        QVERIFY(navegacao(navega, navega));
        QVERIFY(!botao("btngravar")->isEnabled() && !botao("btncancelar")->isEnabled());
        QVERIFY(botao("btnnovo")->isEnabled() && botao("btnexcluir")->isEnabled());
        QCOMPARE(edit("EditCliCodigo")->text(),
                 linhas.isEmpty() ? QString() : QString::number(linhas.size()));
    }

    void newClientCodes_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("apaga"); // a client deleted first, by code
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QDate>("dia");
        const QDate hoje(2026, 12, 16);
        QTest::addRow("first of an empty register") << QStringList{} << QString() << 1 << hoje;
        QTest::addRow("after 1, 2 and 5")
            << QStringList{cliente(1, "A"), cliente(2, "B"), cliente(5, "E")} << QString() << 6 << hoje;
        QStringList cinco;
        for (int i = 1; i <= 5; ++i)
            cinco << cliente(i, QStringLiteral("C%1").arg(i));
        QTest::addRow("1 to 5, client 3 deleted") << cinco << QStringLiteral("3") << 6 << hoje;
        // The clocks went forward at midnight: the day has no 00:00 here.
        QTest::addRow("a day without a local midnight")
            << QStringList{} << QString() << 1 << QDate(2018, 11, 4);
    }
    void newClientCodes() {
        QFETCH(QStringList, linhas);
        QFETCH(QString, apaga);
        QFETCH(int, codigo);
        QFETCH(QDate, dia);
        TestClock::setFixed(QDateTime(dia, QTime(9, 15, 30)));
        abre(linhas);
        if (!apaga.isEmpty()) {
            aba("TabConvenios");
            QVERIFY(clientes().locate("CODCLIENTE", apaga.toDouble()));
            Prompt::queueAnswer(Prompt::Answer::Yes);
            botao("btnexcluir")->click();
            QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE WHERE CODCLIENTE = " + apaga), 0);
            Prompt::clear();
        }
        // Insert on another tab starts the client on "Convênios", in "Nome Oficial".
        aba("TabValores");
        edit("EditVrHora")->setFocus();
        tecla(Qt::Key_Insert);
        QCOMPARE(abas()->currentWidget(), w("TabConvenios"));
        QCOMPARE(clientes().state(), DsState::Insert);
        QCOMPARE(edit("EditCliCodigo")->text(), QString::number(codigo));
        QCOMPARE(edit("EditCliData")->text(), dia.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(foco(), edit("EditCliNomeOficial"));
        QVERIFY(botao("btngravar")->isEnabled() && botao("btncancelar")->isEnabled());
        QVERIFY(navegacao(codigo > 1, codigo > 1));

        digita("Nova Empresa Ltda");
        tecla(Qt::Key_Return); // Enter moves on to "Nome"
        QCOMPARE(foco(), edit("EditCliNome"));
        digita("NOVA");
        tecla(Qt::Key_F2);
        QCOMPARE(clientes().state(), DsState::Browse);
        QVERIFY(!botao("btngravar")->isEnabled());
        QVERIFY(Prompt::asked().isEmpty());
        QCOMPARE(
            gravados(QStringLiteral("SELECT COUNT(*) FROM TBCLIENTE WHERE CODCLIENTE = %1 AND NOMEFANTASIA = "
                                    "'NOVA' AND NOME = 'Nova Empresa Ltda' AND DATA = '%2 00:00:00'")
                         .arg(codigo)
                         .arg(dia.toString(Qt::ISODate))),
            1);
    }

    // Starting from client 3 the position goes Home 1, PageDown 2, 3 and 3 again, PageUp 2, 1 and
    // 1 again, End 3, and the first button 1. Going past either end stays on the last record
    // reached and says nothing.
    void navigationButtonsAndKeys() {
        abre({cliente(1, "A"), cliente(2, "B"), cliente(3, "C")});
        aba("TabMensagens"); // the keys act on the clients from any tab
        w("MemoComentario1")->setFocus();
        // The focus ends on a button on purpose. In a memo PageUp moves within the text, as
        // multiLineTextsKeepEnter() checks, and would not reach the clients.
        w("btnGravarMensagens")->setFocus();
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 3);
        tecla(Qt::Key_Home);
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 1);
        QVERIFY(navegacao(false, true));
        tecla(Qt::Key_PageDown);
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 2);
        QVERIFY(navegacao(true, true));
        tecla(Qt::Key_PageDown);
        tecla(Qt::Key_PageDown); // past the end
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 3);
        QVERIFY(navegacao(true, false));
        tecla(Qt::Key_PageUp);
        tecla(Qt::Key_PageUp);
        tecla(Qt::Key_PageUp); // past the beginning
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 1);
        QVERIFY(navegacao(false, true));
        tecla(Qt::Key_End);
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 3);
        QVERIFY(navegacao(true, false));
        botao("btnPrimeiro")->click();
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 1);
        QVERIFY(navegacao(false, true));
        aba("TabConvenios");
        QCOMPARE(edit("EditCliNome")->text(), QStringLiteral("A"));
        // Moving among clients that were not edited must not ask whether to save, and this also
        // covers the two moves past the ends.
        QVERIFY(Prompt::asked().isEmpty());
    }

    void movingAwayFromAnEditedClientSavesIt() {
        abre({cliente(1, "A"), cliente(2, "B")});
        aba("TabConvenios");
        preenche("EditCliCidade", "Curitiba");
        QVERIFY(botao("btngravar")->isEnabled()); // the first keystroke enables save and cancel
        // No save key is pressed: the move itself posts and commits client 2, which is current
        // because the window opens on the last one. The count below is taken after a rollback, so
        // a change that was merely posted would not pass.
        tecla(Qt::Key_PageUp);
        QCOMPARE(clientes().value("CODCLIENTE").toInt(), 1);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE WHERE CODCLIENTE = 2 AND CIDADE = 'Curitiba'"), 1);
    }

    // Two clients with one short name would be charged and paid together.
    void shortNameTakenByAnotherClientIsRefused_data() {
        QTest::addColumn<QString>("existente");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("recusa");
        QTest::addRow("same letters") << "ACME"
                                      << "ACME" << true;
        QTest::addRow("other case") << "ACME"
                                    << "acme" << true;
        QTest::addRow("surrounding blanks") << "ACME"
                                            << "  Acme " << true;
        QTest::addRow("accented, other case") << "JOSÉ"
                                              << "josé" << true;
        QTest::addRow("a longer name") << "ACME"
                                       << "ACME 2" << false;
        QTest::addRow("a quote in the name") << "D'ÁVILA"
                                             << "d'ávila" << true;
    }
    void shortNameTakenByAnotherClientIsRefused() {
        QFETCH(QString, existente);
        QFETCH(QString, digitado);
        QFETCH(bool, recusa);
        abre({QStringLiteral("INSERT INTO TBCLIENTE (CODCLIENTE, NOMEFANTASIA) VALUES (1, '%1')")
                  .arg(QString(existente).replace("'", "''"))});
        aba("TabConvenios");
        tecla(Qt::Key_Insert);
        tecla(Qt::Key_Tab);
        QCOMPARE(foco(), edit("EditCliNome"));
        digita(digitado);
        if (recusa)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Tab); // leaving "Nome"
        QTRY_COMPARE(foco(), recusa ? edit("EditCliNome") : edit("EditCliEndereco"));
        QCOMPARE(mensagens(), recusa ? QStringList{"Já existe um Cliente com este Nome."} : QStringList{});
        if (recusa)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F2);
        if (!recusa) {
            QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE"), 2);
            return;
        }
        QCOMPARE(mensagens().size(), 2);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBCLIENTE"), 1);
        QCOMPARE(clientes().state(), DsState::Insert); // typing kept
        QCOMPARE(edit("EditCliNome")->text(), digitado);
        // Saving on closing is refused the same way; a different name saves.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        c->close();
        QVERIFY(!fechou());
        preenche("EditCliNome", "OUTRO");
        tecla(Qt::Key_F2);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE WHERE CODCLIENTE = 2 AND NOMEFANTASIA = 'OUTRO'"),
                 1);
    }

    // CPF and CNPJ are checked by their check digits before the client is saved; an empty field
    // stays allowed. A refused one names the field and keeps what was typed.
    void clientDocumentChecked_data() {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<bool>("grava");
        QTest::addRow("CPF with wrong check digits") << "111.222.333-44" << false;
        QTest::addRow("CNPJ with wrong check digits") << "11.222.333/0001-82" << false;
        QTest::addRow("neither a CPF nor a CNPJ") << "12345" << false;
        QTest::addRow("valid CPF") << "529.982.247-25" << true;
        QTest::addRow("valid CNPJ") << "11.222.333/0001-81" << true;
    }
    void clientDocumentChecked() {
        QFETCH(QString, documento);
        QFETCH(bool, grava);
        abre({cliente(1, "ACME")});
        aba("TabConvenios");
        preenche("EditCliCgc", documento);
        if (!grava)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_F2);
        if (grava) {
            QVERIFY(Prompt::asked().isEmpty());
            QCOMPARE(campo("SELECT CGC FROM TBCLIENTE WHERE CODCLIENTE = 1").toString(), documento);
            QCOMPARE(
                gravados(QStringLiteral("SELECT COUNT(*) FROM TBCLIENTE WHERE CGC = '%1'").arg(documento)),
                1);
            return;
        }
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith("O campo CGC / CPF não tem um"),
                 qPrintable(mensagens().first()));
        QCOMPARE(edit("EditCliCgc")->text(), documento);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE WHERE CGC IS NULL"), 1);
    }

    void editingAClientKeepsItsOwnNameAndTrimsBlanks() {
        abre({cliente(1, "ACME"), cliente(2, "BETA")});
        aba("TabConvenios");
        preenche("EditCliNome", " beta ");
        tecla(Qt::Key_Tab);
        tecla(Qt::Key_F2);
        QVERIFY(Prompt::asked().isEmpty());
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE WHERE CODCLIENTE = 2 AND NOMEFANTASIA = 'beta'"),
                 1);
    }

    void emptyShortName() {
        abre();
        aba("TabConvenios");
        // Passing over the empty fields of an empty register asks nothing.
        edit("EditCliNomeOficial")->setFocus(Qt::TabFocusReason);
        tecla(Qt::Key_Tab);
        tecla(Qt::Key_Tab);
        QVERIFY(Prompt::asked().isEmpty());

        tecla(Qt::Key_Insert);
        tecla(Qt::Key_Return);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Return); // leaving "Nome" empty
        QTRY_COMPARE(foco(), edit("EditCliNome"));
        QCOMPARE(mensagens(), QStringList{"O campo Nome não pode ser nulo."});
        QCOMPARE(Prompt::asked().first().icon, Prompt::Icon::Question);
        QCOMPARE(Prompt::asked().first().title, QStringLiteral("Atenção"));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btngravar")->click();
        QCOMPARE(mensagens().last(), QStringLiteral("O Campo Nome não pode ser nulo."));
        QCOMPARE(clientes().state(), DsState::Insert);
        // Saving a new client without a short name on closing keeps the window open.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        c->close();
        QVERIFY(!fechou());
        botao("btncancelar")->click();
        QCOMPARE(clientes().state(), DsState::Browse);
        c->close();
        QVERIFY(fechou());
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE"), 0);
    }

    // A fresh installation has no client: closing must not start one.
    void emptyRegisterCloses_data() {
        // The name of the exit button to click; the empty text picks the branch that presses Esc
        // and then closes the window itself.
        QTest::addColumn<QString>("como");
        QTest::addRow("Sair of the makes tab") << "btnSairVeiculos";
        QTest::addRow("Sair of Valores") << "btnSairValores";
        QTest::addRow("Esc never closes; the window's close does") << "";
    }
    void emptyRegisterCloses() {
        QFETCH(QString, como);
        abre();
        if (como.isEmpty()) {
            aba("TabImpressao");
            edit("EditFoneEstacionamento")->setFocus();
            // Esc goes back one field, from the phone to the address, and leaves the window open.
            // The close that follows is therefore the one under test.
            tecla(Qt::Key_Escape);
            QCOMPARE(foco(), edit("EditEnderecoEstacionamento"));
            QVERIFY(!fechou());
            c->close();
        } else {
            // The makes tab is the one shown on opening, so only the button on "Valores" needs its
            // tab brought up first.
            if (como == "btnSairValores")
                aba("TabValores");
            botao(como.toLatin1().constData())->click();
        }
        QVERIFY(fechou());
        QVERIFY(Prompt::asked().isEmpty());
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE"), 0);
        QVERIFY(!clientes().active());
    }

    // Unsaved edits are asked about when their tab or the window is left, naming the tab (or the
    // client): Sim saves through the tab's Gravar, Não drops them, Cancelar stays with the typing
    // kept. The database holds only what was saved: checked by reopening the window.
    void leavingAsksAboutUnsavedEdits_data() {
        QTest::addColumn<QString>("aba");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("sai"); // "Alt+S" (the tab's Sair), "close", or a tab change
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("pergunta");
        QTest::addColumn<bool>("grava");
        const int sim = int(Prompt::Answer::Yes), nao = int(Prompt::Answer::No),
                  cancela = int(Prompt::Answer::Cancel);
        const QString valores = "Gravar as alterações de Valores?";
        QTest::addRow("rate, Sair, Não") << "TabValores"
                                         << "EditVrHora"
                                         << "45,00"
                                         << "Alt+S" << nao << valores << false;
        QTest::addRow("rate, Sair, Sim") << "TabValores"
                                         << "EditVrHora"
                                         << "45,00"
                                         << "Alt+S" << sim << valores << true;
        QTest::addRow("rate, Sair, Cancelar") << "TabValores"
                                              << "EditVrHora"
                                              << "45,00"
                                              << "Alt+S" << cancela << valores << false;
        QTest::addRow("rate, window closed, Não") << "TabValores"
                                                  << "EditVrCompleta"
                                                  << "45,00"
                                                  << "close" << nao << valores << false;
        QTest::addRow("rate, tab changed, Não") << "TabValores"
                                                << "EditVrHora"
                                                << "45,00"
                                                << "Ctrl+Shift+Tab" << nao << valores << false;
        QTest::addRow("rate, tab changed, Sim") << "TabValores"
                                                << "EditVrHora"
                                                << "45,00"
                                                << "Ctrl+Shift+Tab" << sim << valores << true;
        QTest::addRow("rate, tab changed, Cancelar") << "TabValores"
                                                     << "EditVrHora"
                                                     << "45,00"
                                                     << "Ctrl+Shift+Tab" << cancela << valores << false;
        QTest::addRow("shop name, Sair, Não")
            << "TabImpressao"
            << "EditNomeEstacionamento"
            << "POSTO NOVO"
            << "Alt+S" << nao << "Gravar as alterações de Impressão?" << false;
        QTest::addRow("shop name, Sair, Sim")
            << "TabImpressao"
            << "EditNomeEstacionamento"
            << "POSTO NOVO"
            << "Alt+S" << sim << "Gravar as alterações de Impressão?" << true;
        QTest::addRow("client phone, window closed, Não")
            << "TabConvenios"
            << "EditCliFone"
            << "5555-0101"
            << "close" << nao << "Gravar as alterações de ACME (convênio)?" << false;
        QTest::addRow("client phone, tab changed, Sim")
            << "TabConvenios"
            << "EditCliFone"
            << "5555-0101"
            << "Ctrl+Tab" << sim << "Gravar as alterações de ACME (convênio)?" << true;
        QTest::addRow("client phone, tab changed, Cancelar")
            << "TabConvenios"
            << "EditCliFone"
            << "5555-0101"
            << "Ctrl+Tab" << cancela << "Gravar as alterações de ACME (convênio)?" << false;
    }
    void leavingAsksAboutUnsavedEdits() {
        QFETCH(QString, aba);
        QFETCH(QString, controle);
        QFETCH(QString, digitado);
        QFETCH(QString, sai);
        QFETCH(int, resposta);
        QFETCH(QString, pergunta);
        QFETCH(bool, grava);
        const QByteArray nome = controle.toLatin1();
        abre({cliente(1, "ACME")});
        this->aba(aba.toLatin1().constData());
        const QString antes = edit(nome.constData())->text();
        QVERIFY(antes != digitado);
        preenche(nome.constData(), digitado);
        tecla(Qt::Key_Tab); // the typed value reaches the row, unsaved
        const auto answer = Prompt::Answer(resposta);
        Prompt::queueAnswer(answer);
        if (answer == Prompt::Answer::Yes && aba != "TabConvenios")
            Prompt::queueAnswer(Prompt::Answer::Ok); // what Gravar says it saved
        if (sai == "Alt+S")
            QTest::keyClick(c, Qt::Key_S, Qt::AltModifier); // "&Sair", clicked a moment later
        else if (sai == "close")
            c->close();
        else
            QTest::keyClick(foco(), Qt::Key_Tab,
                            sai == "Ctrl+Tab" ? Qt::ControlModifier
                                              : Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(mensagens().value(0), pergunta);
        QCOMPARE(Prompt::asked().first().buttons, Prompt::Buttons::YesNoCancel);
        QCOMPARE(mensagens().size(), answer == Prompt::Answer::Yes && aba != "TabConvenios" ? 2 : 1);
        if (answer == Prompt::Answer::Cancel) {
            // Stays where it was, typing kept, nothing written; leaving again asks again.
            QVERIFY(!fechou());
            QCOMPARE(abas()->currentWidget(), w(aba.toLatin1().constData()));
            QCOMPARE(edit(nome.constData())->text(), digitado);
            Prompt::clear();
            Prompt::queueAnswer(Prompt::Answer::No);
            c->close();
            QCOMPARE(mensagens(), QStringList{pergunta});
        } else if (sai.startsWith("Ctrl")) {
            QVERIFY(!fechou());
            QVERIFY(abas()->currentWidget() != w(aba.toLatin1().constData()));
            QCOMPARE(edit(nome.constData())->text(), grava ? digitado : antes);
            Prompt::clear();
            c->close(); // nothing left to ask about
            QVERIFY(Prompt::asked().isEmpty());
        }
        QVERIFY(fechou());
        m->db().rollback(); // only what was committed
        abreCadastro();
        this->aba(aba.toLatin1().constData());
        QCOMPARE(edit(nome.constData())->text(), grava ? digitado : antes);
    }

    // Gravar's checks stand when Sim answers: a refused rate keeps the window open and writes nothing.
    void savingOnLeaveIsRefusedLikeGravar() {
        abre();
        aba("TabValores");
        const QString antes = edit("EditVrHora")->text();
        preenche("EditVrHora", "abc");
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok); // the refusal
        QTest::keyClick(c, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(mensagens().size(), 2);
        QVERIFY(!fechou());
        QVERIFY2(mensagens().last().contains("Valor da Hora"), qPrintable(mensagens().last()));
        QCOMPARE(foco(), edit("EditVrHora"));
        QCOMPARE(edit("EditVrHora")->text(), QStringLiteral("abc"));
        Prompt::queueAnswer(Prompt::Answer::No);
        c->close();
        QVERIFY(fechou());
        m->db().rollback();
        abreCadastro();
        aba("TabValores");
        QCOMPARE(edit("EditVrHora")->text(), antes);
    }

    void cancelDropsTheTyping() {
        abre({cliente(1, "ACME")});
        aba("TabConvenios");
        preenche("EditCliNome", "ZETA");
        QTest::keyClick(c, Qt::Key_C, Qt::AltModifier); // "&Cancela"
        // A button reached by its Alt letter is clicked a little after the key, so the state is
        // polled until the cancel has happened.
        QTRY_COMPARE(clientes().state(), DsState::Browse);
        QCOMPARE(edit("EditCliNome")->text(), QStringLiteral("ACME"));
        QVERIFY(!botao("btngravar")->isEnabled() && !botao("btncancelar")->isEnabled());
        c->close();
        // campo() does not roll back by itself, so this is done by hand to make the next line read
        // what is committed.
        m->db().rollback();
        QCOMPARE(campo("SELECT NOMEFANTASIA FROM TBCLIENTE").toString(), QStringLiteral("ACME"));
    }

    // Unpaid charges would be left with no client to head their statement.
    // A new short name reaches every row that names the client, in the same command: its charges (the
    // ones left under an earlier name too), its agreement tickets and its payments. Receivables and the
    // delete guard then find its unpaid charges.
    void renameCarriesToEveryRow() {
        // Client 1 has three charges: an open one of 10, a paid one of 5, and an open one of 7
        // that still carries an earlier short name. The third can be tied to the client by its
        // code alone, so a rename that matched the old name would pass it by. BETA's charge is
        // there to show that other clients are left alone.
        abre({cliente(1, "ACME"), cliente(2, "BETA"), receber(1, 1, "ACME", "10", false),
              receber(2, 1, "ACME", "5", true), receber(3, 1, "ACME ANTIGA", "7", false),
              receber(4, 2, "BETA", "3", false),
              "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, CONVENIO, CODCLIENTE) VALUES (9, "
              "'AAA0009', 'GOL', "
              "'C', 'ACME', 1)",
              "INSERT INTO TBRECEBIMENTOS (CODIGO, DATA, NATUREZA, CLIENTE, VALOR) VALUES (1, '2026-12-15', "
              "'Convênio', 'ACME', 5)"});
        aba("TabConvenios");
        QVERIFY(clientes().locate("CODCLIENTE", 1.0));
        preenche("EditCliNome", "ACME NOVA");
        tecla(Qt::Key_F2);
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        // Charges 1, 2 and 3 have the new name: the paid one is renamed like the open ones, and so
        // is the one that said 'ACME ANTIGA'.
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBRECEBER WHERE FANTASIA = 'ACME NOVA'"), 3);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBRECEBER WHERE FANTASIA = 'BETA'"), 1);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBSERVICO WHERE CONVENIO = 'ACME NOVA'"), 1);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE CLIENTE = 'ACME NOVA'"), 1);
        // A check over the whole database and not just the tables counted above. An empty list
        // means that no rule was found broken, and descreve() puts any findings into the failure
        // text.
        const QVector<tools::Violacao> v = tools::verificaBanco(m->db());
        QVERIFY2(v.isEmpty(), qPrintable(tools::descreve(v)));

        // The rollback inside gravados() dropped the datasets along with the transaction, so
        // client 1 has to be found again before the delete button can act on it.
        QVERIFY(clientes().locate("CODCLIENTE", 1.0));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnexcluir")->click();
        // The open charges are 10 and 7, hence two charges and R$ 17,00; the paid 5 does not
        // count. The 7 is included because its name was brought up to date by the rename.
        QCOMPARE(mensagens(),
                 QStringList{"Este cliente tem 2 cobrança(s) de convênio em aberto, no total de R$ 17,00.\n"
                             "Receba-as antes de excluir o cliente."});
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE WHERE CODCLIENTE = 1"), 1);
    }

    void deleteClient_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<Prompt::Answer>("resposta"); // Ok: no question expected
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("restam");
        QTest::addRow("empty register")
            << QStringList{} << Prompt::Answer::Ok << "Não existe nenhum dado a ser excluido." << 0;
        QTest::addRow("two unpaid charges")
            << QStringList{cliente(1, "ACME"), receber(1, 1, "ACME", "10.25", false),
                           receber(2, 1, "ACME", "20.25", false), receber(3, 1, "ACME", "99", true)}
            << Prompt::Answer::Ok
            << "Este cliente tem 2 cobrança(s) de convênio em aberto, no total de R$ "
               "30,50.\nReceba-as antes de excluir o cliente."
            << 1;
        QTest::addRow("an unpaid charge without the client's code")
            << QStringList{cliente(1, "ACME"), receber(1, 0, "ACME", "5", false)} << Prompt::Answer::Ok
            << "Este cliente tem 1 cobrança(s) de convênio em aberto, no total de R$ 5,00.\nReceba-as antes "
               "de "
               "excluir o cliente."
            << 1;
        QTest::addRow("charges all paid, Sim")
            << QStringList{cliente(1, "ACME"), receber(1, 1, "ACME", "10", true)} << Prompt::Answer::Yes
            << "Deseja excluir o Registro deste Cliente?\rCliente Nº 1 - ACME" << 0;
        QTest::addRow("another client's charges, Não")
            << QStringList{cliente(1, "ACME"), receber(1, 2, "BETA", "10", false)} << Prompt::Answer::No
            << "Deseja excluir o Registro deste Cliente?\rCliente Nº 1 - ACME" << 1;
    }
    void deleteClient() {
        QFETCH(QStringList, linhas);
        QFETCH(Prompt::Answer, resposta);
        QFETCH(QString, mensagem);
        QFETCH(int, restam);
        abre(linhas);
        aba("TabConvenios");
        Prompt::queueAnswer(resposta);
        QTest::keyClick(c, Qt::Key_E, Qt::AltModifier); // "&Exclui", clicked a moment later
        QTRY_COMPARE(mensagens(), QStringList{mensagem});
        if (resposta != Prompt::Answer::Ok)
            QCOMPARE(Prompt::asked().first().title, QStringLiteral("Confirme"));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE"), restam);
    }

    // Enter on a question whose Sim destroys data answers Não, and the data stays: the desk's ticket
    // and the ticket being typed, the agreement client, the make from its grid and from the navigator.
    void enterOnADestroyingQuestionKeepsTheData_data() {
        QTest::addColumn<QString>("onde");
        QTest::addColumn<QString>("pergunta");
        QTest::addRow("ticket") << "entrada"
                                << "Deseja excluir esta entrada?\rEntrada Nº 1 - Placa AAA0001";
        QTest::addRow("typed ticket")
            << "digitado"
            << "Deseja cancelar o lançamento digitado?\rEntrada Nº 2 - Placa ABC1234";
        QTest::addRow("client") << "cliente"
                                << "Deseja excluir o Registro deste Cliente?\rCliente Nº 1 - ACME";
        QTest::addRow("make") << "marca"
                              << "Excluir a marca UNO da tabela de veículos?";
        QTest::addRow("navigator") << "navegador"
                                   << "Excluir o registro?";
    }
    void enterOnADestroyingQuestionKeepsTheData() {
        QFETCH(QString, onde);
        QFETCH(QString, pergunta);
        abre({cliente(1, "ACME"), "INSERT INTO TBVEICULO (VEICULO) VALUES ('UNO')",
              "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO, TIPO, ESPECIE, CONVENIO, DATAENTRADA, "
              "HORAENTRADA) VALUES (1, 'AAA0001', 'UNO', 'P', 'H', 'Particular', '2026-12-16', '08:00:00')"});
        if (onde == "entrada" || onde == "digitado") {
            c->close();
            QVERIFY(fechou());
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
        }
        if (onde == "digitado") {
            tecla(Qt::Key_F2);
            digita("abc1234");
            tecla(Qt::Key_Return);
        } else if (onde == "cliente") {
            aba("TabConvenios");
        } else if (onde == "marca" || onde == "navegador") {
            aba("TabVeiculos");
            auto* grade = w<QTableView>("DBGridVeiculos");
            grade->setFocus();
            grade->setCurrentIndex(
                grade->model()->match(grade->model()->index(0, 0), Qt::DisplayRole, "UNO").first());
        }
        Prompt::clear();
        Prompt::queueEnter();
        if (onde == "entrada")
            tecla(Qt::Key_F7);
        else if (onde == "digitado")
            tecla(Qt::Key_Escape);
        else if (onde == "cliente")
            QTest::keyClick(c, Qt::Key_E, Qt::AltModifier);
        else if (onde == "marca")
            tecla(Qt::Key_Delete);
        else
            w<ui::DbNavigator>("DBNavigatorVeiculos")->button("delete")->click();
        QTRY_COMPARE(mensagens(), QStringList{pergunta});
        QCOMPARE(Prompt::asked().first().padrao, Prompt::Default::No);
        if (onde == "digitado") {
            QCOMPARE(m->TBServico->state(), DsState::Insert);
            QCOMPARE(d->tela().EditPlaca->text(), QStringLiteral("ABC1234"));
        }
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBSERVICO"), 1);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBCLIENTE"), 1);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'UNO'"), 1);
    }

    // --- Rates and receipt texts -----------------------------------------------------------------

    void ratesShowAndTakeTheirFormats() {
        abre({"INSERT INTO TBVALOR (VRHORA, VRDIARIA, QTDHORAINICIAL, QTDHORAINICIALFERIADO, TIPODIA) VALUES "
              "(1234.5, 30, 2, 1.5, 'U')"});
        aba("TabValores");
        QCOMPARE(edit("EditVrHora")->text(), QStringLiteral("1.234,50"));
        QCOMPARE(edit("EditVrDiaria")->text(), QStringLiteral("30,00"));
        QCOMPARE(edit("EditQtdHoraInicial")->text(), QStringLiteral("2"));
        QCOMPARE(edit("EditQtdHoraInicialFeriado")->text(), QStringLiteral("1,5"));
        QCOMPARE(edit("EditVrHoraFimDeSemana")->text(), QString());

        preenche("EditVrHoraFimDeSemana", "2.500,75");
        preenche("EditQtdHoraInicialFimDeSemana", "3");
        preenche("EditVrMotor", "12");
        tecla(Qt::Key_Tab);
        QCOMPARE(edit("EditVrMotor")->text(), QStringLiteral("12")); // as typed until shown again
        // "&Gravar" of another tab saves the rates too.
        aba("TabMensagens");
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarMensagens")->click();
        QCOMPARE(mensagens(),
                 QStringList{"Gravados: os valores (tipo do dia: útil), os dados do estacionamento para a "
                             "impressão e os comentários do rodapé."});
        QCOMPARE(
            gravados("SELECT COUNT(*) FROM TBVALOR WHERE VRHORAFIMDESEMANA = 2500.75 AND "
                     "QTDHORAINICIALFINALSEMANA = 3 AND VRMOTOR = 12 AND VRHORA = 1234.5 AND TIPODIA = 'U'"),
            1);
        aba("TabValores");
        QCOMPARE(edit("EditVrMotor")->text(), QStringLiteral("12,00"));
    }

    void aRateThatIsNotANumberIsRefused_data() {
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("letters")
            << QByteArray("EditVrHora") << "abc"
            << "\"abc\" não é um número válido para Valor da Hora (Dia Útil).\nDigite o valor "
               "como 1.234,56 ou 5,50.";
        QTest::addRow("a dot for the decimals")
            << QByteArray("EditVrCompleta") << "12.5"
            << "\"12.5\" não é um número válido para Limpeza Completa.\nDigite o "
               "valor como 1.234,56 ou 5,50.";
        QTest::addRow("three decimals") << QByteArray("EditVrCera") << "1,005"
                                        << "\"1,005\" não é um número válido para Cêra.\nDigite o valor como "
                                           "1.234,56 ou 5,50.";
        QTest::addRow("hours in words")
            << QByteArray("EditQtdHoraInicialFeriado") << "duas"
            << "\"duas\" não é um número válido para Qtd Hora Inicial (Feriado).\nDigite "
               "as horas como 2 ou 1,5.";
        QTest::addRow("a negative price") << QByteArray("EditVrHoraFracaoFeriado") << "-3,00"
                                          << "Valor da Hora Fracao (Feriado) não pode ser negativo.";
    }
    void aRateThatIsNotANumberIsRefused() {
        QFETCH(QByteArray, editor);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        abre({"INSERT INTO TBVALOR (VRHORA, TIPODIA) VALUES (5, 'U')"});
        aba("TabValores");
        preenche("EditVrDiaria", "40");
        preenche(editor.constData(), texto);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Tab); // said when the editor is left
        QCOMPARE(mensagens(), QStringList{mensagem});
        // Saving from another tab says it again, shows the editor, and writes nothing.
        aba("TabImpressao");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarImpressao")->click();
        QCOMPARE(mensagens().size(), 2);
        QCOMPARE(mensagens().last(), mensagem);
        QCOMPARE(abas()->currentWidget(), w("TabValores"));
        QCOMPARE(foco(), edit(editor.constData()));
        QCOMPARE(edit(editor.constData())->text(), texto);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVALOR WHERE VRHORA = 5 AND VRDIARIA IS NULL"), 1);
        // Saving on closing is refused too; corrected, it saves.
        Prompt::queueAnswer(Prompt::Answer::Yes);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        c->close();
        QVERIFY(!fechou());
        preenche(editor.constData(), "1,5");
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarValores")->click();
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVALOR WHERE VRDIARIA = 40"), 1);
    }

    // The fee rules by keys on "Valores": saved by their columns; a value out of range is refused
    // naming the field and the range, shown in its editor, and nothing is saved.
    void feeRulesAreEditedByKeys_data() {
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addRow("tolerance over 600") << QByteArray("EditTolerancia") << "601"
                                            << "Tolerância (min): aceito de 0 a 600 minutos.";
        QTest::addRow("grace as long as the fraction")
            << QByteArray("EditCarencia") << "15"
            << "Carência da fração (min): aceito de 0 a 14 minutos (menos "
               "que a fração).";
        QTest::addRow("a fraction price over R$ 10.000,00")
            << QByteArray("EditVrFracaoFeriado") << "10000,01"
            << "Valor da Fração (Feriado): aceito de R$ 0,00 a R$ 10.000,00.";
        QTest::addRow("minutes in words")
            << QByteArray("EditFracao") << "quinze"
            << "\"quinze\" não é um número inteiro para Fração (min).\nDigite os minutos "
               "como 15.";
    }
    void feeRulesAreEditedByKeys() {
        QFETCH(QByteArray, editor);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        abre({"INSERT INTO TBVALOR (VRHORA, VRDIARIA, TIPODIA) VALUES (5, 30, 'U')"});
        aba("TabValores");
        preenche("EditTolerancia", "15");
        preenche("EditFracao", "15");
        preenche("EditCarencia", "3");
        preenche("EditVrFracao", "1,50");
        preenche("EditVagas", "50");
        w<QCheckBox>("CkTetoDiario")->setFocus();
        tecla(Qt::Key_Space);
        preenche(editor.constData(), texto);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarValores")->click();
        QCOMPARE(mensagens().last(), mensagem);
        QCOMPARE(foco(), edit(editor.constData()));
        QCOMPARE(edit(editor.constData())->text(), texto);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVALOR WHERE TOLERANCIAMIN IS NULL AND VAGAS IS NULL"), 1);
        // Corrected, everything typed is saved.
        const QHash<QByteArray, QString> certo{
            {"EditCarencia", "3"}, {"EditTolerancia", "15"}, {"EditFracao", "15"}};
        preenche(editor.constData(), certo.value(editor, QStringLiteral("2")));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarValores")->click();
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVALOR WHERE TOLERANCIAMIN = 15 AND FRACAOMIN = 15 AND "
                          "FRACAOCARENCIAMIN = 3 AND VRFRACAO = 1.5 AND VAGAS = 50 AND TETODIARIO = 'S' AND "
                          "DIARIAMINIMA IS NULL"),
                 1);
    }

    // The price table of the saved rates: on paper and as a PDF; unsaved typing is refused first.
    void priceTableFromTheRatesTab() {
        abre({"INSERT INTO TBVALOR (NOME, VRHORA, VRDIARIA, VRHORAFRACAO, QTDHORAINICIAL, TOLERANCIAMIN, "
              "TIPODIA) "
              "VALUES ('ESTACIONAMENTO CENTRAL', 5, 30, 2, 1, 10, 'U')"});
        aba("TabValores");
        preenche("EditVrHora", "6");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnTabelaImprime")->click();
        QVERIFY2(mensagens().last().startsWith("Grave os valores antes"), qPrintable(mensagens().last()));
        QVERIFY(!QFileInfo::exists(QDir(m_pasta).filePath("cupons.txt")) ||
                !decode(arquivo(QDir(m_pasta).filePath("cupons.txt"))).contains("TABELA"));
        preenche("EditVrHora", "5");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarValores")->click();
        botao("btnTabelaImprime")->click();
        const QString papel = decode(arquivo(QDir(m_pasta).filePath("cupons.txt")));
        QVERIFY2(papel.contains("TABELA DE PREÇOS") && papel.contains("Tolerância: 10 minutos"),
                 qPrintable(papel));
        const QString pdf = QDir(m_pasta).filePath("tabela.pdf");
        Prompt::queueFile(pdf);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnTabelaPdf")->click();
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(mensagens().last(), QStringLiteral("Tabela de preços gravada em %1.").arg(pdf));
    }

    // A text longer than its column is refused with the limit named, never cut where it is typed or
    // pasted; the typing stays for the attendant to shorten.
    void tooLongTextIsRefusedNamingTheLimit() {
        abre();
        aba("TabImpressao");
        const QString longo = QStringLiteral("ESTACIONAMENTO E LAVA-RAPIDO CENTRAL LTDA"); // 41 characters
        // One character over the limit of 40. The field takes all 41, unlike the PIX name, which
        // stops at its limit while being typed.
        preenche("EditNomeEstacionamento", longo);
        QCOMPARE(edit("EditNomeEstacionamento")->text(), longo);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        tecla(Qt::Key_Tab);
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().contains("(40 caracteres)"), qPrintable(mensagens().first()));
        QCOMPARE(edit("EditNomeEstacionamento")->text(), longo);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarImpressao")->click();
        QCOMPARE(mensagens().size(), 2);
        // Nothing was stored, not even a name cut to fit: the column is still NULL after two
        // refusals.
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVALOR WHERE NOME IS NOT NULL"), 0);
        // The first 40 characters end in "LTD". Exactly 40 is accepted, so the limit itself is
        // allowed.
        preenche("EditNomeEstacionamento", longo.left(40));
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarImpressao")->click();
        QCOMPARE(
            gravados("SELECT COUNT(*) FROM TBVALOR WHERE NOME = 'ESTACIONAMENTO E LAVA-RAPIDO CENTRAL LTD'"),
            1);
    }

    // The test receipt goes to the port in use, and the outcome is said in words either way.
    void printerTestSaysHowItWent() {
        abre();
        aba("TabParametros");
        const QString arquivo = QDir(m_pasta).filePath("cupons.txt");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnTestarImpressora")->click();
        QCOMPARE(mensagens(), QStringList{"A impressora da porta file:" + arquivo +
                                          " recebeu o recibo de teste. Confira o papel."});
        // this-> is needed because the local variable of the same name hides the method.
        QVERIFY(this->arquivo(arquivo).contains("TESTE DE IMPRESSORA"));

        // A port that cannot be opened: said, with the cause, and never as a success.
        Prompt::clear();
        // The folder "sem-pasta" does not exist, so the file cannot be created and opening the
        // port fails. The port is changed on the running printer itself, without going through the
        // parameters tab.
        m_servicos->impressora().impressora().setPorta(
            QDir(m_pasta).filePath("sem-pasta/cupons.txt").prepend("file:"));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnTestarImpressora")->click();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith("A impressora da porta file:"),
                 qPrintable(mensagens().first()));
        QVERIFY2(mensagens().first().contains("não imprimiu o recibo de teste:\n"),
                 qPrintable(mensagens().first()));
        // Told apart from the success by the icon as well as by the words.
        QCOMPARE(Prompt::asked().first().icon, Prompt::Icon::Error);
    }

    void dayType_data() {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<int>("mostrado");
        QTest::addColumn<int>("escolhido"); // -1: untouched
        QTest::addColumn<QString>("gravado");
        QTest::addRow("F stays F") << "'F'" << 2 << -1 << "F";
        QTest::addRow("U shown as U") << "'U'" << 0 << -1 << "U";
        QTest::addRow("NULL shown as a holiday") << "NULL" << 2 << -1 << "F";
        QTest::addRow("an unknown code shown as a holiday") << "'X'" << 2 << -1 << "F";
        QTest::addRow("weekend chosen on a Wednesday") << "'U'" << 0 << 1 << "D";
    }
    void dayType() {
        QFETCH(QString, guardado);
        QFETCH(int, mostrado);
        QFETCH(int, escolhido);
        QFETCH(QString, gravado);
        abre({"INSERT INTO TBVALOR (VRHORA, TIPODIA) VALUES (5, " + guardado + ")"});
        aba("TabValores");
        QCOMPARE(c->RgTipoDiaIndex(), mostrado);
        if (escolhido >= 0)
            QTest::mouseClick(w<QRadioButton>(escolhido == 1 ? "RgTipoDia_D" : "RgTipoDia_U"), Qt::LeftButton,
                              {}, QPoint(8, 8));
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarValores")->click();
        m->db().rollback();
        QCOMPARE(campo("SELECT TIPODIA FROM TBVALOR").toString(), gravado);
    }

    void firstSaveCreatesTheSettingsRow() {
        abre({"DELETE FROM TBVALOR"});
        aba("TabValores");
        QCOMPARE(c->RgTipoDiaIndex(), 2);
        preenche("EditVrHora", "6");
        QTest::mouseClick(w<QRadioButton>("RgTipoDia_U"), Qt::LeftButton, {}, QPoint(8, 8));
        aba("TabImpressao");
        preenche("EditNomeEstacionamento", "ESTACIONAMENTO BOA VISTA");
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarImpressao")->click();
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVALOR"), 1);
        QCOMPARE(
            conta(*m,
                  "SELECT COUNT(*) FROM TBVALOR WHERE VRHORA = 6 AND NOME = 'ESTACIONAMENTO BOA VISTA' AND "
                  "TIPODIA = 'U'"),
            1);
    }

    void multiLineTextsKeepEnter() {
        abre();
        aba("TabMensagens");
        auto* memo = w<QPlainTextEdit>("MemoComentario2");
        memo->setFocus();
        digita("Volte");
        // Return gives a new line here, while in the single-line field further down it goes on to
        // the next field.
        tecla(Qt::Key_Return);
        digita("sempre");
        tecla(Qt::Key_PageUp); // moves in the text, not among the clients
        QCOMPARE(foco(), memo);
        QCOMPARE(memo->toPlainText(), QStringLiteral("Volte\nsempre"));
        aba("TabImpressao");
        edit("EditNomeEstacionamento")->setFocus();
        tecla(Qt::Key_Return);
        QCOMPARE(foco(), edit("EditEnderecoEstacionamento"));
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        // The comment was typed on another tab. The save from this one stores it with its line
        // break.
        botao("btnGravarImpressao")->click();
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVALOR"), 1);
        QCOMPARE(campo("SELECT COMENTARIO2 FROM TBVALOR").toString(), QStringLiteral("Volte\nsempre"));
    }

    // --- Workstation parameters --------------------------------------------------------------

    void parametersKeepEveryOtherLine() {
        const QByteArray antes = "; estação do caixa\r\n"
                                 "[Banco]\r\n"
                                 "Caminho=\r\n"
                                 "Senha=segredo-do-banco\r\n"
                                 "\r\n"
                                 "[impressora]\r\n"
                                 "porta=COM3\r\n"
                                 "Velocidade=9600\r\n"
                                 "\r\n"
                                 "[Vornex]\r\n"
                                 "CaixaVornexNome=Caixa1\r\n"
                                 "CaixaVornexLoja=01\r\n"
                                 "[Outra]\r\n"
                                 "Chave=valor\r\n";
        abre({}, antes);
        aba("TabParametros");
        QCOMPARE(edit("edt_Porta")->text(), QStringLiteral("COM3"));
        QCOMPARE(edit("edt_CumputadorVornex")->text(), QStringLiteral("Caixa1"));
        QCOMPARE(edit("edt_lojaVornex")->text(), QStringLiteral("01"));
        QCOMPARE(edit("edt_TerminalVornex")->text(), QString());
        preenche("edt_Porta", "COM1");
        preenche("edt_DriveVornex", "K");
        preenche("Edt_CaminhoVornex", "Vornex\\TodasEmpresas\\Recep");
        preenche("edt_TerminalVornex", "002");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        QCOMPARE(mensagens(),
                 QStringList{"Parâmetros gravados, já em uso:\nPorta da impressora: COM1\nCaixa Vornex: "
                             "computador Caixa1, drive K, caminho Vornex\\TodasEmpresas\\Recep, loja 01, "
                             "terminal 002"});
        QCOMPARE(m_servicos->impressora().impressora().porta(), QStringLiteral("COM1")); // without a restart
        const QByteArray depois = arquivo(iniPath(m_pasta));
        QCOMPARE(QString::fromLatin1(depois),
                 QString::fromLatin1("; estação do caixa\r\n"
                                     "[Banco]\r\n"
                                     "Caminho=\r\n"
                                     "Senha=segredo-do-banco\r\n"
                                     "\r\n"
                                     "[impressora]\r\n"
                                     "Porta=COM1\r\n"
                                     "Velocidade=9600\r\n"
                                     "\r\n"
                                     "[Vornex]\r\n"
                                     "CaixaVornexNome=Caixa1\r\n"
                                     "CaixaVornexLoja=01\r\n"
                                     "CaixaVornexDrive=K\r\n"
                                     "CaixaVornexCaminho=Vornex\\TodasEmpresas\\Recep\r\n"
                                     "CaixaVornexTerminal=002\r\n"
                                     "[Outra]\r\n"
                                     "Chave=valor\r\n"));
        // The running program takes them at once.
        QCOMPARE(m_servicos->estacao().Porta, QStringLiteral("COM1"));
        // The tab shows the file each time it is shown.
        QVERIFY(QFile::remove(iniPath(m_pasta)));
        aba("TabVeiculos");
        aba("TabParametros");
        QCOMPARE(edit("edt_Porta")->text(), QString());
        // The database password is never on screen nor in a message.
        for (QLineEdit* e : c->findChildren<QLineEdit*>())
            QVERIFY(!e->text().contains("segredo"));
        QVERIFY(!mensagens().join(' ').contains("segredo"));
    }

    void parametersThatBreakTheExportAreRefused_data() {
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("inicio");
        QTest::addRow("store of 4") << QByteArray("edt_lojaVornex") << "0001"
                                    << "A Loja tem no máximo 3 caracteres (\"0001\" tem 4).";
        QTest::addRow("terminal of 4") << QByteArray("edt_TerminalVornex") << "T001"
                                       << "O Terminal tem no máximo 3 caracteres (\"T001\" tem 4).";
        QTest::addRow("a parallel port")
            << QByteArray("edt_Porta") << "LPT1"
            << "A porta da impressora \"LPT1\" não é válida.\nUse uma destas formas: COM1";
        QTest::addRow("COM0") << QByteArray("edt_Porta") << "COM0"
                              << "A porta da impressora \"COM0\" não é válida.";
        QTest::addRow("a file without a name") << QByteArray("edt_Porta") << "file:"
                                               << "A porta da impressora \"file:\" não é válida.";
        QTest::addRow("a network port out of range")
            << QByteArray("edt_Porta") << "impressora:70000"
            << "A porta da impressora \"impressora:70000\" não é válida.";
    }
    void parametersThatBreakTheExportAreRefused() {
        QFETCH(QByteArray, editor);
        QFETCH(QString, texto);
        QFETCH(QString, inicio);
        const QByteArray antes = "[Impressora]\nPorta=COM2\n[Vornex]\nCaixaVornexLoja=001\n";
        abre({}, antes);
        aba("TabParametros");
        preenche("edt_CumputadorVornex", "Pdv2");
        preenche(editor.constData(), texto);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(inicio), qPrintable(mensagens().first()));
        QCOMPARE(foco(), edit(editor.constData()));
        QCOMPARE(arquivo(iniPath(m_pasta)), antes);
    }

    // The PIX receiver and the codes: kept in tarv.ini, shown again, each switch read back as on.
    void pixParametersAreKept() {
        const QByteArray antes = "[Impressora]\r\nPorta=COM2\r\n";
        abre({}, antes);
        aba("TabParametros");
        QVERIFY(!w<QCheckBox>("ck_CodigoBarras")->isChecked() && !w<QCheckBox>("ck_QrPix")->isChecked());
        preenche("edt_PixChave", "+55 (21) 99876-5432");
        preenche("edt_PixNome", "Estacionamento São Jorge e Lava-Jato");
        preenche("edt_PixCidade", "Niterói");
        // "Estacionamento São Jorge" has 24 characters and the blank after it is the 25th. That
        // blank shows in the field but is gone from the message and from the value read back.
        QCOMPARE(edit("edt_PixNome")->text(), QStringLiteral("Estacionamento São Jorge ")); // held at 25
        w<QCheckBox>("ck_QrPix")->setChecked(true);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY(mensagens().first().startsWith("Parâmetros gravados, já em uso:"));
        QVERIFY2(mensagens().first().endsWith(
                     "\nPIX: chave +55 (21) 99876-5432, recebedor Estacionamento São Jorge, "
                     "cidade Niterói; QR no recibo: sim; código de barras na entrada: não"),
                 qPrintable(mensagens().first()));
        const Estacao e = leEstacao(iniPath(m_pasta));
        QCOMPARE(e.PixChave, QStringLiteral("+55 (21) 99876-5432"));
        QCOMPARE(e.PixNome, QStringLiteral("Estacionamento São Jorge"));
        QCOMPARE(e.PixCidade, QStringLiteral("Niterói"));
        // The switch is kept as the letter S. The one left off gets no line in the file, and a
        // missing line reads back as off.
        QCOMPARE(e.QrPix, QStringLiteral("S"));
        QVERIFY(!arquivo(iniPath(m_pasta)).contains("CodigoBarras")); // left off: not written
        aba("TabVeiculos");
        // Leaving the tab and coming back loads it from the file again, so these checks cover the
        // reading as well as the writing.
        aba("TabParametros");
        QVERIFY(w<QCheckBox>("ck_QrPix")->isChecked() && !w<QCheckBox>("ck_CodigoBarras")->isChecked());
        QCOMPARE(edit("edt_PixCidade")->text(), QStringLiteral("Niterói"));
    }

    void pixParametersRefused_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("qr");
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QString>("inicio");
        QTest::addRow("cpf check digits") << "529.982.247-52"
                                          << "Sol" << false << QByteArray("edt_PixChave")
                                          << "A chave PIX '529.982.247-52' não é um CPF válido";
        QTest::addRow("phone without +55") << "21998765432"
                                           << "Sol" << false << QByteArray("edt_PixChave")
                                           << "A chave PIX '21998765432' não é um CPF válido";
        QTest::addRow("qr without a key")
            << ""
            << "Sol" << true << QByteArray("edt_PixChave") << "A chave PIX está vazia.";
        QTest::addRow("key without a name")
            << "pix@sol.com.br"
            << "  " << false << QByteArray("edt_PixNome") << "Informe o nome de quem recebe o PIX";
    }
    void pixParametersRefused() {
        QFETCH(QString, chave);
        QFETCH(QString, nome);
        QFETCH(bool, qr);
        QFETCH(QByteArray, editor);
        QFETCH(QString, inicio);
        const QByteArray antes = "[Impressora]\nPorta=COM2\n";
        abre({}, antes);
        aba("TabParametros");
        preenche("edt_PixChave", chave);
        preenche("edt_PixNome", nome);
        preenche("edt_PixCidade", "Recife");
        w<QCheckBox>("ck_QrPix")->setChecked(qr);
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith(inicio), qPrintable(mensagens().first()));
        QCOMPARE(foco(), edit(editor.constData()));
        QCOMPARE(arquivo(iniPath(m_pasta)), antes);
    }

    void validPortForms_data() {
        QTest::addColumn<QString>("porta");
        QTest::newRow("empty") << "";
        QTest::newRow("COM1") << "COM1";
        QTest::newRow("lower case com12") << "com12";
        QTest::newRow("device") << "/dev/usb/lp0";
        QTest::newRow("network") << "impressora:9100";
        QTest::newRow("file") << "file:/tmp/cupons.txt";
    }
    // Calls the check directly, with no window or file. An empty message means that no parameter
    // was refused.
    void validPortForms() {
        QFETCH(QString, porta);
        Estacao e;
        e.Porta = porta;
        // Four characters with the blanks but two without them, so the limit of three has to be
        // applied to the trimmed text. The terminal below has exactly three.
        e.CaixaVornexLoja = QStringLiteral(" 01 ");
        e.CaixaVornexTerminal = QStringLiteral("001");
        QCOMPARE(registry::erroParametros(e).mensagem, QString());
    }

    void parametersCreateAMissingFile() {
        abre();
        aba("TabParametros");
        preenche("edt_Porta", "file:cupons.txt");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        const Estacao e = leEstacao(iniPath(m_pasta));
        QCOMPARE(e.Porta, QStringLiteral("file:cupons.txt"));
        QCOMPARE(e.CaixaVornexTerminal, QString());
        QCOMPARE(
            arquivo(iniPath(m_pasta)),
            QByteArray(
                "[Impressora]\r\nPorta=file:cupons.txt\r\n[Vornex]\r\nCaixaVornexNome=\r\n"
                "CaixaVornexDrive=\r\nCaixaVornexCaminho=\r\nCaixaVornexLoja=\r\nCaixaVornexTerminal=\r\n"));
    }

    void anUnwritableFileIsReportedByName() {
        abre();
        QVERIFY(QDir().mkpath(iniPath(m_pasta))); // a folder where the file should be
        aba("TabParametros");
        preenche("edt_Porta", "COM1");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        // Showing the page already says the file cannot be read; the save says it cannot be written.
        QVERIFY2(mensagens().size() == 2, qPrintable(mensagens().join(" | ")));
        for (const QString& m : mensagens())
            QVERIFY2(m.contains(iniPath(m_pasta)) && m.contains(QStringLiteral("é uma pasta")),
                     qPrintable(m));
        QCOMPARE(Prompt::asked().last().title, QStringLiteral("Erro"));
        QCOMPARE(edit("edt_Porta")->text(), QStringLiteral("COM1"));
    }

    // --- Avançado: delivery, backup and database settings of tarv.ini -------------------------

    // Files the settings below point at: an owner-only credentials file, one others can read, and a
    // plain file where a folder would be.
    void arquivosDeApoio() {
        // Needs the folder that abre() makes, so it is called after it. The rights are set by hand
        // further down, because those a new file gets depend on the process's umask.
        for (const char* nome : {"cred.txt", "aberto.cred", "arquivo.txt"}) {
            QFile f(QDir(m_pasta).filePath(QLatin1String(nome)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("username = caixa\npassword = x\n");
        }
        QVERIFY(
            QFile::setPermissions(QDir(m_pasta).filePath("cred.txt"), QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(QDir(m_pasta).filePath("aberto.cred"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther));
    }
    // An Alt letter reaches the field, whose text is then replaced as typed.
    void porTecla(Qt::Key letra, const char* campo, const QString& texto) {
        // The Alt letter goes to the window and not to the focus widget, as a label's shortcut
        // does. Comparing the focus next catches a letter that leads to the wrong field or is used
        // twice on the tab.
        QTest::keyClick(c, letra, Qt::AltModifier);
        QCOMPARE(foco(), edit(campo));
        edit(campo)->selectAll();
        QTest::keyClick(foco(), Qt::Key_Delete);
        digita(texto);
    }

    void advancedSettingsKeepEveryOtherLine() {
        const QByteArray antes = "; estação do caixa\r\n"
                                 "[Banco]\r\n"
                                 "Caminho=\r\n"
                                 "Senha=antiga\r\n"
                                 "TempoResposta=20\r\n"
                                 "\r\n"
                                 "[Impressora]\r\n"
                                 "Porta=COM3\r\n"
                                 "; comentário\r\n"
                                 "[Vornex]\r\n"
                                 "CaixaVornexNome=Caixa1\r\n"
                                 "CaixaVornexPorta=139\r\n"
                                 "[Outra]\r\n"
                                 "Chave=valor\r\n";
        abre({}, antes);
        arquivosDeApoio();
        QCOMPARE(connectionSettings(m_pasta).password, QStringLiteral("antiga")); // a clear one is still read
        aba("TabAvancado");
        QCOMPARE(edit("edt_PortaVornex")->text(), QStringLiteral("139"));
        QLineEdit* senha = edit("edt_SenhaBanco");
        QCOMPARE(senha->echoMode(), QLineEdit::Password);
        QCOMPARE(senha->text(), QString());
        QCOMPARE(senha->placeholderText(), QStringLiteral("(senha gravada — digite para trocar)"));

        const QString backup = QDir(m_pasta).filePath("copias/novas");
        porTecla(Qt::Key_C, "edt_Credenciais", "cred.txt");
        porTecla(Qt::Key_P, "edt_PortaVornex", "1445");
        porTecla(Qt::Key_L, "edt_LimiteVornex", "30");
        porTecla(Qt::Key_O, "edt_PastaVornex", "entrega");
        porTecla(Qt::Key_T, "edt_PastaBackup", backup);
        porTecla(Qt::Key_V, "edt_TamanhoVolume", "1048576");
        porTecla(Qt::Key_M, "edt_ManterBackup", "14");
        porTecla(Qt::Key_B, "edt_CaminhoBanco", "servidor:/dados/DbTarvona.fdb");
        porTecla(Qt::Key_U, "edt_UsuarioBanco", "CAIXA");
        porTecla(Qt::Key_N, "edt_SenhaBanco", "nova-senha-ção");
        porTecla(Qt::Key_X, "edt_TempoConexao", "15");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        QTest::keyClick(c, Qt::Key_G, Qt::AltModifier); // "&Gravar", clicked a moment later
        QTRY_VERIFY(!Prompt::asked().isEmpty());
        QCOMPARE(
            mensagens(),
            QStringList{"Gravados no tarv.ini:\nEntrega ao Caixa Vornex, já em uso: credenciais cred.txt, "
                        "porta 1445, limite de tempo 30 s, pasta local entrega\nBackup, já em uso: pasta " +
                        backup +
                        ", volumes de 1048576 bytes, os 14 últimos back-ups noturnos\nBanco de dados, vale "
                        "no próximo início do programa: "
                        "caminho servidor:/dados/DbTarvona.fdb, usuário CAIXA, tempo de conexão 15 s, senha "
                        "trocada (guardada cifrada)."});

        QString depois = QString::fromUtf8(arquivo(iniPath(m_pasta)));
        static const QRegularExpression cifrada(QStringLiteral("SenhaCifrada=([A-Za-z0-9+/=]+)\r\n"));
        const QRegularExpressionMatch m = cifrada.match(depois);
        QVERIFY2(m.hasMatch(), qPrintable(depois));
        depois.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("*"));
        QCOMPARE(depois, QStringLiteral("; estação do caixa\r\n"
                                        "[Banco]\r\n"
                                        "Caminho=servidor:/dados/DbTarvona.fdb\r\n"
                                        "TempoResposta=20\r\n"
                                        "Usuario=CAIXA\r\n"
                                        "TempoConexao=15\r\n"
                                        "SenhaCifrada=*\r\n"
                                        "\r\n"
                                        "[Impressora]\r\n"
                                        "Porta=COM3\r\n"
                                        "; comentário\r\n"
                                        "[Vornex]\r\n"
                                        "CaixaVornexNome=Caixa1\r\n"
                                        "CaixaVornexPorta=1445\r\n"
                                        "CaixaVornexCredenciais=cred.txt\r\n"
                                        "CaixaVornexLimite=30\r\n"
                                        "CaixaVornexPasta=entrega\r\n"
                                        "[Outra]\r\n"
                                        "Chave=valor\r\n"
                                        "[Backup]\r\n"
                                        "Pasta=") +
                             backup + QStringLiteral("\r\nTamanhoVolume=1048576\r\nManter=14\r\n"));
        QVERIFY(QFileInfo(QDir(m_pasta).filePath("entrega")).isDir());
        QVERIFY(QFileInfo(backup).isDir());
        // The delivery takes its settings at once; the database ones wait for the next start.
        QCOMPARE(m_servicos->estacao().CaixaVornexPorta, QStringLiteral("1445"));
        QCOMPARE(m_servicos->estacao().CaixaVornexPasta, QStringLiteral("entrega"));

        // The password: read back through the key, in clear in neither file, the key its owner's only.
        const ConnectionSettings cs = connectionSettings(m_pasta);
        QCOMPARE(cs.password, QStringLiteral("nova-senha-ção"));
        QCOMPARE(cs.passwordProblem, QString());
        QCOMPARE(cs.user, QStringLiteral("CAIXA"));
        QCOMPARE(cs.connectTimeout, 15);
        const QByteArray chave = arquivo(keyPath(m_pasta));
        QCOMPARE(chave.size(), QByteArray("nova-senha-ção").size());
        for (const QByteArray& conteudo : {arquivo(iniPath(m_pasta)), chave}) {
            QVERIFY(!conteudo.contains("nova-senha"));
            QVERIFY(!conteudo.contains("antiga"));
        }
        QVERIFY((QFile::permissions(keyPath(m_pasta)) & ~(QFile::ReadUser | QFile::WriteUser)) ==
                (QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(senha->text(), QString());
        QVERIFY(!mensagens().join(' ').contains("nova-senha"));

        // Saved again without a password typed: the stored one stays, under a fresh save of the rest.
        aba("TabVeiculos");
        aba("TabAvancado");
        QCOMPARE(edit("edt_TamanhoVolume")->text(), QStringLiteral("1048576"));
        porTecla(Qt::Key_V, "edt_TamanhoVolume", "0");
        Prompt::clear();
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarAvancado")->click();
        QVERIFY2(mensagens().value(0).contains(", um arquivo só, os 14 últimos back-ups noturnos\n"),
                 qPrintable(mensagens().join(" | ")));
        QVERIFY2(mensagens().value(0).endsWith(", senha mantida."), qPrintable(mensagens().join(" | ")));
        QCOMPARE(connectionSettings(m_pasta).password, QStringLiteral("nova-senha-ção"));
        QCOMPARE(arquivo(keyPath(m_pasta)), chave);
    }

    // An older file's clear password leaves tarv.ini on the first save here, still the same password.
    void aClearPasswordIsTakenOutOnSave() {
        abre({}, "[Banco]\nSenha=antiga\nTempoConexao=9\n");
        aba("TabAvancado");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarAvancado")->click();
        QVERIFY2(mensagens().value(0).endsWith(
                     "senha mantida, agora cifrada (a linha Senha= em claro saiu do tarv.ini)."),
                 qPrintable(mensagens().join(" | ")));
        const QByteArray depois = arquivo(iniPath(m_pasta));
        // TempoConexao moves up into the place of the removed line, and the encrypted password
        // follows at the end of the section, still with the file's own \n line ends.
        QVERIFY(depois.startsWith("[Banco]\nTempoConexao=9\nSenhaCifrada="));
        QVERIFY(!depois.contains("antiga"));
        QCOMPARE(connectionSettings(m_pasta).password, QStringLiteral("antiga"));
    }

    void aStoredPasswordThatCannotBeRead_data() {
        QTest::addColumn<QByteArray>("chave"); // what becomes of the key file; "-" removes it
        QTest::addColumn<QByteArray>("clara"); // a clear Senha= line left by an older version
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("problema");
        QTest::addRow("key file missing")
            << QByteArray("-") << QByteArray() << QString() << "não pôde ser lido";
        QTest::addRow("key one byte short")
            << QByteArray("123456") << QByteArray() << QString() << "não é o da senha do banco";
        QTest::addRow("key one byte long")
            << QByteArray("12345678") << QByteArray() << QString() << "não é o da senha do banco";
        QTest::addRow("key missing, clear one kept")
            << QByteArray("-") << QByteArray("antiga") << "antiga" << QString();
    }
    void aStoredPasswordThatCannotBeRead() {
        QFETCH(QByteArray, chave);
        QFETCH(QByteArray, clara);
        QFETCH(QString, senha);
        QFETCH(QString, problema);
        abre({}, "[Banco]\r\nTempoConexao=9\r\n");
        storePassword(m_pasta, QStringLiteral("segredo")); // 7 bytes, and so its pad
        // Written after storePassword(), so the file holds both forms at once and the test can see
        // which one is used.
        if (!clara.isEmpty())
            IniFile(iniPath(m_pasta)).write("Banco", "Senha", QString::fromLatin1(clara));
        if (chave == "-") {
            QVERIFY(QFile::remove(keyPath(m_pasta)));
        } else {
            // Opening for writing empties the file, so the key becomes exactly the 6 or 8 bytes of
            // the row, against the 7 the stored password needs.
            QFile f(keyPath(m_pasta));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(chave);
        }
        const ConnectionSettings cs = connectionSettings(m_pasta);
        // In the last row the key is missing but a clear password is there: it is used, and no
        // problem is reported. In the others the password comes back empty together with the
        // reason.
        QCOMPARE(cs.password, senha);
        QVERIFY2(problema.isEmpty() ? cs.passwordProblem.isEmpty() : cs.passwordProblem.contains(problema),
                 qPrintable(cs.passwordProblem));
        QVERIFY(!cs.passwordProblem.contains("segredo"));
        aba("TabAvancado");
        // The placeholder follows the same result: it asks for the password to be typed again only
        // when the stored one could not be read.
        QCOMPARE(edit("edt_SenhaBanco")->placeholderText(),
                 problema.isEmpty()
                     ? QStringLiteral("(senha gravada — digite para trocar)")
                     : QStringLiteral("(a senha gravada não pôde ser lida — digite-a de novo)"));
    }

    // The edges each field takes; a field left empty stays out of the file.
    // The first day is set up by keys: Ctrl+Tab from a field goes on to the next tab, as the README
    // tells, and Ctrl+Shift+Tab back.
    void tabsByKeys() {
        abre();
        aba("TabValores");
        w("EditVrHora")->setFocus();
        QApplication::processEvents();
        const int valores = abas()->currentIndex();
        QTest::keyClick(foco(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(abas()->currentIndex(), valores + 1);
        QTest::keyClick(foco() ? foco() : abas(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(abas()->currentIndex(), valores);
    }

    void advancedSettingsAccepted_data() {
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("linhas"); // what the file gains at its end
        QTest::addRow("all empty") << QByteArray("edt_PortaVornex") << "" << QByteArray();
        QTest::addRow("port 1") << QByteArray("edt_PortaVornex") << "1" << QByteArray("CaixaVornexPorta=1\n");
        QTest::addRow("port 65535") << QByteArray("edt_PortaVornex") << " 65535 "
                                    << QByteArray("CaixaVornexPorta=65535\n");
        QTest::addRow("time limit 120")
            << QByteArray("edt_LimiteVornex") << "120" << QByteArray("CaixaVornexLimite=120\n");
        QTest::addRow("smallest volume")
            << QByteArray("edt_TamanhoVolume") << "16489" << QByteArray("[Backup]\nTamanhoVolume=16489\n");
        QTest::addRow("volume 0, one file")
            << QByteArray("edt_TamanhoVolume") << "0" << QByteArray("[Backup]\nTamanhoVolume=0\n");
        QTest::addRow("one nightly archive kept")
            << QByteArray("edt_ManterBackup") << "1" << QByteArray("[Backup]\nManter=1\n");
        QTest::addRow("most nightly archives kept")
            << QByteArray("edt_ManterBackup") << "999" << QByteArray("[Backup]\nManter=999\n");
        QTest::addRow("the data folder's own database")
            << QByteArray("edt_CaminhoBanco") << "%DIR%/DbTarvona.fdb"
            << QByteArray("[Banco]\nCaminho=%DIR%/DbTarvona.fdb\n");
        QTest::addRow("a server with its port")
            << QByteArray("edt_CaminhoBanco") << "servidor/3051:/dados/Db.fdb"
            << QByteArray("[Banco]\nCaminho=servidor/3051:/dados/Db.fdb\n");
        QTest::addRow("connection time 300")
            << QByteArray("edt_TempoConexao") << "300" << QByteArray("[Banco]\nTempoConexao=300\n");
    }
    void advancedSettingsAccepted() {
        QFETCH(QByteArray, editor);
        QFETCH(QString, texto);
        QFETCH(QByteArray, linhas);
        const QByteArray antes = "[Vornex]\nCaixaVornexNome=Caixa1\n";
        abre({}, antes);
        aba("TabAvancado");
        preenche(editor.constData(), texto.replace("%DIR%", m_pasta));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarAvancado")->click();
        QCOMPARE(mensagens().size(), 1);
        QVERIFY2(mensagens().first().startsWith("Gravados no tarv.ini:\n"), qPrintable(mensagens().first()));
        QCOMPARE(arquivo(iniPath(m_pasta)), antes + linhas.replace("%DIR%", m_pasta.toUtf8()));
    }

    void advancedSettingsRefused_data() {
        QTest::addColumn<QByteArray>("editor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem"); // its start; %DIR% is the data folder
        QTest::addRow("port 0")
            << QByteArray("edt_PortaVornex") << "0"
            << "Porta do compartilhamento: \"0\" não é uma porta. Digite um número de 1 a 65535";
        QTest::addRow("port 65536") << QByteArray("edt_PortaVornex") << "65536"
                                    << "Porta do compartilhamento: \"65536\" não é uma porta.";
        QTest::addRow("port by name") << QByteArray("edt_PortaVornex") << "smb"
                                      << "Porta do compartilhamento: \"smb\" não é uma porta.";
        QTest::addRow("time limit 0") << QByteArray("edt_LimiteVornex") << "0"
                                      << "Limite de tempo: \"0\" não vale. Digite os segundos de 1 a 120";
        QTest::addRow("time limit 121") << QByteArray("edt_LimiteVornex") << "121"
                                        << "Limite de tempo: \"121\" não vale.";
        QTest::addRow("credentials missing")
            << QByteArray("edt_Credenciais") << "nenhum.cred"
            << "Arquivo de credenciais: o arquivo %DIR%/nenhum.cred não existe.\n";
        QTest::addRow("credentials others read")
            << QByteArray("edt_Credenciais") << "aberto.cred"
            << "Arquivo de credenciais: o arquivo %DIR%/aberto.cred guarda "
               "uma senha e deve pertencer a este usuário";
        QTest::addRow("local folder is a file")
            << QByteArray("edt_PastaVornex") << "arquivo.txt"
            << "Pasta local: %DIR%/arquivo.txt já existe e não é uma pasta.";
        QTest::addRow("local folder cannot be made")
            << QByteArray("edt_PastaVornex") << "arquivo.txt/sub"
            << "Pasta local: a pasta %DIR%/arquivo.txt/sub não existe e "
               "não pôde ser criada.";
        QTest::addRow("backup folder relative") << QByteArray("edt_PastaBackup") << "copias"
                                                << "Pasta do backup: digite o caminho completo da pasta";
        QTest::addRow("backup folder cannot be made")
            << QByteArray("edt_PastaBackup") << "%DIR%/arquivo.txt/b"
            << "Pasta do backup: a pasta %DIR%/arquivo.txt/b não existe";
        QTest::addRow("volume below what the backup takes")
            << QByteArray("edt_TamanhoVolume") << "16488"
            << "Tamanho do volume: \"16488\" não vale. Digite o tamanho de cada volume em bytes, de 16489 a "
               "2147483647, ou 0 para um arquivo só.";
        QTest::addRow("volume above") << QByteArray("edt_TamanhoVolume") << "2147483648"
                                      << "Tamanho do volume: \"2147483648\" não vale.";
        QTest::addRow("volume negative") << QByteArray("edt_TamanhoVolume") << "-1"
                                         << "Tamanho do volume: \"-1\" não vale.";
        QTest::addRow("no nightly archive kept")
            << QByteArray("edt_ManterBackup") << "0"
            << "Back-ups noturnos mantidos: \"0\" não vale. Digite quantos back-ups noturnos guardar, de 1 a "
               "999, ou deixe vazio para 7.";
        QTest::addRow("too many nightly archives kept") << QByteArray("edt_ManterBackup") << "1000"
                                                        << "Back-ups noturnos mantidos: \"1000\" não vale.";
        QTest::addRow("nightly archives in words") << QByteArray("edt_ManterBackup") << "sete"
                                                   << "Back-ups noturnos mantidos: \"sete\" não vale.";
        QTest::addRow("database file missing")
            << QByteArray("edt_CaminhoBanco") << "/nao/existe/DbTarvona.fdb"
            << "Caminho do banco: o arquivo /nao/existe/DbTarvona.fdb não existe.";
        QTest::addRow("database path relative")
            << QByteArray("edt_CaminhoBanco") << "DbTarvona.fdb"
            << "Caminho do banco: \"DbTarvona.fdb\" não é um caminho completo";
        QTest::addRow("user too long") << QByteArray("edt_UsuarioBanco") << QString(64, QLatin1Char('U'))
                                       << "Usuário: no máximo 63 caracteres.";
        QTest::addRow("connection time 0")
            << QByteArray("edt_TempoConexao") << "0"
            << "Tempo de conexão: \"0\" não vale. Digite os segundos de 1 a 300";
        QTest::addRow("connection time in words") << QByteArray("edt_TempoConexao") << "cinco"
                                                  << "Tempo de conexão: \"cinco\" não vale.";
    }
    void advancedSettingsRefused() {
        QFETCH(QByteArray, editor);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        const QByteArray antes = "[Banco]\nSenha=antiga\n[Vornex]\nCaixaVornexNome=Caixa1\n";
        abre({}, antes);
        arquivosDeApoio();
        aba("TabAvancado");
        // A sound value typed before the bad one is not written either.
        preenche("edt_UsuarioBanco", "CAIXA");
        preenche("edt_SenhaBanco", "nova");
        preenche(editor.constData(), texto.replace("%DIR%", m_pasta));
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarAvancado")->click();
        QCOMPARE(mensagens().size(), 1);
        mensagem.replace("%DIR%", m_pasta);
        QVERIFY2(mensagens().first().startsWith(mensagem), qPrintable(mensagens().first()));
        QCOMPARE(foco(), edit(editor.constData()));
        QCOMPARE(arquivo(iniPath(m_pasta)), antes);
        QVERIFY(!QFile::exists(keyPath(m_pasta)));
        QVERIFY(!QFile::exists(QDir(m_pasta).filePath("copias")));
    }

    // --- A new owner --------------------------------------------------------------------------

    // After the first start, everything the desk needs is set here, and the next start prices and
    // prints a ticket with it: no database tool, no hand-edited tarv.ini.
    void newOwnerSetsEverythingHereAndClosesATicket() {
        m_pasta = m_dir.filePath(QStringLiteral("novo-dono"));
        const QString cupons = QDir(m_pasta).filePath("cupons.txt");
        auto inicia = [this] {
            m = std::make_unique<TModulo>(connectionSettings(m_pasta));
            m_servicos = std::make_unique<Servicos>(*m, m_pasta);
            m_principal = std::make_unique<app::TFrmPrincipal>(*m_servicos);
            d = new desk::TFLancamento(*m_servicos, m_principal.get());
            desk::instalaEventos(*m_servicos, d);
            m_servicos->registra(Servicos::Janela::Cadastro, [this] {
                c = new TFCadastro(*m_servicos, m_principal.get());
                c->setAttribute(Qt::WA_DeleteOnClose);
                connect(c, &TFCadastro::veiculosAlterados, d, [this] { d->FormShow(); });
                c->show();
            });
            m_principal->show();
            d->show();
        };
        inicia();
        QVERIFY(m->created());
        m_principal->action("Cadastro1")->trigger();
        QVERIFY(c);
        c->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c));

        aba("TabValores");
        preenche("EditQtdHoraInicial", "1");
        preenche("EditVrHora", "5,00");
        preenche("EditVrHoraFracao", "2");
        preenche("EditVrDiaria", "30");
        QTest::mouseClick(w<QRadioButton>("RgTipoDia_D"), Qt::LeftButton, {}, QPoint(8, 8));
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarValores")->click();
        aba("TabImpressao");
        preenche("EditNomeEstacionamento", "ESTACIONAMENTO BOA VISTA");
        preenche("EditEnderecoEstacionamento", "RUA DAS ACACIAS, 10");
        aba("TabMensagens");
        w("MemoComentario1")->setFocus();
        digita("Volte sempre");
        Prompt::queueAnswer(Prompt::Answer::Ok); // what was saved
        botao("btnGravarMensagens")->click();
        aba("TabParametros");
        preenche("edt_Porta", "file:" + cupons);
        preenche("edt_lojaVornex", "001");
        Prompt::queueAnswer(Prompt::Answer::Ok);
        botao("btnGravarParametros")->click();
        botao("btnSairParametros")->click();
        QVERIFY(fechou());
        QCOMPARE(mensagens().size(), 3); // the settings row twice, then the parameters
        QVERIFY(mensagens().first().startsWith("Gravados: os valores (tipo do dia: final de semana)"));
        QVERIFY(mensagens().last().startsWith("Parâmetros gravados, já em uso:"));

        // The next day's start: the weekday sets the day type again (the choice was for the day it was
        // made), and the new port is in use.
        QCOMPARE(campo("SELECT TIPODIA FROM TBVALOR").toString(), QStringLiteral("D"));
        m_principal.reset();
        m_servicos.reset();
        m.reset();
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(8, 0, 30)));
        inicia();
        QCOMPARE(campo("SELECT TIPODIA FROM TBVALOR").toString(), QStringLiteral("U"));
        m_principal->ACBrECFnf().impressora().setIntervaloAposComando(0);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        tecla(Qt::Key_F2);
        digita("abc1d23");
        tecla(Qt::Key_Return);
        digita("gol");
        tecla(Qt::Key_F3);
        QCOMPARE(m->TBServico->state(), DsState::Browse);
        TestClock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(10, 5, 10)));
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_F5);
        QCOMPARE(mensagens().last(),
                 QStringLiteral(
                     "Deseja registrar Fechamento?\rEntrada Nº 1 - Placa ABC1D23\rTotal a pagar: R$ 7,00"));
        // 2 h 04 min: the first hour's block and one further hour.
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBRECEBIMENTOS WHERE ENTRADAN = 1 AND VALOR = 7"), 1);
        const QByteArray cupom = arquivo(cupons);
        for (const char* linha : {"ESTACIONAMENTO BOA VISTA", "RUA DAS ACACIAS, 10",
                                  "COMPROVANTE DE PAGAMENTO", "Total: R$ 7,00", "  Volte sempre\n"})
            QVERIFY2(cupom.contains(linha), linha);
    }

    // --- Vehicle makes -------------------------------------------------------------------------

    QStringList marcasDoBalcao() {
        // Reads the desk's own list and not the table, so it shows a change only after the desk
        // has been told to load its makes again.
        QStringList out;
        for (int i = 0; i < d->tela().EditVeiculo->count(); ++i)
            out << d->tela().EditVeiculo->itemText(i);
        return out;
    }

    // Added, changed and deleted in the grid, the makes are what the desk offers once the tab is left.
    void makesEditedHereAreOfferedByTheDesk() {
        abre({"INSERT INTO TBVEICULO (VEICULO) VALUES ('GOL')",
              "INSERT INTO TBVEICULO (VEICULO) VALUES ('UNO')"});
        auto* grade = w<QTableView>("DBGridVeiculos");
        QAbstractItemModelTester tester(grade->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* navegador = w<ui::DbNavigator>("DBNavigatorVeiculos");
        Table& veiculos = *m->TbVeiculo;
        QCOMPARE(marcasDoBalcao(), (QStringList{"GOL", "UNO"}));

        navegador->button("insert")->click();
        QCOMPARE(veiculos.state(), DsState::Insert);
        grade->setFocus();
        digita("FUSCA");               // typing starts the cell
        tecla(Qt::Key_Return);         // ends it, in the grid and not among the window's fields
        QApplication::processEvents(); // the cell closes a moment later
        QCOMPARE(veiculos.text("VEICULO"), QStringLiteral("FUSCA"));
        QCOMPARE(foco(), grade);
        // Another row: the new make is posted first.
        grade->setCurrentIndex(grade->model()->index(grade->model()->rowCount() - 1, 0));
        QVERIFY(grade->model()->match(grade->model()->index(0, 0), Qt::DisplayRole, "UNO").size() == 1);
        const QModelIndex uno =
            grade->model()->match(grade->model()->index(0, 0), Qt::DisplayRole, "UNO").first();
        grade->setCurrentIndex(uno);
        QCOMPARE(veiculos.state(), DsState::Browse);
        QCOMPARE(veiculos.text("VEICULO"), QStringLiteral("UNO"));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'FUSCA'"), 1);
        tecla(Qt::Key_F2); // the grid's own edit key
        QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
        digita("UNO MILLE");
        aba("TabValores"); // leaving with the cell still open keeps what was typed
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
        QVERIFY(!veiculos.active());
        QCOMPARE(marcasDoBalcao(), (QStringList{"FUSCA", "GOL", "UNO MILLE"}));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVEICULO"), 3);

        aba("TabVeiculos");
        QCOMPARE(grade->model()->rowCount(), 3);
        grade->setCurrentIndex(
            grade->model()->match(grade->model()->index(0, 0), Qt::DisplayRole, "GOL").first());
        Prompt::queueAnswer(Prompt::Answer::Yes);
        navegador->button("delete")->click();
        navegador->button("insert")->click(); // a row left blank is no make
        c->close();
        QVERIFY(fechou());
        QCOMPARE(marcasDoBalcao(), (QStringList{"FUSCA", "UNO MILLE"}));
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVEICULO"), 2);
    }

    void makesGridModelIsConsistent() {
        abre({"INSERT INTO TBVEICULO (VEICULO) VALUES ('GOL')",
              "INSERT INTO TBVEICULO (VEICULO) VALUES ('UNO')"});
        auto* grade = w<QTableView>("DBGridVeiculos");
        QAbstractItemModelTester tester(grade->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grade->model()->rowCount(), 2);
        QCOMPARE(grade->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Veículo"));
        QCOMPARE(grade->model()->index(1, 0).data().toString(), QStringLiteral("UNO"));
        aba("TabValores"); // leaving closes the makes
        QCOMPARE(grade->model()->rowCount(), 0);
        aba("TabVeiculos"); // and showing them again reads them
        QCOMPARE(grade->model()->rowCount(), 2);
    }

    // The makes by keys alone: Insert adds, Enter changes, typing never overwrites a saved make,
    // Delete asks naming the make, Tab leaves the grid; none of it touches the clients.
    void makesByKeys() {
        abre({cliente(1, "ACME"), "INSERT INTO TBVEICULO (VEICULO) VALUES ('GOL')",
              "INSERT INTO TBVEICULO (VEICULO) VALUES ('UNO')"});
        auto* grade = w<QTableView>("DBGridVeiculos");
        auto* navegador = w<ui::DbNavigator>("DBNavigatorVeiculos");
        Table& veiculos = *m->TbVeiculo;
        auto linhaDe = [grade](const QString& marca) {
            const QModelIndexList achados =
                grade->model()->match(grade->model()->index(0, 0), Qt::DisplayRole, marca);
            return achados.isEmpty() ? QModelIndex() : achados.first();
        };
        // A cell is open when its editor has the focus.
        auto celulaAberta = [grade] { return foco() != grade && grade->isAncestorOf(foco()); };
        grade->setFocus();
        grade->setCurrentIndex(linhaDe("GOL"));

        digita("X"); // on a saved make: nothing
        QVERIFY(!celulaAberta());
        QCOMPARE(veiculos.state(), DsState::Browse);
        QCOMPARE(veiculos.text("VEICULO"), QStringLiteral("GOL"));

        tecla(Qt::Key_Return); // opens it
        QVERIFY(celulaAberta());
        QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
        digita("GOL G5");
        tecla(Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(foco(), grade);
        QCOMPARE(veiculos.text("VEICULO"), QStringLiteral("GOL G5"));

        tecla(Qt::Key_Insert); // posts the change, adds a row and opens its cell
        QCOMPARE(veiculos.state(), DsState::Insert);
        QVERIFY(celulaAberta());
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'GOL G5'"), 1);
        digita("FUSCA");
        tecla(Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(veiculos.text("VEICULO"), QStringLiteral("FUSCA"));

        grade->setCurrentIndex(linhaDe("UNO")); // the new make is posted on the way
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'FUSCA'"), 1);
        Prompt::queueAnswer(Prompt::Answer::No);
        tecla(Qt::Key_Delete);
        QCOMPARE(mensagens(), QStringList{"Excluir a marca UNO da tabela de veículos?"});
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'UNO'"), 1);
        Prompt::queueAnswer(Prompt::Answer::Yes);
        tecla(Qt::Key_Delete);
        QCOMPARE(gravados("SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'UNO'"), 0);

        tecla(Qt::Key_Tab); // out of the grid, to the navigator
        QVERIFY2(navegador->isAncestorOf(foco()), foco()->metaObject()->className());
        QCOMPARE(abas()->currentWidget(), w("TabVeiculos"));
        // Insert away from the grid adds a make too, never a client.
        abas()->tabBar()->setFocus();
        tecla(Qt::Key_Insert);
        QCOMPARE(abas()->currentWidget(), w("TabVeiculos"));
        QCOMPARE(veiculos.state(), DsState::Insert);
        QCOMPARE(foco()->parentWidget()->parentWidget(), grade); // the cell's editor
        QCOMPARE(clientes().state(), DsState::Browse);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBCLIENTE"), 1);
        c->close();
        QVERIFY(fechou());
        QCOMPARE(marcasDoBalcao(), (QStringList{"FUSCA", "GOL G5"}));
    }

    // + and the check mark disable themselves: the focus stays on the grid's row, so a stray Enter
    // neither closes the window nor reaches Sair.
    void makesNavigatorKeepsTheFocusOnTheRow() {
        abre({"INSERT INTO TBVEICULO (VEICULO) VALUES ('GOL')",
              "INSERT INTO TBVEICULO (VEICULO) VALUES ('UNO')"});
        auto* grade = w<QTableView>("DBGridVeiculos");
        auto* navegador = w<ui::DbNavigator>("DBNavigatorVeiculos");
        Table& veiculos = *m->TbVeiculo;
        auto pressiona = [this, navegador](const char* nome) {
            navegador->button(QString::fromLatin1(nome))->setFocus();
            tecla(Qt::Key_Space);
            QApplication::processEvents();
        };

        pressiona("insert");
        QCOMPARE(veiculos.state(), DsState::Insert);
        QCOMPARE(foco(), grade);
        QCOMPARE(grade->model()->rowCount(), 3);
        QCOMPARE(grade->currentIndex().data().toString(), QString()); // on the new row
        digita("FUSCA");                                              // typing on the row starts its cell
        tecla(Qt::Key_Return);
        QApplication::processEvents();

        pressiona("post");
        QCOMPARE(veiculos.state(), DsState::Browse);
        QCOMPARE(foco(), grade);
        QCOMPARE(grade->currentIndex().data().toString(), QStringLiteral("FUSCA"));
        tecla(Qt::Key_Return); // opens the cell, never Sair
        QApplication::processEvents();
        QVERIFY(!fechou());
        QVERIFY(grade->isAncestorOf(foco()));
        tecla(Qt::Key_Escape);
        QApplication::processEvents();
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBVEICULO WHERE VEICULO = 'FUSCA'"), 1);
    }

    // Esc never closes the window, whatever tab and control has the focus.
    void escapeActsTheSameOnEveryTab_data() {
        // The rows include memos, the grid and a navigator button, because such controls handle
        // keys themselves and could use up Esc before the window sees it.
        QTest::addColumn<QString>("aba");
        QTest::addColumn<QString>("controle");
        QTest::addRow("Convênios") << "TabConvenios"
                                   << "EditCliNome";
        QTest::addRow("Valores") << "TabValores"
                                 << "EditVrHora";
        QTest::addRow("Impressão, a memo") << "TabImpressao"
                                           << "MemoClausula";
        QTest::addRow("Mensagens, a memo") << "TabMensagens"
                                           << "MemoComentario2";
        QTest::addRow("Parâmetros") << "TabParametros"
                                    << "edt_Porta";
        QTest::addRow("Avançado") << "TabAvancado"
                                  << "edt_PortaVornex";
        QTest::addRow("makes grid") << "TabVeiculos"
                                    << "DBGridVeiculos";
        QTest::addRow("makes navigator") << "TabVeiculos"
                                         << "nav_refresh";
    }
    void escapeActsTheSameOnEveryTab() {
        QFETCH(QString, aba);
        QFETCH(QString, controle);
        abre({cliente(1, "ACME"), "INSERT INTO TBVEICULO (VEICULO) VALUES ('GOL')",
              "INSERT INTO TBVEICULO (VEICULO) VALUES ('UNO')"});
        // this-> is needed because the fetched variable named aba hides the method.
        this->aba(aba.toLatin1().constData());
        QWidget* alvo = w(controle.toLatin1().constData());
        alvo->setFocus(Qt::TabFocusReason);
        QCOMPARE(foco(), alvo);
        tecla(Qt::Key_Escape);
        QVERIFY(!fechou());
        // Checks only that the focus moved, since the control before is a different one in each
        // row; emptyRegisterCloses() checks an exact target.
        QVERIFY(foco() != alvo); // back to the control before
        QCOMPARE(abas()->currentWidget(), w(aba.toLatin1().constData()));
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(mensagens().join(" | ")));
    }
};

// Makes a QApplication, which the widgets need, and runs the slots. The class is declared in a
// .cpp file, so the moc output has to be included right after.
QTEST_MAIN(TestCadastro)
#include "test_cadastro.moc"
