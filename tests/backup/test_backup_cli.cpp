// The tarvona-backup program as cron and the owner run it.
#include "backup/archive.h"
#include "backup/instancia.h"
#include "backup/troca.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "testutil.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <zlib.h>

using namespace testutil;
namespace ar = tarvona::archive;
namespace troca = tarvona::troca;

namespace {

// Every file below a folder with its contents: equal lists mean equal folders.
QStringList contents(const QString& dir) {
    QStringList out;
    // Hidden is asked for so that files with a leading dot, such as a restore mark left behind,
    // show up in the list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The lock file is left out because commands create it in folders they work on, which is
        // not a change to the data.
        if (QFileInfo(f).fileName() != QLatin1String(tarvona::kFolderLockName))
            out << f.mid(dir.size()) + QLatin1Char(' ') + QString::fromLatin1(readFile(f).toHex().left(40));
    }
    // QDirIterator promises no order, so two lists can be compared only after sorting.
    out.sort();
    return out;
}

} // namespace

class TestBackupCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Kept apart from m_tmp, which init() empties before each test, while the database in here is
    // built once.
    QTemporaryDir m_seed;
    QByteArray m_database; // a real, empty database of the program
    QString path(const QString& name) const { return m_tmp.filePath(name); }

    struct Run {
        // The program's exit code, -1 when it did not start or finish in time, or -2 after a
        // crash.
        int status;
        QString out;
        QString err;
    };
    // -2 for a crash (killed).
    Run run(const QStringList& args, const QString& cwd = {}, const QStringList& env = {}) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Splits at the first equals sign: "A=B=C" sets A to "B=C". The entries are laid over the
        // system environment, so the program keeps its usual variables.
        for (const QString& v : env)
            e.insert(v.section('=', 0, 0), v.section('=', 1));
        p.setProcessEnvironment(e);
        if (!cwd.isEmpty())
            p.setWorkingDirectory(cwd);
        p.start(QStringLiteral(TARVONA_BACKUP_EXE), args);
        // Gives up after 60 seconds. The QProcess destructor then kills a program that is still
        // running.
        if (!p.waitForFinished(60000))
            return {-1, {}, QStringLiteral("did not finish")};
        // The exit code has a meaning only after a normal exit, hence the test of exitStatus()
        // first.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private slots:
    void initTestCase() {
        const QString dir = m_seed.filePath("dados");
        QDir().mkpath(dir);
        { tarvona::data::TModulo m(tarvona::data::connectionSettings(dir)); }
        // The module in the block above is already destroyed, so the database is closed when its
        // bytes are taken.
        m_database = readFile(tarvona::data::databasePath(dir));
        QVERIFY(m_database.size() > 100000);
    }
    void init() {
        // Removes the temporary folder itself and not just its contents, which is why it is made
        // again in the next line.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
        writeFile(path("data/DbTarvona.fdb"), m_database);
        writeFile(path("data/tarv.ini"), "[Impressora]\r\nPorta=COM1\r\n");
        writeFile(path("data/sub/old.log"), textBytes(5000));
    }

    void backUpAndRestoreAcrossVolumes() {
        // The path and its "/s" go in as one argument. The switch brings in the subfolder, as
        // sub/old.log in the results shows.
        const Run c = run({"create", path("a.bck"), path("data/*.* /s"), "--max-size", "50000", "--file-ids",
                           "--title", "Cópia noturna"});
        QCOMPARE(c.err, QString());
        QCOMPARE(c.status, 0);
        // A third volume proves that the 50000-byte limit split the archive more than once.
        QVERIFY(QFile::exists(path("a.003")));

        const Run l = run({"list", path("a.bck")});
        QCOMPARE(l.status, 0);
        const QStringList lines = l.out.split('\n', Qt::SkipEmptyParts);
        // The three files from init() and the FILE:LIST entry at the front make four, the same
        // number that verify reports below.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].endsWith("FILE:LIST"));
        QVERIFY(lines[2].contains(QString::number(m_database.size()) + "  " +
                                  ar::storedName(path("data/DbTarvona.fdb"))));

        const Run v = run({"verify", path("a.bck")});
        QCOMPARE(v.status, 0);
        QVERIFY(v.out.contains("4 entradas"));

        const Run r = run({"restore", path("a.bck"), path("out"), "--full-path"});
        QCOMPARE(r.status, 0);
        // With a temporary folder /tmp/t, the files are expected below /tmp/t/out/tmp/t/data.
        const QString below = path("out") + path("data"); // the stored path below the folder
        for (const QString f : {"DbTarvona.fdb", "tarv.ini", "sub/old.log"})
            QCOMPARE(readFile(below + "/" + f), readFile(path("data/") + f));

        // Without --full-path the folders are dropped, so sub/old.log lands directly beside the
        // other two.
        const Run flat = run({"restore", path("a.bck"), path("flat"), "--mode", "no-overwrite"});
        QCOMPARE(flat.status, 0);
        QCOMPARE(QDir(path("flat")).entryList(QDir::Files),
                 QStringList({"DbTarvona.fdb", "old.log", "tarv.ini"}));
    }

    void restoresAnArchiveFromWindows() {
        const QByteArray data = m_database;
        QByteArray blocks;
        // Each block is a negative length followed by that many bytes as they are. The last block
        // has just the remainder, so its length is usually smaller than kBlockSize.
        for (qsizetype at = 0; at < data.size(); at += ar::kBlockSize)
            blocks += le32(-qint32(std::min<qsizetype>(ar::kBlockSize, data.size() - at))) +
                      data.mid(at, ar::kBlockSize);
        // The first closing zero ends the blocks of the file. The second stands where another
        // entry would begin and ends the archive.
        const QByteArray bytes = text("Back-up") + le32(qint32(data.size())) + le32(1) +
                                 text("c:\\tarvona\\arquivos\\dbtarvona.fdb") + le32(0x5C2F6B4F) + marker() +
                                 blocks + le32(0) + le32(0);
        writeFile(path("win.bck"), bytes);
        // The archive spells the name in lower case. The restore must replace this file and keep
        // its spelling, as the listing at the end checks, because a second file beside it would
        // leave the program on the old database.
        writeFile(path("dst/DbTarvona.fdb"), "old");
        const Run r = run({"restore", path("win.bck"), path("dst")});
        QCOMPARE(r.status, 0);
        // Past the header page, whose counters the engine's validation rewrites, the file is the stored one.
        const QByteArray restored = readFile(path("dst/DbTarvona.fdb"));
        QCOMPARE(restored.size(), data.size());
        QCOMPARE(restored.mid(16384), data.mid(16384));
        QCOMPARE(QDir(path("dst")).entryList(QDir::Files), QStringList({"DbTarvona.fdb"}));
    }

    void rejectsDamage_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("flipped byte in a stream") << "flipped";
        QTest::newRow("wrong marker") << "marker";
        QTest::newRow("missing volume") << "volume";
        QTest::newRow("not an archive") << "garbage";
        QTest::newRow("volumes 002 and 003 swapped") << "swapped";
    }
    void rejectsDamage() {
        QFETCH(QString, damage);
        QCOMPARE(run({"create", path("d.bck"), path("data/*.*"), "--max-size", "60000"}).status, 0);
        QByteArray bytes = readFile(path("d.bck"));
        if (damage == "truncated")
            bytes.truncate(bytes.size() - 1000);
        else if (damage == "flipped") {
            // The one compressed block of a text file, just before its end of segment and the end.
            QCOMPARE(run({"create", path("d.bck"), path("data/sub/*.*")}).status, 0);
            bytes = readFile(path("d.bck"));
            bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 0x10);
        } else if (damage == "marker")
            bytes[bytes.indexOf("EC2")] = 'e';
        else if (damage == "volume")
            QVERIFY(QFile::remove(path("d.002")));
        else if (damage == "swapped") {
            QVERIFY(QFile::rename(path("d.002"), path("x")));
            QVERIFY(QFile::rename(path("d.003"), path("d.002")));
            QVERIFY(QFile::rename(path("x"), path("d.003")));
        } else
            bytes = textBytes(5000);
        if (damage != "swapped")
            writeFile(path("d.bck"), bytes);
        writeFile(path("out/DbTarvona.fdb"), "the good one");
        for (const QString command : {"verify", "restore"}) {
            const Run r = run({command, path("d.bck"), path("out")});
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.startsWith("tarvona-backup: "), qPrintable(r.err));
        }
        // Refused before anything in the folder was replaced.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({".tarvona.lock", "DbTarvona.fdb"}));
        QCOMPARE(readFile(path("out/DbTarvona.fdb")), QByteArray("the good one"));
        QVERIFY(!QFile::exists(path("out.restaurando")));
        QVERIFY(!QFile::exists(path("out.anterior")));
    }

    // An archive whose file grew between its writer's two passes (the previous system's, which
    // stores what it reads) restores whole; the file is named, where it now is, in a warning.
    void grownFileRestoresWithAWarning() {
        const QByteArray log = textBytes(3000);
        const QByteArray list = "c:\\loja\\caixa.log\t1546000000=1000\r\n";
        const QByteArray bytes = text("Back-up") + le32(qint32(list.size() + 1000)) + le32(1) +
                                 text("FILE:LIST") + le32(0x5C2F6B4F) + marker() +
                                 le32(-qint32(list.size())) + list + le32(0) + text("c:\\loja\\caixa.log") +
                                 le32(0x5C2F6B4F) + marker() + le32(-qint32(log.size())) + log + le32(0) +
                                 le32(0);
        writeFile(path("old.bck"), bytes);
        const Run r = run({"restore", path("old.bck"), path("loja")});
        QCOMPARE(r.status, 0);
        QCOMPARE(readFile(path("loja/caixa.log")), log);
        QVERIFY2(r.err.contains("aviso: " + path("loja/caixa.log")) && !r.err.contains("restaurando"),
                 qPrintable(r.err));
    }

    // The engine decides whether a restored database goes in place: an archive whose blocks are
    // all sound but whose database is not is refused, and the folder keeps what it had.
    void refusesADamagedDatabase() {
        QByteArray damaged = m_database;
        // Starts at byte 49152, leaving the first three pages whole, and overwrites 64 bytes at
        // offset 100 of each later page. Seeding with the offset makes the damage the same on
        // every run.
        for (qsizetype at = 3 * 16384; at < damaged.size(); at += 16384)
            damaged.replace(at + 100, 64, randomBytes(64, quint32(at)));
        writeFile(path("bad/DbTarvona.fdb"), damaged);
        // Creating the archive succeeds, so the refusal below comes from the restore.
        QCOMPARE(run({"create", path("bad.bck"), path("bad/*.*")}).status, 0);
        const Run r = run({"restore", path("bad.bck"), path("data")});
        QCOMPARE(r.status, 1);
        // The message must name the folder the user asked for and say that the database is
        // damaged.
        QVERIFY2(r.err.contains("danificado") && r.err.contains(path("data")), qPrintable(r.err));
        QCOMPARE(readFile(path("data/DbTarvona.fdb")), m_database);
        QVERIFY(!QFile::exists(path("data.restaurando")));
        QVERIFY(!QFile::exists(path("data.anterior")));
    }

    // The engine checks a restored database in a child process: when it dies there (a damaged file
    // can crash it), the restore refuses with a message, removes the staging folder and keeps the
    // data folder, instead of dying with it.
    void engineDyingOverTheRestoredDatabaseIsARefusal() {
#ifndef TARVONA_TEST_HOOKS
        QSKIP("the program is built without TARVONA_TEST_HOOKS");
#endif
        QCOMPARE(run({"create", path("c.bck"), path("data/*.*")}).status, 0);
        writeFile(path("dst/DbTarvona.fdb"), "the good one");
        const Run r = run({"restore", path("c.bck"), path("dst")}, {}, {"TARVONA_TESTE_ETAPA=validacao"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("DbTarvona.fdb do back-up não foi aceito") &&
                     r.err.contains("o motor do banco de dados parou de forma anormal"),
                 qPrintable(r.err));
        QCOMPARE(readFile(path("dst/DbTarvona.fdb")), QByteArray("the good one"));
        QVERIFY(!QFile::exists(path("dst.restaurando")));
        QVERIFY(!QFile::exists(path("dst.anterior")));
    }

    // Killed at each step, the restore leaves the folder either as it was (before the staging
    // folder is marked complete) or as restored (after), never a mix; the next command finishes or
    // undoes it, and the generation before stays as ".anterior" until a whole swap replaces it.
    void killedRestoreLeavesOldOrNew_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<int>("outcome");
        const auto expected = [](const QByteArray& step) {
            // Killed while only the discarded generation was left to remove, nothing is left to tell.
            return int(step == "marca"      ? troca::Outcome::Undone
                       : step == "descarte" ? troca::Outcome::Nothing
                                            : troca::Outcome::Finished);
        };
        for (const char* step : {"marca", "troca", "anterior", "guarda", "desmarca", "descarte"})
            QTest::addRow("one-step exchange, %s", step) << step << true << expected(step);
        for (const char* step :
             {"marca", "anterior", "renomeia-dados", "renomeia-nova", "desmarca", "descarte"})
            QTest::addRow("two renames, %s", step) << step << false << expected(step);
    }
    void killedRestoreLeavesOldOrNew() {
#ifndef TARVONA_TEST_HOOKS
        QSKIP("the program is built without TARVONA_TEST_HOOKS");
#endif
        QFETCH(QString, step);
        QFETCH(bool, exchange);
        QFETCH(int, outcome);
        const bool restored = step != "marca";
        writeFile(path("new/a.txt"), "new a");
        writeFile(path("new/b.txt"), "new b");
        QCOMPARE(run({"create", path("n.bck"), path("new/*.*")}).status, 0);
        writeFile(path("dst/a.txt"), "old a");
        writeFile(path("dst/only-old.txt"), "old only");
        writeFile(path("dst/Vornex/x.txt"), "old sub");
        writeFile(path("dst.anterior/prev.txt"), "the generation before");
        const QStringList old = contents(path("dst"));
        const QStringList before = contents(path("dst.anterior"));

        QStringList env = {"TARVONA_TESTE_ETAPA=" + step};
        if (!exchange)
            env << "TARVONA_TESTE_SEM_EXCHANGE=1";
        QCOMPARE(run({"restore", path("n.bck"), path("dst")}, {}, env).status, -2);

        const troca::Outcome recovered = troca::recover(path("dst"));
        QCOMPARE(int(recovered.kind), outcome);
        QVERIFY2(recovered.kind == troca::Outcome::Nothing || recovered.text.contains(path("dst")),
                 qPrintable(recovered.text));
        QStringList now = contents(path("dst"));
        if (restored) {
            QStringList want = old;
            want.replaceInStrings(QString::fromLatin1(QByteArray("old a").toHex()),
                                  QString::fromLatin1(QByteArray("new a").toHex()));
            want << "/b.txt " + QString::fromLatin1(QByteArray("new b").toHex());
            want.sort();
            QCOMPARE(now, want);
            QCOMPARE(contents(path("dst.anterior")), old);
        } else {
            QCOMPARE(now, old);
            QCOMPARE(contents(path("dst.anterior")), before);
        }
        for (const QString left :
             {"dst.restaurando", "dst.descartada", "dst.recusada", "dst/.tarvona-restauracao"})
            QVERIFY2(!QFile::exists(path(left)), qPrintable(left));
        // Nothing left to do, and a second restore works as the first.
        QCOMPARE(troca::recover(path("dst")).kind, troca::Outcome::Nothing);
        QCOMPARE(run({"restore", path("n.bck"), path("dst")}).status, 0);
        QCOMPARE(readFile(path("dst/a.txt")), QByteArray("new a"));
        QCOMPARE(readFile(path("dst/only-old.txt")), QByteArray("old only"));
    }

    // While the program has the data folder open (it holds the folder's lock) nothing is copied
    // from it nor restored into it, however the folder is spelled; the message says why.
    void refusesAFolderTheProgramHasOpen_data() {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("cwd");
        QTest::newRow("as the program names it") << path("data") << QString();
        QTest::newRow("through a symbolic link") << path("link") << QString();
        QTest::newRow("relative") << "data" << m_tmp.path();
        QTest::newRow("relative through the parent")
            << "../" + QFileInfo(m_tmp.path()).fileName() + "/data" << m_tmp.path();
        QTest::newRow("trailing slash") << path("data") + "/" << QString();
        QTest::newRow("dot and slashes") << path(".") + "//data/./" << QString();
    }
    void refusesAFolderTheProgramHasOpen() {
        QFETCH(QString, spelling);
        QFETCH(QString, cwd);
        QVERIFY(QFile::link(path("data"), path("link")));
        QCOMPARE(run({"create", path("c.bck"), path("data/*.*")}).status, 0);
        QString why;
        auto program = tarvona::FolderLock::take(path("data"), &why);
        QVERIFY2(program, qPrintable(why));
        const QStringList before = contents(path("data"));

        const Run r = run({"restore", path("c.bck"), spelling}, cwd);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("está aberto")), qPrintable(r.err));
        QCOMPARE(contents(path("data")), before);
        QVERIFY(!QFile::exists(path("data.restaurando")));
        QVERIFY(QFileInfo(path("link")).isSymLink());
        const Run c =
            run({"create", path("d.bck"), spelling + (spelling.endsWith('/') ? "" : "/") + "*.*"}, cwd);
        QCOMPARE(c.status, 1);
        QVERIFY2(c.err.contains(QStringLiteral("está aberto")), qPrintable(c.err));
        QVERIFY(!QFile::exists(path("d.bck")));

        program.reset();
        const Run again = run({"restore", path("c.bck"), spelling}, cwd);
        QVERIFY2(again.status == 0, qPrintable(again.err));
        QVERIFY(QFileInfo(path("link")).isSymLink());
        QCOMPARE(readFile(path("data/tarv.ini")), readFile(path("data.anterior/tarv.ini")));
        QCOMPARE(readFile(path("data/DbTarvona.fdb")).mid(16384), m_database.mid(16384));
        QVERIFY(QFile::exists(path("data.anterior/DbTarvona.fdb")));
    }

    // Hostile and broken archives: verify and restore end, each with a refusal in Portuguese that says
    // what is wrong and where (the volume, the offset, the entry, a hostile name as it stands); the
    // folder keeps what it had and nothing is left beside it.
    void hostileArchivesAreRefusedSayingWhere_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("said");
        QTest::newRow("entry named as the swap's mark")
            << "mark"
            << "o nome \"c:\\dados\\.tarvona-restauracao\": esse nome é reservado";
        QTest::newRow("entry named as the folder lock") << "lock"
                                                        << "o nome \".tarvona.lock\": esse nome é reservado";
        QTest::newRow("name climbing out") << "dotdot"
                                           << "o nome \"..\\..\\etc\\passwd\": não é um nome";
        QTest::newRow("NUL in a name") << "nul"
                                       << "o nome \"a\\x00b.txt\": não é um nome";
        QTest::newRow("drive alone") << "drive"
                                     << "o nome \"c:\": não é um nome";
        QTest::newRow("empty first volume") << "empty"
                                            << "o arquivo está vazio: não é um back-up";
        QTest::newRow("first volume a folder") << "folder"
                                               << "não é um arquivo comum (é uma pasta)";
        QTest::newRow("first volume a FIFO") << "fifo"
                                             << "não é um arquivo comum (é um FIFO)";
        QTest::newRow("further volume a FIFO") << "fifo2"
                                               << "d.002 não é um arquivo comum (é um FIFO)";
        QTest::newRow("volume numbers that wrap after 999") << "wrap"
                                                            << "um back-up tem no máximo 999";
        QTest::newRow("file list that inflates beyond any real one")
            << "biglist"
            << "a lista de arquivos do back-up passa de 8 MB";
        QTest::newRow("block length beyond a block")
            << "block"
            << "posição 43, entrada 1 (\"c:\\x.txt\"): bloco de tamanho impossível";
        QTest::newRow("negative title length") << "title"
                                               << "posição 4: cabeçalho inválido";
    }
    void hostileArchivesAreRefusedSayingWhere() {
        QFETCH(QString, shape);
        QFETCH(QString, said);
        const auto stored = [](const QByteArray& name, const QByteArray& data) {
            return text(name) + le32(0x5C2F6B4F) + marker() + le32(-qint32(data.size())) + data + le32(0);
        };
        const QByteArray head = text("Back-up") + le32(4) + le32(1);
        const QString archive = path("d.bck");
        QByteArray bytes;
        if (shape == "mark")
            bytes = head + stored("c:\\dados\\.tarvona-restauracao", "tarvona: restauracao validada\n");
        else if (shape == "lock")
            bytes = head + stored(".tarvona.lock", "x");
        else if (shape == "dotdot")
            bytes = head + stored("..\\..\\etc\\passwd", "root");
        else if (shape == "nul")
            bytes = head + stored(QByteArray("a\0b.txt", 7), "abcd");
        else if (shape == "drive")
            bytes = head + stored("c:", "abcd");
        else if (shape == "block")
            bytes = head + text("c:\\x.txt") + le32(0) + marker() + le32(70000) + QByteArray(100, 'x');
        else if (shape == "title")
            bytes = le32(-5) + QByteArray(40, 'x');
        if (shape == "folder") {
            QVERIFY(QDir().mkpath(archive));
        } else if (shape == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);
        } else if (shape == "fifo2") {
            writeFile(archive, head + text("c:\\x.txt") + le32(0) + marker() + le32(-4) + "abcd" + le32(0) +
                                   text("NEXT:DISK002"));
            QCOMPARE(::mkfifo(QFile::encodeName(path("d.002")).constData(), 0600), 0);
        } else if (shape == "wrap") {
            // Each volume hands over to the next, and the numbers go on past 999 as 000, 001, 002 ...
            writeFile(archive,
                      head + text("c:\\x.txt") + le32(0) + marker() + le32(0) + text("NEXT:DISK002"));
            for (int n = 2; n <= 1000; ++n)
                writeFile(ar::volumeName(archive, ar::diskNumberText(n)),
                          marker() + le32(-1) + "a" + le32(0) +
                              text("NEXT:DISK" + ar::diskNumberText(n + 1).toLatin1()));
            writeFile(ar::volumeName(archive, "001"), marker() + le32(0) + text("NEXT:DISK002"));
        } else if (shape == "biglist") {
            // One block of zeros inflates sixteen-hundred-fold: a small archive, a list of 9 MB.
            QByteArray zeros(ar::kBlockSize, 'a');
            uLongf size = compressBound(uLong(zeros.size()));
            QByteArray packed(qsizetype(size), 0);
            QCOMPARE(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                               reinterpret_cast<const Bytef*>(zeros.constData()), uLong(zeros.size()), 9),
                     Z_OK);
            packed.truncate(qsizetype(size));
            QByteArray blocks;
            for (int i = 0; i < 9 * 64; ++i)
                blocks += le32(qint32(packed.size())) + packed;
            bytes = head + text("FILE:LIST") + le32(0) + marker() + blocks + le32(0) + le32(0);
            QVERIFY(bytes.size() < 200000);
        } else if (shape == "empty") {
            writeFile(archive, {});
        }
        if (!bytes.isEmpty())
            writeFile(archive, bytes + le32(0));
        const QStringList before = contents(path("data"));
        for (const QString command : {"verify", "list", "restore"}) {
            QStringList args = {command, archive};
            if (command == "restore")
                args << path("data");
            const Run r = run(args);
            QVERIFY2(r.status == 1, qPrintable(command + ": " + QString::number(r.status) + " " + r.err));
            QVERIFY2(r.err.startsWith("tarvona-backup: ") && r.err.contains(said),
                     qPrintable(command + ": " + r.err));
            QCOMPARE(contents(path("data")), before);
            for (const QString left : {"data.restaurando", "data.anterior", "etc", "dados", "a"})
                QVERIFY2(!QFile::exists(path(left)), qPrintable(left));
        }
    }

    // The swap's mark counts only when the swap itself wrote it for that folder: a staging folder
    // left behind with anything else under the mark's name is undone, by the next restore (even of a
    // broken archive) as by the next start, and the data folder stays as it was.
    void onlyTheSwapsOwnMarkPutsAFolderInPlace_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("an archive's copy of a real mark")
            << QByteArray("tarvona: restauracao validada\npasta 1:2\nrestauracao 1f\n");
        QTest::newRow("the older program's mark") << QByteArray("restauracao completa 2026-05-01T10:00:00Z");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a folder") << QByteArray("folder");
    }
    void onlyTheSwapsOwnMarkPutsAFolderInPlace() {
        QFETCH(QByteArray, mark);
        for (const bool byRestore : {true, false}) {
            writeFile(path("data.restaurando/DbTarvona.fdb"), "whatever the archive held");
            const QString markFile = path("data.restaurando/") + troca::kMarkName;
            if (mark == "folder")
                QVERIFY(QDir().mkpath(markFile));
            else
                writeFile(markFile, mark);
            if (byRestore) {
                writeFile(path("broken.bck"), "not an archive at all");
                const Run r = run({"restore", path("broken.bck"), path("data")});
                QCOMPARE(r.status, 1);
            } else {
                QCOMPARE(troca::recover(path("data")).kind, troca::Outcome::Undone);
            }
            QCOMPARE(readFile(path("data/DbTarvona.fdb")), m_database);
            QVERIFY(!QFile::exists(path("data.restaurando")));
            QVERIFY(!QFile::exists(path("data.anterior")));
        }
    }

    // A data folder the user may not write: the lock's message gives the real cause (the refused
    // creation), not the "no such file" of the read-only retry. Run as another user when root, whom
    // no permission stops.
    void readOnlyFolderSaysWhy() {
        const QString dir = path("somente-leitura");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(m_tmp.path(), QFile::permissions(m_tmp.path()) | QFile::ExeOther));
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            QString why;
            const auto lock = tarvona::FolderLock::take(dir, &why);
            const QByteArray text = lock ? QByteArray("locked") : why.toUtf8();
            (void)!::write(fds[1], text.constData(), size_t(text.size()));
            ::_exit(0);
        }
        ::close(fds[1]);
        QByteArray said;
        char buf[1024];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            said.append(buf, qsizetype(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        QCOMPARE(WEXITSTATUS(status), 0);
        const QString why = QString::fromUtf8(said);
        QVERIFY2(why.contains("não permite gravar (" + QString::fromLocal8Bit(std::strerror(EACCES)) + ")") &&
                     why.contains(dir),
                 qPrintable(why));
    }

    void refusesBadUse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList({"copy"});
        QTest::newRow("create without specs") << QStringList({"create", "x.bck"});
        QTest::newRow("unknown option") << QStringList({"list", "x.bck", "--fast"});
        QTest::newRow("option without value") << QStringList({"create", "x.bck", "a", "--title"});
        QTest::newRow("bad level") << QStringList({"create", "x.bck", "a", "--level", "turbo"});
        QTest::newRow("bad mode") << QStringList({"restore", "x.bck", "--mode=sometimes"});
        QTest::newRow("volume too small") << QStringList({"create", "x.bck", "a", "--max-size", "16484"});
        QTest::newRow("missing archive") << QStringList({"verify", "nowhere.bck"});
    }
    void refusesBadUse() {
        QFETCH(QStringList, args);
        // Makes the archive name absolute inside the temporary folder, where the last check looks
        // for it. Rows with fewer than two arguments have no archive name to change.
        if (args.size() > 1)
            args[1] = path(args[1]);
        const Run r = run(args);
        QCOMPARE(r.status, 1);
        QVERIFY(!r.err.isEmpty());
        // A refused command must leave no archive behind, even where its name was valid and the
        // fault lay in a later argument.
        QVERIFY(!QFile::exists(path("x.bck")));
    }
};

// Needs no display, because the test has no window and runs the program as a child process.
QTEST_GUILESS_MAIN(TestBackupCli)
#include "test_backup_cli.moc"
