// The tarvona-backup program as cron and the owner run it.
#include "backup/archive.h"
#include "backup/instancia.h"
#include "testutil.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace testutil;
namespace ar = tarvona::archive;

class TestBackupCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString& name) const { return m_tmp.filePath(name); }

    struct Run {
        int status;
        QString out;
        QString err;
    };
    Run run(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(TARVONA_BACKUP_EXE), args);
        if (!p.waitForFinished(60000))
            return {-1, {}, QStringLiteral("did not finish")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private slots:
    void init() {
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
        writeFile(path("data/DbTarvona.fdb"), randomBytes(100000) + textBytes(200000));
        writeFile(path("data/tarv.ini"), "[Impressora]\r\nPorta=COM1\r\n");
        writeFile(path("data/sub/old.log"), textBytes(5000));
    }

    void backUpAndRestoreAcrossVolumes() {
        const Run c = run({"create", path("a.bck"), path("data/*.* /s"), "--max-size", "50000", "--file-ids",
                           "--title", "Cópia noturna"});
        QCOMPARE(c.err, QString());
        QCOMPARE(c.status, 0);
        QVERIFY(QFile::exists(path("a.003")));

        const Run l = run({"list", path("a.bck")});
        QCOMPARE(l.status, 0);
        const QStringList lines = l.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].endsWith("FILE:LIST"));
        QVERIFY(lines[2].contains(QStringLiteral("  300000  ") + ar::storedName(path("data/DbTarvona.fdb"))));

        const Run v = run({"verify", path("a.bck")});
        QCOMPARE(v.status, 0);
        QVERIFY(v.out.contains("4 entradas"));

        const Run r = run({"restore", path("a.bck"), path("out"), "--full-path"});
        QCOMPARE(r.status, 0);
        const QString below = path("out") + path("data"); // the stored path below the folder
        for (const QString f : {"DbTarvona.fdb", "tarv.ini", "sub/old.log"})
            QCOMPARE(readFile(below + "/" + f), readFile(path("data/") + f));

        const Run flat = run({"restore", path("a.bck"), path("flat"), "--mode", "no-overwrite"});
        QCOMPARE(flat.status, 0);
        QCOMPARE(QDir(path("flat")).entryList(QDir::Files),
                 QStringList({"DbTarvona.fdb", "old.log", "tarv.ini"}));
    }

    void restoresAnArchiveFromWindows() {
        const QByteArray data = textBytes(20000);
        const QByteArray bytes = text("Back-up") + le32(20000) + le32(1) +
                                 text("c:\\tarvona\\arquivos\\dbtarvona.fdb") + le32(0x5C2F6B4F) + marker() +
                                 le32(-16384) + data.left(16384) + le32(-3616) + data.mid(16384) + le32(0) +
                                 le32(0);
        writeFile(path("win.bck"), bytes);
        writeFile(path("dst/DbTarvona.fdb"), "old");
        const Run r = run({"restore", path("win.bck"), path("dst")});
        QCOMPARE(r.status, 0);
        QCOMPARE(readFile(path("dst/DbTarvona.fdb")), data);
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
        }
        else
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
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList({"DbTarvona.fdb"}));
        QCOMPARE(readFile(path("out/DbTarvona.fdb")), QByteArray("the good one"));
    }

    // While the program has the data folder open (it holds its instance lock) nothing is copied
    // from it nor restored into it; the message says why.
    void refusesAFolderTheProgramHasOpen() {
        QLockFile program(tarvona::instanceLockPath(QDir(path("data")).absolutePath()));
        QVERIFY(program.tryLock(0));
        writeFile(path("out/DbTarvona.fdb"), "open");
        QCOMPARE(run({"create", path("ok.bck"), path("data/tarv.ini")}).status, 1);
        const Run c = run({"create", path("c.bck"), path("data/*.*")});
        QCOMPARE(c.status, 1);
        QVERIFY2(c.err.contains(QStringLiteral("está aberto")) && c.err.contains(path("data")), qPrintable(c.err));
        QVERIFY(!QFile::exists(path("c.bck")));

        program.unlock();
        QCOMPARE(run({"create", path("c.bck"), path("data/*.*")}).status, 0);
        QLockFile other(tarvona::instanceLockPath(QDir(path("out")).absolutePath()));
        QVERIFY(other.tryLock(0));
        QCOMPARE(run({"restore", path("c.bck"), path("out")}).status, 1);
        QCOMPARE(readFile(path("out/DbTarvona.fdb")), QByteArray("open"));
        other.unlock();
        QCOMPARE(run({"restore", path("c.bck"), path("out")}).status, 0);
        QCOMPARE(readFile(path("out/DbTarvona.fdb")), readFile(path("data/DbTarvona.fdb")));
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
        if (args.size() > 1)
            args[1] = path(args[1]);
        const Run r = run(args);
        QCOMPARE(r.status, 1);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!QFile::exists(path("x.bck")));
    }
};

QTEST_GUILESS_MAIN(TestBackupCli)
#include "test_backup_cli.moc"
