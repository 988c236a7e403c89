// Reading archives back: round trips, restore modes and targets, volumes, archives from Windows,
// damaged archives, and the archive-flag stand-in.
#include "backup/archive.h"
#include "backup/archiveflag.h"
#include "backup/backupfile.h"
#include "core/codepage.h"
#include "testutil.h"

#include <QBuffer>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using namespace tarvona;
using namespace testutil;
namespace ar = tarvona::archive;

namespace {

// compressBound gives the worst case for this input, so compress2 cannot run out of room. `size`
// goes in as the capacity of the buffer and comes back as the length of the stream, which the
// truncate then cuts to.
QByteArray zlibStream(const QByteArray& data, int level = 9) {
    QByteArray out(int(compressBound(uLong(data.size()))), Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), level);
    out.truncate(qsizetype(size));
    return out;
}

// One block as another zlib writer may have made it: any level, window, memory level and strategy,
// the input fed in pieces of `piece` bytes with a sync flush after each.
QByteArray zlibBlock(const QByteArray& data, int level, int windowBits, int memLevel, int strategy,
                     int piece) {
    // The zeroed struct matters: deflateInit2 reads the allocator fields, and null there selects
    // zlib's own allocator.
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy) != Z_OK)
        return {};
    // deflateBound covers a stream finished in one go, but a sync flush adds bytes of its own,
    // hence 64 spare bytes per piece. A block of 16384 bytes in pieces of 1000 gets 16384 / 1000 +
    // 1 = 17 times 64, or 1088 bytes.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64 * (data.size() / piece + 1), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    qsizetype at = 0;
    int rc = Z_OK;
    // The test comes after the body so that empty input still gets one deflate call with Z_FINISH
    // and yields a valid empty stream.
    do {
        const qsizetype n = std::min(qsizetype(piece), data.size() - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + at));
        z.avail_in = uInt(n);
        at += n;
        // `at` already stands behind this piece, so the last piece is the one that sees at == size
        // and finishes the stream. With 16384 bytes in pieces of 1000, sixteen calls flush and the
        // seventeenth finishes the remaining 384 bytes.
        rc = deflate(&z, at < data.size() ? Z_SYNC_FLUSH : Z_FINISH);
    } while (at < data.size() && rc == Z_OK);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    // Only Z_STREAM_END proves that the stream is complete. An empty result therefore means
    // failure, since even empty input gives a stream of a few bytes.
    return rc == Z_STREAM_END ? out : QByteArray();
}

// The archive header is the title, the total of bytes and the number of files, in that order.
// Tests whose archive is read through to its end must pass the right total, because the reader
// compares it with what it restored; those that fail earlier can leave it at 0.
QByteArray header(qint32 count = 1, qint32 total = 0) {
    return text("Back-up") + le32(total) + le32(count);
}

// The sign of the length tells the two kinds of block apart: positive for a zlib stream, negative
// for bytes stored as they are. block("x", false) is the length -1 followed by one byte.
QByteArray block(const QByteArray& payload, bool compressed) {
    return le32(compressed ? qint32(payload.size()) : -qint32(payload.size())) + payload;
}

// An entry ends with a zero where the next block length would stand. The zero that ends the whole
// archive is not added here, so callers append one more le32(0) after the last entry.
QByteArray entry(const QByteArray& name, const QByteArray& blocks, qint32 date = 0x5C2F6B4F) {
    return text(name) + le32(date) + marker() + blocks + le32(0);
}

// Paths come back relative to `dir`, which must be given without a trailing slash because one
// character is cut for the separator. Hidden files are included so that a temporary file left
// behind makes a comparison fail. The sort is needed because QDirIterator promises no order; a
// folder that does not exist gives an empty list.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(dir.size() + 1);
    out.sort();
    return out;
}

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString& name) const { return m_tmp.filePath(name); }

    // Restores `bytes` (one volume) into `dir`; the outcome in words: "ok", "error N" or the text
    // of a raised failure.
    QString restoreBytes(const QByteArray& bytes, const QString& dir, TBackupFile& r) {
        // The archive stays at in.bck after the call, and archiveWrittenWithZlib scans that same
        // file afterwards.
        writeFile(path("in.bck"), bytes);
        // This replaces an onError the caller may have set on `r`. Tests that want to see the
        // report itself call restore directly.
        r.onError = [](TBackupFile&, qint32, const QString&) {};
        try {
            if (r.restore(path("in.bck"), dir))
                return "ok";
            // The code can be 0: a restore cancelled through onProgress returns false without an
            // error, which reads "error 0" here.
            return QStringLiteral("error %1").arg(r.errorCode());
        } catch (const BackupException& e) {
            // A raised failure must still leave the object idle. This text matches no expected
            // outcome, so a flag that stays set fails whichever test is running.
            if (r.busy())
                return "busy after raise";
            return e.message();
        }
    }
    // For tests that need neither settings nor the state afterwards; others pass their own object
    // to read errorDetail() or warnings() from it.
    QString restoreBytes(const QByteArray& bytes, const QString& dir) {
        TBackupFile r;
        return restoreBytes(bytes, dir, r);
    }

private slots:
    void init() {
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
    }

    void roundTrip_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("random");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("threads");
        // The sizes lie around the block size of 16384: nothing, one byte, one short of a block,
        // exactly one, one over, and three blocks with a short fourth. Text shrinks and random
        // bytes do not, so the two rows per size cover both compressed and stored blocks.
        for (const qsizetype size : {0, 1, 16383, 16384, 16385, 3 * 16384 + 7}) {
            QTest::addRow("%lld text bytes", qlonglong(size)) << size << false << int(clFastest) << 0 << 2;
            QTest::addRow("%lld random bytes", qlonglong(size)) << size << true << int(clFastest) << 0 << 2;
        }
        QTest::addRow("level none") << qsizetype(40000) << false << int(clNone) << 0 << 1;
        QTest::addRow("level max") << qsizetype(40000) << false << int(clMax) << 0 << 2;
        QTest::addRow("level default") << qsizetype(40000) << false << int(clDefault) << 0 << 1;
        // Random bytes cannot be made smaller, so 200000 of them under a limit of 40000 need at
        // least five volumes.
        QTest::addRow("volumes, one core") << qsizetype(200000) << true << int(clFastest) << 40000 << 1;
        QTest::addRow("volumes, two cores") << qsizetype(200000) << false << int(clFastest) << 17000 << 2;
        // Past the stretches handed to the disk while restoring, within and across volumes, and
        // more workers than the machine has cores.
        QTest::addRow("20 MB") << qsizetype(20000000) << false << int(clFastest) << 0 << 2;
        QTest::addRow("20 MB in volumes, four threads")
            << qsizetype(20000000) << true << int(clFastest) << 3000000 << 4;
    }
    void roundTrip() {
        QFETCH(qsizetype, size);
        QFETCH(bool, random);
        QFETCH(int, level);
        QFETCH(int, maxSize);
        QFETCH(int, threads);
        const QByteArray data = random ? randomBytes(size) : textBytes(size);
        writeFile(path("src/DbTarvona.fdb"), data);
        writeFile(path("src/tarv.ini"), "[Impressora]\r\nPorta=COM1\r\n");
        // The second is even on purpose. Archive dates are DOS dates, which count in steps of two
        // seconds, so an odd second would not come back equal in the lastModified comparison
        // below.
        const QDateTime when(QDate(2025, 11, 3), QTime(18, 20, 44));
        setMTime(path("src/DbTarvona.fdb"), when);

        TBackupFile b;
        b.setCompressionLevel(TCompressionLevel(level));
        b.setMaxSize(maxSize);
        b.setThreads(threads);
        // This adds the file list as an entry of its own. The checks after the restore show that
        // it is neither written to the target nor counted in filesDone, fileCount or bytesDone.
        b.setSaveFileID(true);
        // Leaving the bool untouched lets the backup go on to the next volume, so an empty handler
        // is enough when the volumes lie side by side in one folder.
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QDir().mkpath(path("out"));
        QVERIFY(b.backup({path("src/*.*")}, path("out/a.bck")));

        TBackupFile r;
        r.setThreads(threads);
        r.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(r.restore(path("out/a.bck"), path("dst")));
        QCOMPARE(filesUnder(path("dst")), QStringList({"DbTarvona.fdb", "tarv.ini"}));
        QCOMPARE(readFile(path("dst/DbTarvona.fdb")), data);
        QCOMPARE(QFileInfo(path("dst/DbTarvona.fdb")).lastModified(), when);
        QCOMPARE(r.filesDone(), 2);
        QCOMPARE(r.fileCount(), 2);
        // The 26 bytes are tarv.ini: 14 for the section line and 12 for the port line, line ends
        // included.
        QCOMPARE(r.bytesDone(), qint32(data.size()) + 26);
    }

    // scan reports each entry once with its unpacked size, although a file's data may be spread
    // over blocks and volumes. The empty b.bin must appear too, with size 0, although it has no
    // data to read.
    void scanListsEntries() {
        writeFile(path("src/a.txt"), textBytes(50000));
        writeFile(path("src/b.bin"), {});
        TBackupFile b;
        b.setMaxSize(20000);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(b.backup({path("src/*.*")}, path("s.bck")));
        QStringList seen;
        TBackupFile r;
        r.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(r.scan(path("s.bck"), [&](const TArchiveEntry& e) {
            seen << QStringLiteral("%1 %2 %3").arg(e.name).arg(e.size).arg(e.fileDate);
        }));
        QCOMPARE(seen, QStringList({QStringLiteral("%1 50000 %2")
                                        .arg(ar::storedName(path("src/a.txt")))
                                        .arg(dosDate(path("src/a.txt"))),
                                    QStringLiteral("%1 0 %2")
                                        .arg(ar::storedName(path("src/b.bin")))
                                        .arg(dosDate(path("src/b.bin")))}));
    }

    // restoreTarget only works on strings, so these rows need no files. It drops the drive, then
    // keeps either the whole remaining path or just the last part below the restore path.
    void targets_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("restorePath");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QString>("target"); // empty: refused
        QTest::addRow("file name only") << "c:\\x\\y.txt"
                                        << "/r" << false << "/r/y.txt";
        QTest::addRow("full path below") << "c:\\x\\y.txt"
                                         << "/r/" << true << "/r/x/y.txt";
        // An empty restore path means the place the file came from: the folders are kept even
        // though fullPath is false.
        QTest::addRow("stored path") << "c:\\x\\y.txt"
                                     << "" << false << "/x/y.txt";
        QTest::addRow("forward slashes") << "c:/x/y.txt"
                                         << "/r" << true << "/r/x/y.txt";
        QTest::addRow("no drive") << "\\x\\y.txt"
                                  << "/r" << true << "/r/x/y.txt";
        // A "." part changes nothing and is dropped, while the ".." parts in the rows below cause
        // a refusal and are not resolved.
        QTest::addRow("dot parts dropped") << "c:\\x\\.\\y.txt"
                                           << "/r" << true << "/r/x/y.txt";
        QTest::addRow("climbing out under full path") << "c:\\..\\..\\etc\\passwd"
                                                      << "/r" << true << "";
        QTest::addRow("climbing out in the middle") << "c:\\x\\..\\..\\y"
                                                    << "/r" << true << "";
        // Using only the last part is no protection by itself: here that part is "..", which would
        // name the parent of /r.
        QTest::addRow("parent as file name") << "c:\\x\\.."
                                             << "/r" << false << "";
        // This path would resolve to /y without leaving the root, and is refused all the same.
        QTest::addRow("climbing from stored path") << "c:\\x\\..\\y"
                                                   << "" << false << "";
        QTest::addRow("only a drive") << "c:\\"
                                      << "/r" << false << "";
        QTest::addRow("empty") << ""
                               << "/r" << false << "";
        // The name is put together from pieces because a plain literal would end at the NUL. The
        // system calls take such a path only up to the NUL, so the file would be created as "a", a
        // name other than the stored one.
        QTest::addRow("NUL inside") << QStringLiteral("c:\\x\\a") + QChar(0) + "b"
                                    << "/r" << false << "";
    }
    void targets() {
        QFETCH(QString, stored);
        QFETCH(QString, restorePath);
        QFETCH(bool, fullPath);
        QFETCH(QString, target);
        // A refusal comes back without a value and is turned into an empty string here, which
        // equals the "" in the data rows.
        QCOMPARE(ar::restoreTarget(stored, restorePath, fullPath).value_or(QString()), target);
    }

    // Equal dates never count as newer.
    void restoreModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target"); // missing, older, same, newer
        QTest::addColumn<bool>("written");
        const QList<std::pair<const char*, TRestoreMode>> modes = {{"all", rmAll},
                                                                   {"no-overwrite", rmNoOverwrite},
                                                                   {"newer", rmNewer},
                                                                   {"existing", rmExisting},
                                                                   {"existing-newer", rmExistingNewer}};
        const QStringList states = {"missing", "older", "same", "newer"};
        // Rows follow the order of `modes` and columns the order of `states`, so a change to
        // either list must be made here as well. In the third row, "newer", a missing or older
        // target is written and one of the same date or newer is kept.
        const bool expected[5][4] = {{true, true, true, true},
                                     {true, false, false, false},
                                     {true, true, false, false},
                                     {false, true, true, true},
                                     {false, true, false, false}};
        for (int m = 0; m < 5; ++m)
            for (int s = 0; s < 4; ++s)
                QTest::addRow("%s, %s target", modes[m].first, qPrintable(states[s]))
                    << int(modes[m].second) << states[s] << expected[m][s];
    }
    // The archived and the present file differ in content, so reading the target afterwards tells
    // which of the two survived.
    void restoreModes() {
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(bool, written);
        const QDateTime stored(QDate(2026, 2, 10), QTime(9, 30, 0));
        writeFile(path("src/f.txt"), "archived");
        setMTime(path("src/f.txt"), stored);
        TBackupFile b;
        QVERIFY(b.backup({path("src/f.txt")}, path("m.bck")));
        if (target != "missing") {
            writeFile(path("dst/f.txt"), "present");
            // Two seconds is the smallest step a DOS date can show. The archived time is 9:30:00,
            // so a target at 9:30:01 falls into the same step and counts as equal, while 9:29:58
            // is older and 9:30:02 newer.
            const int shift = target == "older" ? -2 : target == "newer" ? 2 : 1; // same: within two seconds
            setMTime(path("dst/f.txt"), stored.addSecs(shift));
        }
        TBackupFile r;
        r.setRestoreMode(TRestoreMode(mode));
        QVERIFY(r.restore(path("m.bck"), path("dst")));
        QCOMPARE(readFile(path("dst/f.txt")), written               ? QByteArray("archived")
                                              : target == "missing" ? QByteArray()
                                                                    : QByteArray("present"));
        // A file left out by the mode is no failure: restore still returns true, and the file is
        // just not counted.
        QCOMPARE(r.filesDone(), written ? 1 : 0);
    }

    // With the smallest volume limit every block sits in a volume of its own, so each entry's
    // segment continues after a switch.
    void restoreEvents() {
        // Two full blocks of random bytes do not shrink, so the stream positions logged below are
        // exact multiples of 16384.
        writeFile(path("src/a.bin"), randomBytes(2 * ar::kBlockSize));
        writeFile(path("src/b.txt"), "b");
        TBackupFile b;
        b.setSaveFileID(true);
        b.setMaxSize(ar::kMinVolumeSize);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(b.backup({path("src/*.*")}, path("e.bck")));

        TBackupFile r;
        QStringList log;
        // Called before anything is written for the file. Setting doRestore to false skips it, and
        // the log then holds neither progress nor a "restored" line for b.txt.
        r.onRestoreFile = [&](TBackupFile&, QString& f, qint32, bool& doRestore) {
            log << "restore? " + QFileInfo(f).fileName();
            if (f.endsWith("b.txt"))
                doRestore = false;
        };
        r.onProgress = [&](TBackupFile&, const QString& f, int pct, bool&) {
            log << QStringLiteral("%1 %2").arg(QFileInfo(f).fileName()).arg(pct);
        };
        r.onFileRestored = [&](TBackupFile&, QString& f, QFileDevice& stream) {
            // The position in the stream shows how much of the file had been written when its
            // segment ended.
            log << QStringLiteral("restored %1 at %2").arg(QFileInfo(f).fileName()).arg(stream.pos());
        };
        r.onNeedDisk = [&](TBackupFile&, quint16 d, bool&) { log << QStringLiteral("disk %1").arg(d); };
        QVERIFY(r.restore(path("e.bck"), path("dst")));
        // Percentages count against the header's total, which also holds the list and b.txt.
        const auto pct = [&](int done) {
            return "a.bin " + QString::number(ar::percentage(quint32(done), quint32(r.totalBytes())));
        };
        // Volume 2 ends after a.bin's name, so its first segment closes at 0 without data. Volumes
        // 3 and 4 hold one block each and close at 16384 and 32768, with progress reported twice
        // per volume. The question about a.bin comes once, not once per segment. b.txt's data lies
        // in volume 5, which is asked for although the file is skipped. The last progress call has
        // no file name, hence " 100" with a leading space.
        QCOMPARE(log, QStringList({"disk 2", "restore? a.bin", pct(0), "restored a.bin at 0", "disk 3",
                                   pct(ar::kBlockSize), pct(ar::kBlockSize), "restored a.bin at 16384",
                                   "disk 4", pct(2 * ar::kBlockSize), pct(2 * ar::kBlockSize),
                                   "restored a.bin at 32768", "restore? b.txt", "disk 5", " 100"}));
        QCOMPARE(filesUnder(path("dst")), QStringList({"a.bin"}));
    }

    // A hand-made archive as the Windows installation writes it: lower-case names with a drive,
    // backslashes, Windows-1252, streams of another zlib level.
    void archiveFromWindows() {
        const QByteArray db = textBytes(30000);
        // The byte F3 is "ó" in Windows-1252. The same byte stands in the entry's name below,
        // which must arrive as a proper Unicode file name, while the content must come back byte
        // for byte.
        const QByteArray report = "relat\xf3rio";
        const QByteArray bytes =
            header(2, qint32(db.size() + report.size())) +
            entry("c:\\tarvona\\arquivos\\dbtarvona.fdb",
                  block(zlibStream(db.left(16384)), true) + block(zlibStream(db.mid(16384), 6), true)) +
            entry("c:\\tarvona\\arquivos\\relat\xf3rio.txt", block(report, false)) + le32(0);
        // The archive says dbtarvona.fdb, the folder has DbTarvona.fdb. The restore must find the
        // present file regardless of case and keep its spelling; otherwise a case-sensitive file
        // system would end up with two databases.
        writeFile(path("dst/DbTarvona.fdb"), "old database");
        QCOMPARE(restoreBytes(bytes, path("dst")), QStringLiteral("ok"));
        QCOMPARE(filesUnder(path("dst")), QStringList({"DbTarvona.fdb", "relatório.txt"}));
        QCOMPARE(readFile(path("dst/DbTarvona.fdb")), db);
        QCOMPARE(readFile(path("dst/relatório.txt")), report);
        QCOMPARE(QFileInfo(path("dst/DbTarvona.fdb")).lastModified(), ar::fromDosDateTime(0x5C2F6B4F));

        // With full paths the same matching has to work for folders: tarvona and arquivos must
        // lead into the present Tarvona and Arquivos, and the report, which has no counterpart
        // there, must land in them as well.
        TBackupFile full;
        full.setRestoreFullPath(true);
        writeFile(path("full/Tarvona/Arquivos/DbTarvona.fdb"), "old");
        QCOMPARE(restoreBytes(bytes, path("full"), full), QStringLiteral("ok"));
        QCOMPARE(filesUnder(path("full")),
                 QStringList({"Tarvona/Arquivos/DbTarvona.fdb", "Tarvona/Arquivos/relatório.txt"}));
    }

    // Archives written by zlib itself, as this program wrote them before and the Windows
    // installation still does, restore and check through the reader, whatever zlib's settings.
    void archiveWrittenWithZlib_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("windowBits");
        QTest::addColumn<int>("memLevel");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<int>("piece");
        // A piece as large as a block means a single deflate call that finishes the stream at
        // once, without any flush.
        const int whole = ar::kBlockSize;
        QTest::newRow("level 1") << 1 << 15 << 8 << Z_DEFAULT_STRATEGY << whole;
        QTest::newRow("default level") << Z_DEFAULT_COMPRESSION << 15 << 8 << Z_DEFAULT_STRATEGY << whole;
        QTest::newRow("level 9") << 9 << 15 << 8 << Z_DEFAULT_STRATEGY << whole;
        // A level 0 stream is larger than its input by headers and checksum, so a full block no
        // longer fits and is stored as plain bytes. Only the shorter blocks reach the reader as
        // streams here.
        QTest::newRow("level 0, stored deflate blocks") << 0 << 15 << 8 << Z_DEFAULT_STRATEGY << whole;
        QTest::newRow("512-byte window") << 6 << 9 << 8 << Z_DEFAULT_STRATEGY << whole;
        QTest::newRow("memory level 1") << 6 << 15 << 1 << Z_DEFAULT_STRATEGY << whole;
        QTest::newRow("Huffman only") << 6 << 15 << 8 << Z_HUFFMAN_ONLY << whole;
        QTest::newRow("run lengths") << 6 << 15 << 8 << Z_RLE << whole;
        QTest::newRow("fixed codes") << 6 << 15 << 8 << Z_FIXED << whole;
        QTest::newRow("sync flush every 1000 bytes") << 1 << 15 << 8 << Z_DEFAULT_STRATEGY << 1000;
    }
    void archiveWrittenWithZlib() {
        QFETCH(int, level);
        QFETCH(int, windowBits);
        QFETCH(int, memLevel);
        QFETCH(int, strategy);
        QFETCH(int, piece);
        // Exactly one block made of three kinds of data: 9000 bytes of text, 3000 zeros and 4384
        // random bytes. It still shrinks as a whole, so one stream has to carry matches, long runs
        // and nearly raw literals.
        const QByteArray page =
            textBytes(9000) + QByteArray(3000, '\0') + randomBytes(ar::kBlockSize - 12000);
        // Five blocks: text, the mixed page, random bytes, zeros and a short one of 5000 bytes.
        // Together with the single block of the ini file the archive has six.
        const QByteArray db = textBytes(ar::kBlockSize) + page + randomBytes(ar::kBlockSize) +
                              QByteArray(ar::kBlockSize, '\0') + textBytes(5000);
        const QByteArray ini = "[Impressora]\r\nPorta=COM1\r\n";
        // As the writer does: a stream that does not fit into a block is replaced by the bytes.
        const auto blocks = [&](const QByteArray& data) {
            QByteArray out;
            for (qsizetype at = 0; at < data.size(); at += ar::kBlockSize) {
                const QByteArray source = data.mid(at, ar::kBlockSize);
                const QByteArray z = zlibBlock(source, level, windowBits, memLevel, strategy, piece);
                // An empty result, which is how zlibBlock reports a failure, also falls back to
                // stored bytes. The count of streams below makes sure that this does not quietly
                // turn the whole test into one of stored blocks.
                out += z.isEmpty() || z.size() > ar::kBlockSize ? block(source, false) : block(z, true);
            }
            return out;
        };
        const QByteArray bytes = header(2, qint32(db.size() + ini.size())) +
                                 entry("c:\\tarvona\\arquivos\\DbTarvona.fdb", blocks(db)) +
                                 entry("c:\\tarvona\\arquivos\\tarv.ini", blocks(ini)) + le32(0);
        // Every block but the random one is a stream; at level 0 only the two short ones fit.
        const auto archived = blocksOf(bytes, true);
        const auto streams =
            std::count_if(archived.begin(), archived.end(), [](const auto& b) { return b.first > 0; });
        // Of the six blocks only the random one cannot shrink, which leaves 5. At level 0 the four
        // full blocks all outgrow the limit, which leaves the 5000-byte block and the ini file.
        QCOMPARE(int(streams), level == 0 ? 2 : 5);

        for (const int threads : {1, 2}) {
            TBackupFile r;
            r.setThreads(threads);
            // Without this the second round could pass on the files that the first one restored.
            QDir(path("dst")).removeRecursively();
            QCOMPARE(restoreBytes(bytes, path("dst"), r), QStringLiteral("ok"));
            QCOMPARE(readFile(path("dst/DbTarvona.fdb")), db);
            QCOMPARE(readFile(path("dst/tarv.ini")), ini);

            QStringList entries;
            // The same object is used again after a restore, on the archive restoreBytes has left
            // behind. scan gives the names as archived, with drive and backslashes, and not as
            // restore targets.
            QVERIFY(r.scan(path("in.bck"), [&](const TArchiveEntry& e) {
                entries << QStringLiteral("%1 %2").arg(e.name).arg(e.size);
            }));
            QCOMPARE(entries,
                     QStringList({QStringLiteral("c:\\tarvona\\arquivos\\DbTarvona.fdb %1").arg(db.size()),
                                  QStringLiteral("c:\\tarvona\\arquivos\\tarv.ini %1").arg(ini.size())}));
        }
    }

    // Names made here keep their case, so two files that differ only in case stay two files.
    void namesDifferingInCase() {
        // The counterpart to archiveFromWindows: matching names regardless of case must not go so
        // far that a.txt lands on the A.txt restored just before it. The test needs a temporary
        // folder on a case-sensitive file system.
        writeFile(path("src/A.txt"), "upper");
        writeFile(path("src/a.txt"), "lower");
        TBackupFile b;
        QVERIFY(b.backup({path("src/*.*")}, path("c.bck")));
        TBackupFile r;
        QVERIFY(r.restore(path("c.bck"), path("dst")));
        QCOMPARE(readFile(path("dst/A.txt")), QByteArray("upper"));
        QCOMPARE(readFile(path("dst/a.txt")), QByteArray("lower"));
    }

    // The list is an entry like the others in the archive, so the reader must recognise it before
    // it asks onRestoreFile or creates a file. Both path modes are tried because they derive the
    // target from the stored name in different ways.
    void fileIdListIsNeverRestored() {
        writeFile(path("src/a.txt"), "a");
        TBackupFile b;
        b.setSaveFileID(true);
        QVERIFY(b.backup({path("src/*.*")}, path("l.bck")));
        for (const bool full : {false, true}) {
            TBackupFile r;
            r.setRestoreFullPath(full);
            QStringList offered;
            r.onRestoreFile = [&](TBackupFile&, QString& f, qint32, bool&) { offered << f; };
            QVERIFY(r.restore(path("l.bck"), path("dst")));
            QCOMPARE(offered.size(), 1);
            QVERIFY(offered.first().endsWith("/a.txt"));
        }
        QVERIFY(!filesUnder(path("dst")).join(' ').contains("FILE"));
        QVERIFY(!filesUnder(path("dst")).join(' ').contains("FID"));
    }

    // Damage of every kind ends the restore with an error or a raised failure, never a crash or a
    // write of bytes that were not archived.
    void damagedArchives_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome");
        const QByteArray name = "c:\\d\\f.txt";
        const QByteArray good = textBytes(3000);
        const QByteArray z = zlibStream(good);
        QTest::addRow("intact") << header(1, good.size()) + entry(name, block(z, true)) + le32(0) << "ok";
        QTest::addRow("compressed length above a block")
            << header() + entry(name, le32(16385) + QByteArray(16385, 'x')) + le32(0) << "error 1";
        QTest::addRow("stored length above a block")
            << header() + entry(name, le32(-16385) + QByteArray(16385, 'x')) + le32(0) << "error 1";
        QTest::addRow("most negative length") << header() + entry(name, le32(INT_MIN)) + le32(0) << "error 1";
        QByteArray flipped = z;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
        QTest::addRow("damaged stream")
            << header() + entry(name, block(flipped, true)) + le32(0) << "error 6";
        QTest::addRow("stream longer than a block")
            << header() + entry(name, block(zlibStream(textBytes(16385)), true)) + le32(0) << "error 6";
        QTest::addRow("stream cut short")
            << header() + entry(name, block(z.left(z.size() - 6), true)) + le32(0) << "error 6";
        QByteArray badAdler = z;
        badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
        QTest::addRow("wrong Adler-32")
            << header() + entry(name, block(badAdler, true)) + le32(0) << "error 6";
        QByteArray badCheck = z;
        badCheck[1] = char(badCheck[1] ^ 1);
        QTest::addRow("header check fails")
            << header() + entry(name, block(badCheck, true)) + le32(0) << "error 6";
        // 0x88 asks for a 64 KB window, beyond deflate's; 0x79 names a method other than deflate.
        // The second byte makes each header's check add up.
        QTest::addRow("window above 32 KB")
            << header() + entry(name, block(QByteArray("\x88\x1c") + z.mid(2), true)) + le32(0) << "error 6";
        QTest::addRow("method other than deflate")
            << header() + entry(name, block(QByteArray("\x79\x18") + z.mid(2), true)) + le32(0) << "error 6";
        QTest::addRow("stream with a dictionary")
            << header() + entry(name, block(QByteArray::fromHex("78bb0000000100"), true)) + le32(0)
            << "error 6";
        QByteArray badMarker = header() + entry(name, block(z, true)) + le32(0);
        badMarker[badMarker.indexOf("EC2") + 2] = '3';
        QTest::addRow("wrong marker in a file being written") << badMarker << "error 1";
        QByteArray badSkipped = header(0) + entry("FILE:LIST", block("x", false)) + le32(0);
        badSkipped[badSkipped.indexOf("EC2")] = 'X';
        QTest::addRow("wrong marker in a skipped entry")
            << badSkipped
            << "raised: a marca de início dos dados do arquivo não está onde devia (Invalid archive type)";
        QTest::addRow("no end marker")
            << header() + entry(name, block(z, true))
            << "raised: entrada 1 (\"c:\\d\\f.txt\"): os dados terminam antes do fim";
        QTest::addRow("negative name length")
            << header() + le32(-3) << "raised: comprimento de nome impossível (-3 bytes";
        QTest::addRow("huge name length") << header() + le32(0x7FFFFFFF) + "abc"
                                          << "raised: comprimento de nome impossível (2147483647 bytes";
        QTest::addRow("short header")
            << QByteArray("\x07\0\0\0Back", 8) << "raised: os dados terminam antes do fim";
        QTest::addRow("huge title") << le32(0x7FFFFFF0) + "x"
                                    << "raised: os dados terminam antes do fim";
        QTest::addRow("bad switch record")
            << header() + text("NEXT:DISKab2") << "raised: registro de troca de volume inválido";
        QTest::addRow("long switch record")
            << header() + text("NEXT:DISK0002") << "raised: registro de troca de volume inválido";
        QTest::addRow("truncated block in a skipped entry")
            << header(0) + text("FILE:LIST") + le32(0) + marker() + le32(-100) + "abc"
            << "raised: os dados terminam antes do fim";
        QTest::addRow("name climbing out")
            << header() + entry("c:\\..\\..\\outside.txt", block("x", false)) + le32(0) << "error 1";
    }
    void damagedArchives() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        for (const bool full : {false, true}) {
            TBackupFile r;
            r.setRestoreFullPath(full);
            const QString dst = path("box/dst");
            QDir(path("box")).removeRecursively();
            const QString got = restoreBytes(bytes, dst, r);
            // A raised failure says in Portuguese what is wrong and where: the volume and the offset.
            if (outcome.startsWith("raised: "))
                QVERIFY2(got.contains(outcome.mid(8)) && got.contains(path("in.bck") + ", posição "),
                         qPrintable(got));
            else
                QCOMPARE(got, outcome);
            const QString written = full ? "dst/d/f.txt" : "dst/f.txt";
            QCOMPARE(filesUnder(path("box")), outcome == "ok" ? QStringList({written}) : QStringList());
        }
        QVERIFY(!QFile::exists(path("outside.txt")));
    }

    // Every prefix of a good archive: complete files or none, and the failure said.
    void everyTruncation() {
        writeFile(path("src/a.txt"), textBytes(20000));
        writeFile(path("src/b.bin"), randomBytes(200));
        TBackupFile b;
        b.setSaveFileID(true);
        QVERIFY(b.backup({path("src/*.*")}, path("t.bck")));
        const QByteArray bytes = readFile(path("t.bck"));
        // Every byte through the header and the list entry, then enough to hit every field.
        for (qsizetype cut = 0; cut < bytes.size(); cut += (cut < 200 ? 1 : 13)) {
            QDir(path("dst")).removeRecursively();
            const QString outcome = restoreBytes(bytes.left(cut), path("dst"));
            QVERIFY2(outcome != "ok", qPrintable(QString::number(cut)));
            for (const QString& f : filesUnder(path("dst")))
                QCOMPARE(readFile(path("dst/") + f), readFile(path("src/") + f));
        }
        // The whole archive must pass, or the loop would prove nothing: an archive that is bad
        // from the start also fails at every cut.
        QCOMPARE(restoreBytes(bytes, path("dst")), QStringLiteral("ok"));
    }

    // A failure or a cancel in the middle of a file leaves the file that was there before.
    void unfinishedFileKeepsTheOldOne_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("damaged second block") << false;
        QTest::newRow("cancelled after the first block") << true;
    }
    void unfinishedFileKeepsTheOldOne() {
        QFETCH(bool, cancel);
        // 78 9C is a valid zlib header, so the damage shows only once the data behind it is
        // unpacked. For the cancel the second block is sound, so that nothing but the cancel can
        // end the restore.
        const QByteArray second = cancel ? zlibStream("tail") : QByteArray("\x78\x9c garbage");
        const QByteArray bytes =
            header() + entry("c:\\d\\f.txt", block(textBytes(16384), false) + block(second, true)) + le32(0);
        writeFile(path("dst/f.txt"), "previous contents");
        TBackupFile r;
        // When cancelling, the first progress call already says stop. At that point the first
        // block, 16384 stored bytes, has been dealt with and the second has not.
        r.onProgress = [&](TBackupFile&, const QString&, int, bool& cont) { cont = !cancel; };
        const QString outcome = restoreBytes(bytes, path("dst"), r);
        QCOMPARE(outcome, cancel ? QStringLiteral("error 0") : QStringLiteral("error 6"));
        // The list includes hidden files, so this also shows that no partly written file stays
        // beside the old one.
        QCOMPARE(filesUnder(path("dst")), QStringList({"f.txt"}));
        QCOMPARE(readFile(path("dst/f.txt")), QByteArray("previous contents"));
    }

    // The full path needs a folder dst/sub, but a file has that name. The error must name the
    // target that could not be made, so the user can tell which file is in the way.
    void targetThatCannotBeCreated() {
        writeFile(path("dst/sub"), "a file where a folder should be");
        TBackupFile r;
        r.setRestoreFullPath(true);
        const QByteArray bytes = header() + entry("c:\\sub\\f.txt", block("x", false)) + le32(0);
        QCOMPARE(restoreBytes(bytes, path("dst"), r), QStringLiteral("error 1"));
        QVERIFY2(r.errorDetail().contains(path("dst/sub/f.txt")), qPrintable(r.errorDetail()));
    }

    void volumes() {
        // The blocks are random and keep their size, and two of them fit into 40000 bytes but not
        // three. Five blocks therefore make three volumes: a.bck, a.002 and a.003.
        writeFile(path("src/a.bin"), randomBytes(5 * ar::kBlockSize));
        TBackupFile b;
        b.setMaxSize(40000);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QDir().mkpath(path("v"));
        QVERIFY(b.backup({path("src/*.*")}, path("v/a.bck")));
        QVERIFY(QFile::exists(path("v/a.003")));

        // Asked again until the volume is there.
        TBackupFile r;
        QList<int> asked;
        // The first request for volume 2 finds it moved away, so the reader must ask again. The
        // handler puts the file back on that second request, which gives 2, 2, 3.
        r.onNeedDisk = [&](TBackupFile&, quint16 d, bool&) {
            asked << d;
            if (asked.size() == 2)
                QFile::rename(path("v/moved.002"), path("v/a.002"));
        };
        QFile::rename(path("v/a.002"), path("v/moved.002"));
        QVERIFY(r.restore(path("v/a.bck"), path("dst")));
        QCOMPARE(asked, QList<int>({2, 2, 3}));
        QCOMPARE(readFile(path("dst/a.bin")), readFile(path("src/a.bin")));

        // A refused volume ends the restore without a report; the unfinished file is not written.
        QDir(path("dst")).removeRecursively();
        QFile::remove(path("v/a.003"));
        TBackupFile refused;
        refused.onNeedDisk = [&](TBackupFile&, quint16 d, bool& cont) {
            // Volume 2 is present and accepted, volume 3 has been deleted and is refused. The
            // restore thus stops after four of the five blocks.
            cont = QFile::exists(ar::volumeName(path("v/a.bck"), ar::diskNumberText(d)));
        };
        refused.onError = [](TBackupFile&, qint32, const QString&) { QFAIL("no report for a refused disk"); };
        QVERIFY(!refused.restore(path("v/a.bck"), path("dst")));
        QCOMPARE(filesUnder(path("dst")), QStringList());
    }

    // A set whose volumes are out of order or from another backup is refused by what the archive
    // records: the number each switch names, the file-ID list's sizes, the header's total.
    void volumesThatDoNotAddUp_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("fileIds");
        QTest::newRow("002 and 003 swapped") << "swapped" << false;
        QTest::newRow("002 and 003 swapped, with file IDs") << "swapped" << true;
        QTest::newRow("002 of another backup") << "foreign" << false;
        QTest::newRow("002 of another backup, with file IDs") << "foreign" << true;
        QTest::newRow("header total changed") << "total" << false;
    }
    void volumesThatDoNotAddUp() {
        QFETCH(QString, damage);
        QFETCH(bool, fileIds);
        writeFile(path("src/a.bin"), randomBytes(5 * ar::kBlockSize));
        // Four blocks fill two volumes, so the other set has a 002 that also closes its archive.
        // Put into the first set, it gives 2 + 2 blocks or 65536 bytes, where the header without a
        // file list says 81920.
        writeFile(path("other/a.bin"), randomBytes(4 * ar::kBlockSize, 9));
        for (const QString set : {"v", "w"}) {
            TBackupFile b;
            b.setMaxSize(40000);
            b.setSaveFileID(fileIds);
            b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
            QDir().mkpath(path(set));
            QVERIFY(b.backup({path(set == "v" ? "src/*.*" : "other/*.*")}, path(set + "/a.bck")));
        }
        if (damage == "swapped") {
            // The detour through a third name is needed because QFile::rename does not overwrite
            // an existing file.
            QVERIFY(QFile::rename(path("v/a.002"), path("v/x")));
            QVERIFY(QFile::rename(path("v/a.003"), path("v/a.002")));
            QVERIFY(QFile::rename(path("v/x"), path("v/a.003")));
        } else if (damage == "foreign") {
            QVERIFY(QFile::remove(path("v/a.002")));
            QVERIFY(QFile::copy(path("w/a.002"), path("v/a.002")));
        } else {
            QByteArray first = readFile(path("v/a.bck"));
            first.replace(4, 4, le32(5 * ar::kBlockSize + 1)); // no title: the total follows its length
            writeFile(path("v/a.bck"), first);
        }
        TBackupFile r;
        r.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        qint32 reported = 0;
        r.onError = [&](TBackupFile&, qint32 code, const QString&) { reported = code; };
        // A scan has to find the mismatch as well as a restore does, so a set can be checked
        // without writing anything.
        QVERIFY(!r.scan(path("v/a.bck")));
        QCOMPARE(reported, qint32(beMismatch));
        QVERIFY2(r.errorDetail().startsWith("back-up inconsistente"), qPrintable(r.errorDetail()));
        QVERIFY(!r.restore(path("v/a.bck"), path("dst")));
        QVERIFY(!QFile::exists(path("dst/a.bin")));
    }

    // A writer that stores what it reads stores a file that changed size between its two passes
    // (a log written meanwhile) with all of its bytes: restored as stored, named in a warning. The
    // header's total counts the listed size, so it is off by exactly that difference.
    void filesThatChangedSizeAreRestoredWithAWarning_data() {
        // `listed` is the size in the file list and `stored` the number of bytes in the entry. In
        // the second row the file grew from 100 bytes to 16434, so its data takes two blocks.
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("stored");
        QTest::newRow("grew") << 10 << 20;
        QTest::newRow("grew past a block") << 100 << ar::kBlockSize + 50;
        QTest::newRow("shrank") << 30 << 20;
    }
    void filesThatChangedSizeAreRestoredWithAWarning() {
        QFETCH(int, listed);
        QFETCH(int, stored);
        const QByteArray log = textBytes(stored);
        const QByteArray ini = "[Impressora]\r\n";
        const QByteArray list = "c:\\d\\caixa.log\t1546000000=" + QByteArray::number(listed) +
                                "\r\nc:\\d\\tarv.ini\t1546000000=" + QByteArray::number(ini.size()) + "\r\n";
        // The total includes the list itself and the listed sizes, not the stored ones. In the row
        // "grew" the archive thus holds 10 bytes more than its header says, which is exactly the
        // 20 - 10 the list explains.
        const qint32 total = qint32(list.size() + listed + ini.size());
        QByteArray blocks;
        for (qsizetype at = 0; at < log.size(); at += ar::kBlockSize)
            blocks += block(log.mid(at, ar::kBlockSize), false);
        // The count is 2 although there are three entries, because the file list is not counted.
        QByteArray bytes = header(2, total) + entry("FILE:LIST", block(list, false)) +
                           entry("c:\\d\\caixa.log", blocks) + entry("c:\\d\\tarv.ini", block(ini, false)) +
                           le32(0);
        TBackupFile r;
        QCOMPARE(restoreBytes(bytes, path("dst"), r), QStringLiteral("ok"));
        QCOMPARE(readFile(path("dst/caixa.log")), log);
        QCOMPARE(readFile(path("dst/tarv.ini")), ini);
        // One warning only: tarv.ini has the size the list gives and must not be mentioned.
        QCOMPARE(r.warnings().size(), 1);
        QVERIFY2(r.warnings().first().contains(path("dst/caixa.log")), qPrintable(r.warnings().first()));

        // A total off by more than the named files explain is still a set that does not add up.
        bytes.replace(11, 4, le32(total + 1));
        TBackupFile wrong;
        QCOMPARE(restoreBytes(bytes, path("dst2"), wrong), QStringLiteral("error %1").arg(beMismatch));
        // Even tarv.ini, whose own size is right, must not appear: when the total does not add up,
        // no file of the set is to be believed.
        QVERIFY(!QFile::exists(path("dst2/tarv.ini")));
    }

    // A backup onto a full disk says so and names the folder; the previous archive stays.
    void fullDiskIsNamed() {
        QDir().mkpath(path("small"));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", path("small")}) != 0)
            QSKIP("mounting a small file system is not allowed here: the full disk was not tried");
        // QVERIFY and QCOMPARE return from the function when they fail, so the unmounting sits in
        // a destructor. Left mounted, the folder could not be removed by init() before the next
        // test.
        struct Unmount {
            QString at;
            ~Unmount() { QProcess::execute("umount", {at}); }
        } unmount{path("small")};
        // 400 KB of random bytes, written without compression, cannot fit into the 256 KB of the
        // file system, so the failure comes while the archive is being written.
        writeFile(path("src/DbTarvona.fdb"), randomBytes(400 * 1024));
        writeFile(path("small/a.bck"), "previous");
        TBackupFile b;
        b.setCompressionLevel(clNone);
        QString reported;
        b.onError = [&](TBackupFile&, qint32, const QString&) { reported = b.errorDetail(); };
        QVERIFY(!b.backup({path("src/*.*")}, path("small/a.bck")));
        QCOMPARE(b.errorCode(), qint32(beWriteArchive));
        QVERIFY2(reported.contains("disco está cheio") && reported.contains(path("small")),
                 qPrintable(reported));
        QCOMPARE(readFile(path("small/a.bck")), QByteArray("previous"));
        // The list includes hidden files: the unfinished archive must be gone too, or it would go
        // on filling the disk.
        QCOMPARE(QDir(path("small")).entryList(QDir::Files | QDir::Hidden), QStringList({"a.bck"}));
    }

    // A backup that fails in a later volume leaves the previous set whole; its temporary volumes go.
    void failedBackupKeepsThePreviousSet() {
        writeFile(path("src/a.bin"), randomBytes(5 * ar::kBlockSize));
        QDir().mkpath(path("v"));
        TBackupFile b;
        b.setMaxSize(40000);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(b.backup({path("src/*.*")}, path("v/a.bck")));
        // Names and contents of the old set are both noted, hidden files included, so a leftover
        // temporary volume shows up as well as a changed one.
        const QStringList before = QDir(path("v")).entryList(QDir::Files | QDir::Hidden);
        QByteArray volumes;
        for (const QString& f : before)
            volumes += readFile(path("v/") + f);

        writeFile(path("src/a.bin"), randomBytes(6 * ar::kBlockSize, 3));
        // Volume 2 is allowed and volume 3 refused, so the backup stops when at least one new
        // volume is already complete. None of it may have replaced its predecessor by then.
        b.onNeedDisk = [](TBackupFile&, quint16 disk, bool& cont) { cont = disk < 3; };
        QVERIFY(!b.backup({path("src/*.*")}, path("v/a.bck")));
        QCOMPARE(QDir(path("v")).entryList(QDir::Files | QDir::Hidden), before);
        QByteArray after;
        for (const QString& f : before)
            after += readFile(path("v/") + f);
        QCOMPARE(after, volumes);
    }

    // Archives and restored files hold the database and its password.
    void readableByTheOwnerOnly() {
        writeFile(path("src/tarv.ini"), "[Banco]\r\nSenha=segredo\r\n");
        // The source is readable by everyone, so narrow permissions on the results cannot simply
        // have been copied from it.
        QFile::setPermissions(path("src/tarv.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        writeFile(path("src/b.bin"), randomBytes(3 * ar::kBlockSize));
        TBackupFile b;
        b.setMaxSize(ar::kMinVolumeSize);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(b.backup({path("src/*.*")}, path("o.bck")));
        TBackupFile r;
        r.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(r.restore(path("o.bck"), path("dst")));
        const auto open = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                          QFileDevice::WriteOther;
        for (const QString f : {"o.bck", "o.002", "o.003", "dst/tarv.ini", "dst/b.bin"}) {
            // Existence is checked first because a missing file has no permissions at all and
            // would pass the next check.
            QVERIFY2(QFile::exists(path(f)), qPrintable(f));
            QVERIFY2(!(QFileInfo(path(f)).permissions() & open), qPrintable(f));
        }
    }

    // Nothing is written through a symbolic link in the target folder; the message names the file.
    void symbolicLinksInTheTarget_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("fullPath");
        QTest::newRow("the file itself") << "dst/f.txt" << false;
        QTest::newRow("a folder on the way") << "dst/sub" << true;
    }
    // The link leads to a folder outside the target, whose f.txt must stay as it is. In the second
    // row the link is the folder dst/sub, so dst/sub/f.txt would be that same file.
    void symbolicLinksInTheTarget() {
        QFETCH(QString, link);
        QFETCH(bool, fullPath);
        writeFile(path("victim/f.txt"), "kept");
        QDir().mkpath(path("dst"));
        QVERIFY(QFile::link(link.endsWith(".txt") ? path("victim/f.txt") : path("victim"), path(link)));
        TBackupFile r;
        r.setRestoreFullPath(fullPath);
        // Count and total are right for this archive, so only the link can make the restore fail.
        const QByteArray bytes = header(1, 3) + entry("c:\\sub\\f.txt", block("new", false)) + le32(0);
        QCOMPARE(restoreBytes(bytes, path("dst"), r), QStringLiteral("error 1"));
        QCOMPARE(readFile(path("victim/f.txt")), QByteArray("kept"));
        QVERIFY2(r.errorDetail().contains("f.txt") && r.errorDetail().contains("link simbólico"),
                 qPrintable(r.errorDetail()));
    }

    void streamVolumesFromTheHost() {
        writeFile(path("src/a.txt"), randomBytes(3 * ar::kBlockSize));
        QList<QBuffer*> parts;
        TBackupFile b;
        b.setMaxSize(ar::kMinVolumeSize);
        // Gives the backup a fresh buffer for its next volume. It has to run once before the
        // backup starts, since the first volume is not asked for through onNeedDisk. The buffers
        // belong to the test object, which deletes them.
        auto next = [&] {
            parts << new QBuffer(this);
            parts.last()->open(QIODevice::ReadWrite);
            b.setOutputStream(parts.last());
        };
        next();
        b.onNeedDisk = [&](TBackupFile&, quint16, bool&) { next(); };
        QVERIFY(b.backup({path("src/*.*")}, ":STREAM"));
        // One volume holds the header and the start of the entry, and the three blocks that do not
        // shrink take one volume each.
        QCOMPARE(parts.size(), 4);

        TBackupFile r;
        int at = 0;
        // After writing, the buffer stands at its end and must be wound back before it can be
        // read. The handler below does the same for each further volume.
        parts[at]->seek(0);
        r.setInputStream(parts[at]);
        r.onNeedDisk = [&](TBackupFile&, quint16, bool&) {
            parts[++at]->seek(0);
            r.setInputStream(parts[at]);
        };
        QVERIFY(r.restore(":STREAM", path("dst")));
        QCOMPARE(readFile(path("dst/a.txt")), readFile(path("src/a.txt")));
    }

    // An archive that is not there makes restore return false and nothing more, with neither an
    // error report nor a progress call.
    void missingArchive() {
        TBackupFile r;
        int events = 0;
        r.onProgress = [&](TBackupFile&, const QString&, int, bool&) { ++events; };
        r.onError = [&](TBackupFile&, qint32, const QString&) { ++events; };
        QVERIFY(!r.restore(path("none.bck"), path("dst")));
        QCOMPARE(events, 0);
    }

    // A file that changes size while it is stored would give a set that no restore accepts: the
    // backup fails instead of waiting for the missing bytes, and says which file it was.
    void fileThatShrinksWhileStored() {
        const QByteArray data = randomBytes(5 * ar::kBlockSize);
        writeFile(path("src/log.bin"), data);
        TBackupFile b;
        b.setThreads(1);
        b.onProgress = [&](TBackupFile&, const QString& f, int, bool&) {
            // Cut to 20000 bytes, the file has one full block and 3616 bytes of the second left,
            // out of five announced. Calls without a file name are left alone because they do not
            // belong to a file being stored.
            if (!f.isEmpty())
                QFile::resize(path("src/log.bin"), 20000);
        };
        b.onError = [](TBackupFile&, qint32, const QString&) {};
        QVERIFY(!b.backup({path("src/*.*")}, path("s.bck")));
        QCOMPARE(b.errorCode(), qint32(beReadFile));
        QVERIFY2(b.errorDetail().contains(path("src/log.bin")), qPrintable(b.errorDetail()));
        QVERIFY(!QFile::exists(path("s.bck")));
    }

    void archiveFlag() {
        writeFile(path("src/a.txt"), "a");
        writeFile(path("src/b.txt"), "b");
        if (!ar::clearArchiveFlag(path("src/b.txt"), ar::fileStamp(path("src/b.txt"))))
            QSKIP("no extended attributes in the temporary folder");
        ar::setArchiveFlag(path("src/b.txt"));

        TBackupFile b;
        // The option is off at first, is switched on by choosing the incremental mode, and stays
        // on when the mode goes back to bmAll.
        QVERIFY(!b.setArchiveFlag());
        b.setBackupMode(bmIncremental);
        QVERIFY(b.setArchiveFlag());
        b.setBackupMode(bmAll);
        QVERIFY(b.setArchiveFlag());
        b.setBackupMode(bmIncremental);
        QCOMPARE(b.gather({path("src/*.*")}, {}), QStringList({path("src/a.txt"), path("src/b.txt")}));

        // A backup that does not complete leaves every flag set, also of the files it stored.
        b.onProgress = [](TBackupFile&, const QString& f, int, bool& cont) { cont = f.isEmpty(); };
        QVERIFY(!b.backup({path("src/*.*")}, path("i.bck")));
        QCOMPARE(b.gather({path("src/*.*")}, {}).size(), 2);

        b.onProgress = nullptr;
        QVERIFY(b.backup({path("src/*.*")}, path("i.bck")));
        QCOMPARE(b.gather({path("src/*.*")}, {}), QStringList());
        QFile f(path("src/b.txt"));
        // Nobody sets the flag here. Clearing it recorded a stamp of the file, and appending
        // changes the file so that the stamp no longer fits, which makes b.txt count as changed.
        QVERIFY(f.open(QIODevice::Append));
        f.write("changed");
        f.close();
        QCOMPARE(b.gather({path("src/*.*")}, {}), QStringList({path("src/b.txt")}));

        // A restored file counts as new.
        TBackupFile r;
        // The restore overwrites both sources, so both are due again at the next incremental
        // backup, including a.txt, whose content is the same as before.
        QVERIFY(r.restore(path("i.bck"), path("src")));
        QCOMPARE(b.gather({path("src/*.*")}, {}), QStringList({path("src/a.txt"), path("src/b.txt")}));
    }
};

// The guiless form creates a QCoreApplication, so the tests run without a display. The .moc file
// is included at the end because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestBackupRestore)
#include "test_backup_restore.moc"
