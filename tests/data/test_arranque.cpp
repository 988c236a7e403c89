#include "core/codepage.h"
#include "core/errors.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "data/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

#include <sys/mount.h>
#include <sys/stat.h>

#include <unistd.h>

using namespace tarvona;
using namespace tarvona::data;

namespace {

// Set in the copy of this program that plays a first start to be killed: the data folder it opens.
const char* const kFilho = "TARVONA_TESTE_PRIMEIRO_INICIO";

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 count(Database& db, const QString& sql) {
    return db.scalar(sql).toLongLong();
}

// Every table of the program, with its character set in place: what a half-made file lacks.
void verifyComplete(TModulo& m) {
    QCOMPARE(count(m.db(),
                   "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('TBSERVICO', "
                   "'TBVALOR', 'TBCLIENTE', 'TBRECEBER', 'TBRECEBIMENTOS', 'TBEXCLUSOES', 'TBCAIXA')"),
             7);
    m.db().executeImmediate("INSERT INTO TBSERVICO (ENTRADAN, PLACA, VEICULO) VALUES (1, 'ÁÉÇ1234', 'São')");
    QCOMPARE(m.db().scalar("SELECT VEICULO FROM TBSERVICO").toString(), QStringLiteral("São"));
}

} // namespace

class TestArranque : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runtime;

    QString dados() const { return m_dir->filePath("dados"); }

private slots:
    void initTestCase() {
        // The engine's lock folder goes under the runtime folder: a fresh one shows what is made there.
        static QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        m_runtime = runtime.path();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qunsetenv("FIREBIRD_LOCK");
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(dados()));
    }

    // One run as root must not leave the engine's locks where other users cannot reach them.
    void engineLocksInAFolderOfTheUsersOwn() {
        TModulo m(connectionSettings(dados()));
        const QString folder = QDir(m_runtime).filePath("tarvona-firebird");
        QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), folder);
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_mode & 0777, 0700u);
        // The engine really keeps its files there.
        QVERIFY(!QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

        // A folder opened up by hand is narrowed again; an administrator's choice is kept.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        qunsetenv("FIREBIRD_LOCK");
        QCOMPARE(engineLockFolder(), folder);
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        qputenv("FIREBIRD_LOCK", "/srv/travas");
        QCOMPARE(engineLockFolder(), QStringLiteral("/srv/travas"));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    }

    void dataFolderOwnDatabaseIsCreatedOnce_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addRow("no tarv.ini") << QByteArray();
        QTest::addRow("no Caminho") << QByteArray("[Impressora]\r\nPorta=COM1\r\n");
        QTest::addRow("empty Caminho") << QByteArray("[Banco]\r\nCaminho=\r\n");
    }
    void dataFolderOwnDatabaseIsCreatedOnce() {
        QFETCH(QByteArray, ini);
        if (!ini.isEmpty())
            put(iniPath(dados()), ini);
        {
            TModulo m(connectionSettings(dados()));
            QVERIFY(m.created());
            QCOMPARE(QDir::cleanPath(m.db().path()), QDir::cleanPath(databasePath(dados())));
            verifyComplete(m);
        }
        QVERIFY(!QFile::exists(creationPath(databasePath(dados()))));
        TModulo again(connectionSettings(dados()));
        QVERIFY(!again.created());
        QCOMPARE(count(again.db(), "SELECT COUNT(*) FROM TBSERVICO"), 1);
    }

    // A configured database is opened as the file names it, whatever editor saved tarv.ini; when it is
    // not there the start-up stops with a word and nothing is created in its place.
    void configuredDatabase_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("exists");
        QTest::addRow("windows-1252") << QByteArray() << false << "Pátio São João" << true;
        QTest::addRow("utf-8") << QByteArray() << true << "Pátio São João" << true;
        QTest::addRow("utf-8 with mark") << kUtf8Mark << true << "Pátio São João" << true;
        QTest::addRow("mark, plain name") << kUtf8Mark << true << "patio" << true;
        QTest::addRow("missing, utf-8 with mark") << kUtf8Mark << true << "Pátio São João" << false;
        QTest::addRow("missing, windows-1252") << QByteArray() << false << "Pátio" << false;
        QTest::addRow("missing, plain name") << QByteArray() << false << "patio" << false;
    }
    void configuredDatabase() {
        QFETCH(QByteArray, mark);
        QFETCH(bool, utf8);
        QFETCH(QString, folder);
        QFETCH(bool, exists);
        const QString path = m_dir->filePath(folder + "/DbTarvona.fdb");
        if (exists) {
            ConnectionSettings cs;
            cs.database = path;
            TModulo m(cs);
            QVERIFY(m.created());
            m.db().executeImmediate("INSERT INTO TBCAIXA (CODIGO) VALUES (7)");
        }
        const QString text = "[Impressora]\r\nPorta=COM1\r\n[Banco]\r\nCaminho=" + path + "\r\n";
        put(iniPath(dados()), mark + (utf8 ? text.toUtf8() : encode(text)));
        const ConnectionSettings cs = connectionSettings(dados());
        QCOMPARE(cs.database, path);
        QVERIFY(!cs.createIfMissing);
        if (exists) {
            TModulo m(cs);
            QVERIFY(!m.created());
            QCOMPARE(count(m.db(), "SELECT CODIGO FROM TBCAIXA"), 7);
        } else {
            try {
                TModulo m(cs);
                QFAIL("a missing configured database must not be created");
            } catch (const DbError& e) {
                QCOMPARE(e.message(), "banco de dados não encontrado: " + path);
            }
            QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
        }
        QVERIFY(!QFile::exists(databasePath(dados())));
    }

    // A first start cut short (killed, power gone) must leave nothing that refuses to open afterwards.
    // The program kills itself at the named step, so the moment is made, not hoped for.
    void interruptedFirstStartIsDoneAgain_data() {
        QTest::addColumn<QString>("step");
        QTest::addRow("as the file appears") << "criado";
        QTest::addRow("once the tables are made") << "tabelas";
        QTest::addRow("detached, before it is put in place") << "desligado";
    }
    void interruptedFirstStartIsDoneAgain() {
#ifndef TARVONA_TEST_HOOKS
        QSKIP("the program is built without TARVONA_TEST_HOOKS");
#endif
        QFETCH(QString, step);
        const QString banco = databasePath(dados());
        const QString temp = creationPath(banco);
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFilho), dados());
        env.insert(QStringLiteral("TARVONA_TESTE_ETAPA"), step);
        // The killed engine's lock tables stay apart from this process's engine, as they would from
        // the next start of the program, which maps them anew.
        QTemporaryDir travas;
        QVERIFY(travas.isValid());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas.path());
        filho.setProcessEnvironment(env);
        filho.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(filho.waitForStarted());
        QVERIFY(filho.waitForFinished(60000));
        QCOMPARE(filho.exitStatus(), QProcess::CrashExit);
        QVERIFY2(QFileInfo::exists(temp) && !QFileInfo::exists(banco), "the kill did not come mid-creation");

        try {
            TModulo m(connectionSettings(dados()));
            verifyComplete(m);
        } catch (const Error& e) {
            QFAIL(qPrintable("the next start fails: " + e.message()));
        }
        QVERIFY(!QFileInfo::exists(temp));
    }

    // A database setting that names a folder or a FIFO is a wrong setting: the message says so and
    // where to correct it, never that the database is damaged, and a FIFO does not block the start.
    void databaseSettingThatIsNoFile_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "folder"
                                  << "não é um arquivo: é uma pasta";
        QTest::newRow("a FIFO") << "fifo"
                                << "não é um arquivo: é um FIFO";
    }
    void databaseSettingThatIsNoFile() {
        QFETCH(QString, shape);
        QFETCH(QString, said);
        const QString banco = m_dir->filePath("banco.fdb");
        if (shape == "folder")
            QVERIFY(QDir().mkpath(banco));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(banco).constData(), 0600), 0);
        ConnectionSettings cs = connectionSettings(dados());
        cs.database = banco;
        cs.createIfMissing = false;
        try {
            TModulo m(cs);
            QFAIL("opened");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(banco + " " + said) && e.message().contains("[Banco] Caminho") &&
                         !e.message().contains("danificado"),
                     qPrintable(e.message()));
        }
    }

    // A first start on a full disk (a small file system mounted for the test) says so and leaves no
    // half-made file behind.
    void firstStartOnAFullDiskLeavesNothing() {
        if (::geteuid() != 0)
            QSKIP("a small file system is mounted only as root");
        const QString cheio = m_dir->filePath("cheio");
        QVERIFY(QDir().mkpath(cheio));
        if (::mount("tmpfs", QFile::encodeName(cheio).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("no file system could be mounted here");
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(cheio)};
        const QString dir = cheio + "/dados";
        QVERIFY(QDir().mkpath(dir));
        QString message;
        try {
            TModulo m(connectionSettings(dir));
        } catch (const Error& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("disco"), qPrintable(message));
        QVERIFY(!QFileInfo::exists(creationPath(databasePath(dir))));
        QVERIFY(!QFileInfo::exists(databasePath(dir)));
    }

    // Beside the data folder, a restore's previous or new folder holds the shop's data: a missing
    // database is then not replaced by an empty one, and the message names the folder.
    void noEmptyDatabaseBesideARestoresFolder_data() {
        QTest::addColumn<QString>("sibling");
        QTest::newRow("previous folder") << ".anterior";
        QTest::newRow("folder being restored") << ".restaurando";
    }
    void noEmptyDatabaseBesideARestoresFolder() {
        QFETCH(QString, sibling);
        QVERIFY(QDir().mkpath(dados() + sibling));
        put(databasePath(dados() + sibling), QByteArray(16384, 'x'));
        try {
            TModulo m(connectionSettings(dados()));
            QFAIL("an empty database was created beside the restore's folder");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(dados() + sibling), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(databasePath(dados())));
        QVERIFY(!QFile::exists(creationPath(databasePath(dados()))));
    }

    void leftoverOfACreationIsNeverOpened() {
        const QString banco = databasePath(dados());
        put(creationPath(banco), QByteArray(16384, 'x'));
        TModulo m(connectionSettings(dados()));
        QVERIFY(m.created());
        verifyComplete(m);
        QVERIFY(!QFileInfo::exists(creationPath(banco)));
    }
};

int main(int argc, char** argv) {
    const QString filho = qEnvironmentVariable(kFilho);
    if (!filho.isEmpty()) {
        // A program's first start on the folder; the test kills it on the way.
        QCoreApplication app(argc, argv);
        TModulo m(connectionSettings(filho));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestArranque t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_arranque.moc"
