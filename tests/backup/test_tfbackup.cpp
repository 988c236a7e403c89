// The backup window on a real database: the data folder archived and restored while the program
// has it open, with the answers of the attendant queued.
#include "backup/archive.h"
#include "backup/tfbackup.h"
#include "backup/troca.h"
#include "core/clock.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "data/senha.h"
#include "services/servicos.h"
#include "support/ajudantes.h"
#include "support/relogio.h"
#include "testutil.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace tarvona;
using namespace testutil;
using tarvona::backup::TFBackup;
using tarvona::ui::Prompt;
using teste::clica;
using teste::conta;
using teste::TestClock;
using teste::titulos;
using Answer = Prompt::Answer;

namespace {

// Every file of a folder with its checksum: equal lists mean the folder was not touched.
QStringList checksums(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out << f.mid(dir.size()) + QLatin1Char(' ') +
                   QCryptographicHash::hash(readFile(f), QCryptographicHash::Sha1).toHex();
    }
    out.sort();
    return out;
}

bool ownerOnly(const QString& file) {
    const auto p = QFileInfo(file).permissions();
    return !(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                  QFileDevice::WriteOther));
}

} // namespace

class TestTFBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_dados;
    std::unique_ptr<data::TModulo> m;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<TFBackup> w;

    QString path(const QString& name) const { return m_tmp->filePath(name); }
    QString automatico() const { return path(QStringLiteral("tabs_Bak.bck")); }

    void abre(const QString& ini = QStringLiteral("[Impressora]\r\nPorta=file:/dev/null\r\n")) {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_dados = path(QStringLiteral("Arquivos"));
        QDir().mkpath(m_dados);
        writeFile(data::iniPath(m_dados), ini.toLatin1());
        m = std::make_unique<data::TModulo>(data::connectionSettings(m_dados));
        m->db().executeImmediate(
            QStringLiteral("INSERT INTO TBVALOR (NOME, TIPODIA) VALUES ('CENTRAL', 'F')"));
        m->ConfirmaTransacao();
        for (int i = 1; i <= 3; ++i)
            ticket(i);
        m->TBServico->open();
        m_servicos = std::make_unique<Servicos>(*m, m_dados);
        m_servicos->carregaEstacao();
        w = std::make_unique<TFBackup>(*m_servicos);
        w->show();
    }
    void ticket(int n) {
        m->db().executeImmediate(
            QStringLiteral(
                "INSERT INTO TBSERVICO (ENTRADAN, PLACA, DATAENTRADA) VALUES (%1, 'ABC%2', '2026-12-14')")
                .arg(n)
                .arg(1000 + n));
        m->ConfirmaTransacao();
    }
    QStringList placas() {
        return m->db().column(QStringLiteral("SELECT PLACA FROM TBSERVICO ORDER BY ENTRADAN"));
    }
    void manual() { w->findChild<QRadioButton*>(QStringLiteral("RBManual"))->setChecked(true); }
    // A clean database file says nothing but its own summary; errors come as lines naming them
    // (gfix exits 0 either way). Nothing when gfix is not installed.
    std::optional<QString> valida(const QString& banco) {
        const QString gfix =
            QStandardPaths::findExecutable(QStringLiteral("gfix"), {"/usr/bin", "/usr/sbin"});
        if (gfix.isEmpty())
            return std::nullopt;
        QProcess p;
        p.start(gfix, {"-v", "-full", "-user", "SYSDBA", banco});
        p.waitForFinished(120000);
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    void backupAutomatico() {
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BTBackup");
        QCOMPARE(titulos().last(), QStringLiteral("Back-up automático efetuado"));
        Prompt::clear();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        Prompt::setTestMode(true);
        // The user's settings of this run alone: the same test may run at once elsewhere on the machine.
        QVERIFY(m_config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }
    void init() {
        Prompt::clear();
        QSettings().remove(QStringLiteral("Pastas"));
        TestClock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0))); // a Tuesday
    }
    void cleanup() {
        w.reset();
        m_servicos.reset();
        m.reset();
        TestClock::reset();
    }

    // Backed up and restored while the program holds the database: the restored data are those of
    // the backup, start-up's settings come from the restored folder, and the program goes on
    // writing into the restored file.
    void automaticBacksUpAndRestores() {
        abre();
        backupAutomatico();
        QVERIFY(QFile::exists(automatico()));
        QVERIFY(ownerOnly(automatico()));
        QVERIFY(w->isEnabled());

        ticket(4);
        writeFile(data::iniPath(m_dados), "[Impressora]\r\nPorta=file:/tmp/outra\r\n");
        m_servicos->carregaEstacao();

        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BtRestaura");
        QCOMPARE(titulos(), QStringList({"Restaurar Back-up automático?", "Back-up Restaurado"}));
        QCOMPARE(placas(), QStringList({"ABC1001", "ABC1002", "ABC1003"}));
        QCOMPARE(m_servicos->estacao().Porta, QStringLiteral("file:/dev/null"));
        QCOMPARE(m->db().scalar("SELECT TIPODIA FROM TBVALOR").toString(), QStringLiteral("U"));
        QVERIFY(ownerOnly(data::databasePath(m_dados)));
        // One generation back holds what the restore replaced.
        QVERIFY(QFile::exists(data::databasePath(m_dados + ".anterior")));
        QVERIFY(!QFile::exists(m_dados + ".restaurando"));

        ticket(5);
        w->reject();
        QVERIFY(m->TBServico->active());
        w.reset();
        m_servicos.reset();
        m.reset();
        const std::optional<QString> gfix = valida(data::databasePath(m_dados));
        if (gfix)
            QVERIFY2(gfix->isEmpty(), qPrintable(*gfix));
        m = std::make_unique<data::TModulo>(data::connectionSettings(m_dados));
        QCOMPARE(placas(), QStringList({"ABC1001", "ABC1002", "ABC1003", "ABC1005"}));
        if (!gfix)
            QSKIP("gfix (firebird3.0-utils) not installed: the restored file was not validated");
    }

    void manualWithChosenFiles() {
        abre();
        manual();
        Prompt::queueFile(path("copias/noite"));
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BTBackup");
        QCOMPARE(titulos(), QStringList({"Back-up", "Back-up efetuado"}));
        QVERIFY(QFile::exists(path("copias/noite.bck")));
        QVERIFY(!QFile::exists(automatico()));

        ticket(9);
        Prompt::clear();
        Prompt::queueFile(path("copias/noite.bck"));
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BtRestaura");
        QCOMPARE(titulos(),
                 QStringList({"Restaurando Back-up", "Restaurando Back-up", "Back-up Restaurado"}));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 3);
    }

    // A restore is asked as a restore, and Enter on the question (or on the one about another
    // station's settings) keeps the data: Não is the default of every question that destroys.
    void enterDoesNotRestore_data() {
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("automático") << true << "Restaurar Back-up automático?";
        QTest::newRow("manual") << false << "Restaurando Back-up";
    }
    void enterDoesNotRestore() {
        QFETCH(bool, automatico);
        QFETCH(QString, titulo);
        abre();
        backupAutomatico();
        ticket(4);
        if (!automatico) {
            manual();
            Prompt::queueFile(this->automatico());
        }
        Prompt::queueEnter();
        clica(w.get(), "BtRestaura");
        const Prompt::Asked pergunta = Prompt::asked().last();
        QCOMPARE(pergunta.title, titulo);
        QVERIFY2(pergunta.text.startsWith(QStringLiteral("Restaurar o Banco de Dados")),
                 qPrintable(pergunta.text));
        QCOMPARE(pergunta.padrao, Prompt::Default::No);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
    }

    // The manual backup's dialog opens in the documents folder, then where the last archive went;
    // the restore's dialog opens there too.
    void dialogOpensInTheLastFolder() {
        abre();
        manual();
        const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        Prompt::queueFile(path("copias/noite.bck"));
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BTBackup");
        QCOMPARE(Prompt::asked().first().text, QDir(documentos).filePath("tarvona-20261215.bck"));
        Prompt::clear();
        Prompt::queueFile(QString());
        clica(w.get(), "BtRestaura");
        QCOMPARE(Prompt::asked().first().kind, QStringLiteral("open"));
        QCOMPARE(Prompt::asked().first().text, path("copias"));
    }

    // The question names the archive and its date and time, and says that what was saved after it
    // goes; "Não" leaves everything.
    void questionSaysWhenAndWhatIsLost_data() {
        QTest::addColumn<bool>("automatico");
        QTest::newRow("automático") << true;
        QTest::newRow("manual") << false;
    }
    void questionSaysWhenAndWhatIsLost() {
        QFETCH(bool, automatico);
        abre();
        backupAutomatico();
        const QString arquivo = this->automatico();
        const QDateTime quando(QDate(2026, 12, 14), QTime(22, 30, 10));
        setMTime(arquivo, quando);
        ticket(4);
        if (!automatico) {
            manual();
            Prompt::queueFile(arquivo);
        }
        Prompt::queueAnswer(Answer::No);
        clica(w.get(), "BtRestaura");
        const Prompt::Asked pergunta = Prompt::asked().last();
        QCOMPARE(pergunta.buttons, Prompt::Buttons::YesNo);
        QVERIFY2(pergunta.text.contains("14/12/2026 22:30:10") && pergunta.text.contains(arquivo) &&
                     pergunta.text.contains("será perdido"),
                 qPrintable(pergunta.text));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
    }

    // An archive from another store or terminal says so before this workstation's settings are
    // replaced: Não keeps this workstation's tarv.ini, Sim takes the archive's.
    void anotherWorkstationsSettings_data() {
        QTest::addColumn<bool>("substitui");
        QTest::newRow("Não: ficam as desta estação") << false;
        QTest::newRow("Sim: vêm as do back-up") << true;
    }
    void anotherWorkstationsSettings() {
        QFETCH(bool, substitui);
        abre(QStringLiteral("[Impressora]\r\nPorta=file:/dev/null\r\n[Vornex]\r\nCaixaVornexLoja=07\r\n"
                            "CaixaVornexTerminal=2\r\n"));
        data::storePassword(m_dados, QStringLiteral("senha-do-back-up"));
        backupAutomatico();
        writeFile(data::iniPath(m_dados), "[Impressora]\r\nPorta=file:/tmp/daqui\r\n[Vornex]\r\n"
                                          "CaixaVornexLoja=09\r\nCaixaVornexTerminal=1\r\n");
        data::storePassword(m_dados, QStringLiteral("daqui"));
        const QByteArray daqui = readFile(data::iniPath(m_dados));
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(substitui ? Answer::Yes : Answer::No);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BtRestaura");
        QCOMPARE(titulos(), QStringList({"Restaurar Back-up automático?", "Configurações de outra estação",
                                         "Back-up Restaurado"}));
        const QString texto = Prompt::asked()[1].text;
        QVERIFY2(texto.contains("loja \"07\", terminal \"2\"") &&
                     texto.contains("loja \"09\", terminal \"1\""),
                 qPrintable(texto));
        QCOMPARE(placas(), QStringList({"ABC1001", "ABC1002", "ABC1003"}));
        const QString porta = substitui ? "file:/dev/null" : "file:/tmp/daqui";
        QCOMPARE(m_servicos->estacao().Porta, porta);
        if (!substitui)
            QCOMPARE(readFile(data::iniPath(m_dados)), daqui);
        // The password still reads: the key file came with its tarv.ini.
        const data::StoredPassword senha = data::storedPassword(m_dados);
        QCOMPARE(senha.problem, QString());
        QCOMPARE(senha.password, substitui ? QStringLiteral("senha-do-back-up") : QStringLiteral("daqui"));
    }

    // What the data folder holds and the archive does not (the export work folder, any
    // sub-folder, other files) is in the restored folder too.
    void subfoldersGoAlong() {
        abre();
        backupAutomatico();
        writeFile(m_dados + "/Vornex/MOV0001.txt", "movimento");
        writeFile(m_dados + "/Vornex/enviados/MOV0000.txt", "enviado");
        writeFile(m_dados + "/relatorio.pdf", "pdf");
        QVERIFY(QFile::link(m_dados + "/relatorio.pdf", m_dados + "/ultimo.pdf"));
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BtRestaura");
        QCOMPARE(titulos().last(), QStringLiteral("Back-up Restaurado"));
        QCOMPARE(readFile(m_dados + "/Vornex/MOV0001.txt"), QByteArray("movimento"));
        QCOMPARE(readFile(m_dados + "/Vornex/enviados/MOV0000.txt"), QByteArray("enviado"));
        QCOMPARE(readFile(m_dados + "/relatorio.pdf"), QByteArray("pdf"));
        QVERIFY(QFileInfo(m_dados + "/ultimo.pdf").isSymLink());
        QCOMPARE(readFile(m_dados + ".anterior/Vornex/MOV0001.txt"), QByteArray("movimento"));
    }

    // While a tarvona-backup works on the data folder (it holds the folder's lock) the window
    // neither copies nor restores it.
    void folderLockedByAnotherProcess() {
        abre();
        backupAutomatico();
        const QByteArray antes = readFile(automatico());
        QProcess outro;
        outro.start("flock", {m_dados + "/.tarvona.lock", "sleep", "30"});
        QVERIFY(outro.waitForStarted());
        QTest::qWait(300);
        ticket(4);
        for (const char* botao : {"BTBackup", "BtRestaura"}) {
            Prompt::clear();
            Prompt::queueAnswer(Answer::Yes);
            Prompt::queueAnswer(Answer::Ok);
            Prompt::queueAnswer(Answer::Ok);
            clica(w.get(), botao);
            QVERIFY2(Prompt::asked()[1].text.contains(QStringLiteral("está aberto")),
                     qPrintable(Prompt::asked()[1].text));
        }
        outro.kill();
        outro.waitForFinished();
        QCOMPARE(readFile(automatico()), antes);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
        QVERIFY(!QFile::exists(m_dados + ".restaurando"));
    }

    // "Não" or a cancelled dialog writes nothing and touches nothing.
    void refusalWritesNothing_data() {
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<QString>("botao");
        QTest::newRow("backup automático, Não") << true << "BTBackup";
        QTest::newRow("restauração automática, Não") << true << "BtRestaura";
        QTest::newRow("backup manual cancelado") << false << "BTBackup";
        QTest::newRow("restauração manual cancelada") << false << "BtRestaura";
    }
    void refusalWritesNothing() {
        QFETCH(bool, automatico);
        QFETCH(QString, botao);
        abre();
        backupAutomatico();
        const QStringList antes = checksums(m_tmp->path());
        ticket(7);
        if (automatico) {
            Prompt::queueAnswer(Answer::No);
        } else {
            manual();
            Prompt::queueFile(QString());
        }
        clica(w.get(), qPrintable(botao));
        QCOMPARE(Prompt::asked().size(), 1);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
        // Only the database moved (the ticket above); no archive written or replaced.
        QStringList depois = checksums(m_tmp->path());
        QCOMPARE(depois.filter("tabs_Bak"), antes.filter("tabs_Bak"));
        QCOMPARE(depois.size(), antes.size());
        QVERIFY(w->findChild<QPushButton*>("BTBackup")->isEnabled());
        QVERIFY(w->findChild<QPushButton*>("BtRestaura")->isEnabled());
    }

    // A restore that cannot finish leaves the data folder byte for byte as it was, and the program
    // working on it.
    void failedRestoreTouchesNothing_data() {
        QTest::addColumn<QString>("dano");
        QTest::newRow("truncado") << "truncado";
        QTest::newRow("volumes trocados") << "trocados";
        QTest::newRow("volume de outro back-up") << "alheio";
        QTest::newRow("volume recusado") << "recusado";
        QTest::newRow("sem o banco de dados") << "sembanco";
        // Found only once the whole database has been written into the new folder.
        QTest::newRow("marca de fim cortada") << "fimcortado";
        QTest::newRow("total do cabeçalho não confere") << "total";
    }
    void failedRestoreTouchesNothing() {
        QFETCH(QString, dano);
        abre(QStringLiteral("[Impressora]\r\nPorta=file:/dev/null\r\n[Backup]\r\nTamanhoVolume=40000\r\n"));
        backupAutomatico();
        QVERIFY(QFile::exists(path("tabs_Bak.003")));
        if (dano == "truncado") {
            QFile::resize(path("tabs_Bak.002"), QFileInfo(path("tabs_Bak.002")).size() - 100);
        } else if (dano == "trocados") {
            QVERIFY(QFile::rename(path("tabs_Bak.002"), path("x")));
            QVERIFY(QFile::rename(path("tabs_Bak.003"), path("tabs_Bak.002")));
            QVERIFY(QFile::rename(path("x"), path("tabs_Bak.003")));
        } else if (dano == "alheio") {
            TBackupFile b;
            b.setMaxSize(40000);
            b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
            writeFile(path("outro/DbTarvona.fdb"), randomBytes(150000));
            QVERIFY(b.backup({path("outro/*.*")}, path("outro.bck")));
            QFile::remove(path("tabs_Bak.002"));
            QVERIFY(QFile::copy(path("outro.002"), path("tabs_Bak.002")));
        } else if (dano == "fimcortado") {
            QString ultimo = automatico();
            for (int n = 2; QFile::exists(path("tabs_Bak." + archive::diskNumberText(n))); ++n)
                ultimo = path("tabs_Bak." + archive::diskNumberText(n));
            QFile::resize(ultimo, QFileInfo(ultimo).size() - 4);
        } else if (dano == "total") {
            // Title length, the title "Back-up", then the total of bytes.
            QFile f(automatico());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(4 + 7));
            QByteArray total = f.read(4);
            ++total[0];
            QVERIFY(f.seek(4 + 7));
            QCOMPARE(f.write(total), 4);
        } else if (dano == "recusado") {
            QFile::remove(path("tabs_Bak.002"));
            Prompt::queueAnswer(Answer::Yes);
            Prompt::queueAnswer(Answer::Cancel); // the volume asked for
        } else {
            TBackupFile b;
            writeFile(path("outro/tarv.ini"), "[Impressora]\r\n");
            QVERIFY(b.backup({path("outro/*.*")}, automatico()));
        }
        ticket(8);
        // The database released meanwhile, so that any write to the folder shows: a restore that
        // fails must not even reach the database.
        m->db().detach();
        const QStringList antes = checksums(m_dados);

        if (dano != "recusado")
            Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok); // what went wrong
        if (dano != "recusado")
            Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BtRestaura");
        QCOMPARE(titulos().last(), QStringLiteral("A Restauração Falhou"));
        QCOMPARE(checksums(m_dados), antes);
        QVERIFY(!QFile::exists(m_dados + ".restaurando"));
        QVERIFY(!QFile::exists(m_dados + ".anterior"));
        m->db().reattach(data::connectionSettings(m_dados));
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
        ticket(9);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 5);
    }

    // The engine validates the restored database before it goes in place: an archive whose blocks
    // are sound but whose database is not leaves the data folder as it was.
    void damagedDatabaseIsKeptOut() {
        abre();
        writeFile(path("outro/DbTarvona.fdb"), randomBytes(200000));
        TBackupFile b;
        QVERIFY(b.backup({path("outro/*.*")}, automatico()));
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BtRestaura");
        QCOMPARE(titulos(),
                 QStringList({"Restaurar Back-up automático?", "Atenção", "A Restauração Falhou"}));
        QVERIFY2(Prompt::asked()[1].text.contains("danificado"), qPrintable(Prompt::asked()[1].text));
        QCOMPARE(placas(), QStringList({"ABC1001", "ABC1002", "ABC1003"}));
        ticket(4);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
        QVERIFY(!QFile::exists(m_dados + ".restaurando"));
        QVERIFY(!QFile::exists(m_dados + ".anterior"));
    }

    // The program killed at each step of a restore's swap: its next start (the recovery it runs
    // first) has either the data it had or the restored data, never an empty folder, and the data
    // it had stay in ".anterior" once the restored folder is in place.
    void killedAtEachSwapStep_data() {
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<bool>("exchange");
        QTest::newRow("arquivo restaurado, ainda sem marca") << "marca" << true;
        QTest::newRow("antes da troca") << "troca" << true;
        QTest::newRow("antes de guardar a anterior") << "guarda" << true;
        QTest::newRow("antes de tirar a marca") << "desmarca" << true;
        QTest::newRow("duas renomeações: antes da primeira") << "renomeia-dados" << false;
        QTest::newRow("duas renomeações: entre elas") << "renomeia-nova" << false;
    }
    void killedAtEachSwapStep() {
#ifndef TARVONA_TEST_HOOKS
        QSKIP("the program is built without TARVONA_TEST_HOOKS");
#endif
        QFETCH(QString, etapa);
        QFETCH(bool, exchange);
        abre();
        backupAutomatico();
        ticket(4);
        w.reset();
        m_servicos.reset();
        m.reset();

        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVONA_TESTE_JANELA", m_dados);
        env.insert("TARVONA_TESTE_ETAPA", etapa);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!exchange)
            env.insert("TARVONA_TESTE_SEM_EXCHANGE", "1");
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(filho.waitForFinished(120000));
        QCOMPARE(filho.exitStatus(), QProcess::CrashExit);

        const troca::Outcome recuperada = troca::recover(troca::canonicalFolder(m_dados));
        const bool restaurada = etapa != "marca";
        QCOMPARE(recuperada.kind, restaurada ? troca::Outcome::Finished : troca::Outcome::Undone);
        QVERIFY(!QFile::exists(m_dados + ".restaurando"));
        m = std::make_unique<data::TModulo>(data::connectionSettings(m_dados));
        QVERIFY(!m->created());
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), restaurada ? 3 : 4);
        if (restaurada) {
            m.reset();
            m = std::make_unique<data::TModulo>(data::connectionSettings(m_dados + ".anterior"));
            QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
        }
    }

    // An automatic backup that fails keeps the last good archive.
    void failedBackupKeepsThePrevious() {
        abre();
        backupAutomatico();
        const QByteArray antes = readFile(automatico());
        // A file of the folder that grows once the backup is under way makes it fail.
        const QString cresce = QDir(m_dados).filePath(QStringLiteral("zz.txt"));
        writeFile(cresce, "a");
        QTimer::singleShot(0, w.get(), [&] { writeFile(cresce, "ab"); });
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BTBackup");
        QCOMPARE(titulos(), QStringList({"Back-up Automático", "Atenção"}));
        QVERIFY2(Prompt::asked().last().text.contains(cresce), qPrintable(Prompt::asked().last().text));
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"tabs_Bak.bck"}));
        QCOMPARE(readFile(automatico()), antes);
        // The program has its database back.
        ticket(6);
        QCOMPARE(conta(*m, "SELECT COUNT(*) FROM TBSERVICO"), 4);
    }

    void doesNotCloseDuringTheOperation() {
        abre();
        ticket(10);
        bool tentou = false;
        QTimer::singleShot(0, w.get(), [&] {
            tentou = true;
            w->close();
            w->reject();
        });
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok); // refusal of close()
        Prompt::queueAnswer(Answer::Ok); // refusal of reject()
        Prompt::queueAnswer(Answer::Ok);
        clica(w.get(), "BTBackup");
        QVERIFY(tentou);
        QCOMPARE(titulos(),
                 QStringList({"Back-up Automático", "Atenção", "Atenção", "Back-up automático efetuado"}));
        QVERIFY(w->isVisible());
        QVERIFY(!w->ocupado());
        w->reject();
        QVERIFY(!w->isVisible());
    }
};

int main(int argc, char** argv) {
    const QString dados = qEnvironmentVariable("TARVONA_TESTE_JANELA");
    if (!dados.isEmpty()) {
        // The program restoring its automatic archive from the window; the test kills it on the way.
        QApplication app(argc, argv);
        Prompt::setTestMode(true);
        data::TModulo m(data::connectionSettings(dados));
        Servicos servicos(m, dados);
        servicos.carregaEstacao();
        TFBackup janela(servicos);
        Prompt::queueAnswer(Answer::Yes);
        Prompt::queueAnswer(Answer::Ok);
        janela.BtRestauraClick();
        return 0;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTFBackup t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "test_tfbackup.moc"
