#include "backup/instancia.h"
#include "backup/troca.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "data/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tarvona;

// The program as the attendant's session runs it, ended by a logout (SIGTERM) at different moments.
class TestEncerramento : public QObject {
    Q_OBJECT

    static bool waitFor(const std::function<bool()>& ready, QProcess& p, int ms = 60000) {
        // Polls every 20 ms and stops early when the program exits, so a crash does not cost the
        // full minute. ready is asked once more at the end, since the condition may come true just
        // as the loop stops.
        QElapsedTimer t;
        t.start();
        while (!ready() && p.state() == QProcess::Running && t.elapsed() < ms)
            QTest::qWait(20);
        return ready();
    }

private slots:
    void terminationEndsTheProgram_data() {
        QTest::addColumn<QString>("moment");
        QTest::addRow("alias message of the first start") << "alias";
        QTest::addRow("database error at start") << "erro";
        QTest::addRow("desk running") << "balcao";
    }
    void terminationEndsTheProgram() {
        QFETCH(QString, moment);
        // A fresh directory for each row, so no settings or database carry over from one moment to
        // the next.
        QTemporaryDir dir;
        const QString dados = dir.filePath("dados");
        const QString config = dir.filePath("config");
        QVERIFY(QDir().mkpath(dados));
        const QString conf = config + "/Tarvona/Tarvona.conf";
        const QString missing = dir.filePath("outro/DbTarvona.fdb");
        // Only the alias row starts without a stored data folder, as on a first start.
        if (moment != "alias") {
            QSettings s(conf, QSettings::NativeFormat);
            s.setValue("Alias/dbTarvona", dados);
        }
        if (moment == "erro") {
            // Names a database in the folder outro, which does not exist, so that opening it
            // fails. ini closes at the end of this block, which puts its bytes on disk before the
            // program starts.
            QFile ini(data::iniPath(dados));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QFile::encodeName("[Banco]\r\nCaminho=" + missing + "\r\n"));
        }

        QProcess p;
        // The child needs no display with the offscreen platform. XDG_CONFIG_HOME makes it read
        // the Tarvona.conf under this directory, not the one of the person running the test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("TARVONA_DATA_DIR", dados);
        // The child gets a copy of the test's own environment, so a password set there would
        // otherwise reach it.
        env.remove("TARVONA_DB_PASSWORD");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TARVONA_EXE), {});
        QVERIFY(p.waitForStarted());
        const QString banco = data::databasePath(dados);
        // The moment is reached; the program then waits on its message box or its windows.
        if (moment == "alias")
            QVERIFY(waitFor(
                [&] { return QSettings(conf, QSettings::NativeFormat).contains("Alias/dbTarvona"); }, p));
        else if (moment == "erro")
            QVERIFY(waitFor([&] { return QFileInfo::exists(folderLockPath(dados)); }, p));
        else
            QVERIFY(waitFor([&] { return QFileInfo::exists(banco); }, p));
        // The file or setting shows that the moment has begun, not that the box or window is up.
        // The pause gives it time to appear, and the next line that the program is waiting and has
        // not already gone.
        QTest::qWait(700);
        QCOMPARE(p.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        const bool ended = p.waitForFinished(30000);
        if (!ended) {
            // Ended by force before the check below, because a failing QVERIFY2 returns from the
            // test at once.
            p.kill();
            p.waitForFinished();
        }
        QVERIFY2(ended, "the program went on after SIGTERM");
        // A process killed by the signal itself reports CrashExit, so NormalExit with code 0 shows
        // that the program handled SIGTERM and ended by its own path.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(data::creationPath(banco)));
        if (moment == "balcao") {
            // Closed cleanly: the next start opens it as it is.
            data::TModulo m(data::connectionSettings(dados));
            QVERIFY(!m.created());
            QCOMPARE(m.db().scalar("SELECT COUNT(*) FROM TBVALOR").toInt(), 1);
        } else {
            // Ended on a message, the program must leave no new database at the default path, nor
            // have made the folder outro that the ini names.
            QVERIFY(!QFileInfo::exists(banco));
            QVERIFY(!QFileInfo::exists(QFileInfo(missing).absolutePath()));
        }
    }

    // While the program runs, the command line restores over its data folder under no spelling:
    // the lock is the folder's own, not its name's.
    void runningProgramKeepsTheCommandLineOut() {
        QTemporaryDir dir;
        const QString dados = dir.filePath("dados");
        const QString config = dir.filePath("config");
        QVERIFY(QDir().mkpath(dados));
        QSettings(config + "/Tarvona/Tarvona.conf", QSettings::NativeFormat)
            .setValue("Alias/dbTarvona", dados);
        QVERIFY(QFile::link(dados, dir.filePath("atalho")));
        QVERIFY(QDir().mkpath(dir.filePath("outra")));
        QFile ini(data::iniPath(dir.filePath("outra")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Impressora]\r\n");
        ini.close();
        QCOMPARE(QProcess::execute(TARVONA_BACKUP_EXE,
                                   {"create", dir.filePath("a.bck"), dir.filePath("outra/*.*")}),
                 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("TARVONA_DATA_DIR", dir.filePath("atalho/"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TARVONA_EXE), {});
        QVERIFY(p.waitForStarted());
        const QString banco = data::databasePath(dados);
        QVERIFY(waitFor([&] { return QFileInfo::exists(banco); }, p));
        QTest::qWait(700);
        for (const QString& pasta :
             {dados, dir.filePath("atalho"), dados + "/", dir.filePath("./dados/../dados")}) {
            QProcess cli;
            cli.start(TARVONA_BACKUP_EXE, {"restore", dir.filePath("a.bck"), pasta});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 1);
            QVERIFY2(
                QString::fromLocal8Bit(cli.readAllStandardError()).contains(QStringLiteral("está aberto")),
                qPrintable(pasta));
        }
        QVERIFY(QFileInfo::exists(banco));
        QVERIFY(!QFileInfo::exists(dados + ".anterior"));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }

    // Killed between the two renames of a restore's swap, the data folder is missing: the next
    // start puts the restored folder in place before anything else, instead of a new empty database.
    void startFinishesAnInterruptedRestore() {
        QTemporaryDir dir;
        const QString dados = dir.filePath("dados");
        const QString config = dir.filePath("config");
        QSettings(config + "/Tarvona/Tarvona.conf", QSettings::NativeFormat)
            .setValue("Alias/dbTarvona", dados);
        for (const QString& pasta : {dados + ".anterior", dados + ".restaurando"}) {
            QVERIFY(QDir().mkpath(pasta));
            data::TModulo m(data::connectionSettings(pasta));
            m.db().executeImmediate(QStringLiteral("INSERT INTO TBSERVICO (ENTRADAN, PLACA) VALUES (1, '%1')")
                                        .arg(pasta.right(5)));
            m.ConfirmaTransacao();
        }
        // The swap was killed just after it marked the staging folder complete.
        QVERIFY(tarvona::troca::markComplete(dados + ".restaurando", nullptr));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("TARVONA_DATA_DIR", dados);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TARVONA_EXE), {});
        QVERIFY(p.waitForStarted());
        // The program then says what it did, and waits on that message.
        QVERIFY(waitFor(
            [&] { return QFileInfo::exists(dados) && !QFileInfo::exists(dados + ".restaurando"); }, p));
        QTest::qWait(500);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);

        QVERIFY(!QFileInfo::exists(dados + "/.tarvona-restauracao"));
        data::TModulo m(data::connectionSettings(dados));
        QVERIFY(!m.created());
        QCOMPARE(m.db().scalar("SELECT PLACA FROM TBSERVICO").toString(), QStringLiteral("rando"));
        data::TModulo anterior(data::connectionSettings(dados + ".anterior"));
        QCOMPARE(anterior.db().scalar("SELECT PLACA FROM TBSERVICO").toString(), QStringLiteral("erior"));
    }
};

// The test process shows no window itself, so it does without a GUI application; the windows live
// in the child.
QTEST_GUILESS_MAIN(TestEncerramento)
#include "test_encerramento.moc"
