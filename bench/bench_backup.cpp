// Backup and restore speed against gzip and pigz on a generated data folder, side by side in one
// run. Usage: bench_backup [--size-mb N] [--repeat N] [--threads N] [--keep]
#include "backup/archive.h"
#include "backup/backupfile.h"
#include "backup/blockcodec.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace tarvona;

namespace {

constexpr qint64 kMB = 1000 * 1000;

// Pages of a Firebird-like database: data pages with ticket records and free space at their end,
// index pages, blob pages that do not compress, and empty pages.
class DatabaseWriter {
public:
    explicit DatabaseWriter(quint32 seed) : m_rng(seed) {}

    QByteArray page(int number) {
        QByteArray p(16384, '\0');
        const int kind = int(m_rng.bounded(100));
        p[0] = char(kind < 70 ? 5 : kind < 85 ? 7 : kind < 90 ? 8 : 0);
        std::memcpy(p.data() + 8, &number, 4);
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
            ++m_ticket;
            std::memcpy(rec, &m_ticket, 4);
            for (int i = 0; i < 3; ++i)
                rec[4 + i] = char('A' + m_rng.bounded(26));
            for (int i = 0; i < 4; ++i)
                rec[7 + i] = char('0' + m_rng.bounded(10));
            const char* make = makes[m_rng.bounded(10)];
            std::memcpy(rec + 12, make, std::strlen(make));
            const qint32 day = 46000 + m_ticket / 180;
            const qint32 entry = qint32(m_rng.bounded(86400));
            const qint32 exit = entry + qint32(m_rng.bounded(36000));
            std::memcpy(rec + 40, &day, 4);
            std::memcpy(rec + 44, &entry, 4);
            std::memcpy(rec + 48, &exit, 4);
            const qint64 cents = 500 + qint64(m_rng.bounded(5000)) * 5;
            std::memcpy(rec + 52, &cents, 8);
            rec[60] = "PPPPPPCCG"[m_rng.bounded(9)];
            rec[61] = "HHHHD"[m_rng.bounded(5)];
            const char* note = notes[m_rng.bounded(10)];
            std::memcpy(rec + 64, note, std::strlen(note));
            const int len = 64 + int(std::strlen(note)) + 4;
            std::memcpy(p.data() + at, rec, size_t(len));
            at += len;
        }
    }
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
    DatabaseWriter w(2026);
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

struct Result {
    QString what;
    double seconds = 0;
    qint64 inputBytes = 0;
    qint64 outputBytes = 0;
    bool ran = false;
};

// Best of `repeat` runs.
Result timed(const QString& what, int repeat, qint64 inputBytes, const std::function<qint64()>& run) {
    Result r{what, 1e30, inputBytes, 0, false};
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        const qint64 out = run();
        const double s = double(t.nsecsElapsed()) / 1e9;
        if (out < 0)
            return r;
        r.ran = true;
        r.outputBytes = out;
        r.seconds = std::min(r.seconds, s);
    }
    return r;
}

qint64 runTool(const QString& program, const QStringList& args, const QString& outFile) {
    QProcess p;
    p.setStandardOutputFile(outFile);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return QFileInfo(outFile).size();
}

qint64 folderBytes(const QString& dir) {
    qint64 total = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

QByteArray digest(const QString& file) {
    QFile f(file);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

void print(const Result& r) {
    if (!r.ran) {
        std::printf("  %-46s skipped (tool missing or failed)\n", qPrintable(r.what));
        return;
    }
    std::printf("  %-46s %7.2f s  %7.1f MB/s", qPrintable(r.what), r.seconds,
                double(r.inputBytes) / kMB / r.seconds);
    if (r.outputBytes > 0)
        std::printf("  -> %6.1f MB", double(r.outputBytes) / kMB);
    std::printf("\n");
}

void ratio(const char* what, const Result& a, const Result& b, double goal) {
    if (!a.ran || !b.ran) {
        std::printf("  %-52s n/a (%s not measured)\n", what, qPrintable((a.ran ? b : a).what));
        return;
    }
    const double x = (double(a.inputBytes) / a.seconds) / (double(b.inputBytes) / b.seconds);
    std::printf("  %-52s %5.2f  (goal >= %.2f: %s)\n", what, x, goal, x >= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, int fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const qint64 sizeMB = option("--size-mb", 200);
    const int repeat = std::max(1, option("--repeat", 2));
    const int threads = option("--threads", 0);

    QTemporaryDir tmp;
    tmp.setAutoRemove(!args.contains("--keep"));
    const QString data = tmp.filePath("Arquivos");
    std::printf("generating %lld MB database and the data folder in %s ...\n", sizeMB,
                qPrintable(tmp.path()));
    const qint64 total = generate(data, sizeMB * kMB);
    const QStringList files = {data + "/DbTarvona.fdb", data + "/acbrlog.txt", data + "/tarv.ini"};
    std::printf("data folder: %.1f MB in 3 files; best of %d runs each\n\n", double(total) / kMB, repeat);

    QList<Result> results;
    const QString archive = tmp.filePath("out/tabs_Bak.bck");
    QDir().mkpath(tmp.filePath("out"));

    TBackupFile b;
    b.setThreads(threads);
    const int usedThreads = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    const Result backup =
        timed(QStringLiteral("tarvona backup, %1 threads").arg(usedThreads), repeat, total,
              [&] { return b.backup({data + "/*.*"}, archive) ? QFileInfo(archive).size() : -1; });
    const QByteArray parallelDigest = digest(archive);
    const qint64 archiveSize = QFileInfo(archive).size();

    TBackupFile one;
    one.setThreads(1);
    const QString archive1 = tmp.filePath("out/one.bck");
    const Result backup1 = timed("tarvona backup, 1 thread", repeat, total, [&] {
        return one.backup({data + "/*.*"}, archive1) ? QFileInfo(archive1).size() : -1;
    });
    const bool identical = digest(archive1) == parallelDigest;
    QFile::remove(archive1);

    // The block format set up and released a deflate stream for every block.
    const Result perBlock = timed("deflateInit/deflateEnd per block, 1 thread", 1, total, [&] {
        QByteArray in(archive::kBlockSize, '\0'), out(archive::kBlockSize, '\0');
        qint64 written = 0;
        for (const QString& name : files) {
            QFile f(name);
            f.open(QIODevice::ReadOnly);
            for (qint64 n; (n = f.read(in.data(), in.size())) > 0;) {
                z_stream z{};
                deflateInit(&z, 1);
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = uInt(n);
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = uInt(out.size());
                written += deflate(&z, Z_FINISH) == Z_STREAM_END ? qint64(z.total_out) + 4 : n + 4;
                deflateEnd(&z);
            }
        }
        return written;
    });

    const QString gzip = QStandardPaths::findExecutable("gzip");
    const QString pigz = QStandardPaths::findExecutable("pigz");
    const QString gz = tmp.filePath("out/data.gz");
    const Result gzip1 = timed("gzip -1", repeat, total, [&] {
        return gzip.isEmpty() ? -1 : runTool(gzip, QStringList{"-1", "-c"} + files, gz);
    });
    const Result pigz1 = timed("pigz -1 -p 2", repeat, total, [&] {
        return pigz.isEmpty() ? -1 : runTool(pigz, QStringList{"-1", "-p", "2", "-c"} + files, gz);
    });
    if (!pigz1.ran && !gzip1.ran)
        QFile::remove(gz);

    const QString restored = tmp.filePath("restored");
    TBackupFile r;
    const Result restore = timed("tarvona restore (files synced to disk)", repeat, total, [&] {
        QDir(restored).removeRecursively();
        if (!r.restore(archive, restored))
            return qint64(-1);
        return folderBytes(restored);
    });
    const bool sameFiles = std::all_of(files.begin(), files.end(), [&](const QString& name) {
        return digest(name) == digest(restored + "/" + QFileInfo(name).fileName());
    });
    QDir(restored).removeRecursively();

    const QString plain = tmp.filePath("out/data.raw");
    const Result unpigz = timed("pigz -dc", repeat, total, [&] {
        return pigz.isEmpty() || !QFile::exists(gz) ? -1 : runTool(pigz, {"-dc", gz}, plain);
    });
    const Result unpigzSync = timed("pigz -dc, then sync of its output", repeat, total, [&] {
        if (pigz.isEmpty() || !QFile::exists(gz) || runTool(pigz, {"-dc", gz}, plain) < 0)
            return qint64(-1);
        return QProcess::execute("sync", {plain}) == 0 ? QFileInfo(plain).size() : qint64(-1);
    });

    std::printf("%-48s %9s  %12s  %s\n", "  run", "time", "input rate", "output");
    for (const Result& x : {backup, backup1, perBlock, gzip1, pigz1, restore, unpigz, unpigzSync})
        print(x);
    std::printf("\n  archive: %.1f MB (%.1f%% of the data); one thread wrote %s bytes; restored files %s\n",
                double(archiveSize) / kMB, 100.0 * double(archiveSize) / double(total),
                identical ? "the same" : "DIFFERENT", sameFiles ? "identical to the sources" : "DIFFER");
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("  peak resident memory of this whole benchmark process: %.1f MB\n\n",
                double(ru.ru_maxrss) / 1024);

    std::printf("ratios (rates over the same bytes, measured side by side):\n");
    ratio("backup / pigz -1 -p 2", backup, pigz1, 0.9);
    ratio("backup / gzip -1", backup, gzip1, 2.0);
    ratio("restore / pigz -dc", restore, unpigz, 1.0);
    ratio("restore / (pigz -dc + sync)", restore, unpigzSync, 1.0);
    return identical && sameFiles ? 0 : 1;
}
