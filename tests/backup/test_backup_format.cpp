// The archive's bytes: header, entries, segments, blocks, volumes, and the helpers behind them.
#include "backup/archive.h"
#include "backup/backupfile.h"
#include "backup/blockcodec.h"
#include "core/codepage.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "gerador.h"
#include "testutil.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <unistd.h>

using namespace tarvona;
using namespace testutil;
namespace ar = tarvona::archive;

// Checks the backup archive format by writing small archives into a temporary folder and comparing
// their bytes, or a short textual picture of them, with layouts written out by hand. Most tests
// follow one path: create source files under m_tmp, run backup() on a fresh TBackupFile, read the
// volumes back, then take them apart with describe() and blocksOf(), whose second argument says
// whether a volume begins with the archive header. The helpers for disk numbers, volume names, DOS
// dates, percentages and wildcards are checked directly against tables. All tests share m_tmp, so
// they rely on init() emptying it before each test function and each data row.
class TestBackupFormat : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString& name) const { return m_tmp.filePath(name); }
    QString stored(const QString& name) const { return ar::storedName(path(name)); }

    // Backs `specs` up into a fresh archive and returns its first volume.
    QByteArray archiveOf(TBackupFile& b, const QStringList& specs, const QString& name = "a.bck") {
        const QString archive = path(name);
        // If backup() fails before it creates a file, an archive left from an earlier call would
        // otherwise be read back as if it were this run's result.
        QFile::remove(archive);
        // Only a warning, because the QTest check macros return without a value and cannot be used
        // in a function returning QByteArray. Tests that must tell a failed backup from a wrong
        // layout check errorCode() themselves.
        if (!b.backup(specs, archive))
            qWarning("backup failed with error %d", b.errorCode());
        return readFile(archive);
    }

private slots:
    // Removes the whole folder and creates it again, so m_tmp keeps one path for the object's
    // lifetime while its contents start empty. QTest calls this before each data row too, so no
    // row sees the files of the row before.
    void init() {
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
    }

    void diskNumbers_data() {
        QTest::addColumn<int>("disk");
        QTest::addColumn<QString>("number");
        QTest::addRow("second volume") << 2 << "002";
        QTest::addRow("two digits") << 10 << "010";
        QTest::addRow("last three-digit") << 999 << "999";
        // The text has exactly three digits, so 1000 becomes "000" and 1234 becomes "234". Two
        // volumes whose numbers differ by 1000 would get the same name, which is why
        // noThousandthVolume() expects the backup to stop first.
        QTest::addRow("thousand keeps last three") << 1000 << "000";
        QTest::addRow("beyond") << 1234 << "234";
    }
    void diskNumbers() {
        QFETCH(int, disk);
        QFETCH(QString, number);
        QCOMPARE(ar::diskNumberText(disk), number);
    }

    void volumeNames_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("volume");
        QTest::addRow("extension replaced") << "/b/tabs_Bak.bck"
                                            << "/b/tabs_Bak.002";
        QTest::addRow("no extension") << "/b/backup"
                                      << "/b/backup.002";
        // The dot must be looked for in the file name only. Cutting at the last dot of the whole
        // path would turn "/b.d/backup" into "/b.002" and put the volume in another folder.
        QTest::addRow("dot only in folder") << "/b.d/backup"
                                            << "/b.d/backup.002";
        QTest::addRow("last extension only") << "/b/x.tar.bck"
                                             << "/b/x.tar.002";
    }
    void volumeNames() {
        QFETCH(QString, archive);
        QFETCH(QString, volume);
        QCOMPARE(ar::volumeName(archive, "002"), volume);
    }

    void dosDates_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QDateTime>("back");
        const QDateTime t(QDate(2026, 1, 15), QTime(13, 45, 30));
        // The date is in the high word as years since 1980, month and day, and the time in the low
        // word as hour, minute and half seconds. Here 2026 gives 46 and second 30 gives 15. Second
        // 31 also gives 15, so converting it back yields 30.
        const quint32 v = (46u << 9 | 1u << 5 | 15u) << 16 | (13u << 11 | 45u << 5 | 15u);
        QTest::addRow("even second") << t << v << t;
        QTest::addRow("odd second rounds down") << t.addSecs(1) << v << t;
        // The year field cannot go below zero, so an earlier moment becomes the first
        // representable one, midnight on 1 January 1980: year 0, month 1, day 1, or 1<<5 | 1 =
        // 0x21 in the high word. The original time of day is dropped as well.
        QTest::addRow("before 1980 clamps") << QDateTime(QDate(1975, 6, 1), QTime(12, 0)) << 0x00210000u
                                            << QDateTime(QDate(1980, 1, 1), QTime(0, 0));
        const QDateTime late(QDate(2050, 3, 1), QTime(0, 0));
        // From 2044 on the year offset is at least 64, and 64<<9 reaches bit 15 of the date word,
        // which is bit 31 of the whole value. Here the offset is 70. The value must therefore be
        // treated as unsigned when it is taken apart, although the archive writer passes it
        // through a signed 32-bit integer.
        QTest::addRow("after 2043 sets the sign bit") << late << ((70u << 9 | 3u << 5 | 1u) << 16) << late;
    }
    void dosDates() {
        QFETCH(QDateTime, moment);
        QFETCH(quint32, value);
        QFETCH(QDateTime, back);
        QCOMPARE(ar::toDosDateTime(moment), value);
        QCOMPARE(ar::fromDosDateTime(value), back);
    }

    // Fields that form no real date or time must give an invalid QDateTime instead of being
    // carried over into the next unit. The seconds field counts in twos, so the stored 30 means
    // second 60.
    void damagedDosDatesAreInvalid() {
        QVERIFY(!ar::fromDosDateTime(0).isValid());                                      // month 0
        QVERIFY(!ar::fromDosDateTime((46u << 9 | 1u << 5 | 15u) << 16 | 30u).isValid()); // second 60
        QVERIFY(!ar::fromDosDateTime((46u << 9 | 2u << 5 | 30u) << 16).isValid());       // 30 February
    }

    void percentages_data() {
        QTest::addColumn<quint32>("done");
        QTest::addColumn<quint32>("total");
        QTest::addColumn<int>("percent");
        // 1 of 8 is 12.5 and goes down to 12, while 3 of 8 is 37.5 and goes up to 38: an exact
        // half goes to the even neighbour. Rounding halves up would give 13 in the first row.
        QTest::addRow("half rounds to even below") << 1u << 8u << 12;
        QTest::addRow("half rounds to even above") << 3u << 8u << 38;
        QTest::addRow("nearest") << 2u << 3u << 67;
        // An empty job counts as finished, which also keeps the division away from a zero total.
        QTest::addRow("nothing to do") << 0u << 0u << 100;
        // Both values exceed the signed 32-bit range, and 3000000000 * 100 exceeds the unsigned
        // one, so the calculation needs a wider type.
        QTest::addRow("above two gigabytes") << 3000000000u << 4000000000u << 75;
        // The result is capped at 100, where the plain quotient would be 200.
        QTest::addRow("more done than total") << 10u << 5u << 100;
    }
    void percentages() {
        QFETCH(quint32, done);
        QFETCH(quint32, total);
        QFETCH(int, percent);
        QCOMPARE(ar::percentage(done, total), percent);
    }

    void wildcards_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("match");
        QTest::addRow("*.* with extension") << "*.*"
                                            << "DbTarvona.fdb" << true;
        // A pattern ending in ".*" also accepts a name with no dot at all, as in "LEIAME" for
        // "*.*" and "tarv" for "tarv.*". A plain reading of the pattern would demand the dot and
        // leave such files out of a backup.
        QTest::addRow("*.* without extension") << "*.*"
                                               << "LEIAME" << true;
        QTest::addRow("*.* dot file") << "*.*"
                                      << ".hidden" << true;
        QTest::addRow("extension") << "*.fdb"
                                   << "DbTarvona.fdb" << true;
        QTest::addRow("other extension") << "*.fdb"
                                         << "tarv.ini" << false;
        // Matching is case-sensitive, so "*.FDB" does not find "DbTarvona.fdb".
        QTest::addRow("case kept") << "*.FDB"
                                   << "DbTarvona.fdb" << false;
        QTest::addRow("name.* without extension") << "tarv.*"
                                                  << "tarv" << true;
        QTest::addRow("question mark") << "log?.txt"
                                       << "log1.txt" << true;
        QTest::addRow("question mark needs a char") << "log?.txt"
                                                    << "log.txt" << false;
        // The first star takes "xx" and the second must stretch past the later 'b' and 'z' to
        // reach the final 'c'. Without that 'c', in the next row, every way of stretching the
        // stars fails and the answer is false.
        QTest::addRow("star backtracks") << "a*b*c"
                                         << "axxbyybzc" << true;
        QTest::addRow("star backtracks and fails") << "a*b*c"
                                                   << "axxbyybz" << false;
        QTest::addRow("exact") << "tarv.ini"
                               << "tarv.ini" << true;
    }
    void wildcards() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, match);
        QCOMPARE(ar::wildcardMatch(pattern, name), match);
    }

    // Every compressed block is one complete zlib stream that zlib's own inflate decodes to the
    // file's bytes, taking all of the block's length; the header tells zlib's level class.
    void blocksInflateWithZlib_data() {
        // The top two bits of the second header byte carry the level class: 0x01 is class 0, 0x9c
        // class 2 and 0xda class 3. Fastest and none share class 0, so their headers are equal.
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("zlibHeader");
        QTest::newRow("fastest") << int(clFastest) << QByteArray("\x78\x01");
        QTest::newRow("none") << int(clNone) << QByteArray("\x78\x01");
        QTest::newRow("default") << int(clDefault) << QByteArray("\x78\x9c");
        QTest::newRow("max") << int(clMax) << QByteArray("\x78\xda");
    }
    void blocksInflateWithZlib() {
        QFETCH(int, level);
        QFETCH(QByteArray, zlibHeader);
        // One full block of mixed content: 9000 bytes of text, 3000 zeros and 4384 random bytes.
        const QByteArray page =
            textBytes(9000) + QByteArray(3000, '\0') + randomBytes(ar::kBlockSize - 12000);
        // Six blocks that behave differently: text, random bytes, zeros, two equal mixed pages and
        // a short tail of 300 + 1234 = 1534 bytes. The random block has to be stored raw, so both
        // kinds of block occur.
        const QByteArray data = textBytes(ar::kBlockSize) + randomBytes(ar::kBlockSize) +
                                QByteArray(ar::kBlockSize, '\0') + page + page + randomBytes(300, 9) +
                                textBytes(1234);
        writeFile(path("d/DbTarvona.fdb"), data);
        TBackupFile b;
        b.setCompressionLevel(TCompressionLevel(level));
        const QByteArray bytes = archiveOf(b, {path("d/DbTarvona.fdb")});
        QCOMPARE(b.errorCode(), 0);

        QByteArray restored;
        int compressed = 0;
        for (const auto& [length, payload] : blocksOf(bytes, true)) {
            // A negative length marks a block stored raw, so its payload is already file content
            // and has no zlib header to check.
            if (length < 0) {
                restored += payload;
                continue;
            }
            ++compressed;
            QCOMPARE(payload.left(2), zlibHeader);
            QByteArray out(ar::kBlockSize, 0);
            z_stream z{};
            QCOMPARE(inflateInit(&z), Z_OK);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.constData()));
            z.avail_in = uInt(payload.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            // Z_FINISH asks for the whole stream in one call. Z_STREAM_END then means that it
            // ended, passed its Adler-32 check and fitted into one block of output.
            const int rc = inflate(&z, Z_FINISH);
            const uInt left = z.avail_in;
            const qsizetype size = qsizetype(z.total_out);
            // The results are copied out and the inflater released before they are compared,
            // because a failing QCOMPARE returns at once and would skip inflateEnd().
            inflateEnd(&z);
            QCOMPARE(rc, Z_STREAM_END);
            QCOMPARE(left, 0u);
            restored += out.left(size);
        }
        // Guards against passing with nothing but stored blocks. At level none the full blocks are
        // all stored, so the 1534-byte tail is the one stream that keeps this true.
        QVERIFY(compressed > 0);
        QCOMPARE(restored, data);
    }

    // On a real database the fastest level must not cost archive size against zlib's fastest:
    // libdeflate's fastest matcher skips the short runs that index pages are made of.
    void databaseArchiveIsNoLargerThanZlibFastest() {
        const QString db = path("gerado/DbTarvona.fdb");
        QDir().mkpath(path("gerado"));
        {
            // The inner scope ends the life of the data module before the database file is read,
            // so its destructor has run by then. The ticket count and the day are fixed, which
            // keeps the generator's input the same from run to run.
            data::ConnectionSettings cs;
            cs.database = db;
            data::TModulo modulo(cs);
            tools::GeradorOpcoes o;
            o.tickets = 20000;
            o.today = QDate(2026, 12, 15);
            tools::gerarDados(modulo.db(), o);
        }
        const QByteArray data = readFile(db);
        TBackupFile b;
        const QByteArray bytes = archiveOf(b, {db});
        QCOMPARE(b.errorCode(), 0);

        qint64 ours = 0, zlibs = 0;
        z_stream d{};
        QCOMPARE(deflateInit(&d, 1), Z_OK);
        QByteArray out(ar::kPackedRoom, 0);
        for (qsizetype at = 0; at < data.size(); at += ar::kBlockSize) {
            const qsizetype n = std::min<qsizetype>(ar::kBlockSize, data.size() - at);
            deflateReset(&d);
            d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + at));
            d.avail_in = uInt(n);
            d.next_out = reinterpret_cast<Bytef*>(out.data());
            // The output is limited to one block although the buffer is larger. A zlib stream that
            // does not finish within it is counted as n raw bytes, the same rule the archive uses,
            // so the two totals are comparable. Neither total includes the length words.
            d.avail_out = uInt(ar::kBlockSize);
            zlibs += deflate(&d, Z_FINISH) == Z_STREAM_END ? qint64(d.total_out) : n;
        }
        deflateEnd(&d);

        QByteArray restored;
        for (const auto& [length, payload] : blocksOf(bytes, true)) {
            ours += payload.size();
            if (length < 0) {
                restored += payload;
                continue;
            }
            QByteArray block(ar::kBlockSize, 0);
            // uncompress() takes the room available in size and replaces it with the number of
            // bytes produced, which the last, shorter block needs.
            uLongf size = uLongf(block.size());
            QCOMPARE(uncompress(reinterpret_cast<Bytef*>(block.data()), &size,
                                reinterpret_cast<const Bytef*>(payload.constData()), uLong(payload.size())),
                     Z_OK);
            restored += block.left(qsizetype(size));
        }
        // The sizes are compared first because they give a readable message. The contents are then
        // compared with a plain ==, without printing parts of a large database.
        QCOMPARE(restored.size(), data.size());
        QVERIFY(restored == data);
        QVERIFY2(ours <= zlibs, qPrintable(QStringLiteral("%1 > %2").arg(ours).arg(zlibs)));
    }

    // A block is stored only when its stream does not fit into the block. The compressor gives up
    // on a stream that ends in the last bytes of its buffer, so streams that only just fit are
    // where a block would wrongly be stored.
    void streamsThatJustFitAreKept() {
        libdeflate_compressor* unlimited = libdeflate_alloc_compressor(1);
        QVERIFY(unlimited);
        ar::Deflater deflater(1);
        // Twice a block leaves room for the expanded stream of random data, so the unlimited
        // compressor shows the true stream length against which the Deflater is judged.
        QByteArray room(2 * ar::kBlockSize, 0);
        QByteArray out(ar::kPackedRoom, 0);
        int nearTheEnd = 0;
        for (int k = 0; k < 120; ++k) {
            // Each further 'a' in front replaces one random byte, so the stream shrinks in small
            // steps from one that cannot fit to one that does. Walking k from 0 to 119 crosses the
            // limit slowly enough to meet streams that end within the last 16 bytes of a block.
            const QByteArray block = QByteArray(k, 'a') + randomBytes(ar::kBlockSize - k, quint32(k));
            const size_t stream = libdeflate_zlib_compress(unlimited, block.constData(), size_t(block.size()),
                                                           room.data(), size_t(room.size()));
            const bool fits = stream > 0 && stream <= size_t(ar::kBlockSize);
            if (fits && stream > size_t(ar::kBlockSize - 16))
                ++nearTheEnd;
            const int length = deflater.compress(block.constData(), int(block.size()), out.data());
            // A positive result is the stream's length; a negative one is the block's size and
            // tells the caller to store it raw. A stream of exactly 16384 bytes still counts as
            // fitting.
            QCOMPARE(length, fits ? int(stream) : -ar::kBlockSize);
            if (fits)
                QCOMPARE(out.left(length), room.left(length));
        }
        libdeflate_free_compressor(unlimited);
        // If no stream ended in the last 16 bytes, the loop would have missed the case it is meant
        // for, so that counts as a failure.
        QVERIFY(nearTheEnd > 0);
    }

    void selectionMatchingNothing_data() {
        QTest::addColumn<bool>("fileIds");
        QTest::addColumn<QString>("shape");
        QTest::addRow("plain") << false << "header 'Back-up' total=0 count=0 | end";
        QTest::addRow("with file-ID list")
            << true << "header 'Back-up' total=0 count=0 | entry FILE:LIST | seg [] | end";
    }
    // A selection without files is no error: it still gives a complete archive. The file-ID list
    // is written as an entry even when it has no lines, but the header does not count it.
    void selectionMatchingNothing() {
        QFETCH(bool, fileIds);
        QFETCH(QString, shape);
        TBackupFile b;
        b.setBackupTitle("Back-up");
        b.setSaveFileID(fileIds);
        const QByteArray bytes = archiveOf(b, {path("nothing/*.*")});
        QCOMPARE(b.errorCode(), 0);
        QCOMPARE(describe(bytes, true), shape);
        // Four zero bytes end the archive. With the list, the zero length that closes its empty
        // segment comes just before them, making eight.
        QVERIFY(bytes.endsWith(QByteArray(fileIds ? 8 : 4, '\0')));
    }

    void emptyFileExactBytes() {
        writeFile(path("d/empty.txt"), {});
        setMTime(path("d/empty.txt"), QDateTime(QDate(2026, 1, 15), QTime(13, 45, 30)));
        TBackupFile b;
        const QByteArray bytes = archiveOf(b, {path("d/*.*")});
        // The whole layout in its smallest form: title, total bytes, file count, then name, date
        // and marker of the entry. The first of the last two zeros ends its segment, the second
        // stands where the next entry's name length would be and ends the archive. The file time
        // is set by hand so that the date word is known.
        const QByteArray expected =
            text({}) + le32(0) + le32(1) + text(encode(stored("d/empty.txt"))) +
            le32(qint32(ar::toDosDateTime(QDateTime(QDate(2026, 1, 15), QTime(13, 45, 30))))) + marker() +
            le32(0) + le32(0);
        QCOMPARE(bytes, expected);
        QVERIFY(bytes.endsWith(QByteArray(8, '\0')));
    }

    // Only a block whose stream would not fit is stored; a short random tail still fits as a stream.
    void incompressibleBlocksAreStored() {
        const QByteArray data = randomBytes(ar::kBlockSize + 10);
        writeFile(path("d/x.bin"), data);
        TBackupFile b;
        const QByteArray bytes = archiveOf(b, {path("d/x.bin")});
        const QByteArray name = encode(stored("d/x.bin"));
        const QByteArray head =
            text({}) + le32(qint32(data.size())) + le32(1) + text(name) + le32(dosDate(path("d/x.bin")));
        QVERIFY(bytes.startsWith(head + marker() + le32(-ar::kBlockSize) + data.left(ar::kBlockSize)));
        // The ten-byte tail grows when compressed, yet it becomes a stream ("z"), because the
        // limit is the full block size and not the length of the input.
        QVERIFY(describe(bytes, true).endsWith("seg [-16384 z] | end"));
    }

    // Level 0 cannot shrink a full block, but a short block still becomes a zlib stream holding a
    // stored deflate block: two bytes of header, five of block header, the data, four of Adler-32.
    void levelNone() {
        const QByteArray data = textBytes(ar::kBlockSize + 100);
        writeFile(path("d/x.txt"), data);
        TBackupFile b;
        b.setCompressionLevel(clNone);
        const QByteArray bytes = archiveOf(b, {path("d/x.txt")});
        QVERIFY(describe(bytes, true).contains("seg [-16384 z]"));
        // Counts back from the end: eight zero bytes for the end of segment and archive, then a
        // stream of 100 + 11 bytes with its length word just before it. A full block would need
        // 16384 + 11 bytes and so exceeds the limit.
        const qsizetype last = bytes.size() - 8 - (100 + 11);
        QCOMPARE(bytes.mid(last - 4, 4), le32(100 + 11));
        QCOMPARE(bytes.mid(last, 2), QByteArray("\x78\x01"));
        QCOMPARE(bytes.mid(last + 7, 100), data.right(100));
    }

    void headerAndNames() {
        const QString dir = path("Dados Loja");
        writeFile(dir + "/DbTarvona.fdb", textBytes(5000));
        writeFile(dir + "/Relatório.txt", textBytes(7));
        TBackupFile b;
        b.setBackupTitle("Cópia de segurança");
        const QByteArray bytes = archiveOf(b, {dir + "/*.*"});
        const QByteArray title = encode("Cópia de segurança");
        // The total is the sum of the uncompressed sizes, 5000 + 7, and the title is encoded like
        // the file names.
        QVERIFY(bytes.startsWith(text(title) + le32(5007) + le32(2)));
        // Own case, the root as drive c:, backslashes, Windows-1252.
        const QByteArray first = encode(ar::storedName(dir + "/DbTarvona.fdb"));
        QVERIFY(first.startsWith("c:\\"));
        QVERIFY(first.endsWith("\\Dados Loja\\DbTarvona.fdb"));
        QVERIFY(bytes.contains(text(first) + le32(dosDate(dir + "/DbTarvona.fdb")) + marker()));
        QVERIFY(bytes.contains(text(encode(ar::storedName(dir + "/Relatório.txt")))));
        QVERIFY(bytes.contains("\\Dados Loja\\Relat\xf3rio.txt"));
    }

    void fileIdList() {
        writeFile(path("d/a.txt"), textBytes(30));
        writeFile(path("d/b.bin"), randomBytes(100));
        TBackupFile b;
        b.setSaveFileID(true);
        // One line per file: stored name, tab, DOS date as a decimal number, '=', size and CR LF.
        // The lines are built here from the files themselves, to be compared with the decoded
        // entry below.
        QByteArray listText;
        for (const QString f : {"d/a.txt", "d/b.bin"})
            listText += encode(stored(f)) + '\t' + QByteArray::number(dosDate(path(f))) + '=' +
                        QByteArray::number(QFileInfo(path(f)).size()) + "\r\n";
        const QByteArray bytes = archiveOf(b, {path("d/*.*")});
        // The total includes the list's own length on top of 30 + 100 bytes, while the count stays
        // at the two real files. The list comes before the first of them.
        QVERIFY(
            bytes.startsWith(text({}) + le32(qint32(130 + listText.size())) + le32(2) + text("FILE:LIST")));
        QCOMPARE(describe(bytes, true),
                 QStringLiteral("header '' total=%1 count=2 | entry FILE:LIST | seg [z] | "
                                "entry %2 | seg [z] | entry %3 | seg [z] | end")
                     .arg(130 + listText.size())
                     .arg(stored("d/a.txt"), stored("d/b.bin")));
        // The list entry decodes to the lines.
        const qsizetype at = bytes.indexOf("FILE:LIST") + 9 + 4 + 4;
        const qint32 len = qFromLittleEndian<qint32>(bytes.constData() + at);
        QByteArray out(ar::kBlockSize, 0);
        ar::Inflater inflater;
        const int n = inflater.decompress(bytes.constData() + at + 4, len, out.data());
        QCOMPARE(out.left(n), listText);
    }

    void duplicatesAndTheArchiveItself() {
        writeFile(path("d/a.txt"), "a");
        writeFile(path("d/sub/b.txt"), "b");
        TBackupFile b;
        const QString archive = path("d/self.bck");
        writeFile(archive, "old archive");
        // The patterns overlap on purpose: a.txt is matched by three of them and sub/b.txt by two.
        // Each file appears once, at the place where it was first found, and the target archive is
        // left out although it lies in d and matches "*.*".
        const QStringList names =
            b.gather({path("d/*.*"), path("d/a.txt"), path("d/*.* /s"), path("d/sub/*.txt")}, archive);
        QCOMPARE(names, QStringList({path("d/a.txt"), path("d/sub/b.txt")}));
        QVERIFY(b.backup({path("d/*.*")}, archive));
        QVERIFY(!readFile(archive).contains("old archive"));
    }

    // However the archive's folder and the files' folder are spelled, the archive, its further
    // volumes and the folder's lock file stay out: backups made one after another do not grow.
    void theArchiveNeverStoresItself_data() {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("archive");
        QTest::newRow("same spelling") << "d"
                                       << "d";
        QTest::newRow("archive through a symbolic link") << "d"
                                                         << "link";
        QTest::newRow("files through a symbolic link") << "link"
                                                       << "d";
        QTest::newRow("relative, with dot-dot") << "d/../d"
                                                << "./d/";
    }
    void theArchiveNeverStoresItself() {
        QFETCH(QString, files);
        QFETCH(QString, archive);
        writeFile(path("d/DbTarvona.fdb"), randomBytes(3 * ar::kBlockSize));
        writeFile(path("d/.tarvona.lock"), {});
        QVERIFY(QFile::link(path("d"), path("link")));
        // The relative spellings in the last row are resolved against the current folder, so it
        // must be m_tmp.
        QVERIFY(QDir::setCurrent(m_tmp.path()));
        const QString name = archive + "/tabs_Bak.bck";
        TBackupFile b;
        // The limit is small enough for three incompressible blocks to need further volumes. From
        // the second run on, those lie beside the database and would be picked up if only the
        // first volume's name were excluded.
        b.setMaxSize(ar::kMinVolumeSize + 1000);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QStringList stored;
        for (int run = 0; run < 3; ++run) {
            QVERIFY2(b.backup({files + "/*.*"}, name), qPrintable(b.errorDetail()));
            stored = b.gather({files + "/*.*"}, name);
            QCOMPARE(b.fileCount(), 1);
        }
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().endsWith("/DbTarvona.fdb"));
        // Proves that a second volume was really there to be left out; otherwise the single
        // gathered file would show little.
        QVERIFY(QFile::exists(path("d/tabs_Bak.002")));
    }

    // Subfolders before the folder's own files, by name; the switch only as a word of its own, so
    // a path with "/s" in it is a path.
    void gatheringOrder() {
        const QString root = path("srv/sdata");
        for (const QString f : {"z.txt", "a.txt", "sub2/x.txt", "sub1/deep/y.txt", "sub1/w.txt", ".oculto"})
            writeFile(root + "/" + f, "x");
        // The linked folder must not be entered: the expected list has the files of sub1 once,
        // under their real path. Hidden files such as .oculto are gathered like others.
        QVERIFY(QFile::link(root + "/sub1", root + "/link-to-sub1"));
        TBackupFile b;
        const QStringList want = {root + "/sub1/deep/y.txt", root + "/sub1/w.txt", root + "/sub2/x.txt",
                                  root + "/.oculto",         root + "/a.txt",      root + "/z.txt"};
        QCOMPARE(b.gather({root + "/*.* /s"}, {}), want);
        // The switch is accepted in upper case and with spaces after it.
        QCOMPARE(b.gather({root + "/*.* /S  "}, {}), want);
        QCOMPARE(b.gather({root + "/*.*"}, {}),
                 QStringList({root + "/.oculto", root + "/a.txt", root + "/z.txt"}));
    }

    void specialFilesAreLeftOut() {
        writeFile(path("d/a.txt"), "a");
        // Opening a pipe for reading waits until something opens it for writing, so a gathered
        // pipe could hang the backup.
        QVERIFY(QProcess::execute("mkfifo", {path("d/pipe")}) == 0);
        TBackupFile b;
        QCOMPARE(b.gather({path("d/*.*")}, {}), QStringList({path("d/a.txt")}));
    }

    void backupEvents() {
        writeFile(path("d/a.bin"), randomBytes(ar::kBlockSize * 2));
        writeFile(path("d/b.txt"), {});
        TBackupFile b;
        QStringList log;
        b.onProgress = [&](TBackupFile&, const QString& f, int pct, bool&) {
            log << QStringLiteral("%1 %2").arg(QFileInfo(f).fileName()).arg(pct);
        };
        b.processMessages = [&] { log << "idle"; };
        // The limit lets the first volume take one block of a.bin, so exactly one volume change
        // falls between the two progress reports.
        b.setMaxSize(ar::kVolumeMargin + 1000);
        b.onNeedDisk = [&](TBackupFile&, quint16 disk, bool&) { log << QStringLiteral("disk %1").arg(disk); };
        QVERIFY(b.backup({path("d/*.*")}, path("e.bck")));
        // The first and last reports carry no file name and frame the run with 0 and 100. Each
        // block gives one call to processMessages and then one report of overall progress; the
        // empty b.txt has no block and so gives neither, though it counts as done.
        QCOMPARE(log, QStringList({" 0", "idle", "a.bin 50", "disk 2", "idle", "a.bin 100", " 100"}));
        QCOMPARE(b.filesDone(), 2);
        QCOMPARE(b.fileCount(), 2);
        QCOMPARE(b.totalBytes(), 2 * ar::kBlockSize);
        // Beyond the two blocks and their length words only 12 bytes are counted. That leaves no
        // space for the names of two entries, so archiveBytes() is not the sum of the volume
        // files' sizes.
        QCOMPARE(b.archiveBytes(), 4 + 2 * (ar::kBlockSize + 4) + 4 + 4);
    }

    // With the smallest accepted limit every volume takes one block: the first volume ends with the
    // entry begun in it, its empty segment and the switch record.
    void fileSpanningVolumes() {
        const QByteArray data = randomBytes(2 * ar::kBlockSize + 5);
        writeFile(path("d/big.bin"), data);
        writeFile(path("d/small.txt"), textBytes(40));
        TBackupFile b;
        b.setMaxSize(ar::kMinVolumeSize);
        QList<int> disks;
        b.onNeedDisk = [&](TBackupFile&, quint16 disk, bool&) { disks << disk; };
        QVERIFY(b.backup({path("d/*.*")}, path("v.bck")));
        // Space is judged by a full block, not by what the data shrinks to. The header and entry
        // already leave too little in volume 1, volumes 2 and 3 take a full block each, volume 4
        // the five-byte tail and the start of small.txt, and volume 5 its 40 bytes.
        QCOMPARE(disks, QList<int>({2, 3, 4, 5}));
        const QString big = stored("d/big.bin");
        QCOMPARE(describe(readFile(path("v.bck")), true),
                 QStringLiteral("header '' total=%1 count=2 | entry %2 | seg [] | next NEXT:DISK002")
                     .arg(data.size() + 40)
                     .arg(big));
        // A further volume has no header and no repeated entry name; it goes straight on with a
        // segment of the file being written.
        QCOMPARE(describe(readFile(path("v.002")), false),
                 QStringLiteral("seg [-16384] | next NEXT:DISK003"));
        QCOMPARE(describe(readFile(path("v.003")), false),
                 QStringLiteral("seg [-16384] | next NEXT:DISK004"));
        QCOMPARE(
            describe(readFile(path("v.004")), false),
            QStringLiteral("seg [z] | entry %1 | seg [] | next NEXT:DISK005").arg(stored("d/small.txt")));
        QCOMPARE(describe(readFile(path("v.005")), false), QStringLiteral("seg [z] | end"));
        // The switch record is just a name in the place of the next entry, with no date or marker
        // after it.
        QVERIFY(readFile(path("v.bck")).endsWith(marker() + le32(0) + text("NEXT:DISK002")));
    }

    void partialSegmentBeforeSwitch() {
        writeFile(path("d/big.bin"), randomBytes(3 * ar::kBlockSize));
        TBackupFile b;
        b.setMaxSize(40000);
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) {};
        QVERIFY(b.backup({path("d/*.*")}, path("p.bck")));
        // Two stored blocks take 2 * 16388 = 32776 bytes, and a third would pass 40000, so the
        // segment is closed with two blocks and the rest goes to the next volume.
        QVERIFY(describe(readFile(path("p.bck")), true).endsWith("seg [-16384 -16384] | next NEXT:DISK002"));
        QCOMPARE(describe(readFile(path("p.002")), false), QStringLiteral("seg [-16384] | end"));
    }

    void oneCoreAndTwoCoresWriteTheSameBytes() {
        writeFile(path("d/a.txt"), textBytes(9 * ar::kBlockSize + 77));
        writeFile(path("d/b.bin"), randomBytes(3 * ar::kBlockSize));
        writeFile(path("d/c.txt"), textBytes(3));
        writeFile(path("d/d.bin"), randomBytes(4 * ar::kBlockSize + 1) + textBytes(5 * ar::kBlockSize));
        QList<QByteArray> volumes[2];
        QStringList events[2];
        for (int i = 0; i < 2; ++i) {
            TBackupFile b;
            // Compressing on two threads must change neither the order of blocks, the places where
            // volumes are cut nor the sequence of events.
            b.setThreads(i == 0 ? 1 : 2);
            b.setMaxSize(30000);
            b.setSaveFileID(true);
            b.onProgress = [&, i](TBackupFile&, const QString& f, int pct, bool&) {
                events[i] << f + " " + QString::number(pct);
            };
            b.onNeedDisk = [&, i](TBackupFile&, quint16 d, bool&) { events[i] << QString::number(d); };
            // The archives lie outside d, so the second run does not find the first run's volumes
            // among its sources.
            const QString archive = path(QStringLiteral("t%1.bck").arg(i));
            QVERIFY(b.backup({path("d/*.*")}, archive));
            volumes[i] << readFile(archive);
            for (int d = 2; QFile::exists(ar::volumeName(archive, ar::diskNumberText(d))); ++d)
                volumes[i] << readFile(ar::volumeName(archive, ar::diskNumberText(d)));
        }
        QVERIFY(volumes[0].size() > 3);
        // The list's entry carries the time the list was written, which two runs may not share.
        for (QList<QByteArray>& v : volumes) {
            const qsizetype at = v[0].indexOf("FILE:LIST");
            QVERIFY(at > 0);
            // Blanks the four date bytes that follow the nine-letter name, leaving the rest of the
            // volume to be compared byte for byte.
            v[0].replace(at + 9, 4, QByteArray(4, '\0'));
        }
        QCOMPARE(volumes[1], volumes[0]);
        for (QStringList& e : events)
            e.replaceInStrings(QRegularExpression("/FID\\w+"), "/FID");
        QCOMPARE(events[1], events[0]);
    }

    void streamMode() {
        writeFile(path("d/a.txt"), textBytes(20000));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TBackupFile b;
        b.setOutputStream(&out);
        QVERIFY(b.backup({path("d/*.*")}, ":STREAM"));
        // The device belongs to the caller: backup() writes to it but must not close it.
        QVERIFY(out.isOpen());
        // The stream is still set on b here, yet a normal archive name sends the output to the
        // file. It is the name ":STREAM" that selects the stream, and both ways must give equal
        // bytes.
        QCOMPARE(out.data(), archiveOf(b, {path("d/*.*")}));
    }

    void volumeLimitsThatNeverFit_data() {
        QTest::addColumn<int>("maxSize");
        QTest::newRow("one byte") << 1;
        QTest::newRow("block plus margin") << 16484;
        // A further volume begins with a four-byte marker, so 16484 + 4 = 16488 is still one byte
        // short and 16489 is the smallest limit accepted. Below it no volume could ever take a
        // block, and volume changes would go on without progress.
        QTest::newRow("no room after a volume's marker") << 16488;
        QTest::newRow("negative") << -5;
    }
    void volumeLimitsThatNeverFit() {
        QFETCH(int, maxSize);
        writeFile(path("d/a.txt"), textBytes(10));
        writeFile(path("keep.bck"), "previous archive");
        TBackupFile b;
        b.setMaxSize(maxSize);
        QList<int> errors;
        b.onError = [&](TBackupFile&, qint32 code, const QString& text) {
            errors << code;
            QVERIFY(text.contains("16489"));
        };
        // The limit is rejected before work starts: no volume is requested, and the archive from
        // an earlier run stays as it was.
        b.onNeedDisk = [](TBackupFile&, quint16, bool&) { QFAIL("no volume may be asked for"); };
        QVERIFY(!b.backup({path("d/*.*")}, path("keep.bck")));
        QCOMPARE(errors, QList<int>({beVolumeSize}));
        QCOMPARE(readFile(path("keep.bck")), QByteArray("previous archive"));
    }

    // The number text wraps after 999, so the thousandth volume would land on the second.
    void noThousandthVolume() {
        // Zeros shrink to almost nothing, but the space check reckons with full blocks, so each
        // volume after the first still takes one. The thousand blocks would need 1001 volumes,
        // with none of them in the first.
        writeFile(path("d/zeros.bin"), QByteArray(1000 * ar::kBlockSize, '\0'));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TBackupFile b;
        b.setOutputStream(&out);
        b.setMaxSize(ar::kMinVolumeSize);
        int lastDisk = 0;
        b.onNeedDisk = [&](TBackupFile&, quint16 d, bool&) { lastDisk = d; };
        QList<int> errors;
        b.onError = [&](TBackupFile&, qint32 code, const QString&) { errors << code; };
        QVERIFY(!b.backup({path("d/*.*")}, ":STREAM"));
        // Volume 999 is the last one requested; the next change fails with a write error without
        // calling the handler again.
        QCOMPARE(lastDisk, 999);
        QCOMPARE(errors, QList<int>({beWriteArchive}));
    }

    void refusedDiskStopsWithoutReport() {
        writeFile(path("d/a.bin"), randomBytes(3 * ar::kBlockSize));
        writeFile(path("r.bck"), "previous archive");
        TBackupFile b;
        b.setMaxSize(ar::kMinVolumeSize);
        b.onNeedDisk = [](TBackupFile&, quint16, bool& cont) { cont = false; };
        b.onError = [](TBackupFile&, qint32, const QString&) { QFAIL("no error report"); };
        QVERIFY(!b.backup({path("d/*.*")}, path("r.bck")));
        // A refusal by the user is not an error: backup() returns false, but the error code stays
        // 0 and onError is not called. The object must also leave its busy state.
        QCOMPARE(b.errorCode(), 0);
        QVERIFY(!b.busy());
    }

    // Without handlers the host's prompt stands in for the component's own boxes.
    void ownMessagesGoToTheHostPrompt() {
        writeFile(path("d/a.bin"), randomBytes(2 * ar::kBlockSize));
        TBackupFile b;
        b.setMaxSize(ar::kMinVolumeSize);
        QStringList shown;
        b.showMessage = [&](TBackupMessage kind, const QString& text) {
            shown << text;
            // The text is added before the size is compared, so the first request is answered with
            // yes and the second with no. Messages of another kind get false.
            return kind == TBackupMessage::InsertDisk && shown.size() < 2;
        };
        QVERIFY(!b.backup({path("d/*.*")}, path("m.bck")));
        QCOMPARE(shown, QStringList({"Insira o disco 2 e clique OK para continuar.",
                                     "Insira o disco 3 e clique OK para continuar."}));
        b.setMaxSize(10);
        shown.clear();
        // The same callback also receives errors when onError is not set, with the text that
        // backupErrorText() gives for the code.
        QVERIFY(!b.backup({path("d/*.*")}, path("m.bck")));
        QCOMPARE(shown, QStringList({backupErrorText(beVolumeSize)}));
    }

    void unreadableFileWhileSummingIsRaised() {
        // Permission bits do not stop root from reading, so the failure could not be provoked
        // there.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        writeFile(path("d/locked.txt"), "x");
        QFile::setPermissions(path("d/locked.txt"), QFileDevice::WriteOwner);
        TBackupFile b;
        // This failure leaves backup() as an exception instead of a false result. It happens while
        // sizes are summed, before the archive is created, so no file may be left behind and the
        // object must no longer be busy.
        QVERIFY_THROWS_EXCEPTION(BackupException, b.backup({path("d/*.*")}, path("u.bck")));
        QVERIFY(!b.busy());
        QVERIFY(!QFile::exists(path("u.bck")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackupFormat)
#include "test_backup_format.moc"
