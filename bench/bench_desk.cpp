// Ticket desk timings on a small and a large generated database: no desk operation may cost more as
// the ticket table grows. Usage:
//   tarvona-bench-desk [--small N] [--large M] [--repeat R] [--rounds K] [--keep DIR] [--server]
//   tarvona-bench-desk --long N [--every E] [--db FILE] [--repeat R] [--keep DIR] [--server]
// --server runs the desks on a Firebird server of the benchmark's own on 127.0.0.1, as two booths
// would, instead of the embedded engine.
// --keep DIR keeps the generated databases in DIR and reuses them in later runs. Each size runs in
// a child process of its own (this program with --run), on a copy of its database, so start-up and
// resident memory belong to one desk alone. The sizes take turns for K rounds of R runs of each
// operation, so that a busy moment of the machine falls on both; the medians pool all the runs.
// --long N: one desk on a copy of the large database (FILE, or the one generated) saves and closes N
// tickets in one process; every E saves (1000) it prints the median time and page fetches of each
// operation over that stretch, R runs of the switch to the parked list and of the other-booth watch,
// and the gap between the engine's oldest snapshot and its next transaction. At the end a sweep runs
// with the desk open, and the back versions left in the ticket table are counted.
#include "app/principal.h"
#include "bancos.h"
#include "data/modulo.h"
#include "data/paths.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "gerador.h"
#include "servidor.h"
#include "ui/dbcontrols.h"
#include "ui/prompt.h"
#include "versoes.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include <unistd.h>

using namespace tarvona;
using data::Table;
using ui::Prompt;

namespace {

// The order of the report.
const char* const kOps[] = {"startup",           "new_ticket",     "close_ticket", "plate_search",
                            "plate_search_all",  "entry_search",   "switch_all",   "switch_parked",
                            "first_last_parked", "first_last_all", "reactivate"};
const char* const kLongOps[] = {"new_ticket", "close_ticket", "switch_parked", "watch"};

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "tarvona-bench-desk: %s\n", qPrintable(why));
    std::exit(1);
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Peak resident memory of this process, in MB.
double peakRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Pages the attachment has fetched from its cache and read from the file so far.
struct Paginas {
    qint64 buscadas = 0, lidas = 0;
};

Paginas paginas(data::Database& db) {
    Firebird::IStatus* status = db.master()->getStatus();
    Firebird::ThrowStatusWrapper st(status);
    const unsigned char items[] = {isc_info_fetches, isc_info_reads, isc_info_end};
    unsigned char buf[64] = {};
    db.attachment()->getInfo(&st, sizeof items, items, sizeof buf, buf);
    status->dispose();
    Paginas p;
    // Items come back as: code, a two-byte length, then a little-endian number of that length.
    for (const unsigned char* at = buf; *at == isc_info_fetches || *at == isc_info_reads;) {
        const int len = at[1] | at[2] << 8;
        qint64 v = 0;
        for (int i = 0; i < len; ++i)
            v |= qint64(at[3 + i]) << (8 * i);
        (*at == isc_info_fetches ? p.buscadas : p.lidas) = v;
        at += 3 + len;
    }
    return p;
}

// Lets the window system and posted work (layouts, repaints, deferred deletes) run to the end.
void drain() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void waitActive(QWidget* w) {
    QElapsedTimer t;
    t.start();
    while (!w->isActiveWindow()) {
        if (t.elapsed() > 10000)
            fail(QStringLiteral("window %1 never became active").arg(w->objectName()));
        QCoreApplication::processEvents();
    }
    drain();
}

// ---------------------------------------------------------------------------------------------
// One desk on one data folder (child process)

class Bancada {
public:
    Bancada(QString dir, int repeat) : m_dir(std::move(dir)), m_repeat(repeat), m_rng(8) {}

    void run() {
        Prompt::setTestMode(true);
        for (int i = 0; i < m_repeat; ++i) {
            if (i > 0)
                stop();
            mede("startup", [this] { start(); });
        }
        impressoraRapida();

        const QStringList parked =
            m_modulo->db().column(QStringLiteral("SELECT PLACA FROM TBSERVICO WHERE DATASAIDA IS NULL"));
        const qint64 tickets =
            m_modulo->db().scalar(QStringLiteral("SELECT MAX(ENTRADAN) FROM TBSERVICO")).toLongLong();
        for (int i = 0; i < m_repeat; ++i) {
            parkedList();
            newAndClose(i);
        }
        for (int i = 0; i < m_repeat; ++i) {
            parkedList();
            plateSearch("plate_search", pick(parked));
        }
        for (int i = 0; i < m_repeat; ++i) {
            parkedList();
            mede("switch_all", [this] { escolhe(m_desk->tela().RadioTodos); });
            mede("switch_parked", [this] { escolhe(m_desk->tela().RadioEstacionados); });
        }
        for (int i = 0; i < m_repeat; ++i) {
            parkedList();
            firstLast("first_last_parked");
        }
        allList();
        for (int i = 0; i < m_repeat; ++i)
            firstLast("first_last_all");
        for (int i = 0; i < m_repeat; ++i) {
            allList();
            const qint64 n = std::uniform_int_distribution<qint64>(1, tickets)(m_rng);
            plateSearch("plate_search_all",
                        m_modulo->db()
                            .scalar(QStringLiteral("SELECT PLACA FROM TBSERVICO WHERE ENTRADAN = ?"), {n})
                            .toString());
        }
        for (int i = 0; i < m_repeat; ++i) {
            parkedList();
            // Four digits at every size: a longer number is more keystrokes, not a slower desk.
            entrySearch(std::uniform_int_distribution<qint64>(1000, std::min<qint64>(9999, tickets))(m_rng));
        }
        for (int i = 0; i < m_repeat; ++i) {
            parkedList();
            reactivate();
        }
        for (const char* op : kOps) {
            std::printf("%s", op);
            for (double ms : m_ms[op])
                std::printf(" %.3f", ms);
            std::printf("\n");
            std::printf("pages %s %.1f %.1f\n", op, median(m_buscadas[op]), median(m_lidas[op]));
        }
        std::printf("rss %.1f\n", peakRssMb());
        stop();
    }

    void longa(qint64 saves, int every) {
        Prompt::setTestMode(true);
        start();
        impressoraRapida();
        const data::ConnectionSettings cs = data::connectionSettings(m_dir);
        // The engine's counters, read through an attachment of their own that holds no transaction
        // between readings.
        std::unique_ptr<data::Database> monitor = data::Database::open(cs, false);
        monitor->commit();
        std::printf("%7s %9s %5s", "saves", "snapshot", "gap");
        for (const char* op : kLongOps)
            std::printf(" %22s", op);
        std::printf("\n%23s", "");
        for (std::size_t i = 0; i < std::size(kLongOps); ++i)
            std::printf(" %22s", "ms (fetches)");
        std::printf("\n");
        for (qint64 i = 1; i <= saves; ++i) {
            parkedList();
            newAndClose(static_cast<int>(i % 10000));
            if (i % every != 0 && i != saves)
                continue;
            for (int r = 0; r < m_repeat; ++r) {
                parkedList();
                mede("switch_all", [this] { escolhe(m_desk->tela().RadioTodos); });
                mede("switch_parked", [this] { escolhe(m_desk->tela().RadioEstacionados); });
            }
            m_desk->acompanhaOutraCabine(); // takes in the saves of the stretch
            for (int r = 0; r < m_repeat; ++r)
                mede("watch", [this] {
                    if (m_desk->acompanhaOutraCabine())
                        fail(QStringLiteral("the watch re-read with nothing changed"));
                });
            const qint64 snapshot =
                monitor->scalar(QStringLiteral("SELECT MON$OLDEST_SNAPSHOT FROM MON$DATABASE")).toLongLong();
            const QString gapSql =
                QStringLiteral("SELECT MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT FROM MON$DATABASE");
            const qint64 gap = monitor->scalar(gapSql).toLongLong();
            monitor->commit();
            std::printf("%7lld %9lld %5lld", i, snapshot, gap);
            for (const char* op : kLongOps)
                std::printf(" %22s", qPrintable(QStringLiteral("%1 (%2)")
                                                    .arg(median(m_ms[op]), 0, 'f', 2)
                                                    .arg(median(m_buscadas[op]), 0, 'f', 0)));
            std::printf("\n");
            std::fflush(stdout);
            m_ms.clear();
            m_buscadas.clear();
            m_lidas.clear();
        }
        monitor.reset();
        QElapsedTimer t;
        t.start();
        teste::ServicoMotor motor(cs);
        motor.varre();
        const qint64 varredura = t.elapsed();
        const qint64 versoes = motor.versoesAntigas(QStringLiteral("TBSERVICO"));
        if (versoes < 0)
            fail(QStringLiteral("no record statistics for TBSERVICO:\n") + motor.ultimaSaida());
        std::printf("sweep with the desk open: %.1f s; back versions left in TBSERVICO: %lld\n",
                    varredura / 1000.0, versoes);
        stop();
    }

private:
    // The receipt printer writes to a file at full speed: its pause after each line paces a real
    // printer and would hide the desk's own time.
    void impressoraRapida() {
        Printer& p = m_principal->ACBrECFnf().impressora();
        p.setPorta(QStringLiteral("file:") + QDir(m_dir).filePath(QStringLiteral("cupons.txt")));
        p.setArqLog(QDir(m_dir).filePath(QStringLiteral("acbrlog.txt")));
        p.setIntervaloAposComando(0);
    }

    // Times one operation; any message box but the expected ones means it went wrong.
    void mede(const char* op, const std::function<void()>& fn, const QStringList& perguntas = {}) {
        Prompt::clear();
        const Paginas antes = m_modulo ? paginas(m_modulo->db()) : Paginas();
        QElapsedTimer t;
        t.start();
        fn();
        drain();
        m_ms[op] << t.nsecsElapsed() / 1e6;
        const Paginas depois = paginas(m_modulo->db());
        m_buscadas[op] << double(depois.buscadas - antes.buscadas);
        m_lidas[op] << double(depois.lidas - antes.lidas);
        QStringList feitas;
        for (const Prompt::Asked& a : Prompt::asked())
            feitas << a.text;
        if (feitas != perguntas)
            fail(QStringLiteral("%1 asked \"%2\"")
                     .arg(QLatin1String(op), feitas.join(QStringLiteral("\", \""))));
    }

    // Start-up as the program does it, up to the desk taking the keyboard.
    void start() {
        m_modulo = std::make_unique<data::TModulo>(data::connectionSettings(m_dir));
        m_servicos = std::make_unique<Servicos>(*m_modulo, m_dir);
        m_principal = std::make_unique<app::TFrmPrincipal>(*m_servicos);
        m_desk = new desk::TFLancamento(*m_servicos, m_principal.get());
        desk::instalaEventos(*m_servicos, m_desk);
        m_principal->show();
        m_desk->show();
        m_desk->raise();
        m_desk->activateWindow();
        waitActive(m_desk);
    }

    void stop() {
        m_principal.reset(); // takes the desk with it
        m_desk = nullptr;
        m_servicos.reset();
        m_modulo.reset();
        drain();
    }

    Table& servico() { return *m_modulo->TBServico; }

    QString pick(const QStringList& from) {
        if (from.isEmpty())
            fail(QStringLiteral("no rows to pick from"));
        return from[std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(m_rng)];
    }

    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    static void escolhe(QRadioButton* b) {
        if (b->isChecked())
            fail(QStringLiteral("%1 is already chosen").arg(b->objectName()));
        b->click();
        if (!b->isChecked())
            fail(QStringLiteral("%1 was not chosen").arg(b->objectName()));
    }

    // Untimed set-up between operations: the chosen list, the cursor in the grid.
    void parkedList() {
        if (!m_desk->tela().RadioEstacionados->isChecked())
            m_desk->tela().RadioEstacionados->click();
        m_desk->tela().DBGrid1->setFocus(Qt::ShortcutFocusReason);
        drain();
    }
    void allList() {
        if (!m_desk->tela().RadioTodos->isChecked())
            m_desk->tela().RadioTodos->click();
        m_desk->tela().DBGrid1->setFocus(Qt::ShortcutFocusReason);
        drain();
    }

    // A new private ticket typed and saved, then closed with its receipt: the parked count stays.
    void newAndClose(int i) {
        const QString placa = QStringLiteral("BNC%1").arg(i, 4, 10, QLatin1Char('0'));
        mede("new_ticket", [&] {
            key(Qt::Key_F2);
            type(placa);
            key(Qt::Key_Return);
            type(QStringLiteral("GOL"));
            key(Qt::Key_F3);
        });
        const qint64 n = servico().integer(QStringLiteral("ENTRADAN"));
        if (servico().state() != data::DsState::Browse || servico().text(QStringLiteral("PLACA")) != placa)
            fail(QStringLiteral("the new ticket was not saved"));
        mede("close_ticket",
             [] {
                 Prompt::queueAnswer(Prompt::Answer::Yes);
                 key(Qt::Key_F5);
             },
             {QStringLiteral("Deseja registrar Fechamento?\rEntrada Nº %1 - Placa %2").arg(n).arg(placa)});
        const QVariant saida =
            m_modulo->db().scalar(QStringLiteral("SELECT DATASAIDA FROM TBSERVICO WHERE ENTRADAN = ?"), {n});
        if (saida.isNull())
            fail(QStringLiteral("closing left ticket %1 parked").arg(n));
    }

    void plateSearch(const char* op, const QString& placa) {
        key(Qt::Key_F9);
        mede(op, [&] { type(placa); });
        if (servico().text(QStringLiteral("PLACA")) != placa)
            fail(QStringLiteral("%1 did not find %2").arg(QLatin1String(op), placa));
        key(Qt::Key_Tab); // leaving the box empties it
    }

    void entrySearch(qint64 n) {
        key(Qt::Key_F10);
        mede("entry_search", [&] { type(QString::number(n)); });
        if (servico().integer(QStringLiteral("ENTRADAN")) != n || !m_desk->tela().RadioTodos->isChecked())
            fail(QStringLiteral("entry search did not find %1").arg(n));
        key(Qt::Key_Tab);
    }

    void firstLast(const char* op) {
        mede(op, [] {
            key(Qt::Key_Home);
            key(Qt::Key_End);
        });
        if (!servico().eof())
            fail(QStringLiteral("End did not reach the last ticket"));
    }

    // Another window in front of the desk and closed again: the desk re-reads as it comes back.
    void reactivate() {
        QDialog outra(m_principal.get());
        outra.setWindowModality(Qt::ApplicationModal);
        outra.show();
        waitActive(&outra);
        const qint64 antes = servico().rowsRead();
        mede("reactivate", [&] {
            outra.close();
            m_desk->activateWindow();
            waitActive(m_desk);
        });
        if (servico().rowsRead() == antes)
            fail(QStringLiteral("the desk did not re-read after the other window"));
    }

    QString m_dir;
    int m_repeat;
    std::mt19937_64 m_rng;
    std::unique_ptr<data::TModulo> m_modulo;
    std::unique_ptr<Servicos> m_servicos;
    std::unique_ptr<app::TFrmPrincipal> m_principal;
    desk::TFLancamento* m_desk = nullptr;
    std::map<QString, QList<double>> m_ms;
    std::map<QString, QList<double>> m_buscadas, m_lidas;
};

// ---------------------------------------------------------------------------------------------
// Databases and child processes (parent)

// A generated database made ready for timing.
QString database(const QString& dir, qint64 tickets) {
    const QString path = bench::bancoGerado(dir, tickets);
    // Schema additions (a new index on a million rows takes seconds) belong to the first start after
    // an upgrade, not to the start-up being timed.
    data::ConnectionSettings cs;
    cs.database = path;
    data::TModulo modulo(cs);
    Servicos servicos(modulo, dir);
    app::TFrmPrincipal criaVeiculos(servicos);
    return path;
}

struct Medida {
    std::map<QString, QList<double>> ms;
    std::map<QString, QList<double>> buscadas, lidas; // pages per run, a median each round
    double rssMb = 0;                                 // the largest peak of the rounds
};

// Points the data folder `run` at its own database through the server, as a booth's tarv.ini does.
void viaServidor(const QString& run, const teste::ServidorFirebird& servidor) {
    QFile ini(data::iniPath(run));
    const QString banco = QFileInfo(data::databasePath(run)).absoluteFilePath();
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[Banco]\r\nCaminho=127.0.0.1/%1:%2\r\nUsuario=%3\r\n")
                      .arg(servidor.porta())
                      .arg(banco, servidor.usuario())
                      .toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(ini.fileName()));
}

void measure(const QString& run, int repeat, Medida& m, const QString& senha) {
    QProcess child;
    if (!senha.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVONA_DB_PASSWORD"), senha);
        child.setProcessEnvironment(env);
    }
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), run, QStringLiteral("--repeat"), QString::number(repeat)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("the desk run in %1 failed").arg(run));
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 2)
            continue;
        if (f[0] == "rss") {
            m.rssMb = std::max(m.rssMb, f[1].toDouble());
        } else if (f[0] == "pages" && f.size() == 4) {
            m.buscadas[QString::fromLatin1(f[1])] << f[2].toDouble();
            m.lidas[QString::fromLatin1(f[1])] << f[3].toDouble();
        } else {
            for (qsizetype i = 1; i < f.size(); ++i)
                m.ms[QString::fromLatin1(f[0])] << f[i].toDouble();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so each time a window asks for something it has no use for.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            standard(type, context, text);
    });
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const int repeat = std::max(1, option("--repeat", QStringLiteral("5")).toInt());
    if (const QString run = option("--run", {}); !run.isEmpty()) {
        Bancada(run, repeat).run();
        return 0;
    }
    const qint64 small = option("--small", QStringLiteral("10000")).toLongLong();
    const qint64 large = option("--large", QStringLiteral("1000000")).toLongLong();
    if (small < 1000 || large < small)
        fail(QStringLiteral("--small must be at least 1000 and --large at least --small"));

    QTemporaryDir tmp;
    const QString keep = option("--keep", {});
    const QString work = keep.isEmpty() ? tmp.path() : QDir(keep).absolutePath();
    if (!QDir().mkpath(work))
        fail(QStringLiteral("cannot create %1").arg(work));
    if (const qint64 saves = option("--long", QStringLiteral("0")).toLongLong(); saves > 0) {
        // The database given is only read: the desk works on a copy, where its first start adds
        // whatever the schema lacks.
        const QString db = option("--db", {});
        const QString source = db.isEmpty() ? bench::bancoGerado(work, large) : db;
        if (!QFileInfo::exists(source))
            fail(QStringLiteral("no database %1").arg(source));
        const QString run = bench::pastaDeExecucao(work, source, QStringLiteral("longa"));
        std::unique_ptr<teste::ServidorFirebird> servidor;
        if (args.contains(QStringLiteral("--server"))) {
            servidor = std::make_unique<teste::ServidorFirebird>();
            if (!servidor->ativo())
                fail(servidor->erro());
            viaServidor(run, *servidor);
            qputenv("TARVONA_DB_PASSWORD", servidor->senha().toUtf8());
        }
        std::fprintf(stderr, "a session of %lld saves on a copy of %s%s ...\n", saves, qPrintable(source),
                     servidor ? " through a server" : "");
        Bancada(run, repeat).longa(saves, std::max(1, option("--every", QStringLiteral("1000")).toInt()));
        QDir(run).removeRecursively();
        return 0;
    }
    const QString smallDb = database(work, small), largeDb = database(work, large);
    const QString smallRun = bench::pastaDeExecucao(work, smallDb, QFileInfo(smallDb).completeBaseName());
    const QString largeRun = bench::pastaDeExecucao(work, largeDb, QFileInfo(largeDb).completeBaseName());
    std::unique_ptr<teste::ServidorFirebird> servidor;
    if (args.contains(QStringLiteral("--server"))) {
        servidor = std::make_unique<teste::ServidorFirebird>();
        if (!servidor->ativo())
            fail(servidor->erro());
        viaServidor(smallRun, *servidor);
        viaServidor(largeRun, *servidor);
    }
    const QString senha = servidor ? servidor->senha() : QString();
    const int rounds = std::max(1, option("--rounds", QStringLiteral("5")).toInt());
    std::fprintf(stderr, "timing the desk on %lld and %lld tickets%s, %d rounds of %d runs ...\n", small,
                 large, servidor ? " through a server" : "", rounds, repeat);
    Medida s, l;
    for (int r = 0; r < rounds; ++r) {
        measure(smallRun, repeat, s, senha);
        measure(largeRun, repeat, l, senha);
    }
    QDir(smallRun).removeRecursively();
    QDir(largeRun).removeRecursively();

    double maxGrowth = 0;
    for (const char* op : kOps) {
        const double a = median(s.ms[op]), b = median(l.ms[op]);
        const double growth = b / std::max(a, 0.001);
        maxGrowth = std::max(maxGrowth, growth);
        std::printf("op=%s small_ms=%.2f large_ms=%.2f growth=%.2f\n", op, a, b, growth);
    }
    std::printf("rss_small_mb=%.1f rss_large_mb=%.1f\n", s.rssMb, l.rssMb);
    std::printf("max growth %.2f\n", maxGrowth);
    std::fflush(stdout);
    // Why a figure moves: pages fetched per run say how much the operation looks at, pages read say
    // how much of that was not in the engine's cache.
    std::fprintf(stderr, "\npages per run, fetched / read from the file (small | large):\n");
    for (const char* op : kOps)
        std::fprintf(stderr, "  %-18s %7.0f / %-5.0f | %7.0f / %.0f\n", op, median(s.buscadas[op]),
                     median(s.lidas[op]), median(l.buscadas[op]), median(l.lidas[op]));
    return 0;
}
