// Backup, restore and check speed against gzip and pigz, side by side in one run: every round
// times each tool once, in turn, and the figures are the medians of the rounds.
// Usage: bench_backup [--keep DIR [--tickets N]] [--size-mb N] [--repeat N] [--threads N] [--keep-temp]
// --keep DIR works on a copy of the generated database kept in DIR (made there once if missing);
// without it, a synthetic data folder of --size-mb MB is written.
#include "backup/backupfile.h"
#include "backup/blockcodec.h"
#include "bancos.h"
#include "data/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <zlib.h>

using namespace tarvona;

namespace {

// Decimal megabytes, for --size-mb as well as for the printed sizes and rates.
constexpr qint64 kMB = 1000 * 1000;

// Pages of a Firebird-like database: data pages with ticket records and free space at their end,
// index pages, blob pages that do not compress, and empty pages.
class DatabaseWriter {
public:
    explicit DatabaseWriter(quint32 seed) : m_rng(seed) {}

    QByteArray page(int number) {
        QByteArray p(16384, '\0');
        // One draw from 0 to 99 picks the page: below 70 records, 70 to 84 index, 85 to 89 random
        // bytes, and from 90 on a page left zero except for its number.
        const int kind = int(m_rng.bounded(100));
        p[0] = char(kind < 70 ? 5 : kind < 85 ? 7 : kind < 90 ? 8 : 0);
        std::memcpy(p.data() + 8, &number, 4);
        // The fill limit falls between 9846 and 16199, so a record page ends in at least 185 zero
        // bytes.
        if (kind < 70)
            fillRecords(p, 16 + int(m_rng.bounded(16384 * 6 / 10, 16384 - 200)));
        else if (kind < 85)
            fillIndex(p);
        else if (kind < 90)
            for (int i = 16; i < p.size(); i += 4) {
                const quint32 r = m_rng.generate();
                std::memcpy(p.data() + i, &r, 4);
            }
        return p;
    }

private:
    // Packs records of varying length from offset 16 up to `end`. The loop asks for 128 free
    // bytes, the size of the scratch record, although only the used part is copied: 68 bytes with
    // an empty note, 84 with the longest one (16 characters).
    void fillRecords(QByteArray& p, int end) {
        static const char* makes[] = {"FIAT UNO",       "VW GOL",       "CHEVROLET ONIX",  "HONDA CIVIC",
                                      "TOYOTA COROLLA", "HYUNDAI HB20", "RENAULT SANDERO", "FORD KA",
                                      "JEEP RENEGADE",  "VW POLO"};
        static const char* notes[] = {"",
                                      "lavagem completa",
                                      "cliente aguarda",
                                      "convenio mensal",
                                      "",
                                      "retirar ate 18h",
                                      "cera e motor",
                                      "",
                                      "pago em dinheiro",
                                      "troco R$ 5,00"};
        int at = 16;
        while (at + 128 < end) {
            char rec[128] = {};
            // The counter belongs to the writer and not to the page, so ticket numbers run on from
            // one record page to the next.
            ++m_ticket;
            std::memcpy(rec, &m_ticket, 4);
            for (int i = 0; i < 3; ++i)
                rec[4 + i] = char('A' + m_rng.bounded(26));
            for (int i = 0; i < 4; ++i)
                rec[7 + i] = char('0' + m_rng.bounded(10));
            const char* make = makes[m_rng.bounded(10)];
            std::memcpy(rec + 12, make, std::strlen(make));
            // Integer division puts 180 tickets on a day: ticket 179 still gets 46000, ticket 180
            // gets 46001.
            const qint32 day = 46000 + m_ticket / 180;
            const qint32 entry = qint32(m_rng.bounded(86400));
            const qint32 exit = entry + qint32(m_rng.bounded(36000));
            std::memcpy(rec + 40, &day, 4);
            std::memcpy(rec + 44, &entry, 4);
            std::memcpy(rec + 48, &exit, 4);
            const qint64 cents = 500 + qint64(m_rng.bounded(5000)) * 5;
            std::memcpy(rec + 52, &cents, 8);
            // Repeated letters act as weights: P comes up six times in nine, C twice and G once;
            // below, H four times in five.
            rec[60] = "PPPPPPCCG"[m_rng.bounded(9)];
            rec[61] = "HHHHD"[m_rng.bounded(5)];
            const char* note = notes[m_rng.bounded(10)];
            std::memcpy(rec + 64, note, std::strlen(note));
            const int len = 64 + int(std::strlen(note)) + 4;
            std::memcpy(p.data() + at, rec, size_t(len));
            at += len;
        }
    }
    // Writes 8-byte entries, a key that rises by 0 to 39 and a random 20-bit number, so half of
    // each entry follows a pattern and half does not. The last entry starts at 14368, which leaves
    // about 2000 zero bytes at the end of the page.
    void fillIndex(QByteArray& p) {
        quint32 key = m_rng.generate() & 0xFFFF;
        for (int i = 16; i + 8 < p.size() - 2000; i += 8) {
            key += m_rng.bounded(40);
            const quint32 rec = m_rng.generate() & 0xFFFFF;
            std::memcpy(p.data() + i, &key, 4);
            std::memcpy(p.data() + i + 4, &rec, 4);
        }
    }

    QRandomGenerator m_rng;
    qint32 m_ticket = 0;
};

qint64 generate(const QString& dir, qint64 databaseBytes) {
    QDir().mkpath(dir);
    QFile db(dir + "/DbTarvona.fdb");
    db.open(QIODevice::WriteOnly);
    // The fixed seed makes the database the same for a given size on each run, so figures from
    // separate runs refer to the same bytes.
    DatabaseWriter w(2026);
    // Whole pages only, rounded up: 200 MB takes 12208 pages, or 200,015,872 bytes.
    for (int n = 0; qint64(n) * 16384 < databaseBytes; ++n)
        db.write(w.page(n));
    QFile ini(dir + "/tarv.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write("[Impressora]\r\nPorta=COM1\r\n[Vornex]\r\nPasta=\\\\caixa\\vornex\r\n");
    QFile log(dir + "/acbrlog.txt");
    log.open(QIODevice::WriteOnly);
    for (int i = 0; i < 40000; ++i)
        log.write(QByteArray("15/12/2026 08:") + QByteArray::number(i % 60) + ":00 TX: ESC @ ... linha " +
                  QByteArray::number(i) + "\r\n");
    return db.size() + ini.size() + log.size();
}

// Runs a tool to its end, however long it takes, and returns the size of what it wrote, or -1 if
// it could not start, crashed or exited with an error. Its standard output goes straight to the
// file, so this process spends no time passing the data along.
qint64 runTool(const QString& program, const QStringList& args, const QString& outFile) {
    QProcess p;
    p.setStandardOutputFile(outFile);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return QFileInfo(outFile).size();
}

// Counts the files directly in the folder; subfolders are not entered.
qint64 folderBytes(const QString& dir) {
    qint64 total = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

// Hashes the file as a stream, without loading it whole. A file that cannot be read gives an empty
// array, while even an empty file gives 32 bytes.
QByteArray digest(const QString& file) {
    QFile f(file);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

// Bytes the files' blocks take in an archive at level 1 (length field and stream, or the block
// itself when its stream does not fit): with the codec the writer uses and with zlib's deflate.
std::pair<qint64, qint64> blockBytes(const QStringList& files) {
    archive::Deflater ours(1);
    z_stream z{};
    deflateInit(&z, 1);
    std::vector<char> in(archive::kBlockSize), out(archive::kPackedRoom);
    qint64 withOurs = 0, withZlib = 0;
    for (const QString& name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (qint64 n; (n = f.read(in.data(), archive::kBlockSize)) > 0;) {
            // The 4 is the length field. Only the magnitude of compress's result is added,
            // whatever its sign.
            withOurs += 4 + std::abs(ours.compress(in.data(), int(n), out.data()));
            // Starts a new stream with the same level and buffers, so each block is compressed
            // without help from the one before, and total_out counts this block alone.
            deflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(n);
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = archive::kBlockSize;
            // Output room is one block, so a stream that does not fit ends without Z_STREAM_END
            // and the block counts at its plain size n.
            withZlib += 4 + (deflate(&z, Z_FINISH) == Z_STREAM_END ? qint64(z.total_out) : n);
        }
    }
    deflateEnd(&z);
    return {withOurs, withZlib};
}

// User and system time of this process and of the tools it waited for.
double cpuSeconds() {
    double total = 0;
    // RUSAGE_SELF adds up all threads, so the processor time of a run can exceed its wall time:
    // four threads busy for one second count as about four. A tool's time shows up under
    // RUSAGE_CHILDREN only after it has ended and been waited for, which runTool does before it
    // returns.
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage ru {};
        getrusage(who, &ru);
        total += double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    // Keeps the first three fields, the averages over 1, 5 and 15 minutes, and drops the process
    // figures after them.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

// Takes its list by value because it sorts it: the caller's list must stay in round order for
// ratio to pair the entries. With an even count it returns the mean of the middle two, so 3, 1, 2,
// 10 gives 2.5.
double median(QList<double> v) {
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One contender, timed once per round; `prepare` runs untimed before each timing (removing the
// previous output, so that no run pays for deleting another's files).
struct Contender {
    Contender(QString what, qint64 inputBytes, std::function<void()> prepare, std::function<qint64()> run)
        : what(std::move(what)), inputBytes(inputBytes), prepare(std::move(prepare)), run(std::move(run)) {}

    QString what;
    qint64 inputBytes = 0;
    std::function<void()> prepare;
    std::function<qint64()> run; // output bytes, below 0 when it failed or is missing
    QList<double> seconds;
    QList<double> cpu;
    qint64 outputBytes = 0;
    // Cleared by the first failure and not set again, so a contender that fails once sits out the
    // remaining rounds. While it is true, `seconds` and `cpu` hold one entry for each round so
    // far, with entry i belonging to round i.
    bool ran = true;

    void once() {
        if (!ran)
            return;
        if (prepare)
            prepare();
        // The processor time is read before the timer starts and again after the wall time is
        // taken, which keeps the readings themselves out of the wall time.
        const double cpu0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        const qint64 out = run();
        const double s = double(t.nsecsElapsed()) / 1e9;
        if (out < 0) {
            ran = false;
            return;
        }
        outputBytes = out;
        seconds.append(s);
        cpu.append(cpuSeconds() - cpu0);
    }
};

void print(const Contender& c) {
    if (!c.ran) {
        std::printf("  %-44s skipped (tool missing or failed)\n", qPrintable(c.what));
        return;
    }
    const double s = median(c.seconds);
    // The rate is based on the uncompressed input for restores and checks too, so all rows compare
    // directly: 200 MB in 0.5 s prints 400.0 MB/s.
    std::printf("  %-44s %7.2f s %7.2f s %8.1f MB/s", qPrintable(c.what), s, median(c.cpu),
                double(c.inputBytes) / kMB / s);
    // The checks report 0 bytes on success, so their rows end without an output size.
    if (c.outputBytes > 0)
        std::printf("  -> %6.1f MB", double(c.outputBytes) / kMB);
    std::printf("\n");
}

// How many times faster `ours` ran than `other`, round by round over the same bytes; the median.
// The same for the processor time spent, which the machine's other load hardly moves.
void ratio(const char* what, const Contender& ours, const Contender& other, double goal) {
    if (!ours.ran || !other.ran) {
        std::printf("  %-44s n/a (%s not measured)\n", what, qPrintable((ours.ran ? other : ours).what));
        return;
    }
    QList<double> rounds, cpu;
    for (qsizetype i = 0; i < std::min(ours.seconds.size(), other.seconds.size()); ++i) {
        // The other's time over ours, so above 1 means ours was faster: 3.0 s against 1.5 s gives
        // 2.00. Dividing within a round before taking the median lets a load that slows both runs
        // of that round largely cancel out.
        rounds.append(other.seconds[i] / ours.seconds[i]);
        cpu.append(other.cpu[i] / ours.cpu[i]);
    }
    const double x = median(rounds);
    std::printf("  %-44s %5.2f  (", what, x);
    // A goal of 0 prints the ratio with no verdict.
    if (goal > 0)
        std::printf("goal >= %.2f: %s; ", goal, x >= goal ? "met" : "MISSED");
    std::printf("rounds");
    for (double r : rounds)
        std::printf(" %.2f", r);
    std::printf("; processor time %.2f)\n", median(cpu));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the argument that follows `name`, or the fallback if the name is absent or comes
    // last.
    auto option = [&](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const qint64 sizeMB = option("--size-mb", "200").toLongLong();
    // At least one round, also when the value is not a number and toInt gives 0, so that there is
    // something to take a median of.
    const int repeat = std::max(1, option("--repeat", "3").toInt());
    const int threads = option("--threads", "0").toInt();
    const QString keep = option("--keep", {});

    QTemporaryDir tmp;
    tmp.setAutoRemove(!args.contains("--keep-temp"));
    const QString startLoad = loadAverage();
    QString data;
    QStringList files;
    if (keep.isEmpty()) {
        data = tmp.filePath("Arquivos");
        std::printf("generating %lld MB synthetic database and the data folder in %s ...\n", sizeMB,
                    qPrintable(tmp.path()));
        generate(data, sizeMB * kMB);
        files = QStringList{data + "/DbTarvona.fdb", data + "/acbrlog.txt", data + "/tarv.ini"};
    } else {
        const QString db =
            bench::bancoGerado(QDir(keep).absolutePath(), option("--tickets", "1000000").toLongLong());
        std::printf("copying %s into a data folder in %s ...\n", qPrintable(db), qPrintable(tmp.path()));
        data = bench::pastaDeExecucao(tmp.path(), db, QStringLiteral("Arquivos"));
        QFile ini(data::iniPath(data));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Impressora]\r\nPorta=COM1\r\n[Backup]\r\nTamanhoVolume=0\r\n");
        // Closed here because the sizes are summed below while `ini` is still in scope; text left
        // in its buffer would be missing from the total.
        ini.close();
        files = QStringList{data::databasePath(data), data::iniPath(data)};
    }
    qint64 total = 0;
    for (const QString& f : files)
        total += QFileInfo(f).size();
    std::printf("data folder: %.1f MB in %lld files; %d rounds, medians; load average %s\n\n",
                double(total) / kMB, qlonglong(files.size()), repeat, qPrintable(startLoad));

    const QString archive = tmp.filePath("out/tabs_Bak.bck");
    QDir().mkpath(tmp.filePath("out"));
    // Empty when the tool is not on the PATH; its contenders then return -1 and are reported as
    // skipped.
    const QString gzip = QStandardPaths::findExecutable("gzip");
    const QString pigz = QStandardPaths::findExecutable("pigz");
    const QString byPigz = tmp.filePath("out/pigz.gz");
    const QString byGzip = tmp.filePath("out/gzip.gz");
    const QString restored = tmp.filePath("restored");
    const QString plain = tmp.filePath("out/data.raw");

    TBackupFile b;
    b.setThreads(threads);
    TBackupFile r;
    r.setThreads(threads);
    // Serves the label only. hardware_concurrency may return 0 when the count is unknown, hence
    // the floor of 1.
    const int usedThreads = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));

    // The lambdas of this and the following contenders hold references to the locals above, so
    // those must outlive the rounds. Removing the old archive is left to `prepare`, which means
    // the last round's archive is still there for the digest and size taken later.
    Contender backup{QStringLiteral("tarvona backup, %1 threads").arg(usedThreads), total,
                     [&] { QFile::remove(archive); },
                     [&] { return b.backup({data + "/*.*"}, archive) ? QFileInfo(archive).size() : -1; }};
    Contender pigz1{
        "pigz -1 -p 2", total, [&] { QFile::remove(byPigz); },
        [&] {
            // With -c the sources stay in place and the compressed files follow one another in a
            // single output, so one decompression yields the bytes of them all. pigz keeps its two
            // threads whatever --threads says.
            return pigz.isEmpty() ? -1 : runTool(pigz, QStringList{"-1", "-p", "2", "-c"} + files, byPigz);
        }};
    Contender gzip1{"gzip -1", total, [&] { QFile::remove(byGzip); },
                    [&] {
                        return gzip.isEmpty() ? -1 : runTool(gzip, QStringList{"-1", "-c"} + files, byGzip);
                    }};
    Contender restore{"tarvona restore (files synced to disk)", total,
                      [&] { QDir(restored).removeRecursively(); },
                      [&] { return r.restore(archive, restored) ? folderBytes(restored) : qint64(-1); }};
    Contender unpigz{
        "pigz -dc", total, [&] { QFile::remove(plain); },
        [&] {
            return pigz.isEmpty() || !QFile::exists(byPigz) ? -1 : runTool(pigz, {"-dc", byPigz}, plain);
        }};
    Contender unpigzSync{
        "pigz -dc, then sync of its output", total, [&] { QFile::remove(plain); },
        [&] {
            if (pigz.isEmpty() || !QFile::exists(byPigz) || runTool(pigz, {"-dc", byPigz}, plain) < 0)
                return qint64(-1);
            // The sync runs inside the timed part, so this row includes getting the output onto
            // the disk, as the restore row does.
            return QProcess::execute("sync", {plain}) == 0 ? QFileInfo(plain).size() : qint64(-1);
        }};
    // What `tarvona-backup verify` runs; the command-line restore also runs it before restoring.
    Contender scan{"tarvona scan (verify; writes nothing)", total, {}, [&] {
                       return r.scan(archive) ? qint64(0) : qint64(-1);
                   }};
    Contender pigzTest{
        "pigz -t", total, {}, [&] {
            return pigz.isEmpty() || !QFile::exists(byPigz) ? -1 : runTool(pigz, {"-t", byPigz}, "/dev/null");
        }};
    // The order matters within a round: backup writes the archive that restore and scan read, and
    // pigz1 writes the file that the three pigz readers need.
    QList<Contender*> all{&backup, &pigz1, &gzip1, &restore, &unpigz, &unpigzSync, &scan, &pigzTest};
    for (int round = 0; round < repeat; ++round) {
        std::fprintf(stderr, "round %d of %d ...\n", round + 1, repeat);
        for (Contender* c : all)
            c->once();
    }
    const QString endLoad = loadAverage();
    const QByteArray parallelDigest = digest(archive);
    const qint64 archiveSize = QFileInfo(archive).size();
    // Matches each source with the restored file of the same name, from the last round's restore.
    const bool sameFiles = std::all_of(files.begin(), files.end(), [&](const QString& name) {
        return digest(name) == digest(restored + "/" + QFileInfo(name).fileName());
    });
    struct rusage self {};
    // The peak does not fall again once reached, so it is read before the one-thread backup could
    // raise it.
    getrusage(RUSAGE_SELF, &self);

    // Once, outside the rounds: the archive must not depend on the number of threads.
    TBackupFile one;
    one.setThreads(1);
    const QString archive1 = tmp.filePath("out/one.bck");
    Contender backup1{"tarvona backup, 1 thread", total, {}, [&] {
                          return one.backup({data + "/*.*"}, archive1) ? QFileInfo(archive1).size() : -1;
                      }};
    backup1.once();
    // Equal digests mean that the number of threads did not change a byte of the archive.
    const bool identical = digest(archive1) == parallelDigest;
    QFile::remove(archive1);

    std::printf("  %-44s %9s %9s %13s  %s\n", "run", "wall", "cpu", "input rate", "output");
    for (const Contender* c : all)
        print(*c);
    print(backup1);
    std::printf("\n  archive: %.1f MB (%.1f%% of the data); one thread wrote %s bytes; restored files %s\n",
                double(archiveSize) / kMB, 100.0 * double(archiveSize) / double(total),
                identical ? "the same" : "DIFFERENT", sameFiles ? "identical to the sources" : "DIFFER");
    // Swaps only the block bytes and keeps the rest of the archive as it is. With a 60 MB archive,
    // 59 MB of it blocks, and 58 MB for zlib, the line shows 59.0 MB and +1.72%; a negative
    // percentage means this codec's blocks are smaller.
    const auto [withOurs, withZlib] = blockBytes(files);
    std::printf("  the same archive with zlib's deflate at level 1: %.1f MB (this codec's blocks %+.2f%%)\n",
                double(archiveSize - withOurs + withZlib) / kMB,
                100.0 * double(withOurs - withZlib) / double(withZlib));
    // Linux gives ru_maxrss in kilobytes, so dividing by 1024 yields binary megabytes, unlike the
    // decimal ones used for the data.
    std::printf("  peak resident memory of this process, where backup and restore run: %.1f MB\n",
                double(self.ru_maxrss) / 1024);
    std::printf("  load average: %s at the start, %s after the rounds\n\n", qPrintable(startLoad),
                qPrintable(endLoad));

    std::printf("ratios (median of the rounds' time ratios, same bytes, side by side):\n");
    ratio("backup / pigz -1 -p 2", backup, pigz1, 2.0);
    ratio("backup / gzip -1", backup, gzip1, 4.0);
    ratio("restore / pigz -dc", restore, unpigz, 0);
    ratio("restore / (pigz -dc + sync)", restore, unpigzSync, 1.5);
    ratio("verify / pigz -t", scan, pigzTest, 2.0);
    // The exit code reflects correctness alone: a missed goal or an absent gzip or pigz still ends
    // in 0, while differing archives or restored files give 1.
    return identical && sameFiles ? 0 : 1;
}
