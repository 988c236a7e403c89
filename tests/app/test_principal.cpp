#include "app/principal.h"
#include "core/clock.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "support/aceleradores.h"
#include "support/balcao.h"
#include "support/relogio.h"
#include "ui/prompt.h"

#include <QAction>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvona;
using namespace tarvona::data;
using tarvona::ui::Prompt;
using teste::TestClock;

class TestPrincipal : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared in building order, since the services are built from the module and the window from
    // the services. Teardown goes the other way, in start() and cleanup() as well as by member
    // destruction.
    std::unique_ptr<TModulo> m_modulo;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_win;

    // One program start on the data folder: data module, main window created and shown.
    void start() {
        // A second call in one test closes the previous run completely before the next begins.
        // Without the resets, make_unique would build the new module while the old one still had
        // the same database open.
        m_win.reset();
        m_servicos.reset();
        m_modulo.reset();
        m_modulo = std::make_unique<TModulo>(connectionSettings(m_dir->path()));
        m_servicos = std::make_unique<Servicos>(*m_modulo, m_dir->path());
        m_win = std::make_unique<app::TFrmPrincipal>(*m_servicos);
        m_win->show();
    }
    // Reads through the module of the latest start(), so a test must call start() before it.
    qint64 count(const QString& sql) { return m_modulo->db().scalar(sql).toLongLong(); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        Prompt::setTestMode(true);
        Prompt::clear();
        TestClock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(8, 30, 0))); // a Monday
    }
    void cleanup() {
        m_win.reset();
        m_servicos.reset();
        m_modulo.reset();
        TestClock::reset();
    }

    void firstStartCreatesEverythingOnce() {
        start();
        QVERIFY(m_modulo->created());
        QCOMPARE(count("SELECT COUNT(*) FROM TBVALOR"), 1);
        // The one row of a new database has the working-day type for the Monday set in init(),
        // with the name, hourly value and clause still NULL.
        QCOMPARE(count("SELECT COUNT(*) FROM TBVALOR WHERE TIPODIA = 'U' AND NOME IS NULL AND VRHORA IS NULL "
                       "AND CLAUSULA IS NULL"),
                 1);
        // RDB$RELATION_FIELDS is Firebird's catalogue with one row per column, so a count of 1
        // means that TBVEICULO exists and has a single column.
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TBVEICULO'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_VEICULO'"), 1);
        QVERIFY(Prompt::asked().isEmpty());

        start();
        QVERIFY(!m_modulo->created());
        QCOMPARE(count("SELECT COUNT(*) FROM TBVALOR"), 1);
        // Counts by table here, not by index name as above, so an extra index created under
        // another name on the second start would show too.
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'TBVEICULO'"), 1);
        QVERIFY(Prompt::asked().isEmpty());
    }

    // A type stored for another date is derived again; one stored for today (set by hand) stays.
    void dayTypeOfToday_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("storedDaysBefore");
        QTest::addColumn<QString>("expected");
        QTest::addRow("Saturday over a holiday") << QDate(2026, 12, 19) << "F" << 1 << "D";
        QTest::addRow("Sunday") << QDate(2026, 12, 20) << "U" << 1 << "D";
        QTest::addRow("Monday over a holiday") << QDate(2026, 12, 14) << "F" << 1 << "U";
        QTest::addRow("Friday") << QDate(2026, 12, 18) << "D" << 1 << "U";
        QTest::addRow("Monday over a week-old holiday") << QDate(2026, 12, 14) << "F" << 7 << "U";
        QTest::addRow("holiday set for this Monday") << QDate(2026, 12, 14) << "F" << 0 << "F";
    }
    void dayTypeOfToday() {
        QFETCH(QDate, day);
        QFETCH(QString, stored);
        QFETCH(int, storedDaysBefore);
        QFETCH(QString, expected);
        start();
        m_modulo->db().executeImmediate(
            QStringLiteral("UPDATE TBVALOR SET TIPODIA = '%1', DIATIPO = '%2'")
                .arg(stored, day.addDays(-storedDaysBefore).toString(Qt::ISODate)));
        m_modulo->ConfirmaTransacao();
        TestClock::setFixed(QDateTime(day, QTime(7, 0)));
        start();
        QCOMPARE(m_modulo->db().scalar("SELECT TIPODIA FROM TBVALOR").toString(), expected);
        QCOMPARE(count("SELECT COUNT(*) FROM TBVALOR"), 1);
    }

    void captionCarriesVersionAndToday() {
        start();
        QCOMPARE(m_win->windowTitle(),
                 QStringLiteral(
                     "Vornex Tarvona       -       Versão: 1.6.00          -           Dia: 14/12/2026"));
    }

    // Three starts on one folder: with no port written by the test, with a blank port and with
    // COM1. The first two must both end in COM2.
    void printerPortFromSettings() {
        start();
        QCOMPARE(m_win->ACBrECFnf().impressora().porta(), QStringLiteral("COM2"));
        // QString treats null and empty as equal, so this accepts either.
        QCOMPARE(m_servicos->estacao().CaixaVornexLoja, QString());
        IniFile ini(iniPath(m_dir->path()));
        ini.write("Impressora", "Porta", "");
        start();
        QCOMPARE(m_win->ACBrECFnf().impressora().porta(), QStringLiteral("COM2"));
        ini.write("Impressora", "Porta", "COM1");
        ini.write("Vornex", "CaixaVornexTerminal", "007");
        start();
        QCOMPARE(m_win->ACBrECFnf().impressora().porta(), QStringLiteral("COM1"));
        QCOMPARE(m_servicos->estacao().CaixaVornexTerminal, QStringLiteral("007"));
    }

    void menuHasEveryItem() {
        start();
        const QList<QPair<const char*, QString>> items = {{"Cadastro1", "&Cadastro"},
                                                          {"Vackup1", "&Backup"},
                                                          {"Sair1", "&Sair"},
                                                          {"Lanamentos1", "&Lançamentos"},
                                                          {"Relatrios1", "Rela&tórios"},
                                                          {"Convnio1", "C&onvênio"},
                                                          {"Caixa1", "C&aixa"},
                                                          {"Sair2", "Sa&ir"},
                                                          {"Sistema1", "Siste&ma"}};
        for (const auto& [name, caption] : items) {
            QAction* a = m_win->action(QLatin1String(name));
            // Stops with the missing name before the null action would be used in the next line.
            // The text compared there includes the ampersand, so the Alt letter is checked along
            // with the caption.
            QVERIFY2(a, name);
            QCOMPARE(a->text(), caption);
        }
    }

    void eachAltLetterHasOneControl() {
        start();
        QCOMPARE(teste::aceleradoresRepetidos(m_win.get()), QStringList{});
    }

    void fillsTheWorkAreaWithItsFrame() {
        start();
        // State and frame are read after the window is exposed, since the window system may still
        // change them while it is being shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        QVERIFY(m_win->windowState() & Qt::WindowMaximized);
        // The frame includes title bar and borders, and the available area leaves out space
        // reserved by the desktop. A frame exactly as large as the area passes.
        QVERIFY(m_win->screen()->availableGeometry().contains(m_win->frameGeometry()));
    }

    void backupRefusedWhileTicketUnsaved_data() {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("opens");
        QTest::addRow("browsing opens the backup") << false << false << true;
        QTest::addRow("a new ticket blocks it") << true << false << false;
        QTest::addRow("a correction blocks it") << false << true << false;
    }
    void backupRefusedWhileTicketUnsaved() {
        QFETCH(bool, inserting);
        QFETCH(bool, editing);
        QFETCH(bool, opens);
        start();
        bool opened = false;
        m_servicos->registra(Servicos::Janela::Backup, [&] { opened = true; });
        Table* s = m_modulo->TBServico;
        m_modulo->db().executeImmediate(
            "INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (1, 'ABC1234', 'GOL')");
        s->open();
        if (inserting)
            s->insert();
        if (editing)
            s->edit();
        Prompt::clear();
        if (!opens)
            Prompt::queueAnswer(Prompt::Answer::Ok);
        m_win->action("Vackup1")->trigger();
        QCOMPARE(opened, opens);
        if (!opens) {
            QCOMPARE(Prompt::asked().size(), 1);
            const Prompt::Asked a = Prompt::asked().first();
            QCOMPARE(a.text, QStringLiteral("Você precisa Gravar ou Cancelar o registro atual,\r"
                                            "antes de realizar esta operação."));
            QCOMPARE(a.title, QStringLiteral("Atenção"));
            QCOMPARE(a.icon, Prompt::Icon::Error);
            QVERIFY(s->state() != DsState::Browse); // nothing changed
        }
    }

    // However the program is ended from the main window, it asks; Não leaves everything as it was.
    void endingAlwaysAsks_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        for (const bool yes : {false, true}) {
            const char* r = yes ? "Sim ends" : "Não stays";
            QTest::addRow("Alt+I on the main window, desk closed: %s", r) << "alt+i" << yes;
            QTest::addRow("Sistema > Sair: %s", r) << "Sair1" << yes;
            QTest::addRow("closed by the window manager: %s", r) << "close" << yes;
        }
    }
    void endingAlwaysAsks() {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        const QString modelo = teste::criaModelo(m_dir->filePath("modelo"));
        desk::TFLancamento* d = teste::abreBalcao(modelo, m_dir->filePath("loja"), {}, "file:/dev/null",
                                                  m_modulo, m_servicos, m_win);
        QVERIFY(d);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        d->close(); // F12: the main window alone is left in front
        QVERIFY(!d->isVisible());
        m_win->activateWindow();
        QTRY_VERIFY(m_win->isActiveWindow());
        Prompt::clear();
        Prompt::queueAnswer(yes ? Prompt::Answer::Yes : Prompt::Answer::No);
        if (how == "alt+i")
            QTest::keyClick(m_win.get(), Qt::Key_I, Qt::AltModifier);
        else if (how == "Sair1")
            m_win->action("Sair1")->trigger();
        else
            m_win->close();
        QCOMPARE(Prompt::asked().size(), 1);
        QCOMPARE(Prompt::asked().first().text, QStringLiteral("Fechar o programa?"));
        QCOMPARE(m_win->isVisible(), !yes);
    }

    // The backup window copies the folder under the alias: it must be the one the program runs on.
    void aliasFollowsTheFolderInUse_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<bool>("told");
        QTest::addRow("first start") << ""
                                     << ""
                                     << "/dados/um" << true;
        QTest::addRow("same folder") << "dbTarvona"
                                     << "/dados/um"
                                     << "/dados/um" << false;
        QTest::addRow("same folder written otherwise") << "DBTARVONA"
                                                       << "/dados/um/"
                                                       << "/dados/x/../um" << false;
        QTest::addRow("another folder") << "dbTarvona"
                                        << "/dados/um"
                                        << "/dados/dois" << false;
        QTest::addRow("another folder, key in capitals") << "DBTARVONA"
                                                         << "/dados/tres"
                                                         << "/dados/quatro" << false;
    }
    void aliasFollowsTheFolderInUse() {
        QFETCH(QString, key);
        QFETCH(QString, registered);
        QFETCH(QString, inUse);
        QFETCH(bool, told);
        const QString file = m_dir->filePath("config.ini");
        {
            QSettings settings(file, QSettings::IniFormat);
            if (!key.isEmpty())
                settings.setValue("Alias/" + key, registered);
        }
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(app::CriaAlias(settings, inUse), told);
        QCOMPARE(QDir::cleanPath(app::pastaDoAlias(settings)), QDir::cleanPath(inUse));
        // Written to the file, under one key only.
        QSettings again(file, QSettings::IniFormat);
        again.beginGroup("Alias");
        QCOMPARE(again.childKeys().size(), 1);
        again.endGroup();
        QCOMPARE(QDir::cleanPath(app::pastaDoAlias(again)), QDir::cleanPath(inUse));
        QVERIFY(!app::CriaAlias(again, inUse));
    }
};

QTEST_MAIN(TestPrincipal)
#include "test_principal.moc"
