// Window timings on a generated database of a million tickets (by default), against the bare SQL
// each operation needs. Usage:
//   tarvona-bench-windows [--tickets N] [--repeat R] [--keep DIR] [--only NAME]
// --keep DIR keeps the generated database in DIR and reuses it in later runs; --only runs the
// suite of one window. Every operation prints op=NAME ms= sql_ms= ratio= bar= (and dialog_ms= for
// one that builds a dialog); bar=ok when it is under 100 ms and at most three times its SQL or its
// SQL plus 30 ms. The last lines give the largest ratio and the operations over the bar.
#include "janelas.h"

#include "bancos.h"

#include "app/principal.h"
#include "core/clock.h"
#include "data/paths.h"
#include "gerador.h"
#include "support/relogio.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <unistd.h>

using namespace tarvona;
using teste::TestClock;

namespace tarvona::bench {

namespace {

// The map is created on first use because suites register from static objects in other source
// files, whose construction order is not fixed. It is sorted by name, so the suites run in that
// order however the files were linked.
std::map<QString, Suite>& suites() {
    static std::map<QString, Suite> s;
    return s;
}

// Ends the run with status 1 for a bad value or an unusable folder; an unknown option or a missing
// value gives 2 in main.
[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "tarvona-bench-windows: %s\n", qPrintable(why));
    std::exit(1);
}

// Takes the list by value, since it sorts it. An even count gives the mean of the two middle
// values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. An empty list gives 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The bar of an interactive operation: under 100 ms, and at most three times its SQL or its SQL
// plus 30 ms (`janela`: what the window adds, a dialog's own cost left out).
bool dentro(double ms, double janela, double sqlMs) {
    // The two allowances meet at 15 ms of SQL (45 ms either way): below that the extra 30 ms
    // decides, above it the factor of three. With 5 ms of SQL a window may take 35 ms. The 100 ms
    // limit applies to the whole time, dialog included.
    return ms < 100 && (janela <= 3 * sqlMs || janela <= sqlMs + 30);
}

// The drain is inside the measured time, so the repaints and posted events an operation causes
// count towards it. The SQL side goes through the same function and bears the same drain.
double timed(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    drena();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

RegistraJanela::RegistraJanela(const char* nome, Suite suite) {
    suites()[QLatin1String(nome)] = std::move(suite);
}

void drena() {
    // Handling one event can post others, as a layout change leads to a repaint; the later passes
    // pick those up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QDate Bancada::hoje() const {
    return Clock::today();
}

void Bancada::medeDialogo(const QString& nome, const std::function<void(Servicos&)>& abre,
                          const std::function<void()>& sql, const std::function<void()>& prepara) {
    QList<double> a, b, c;
    // The three measurements alternate within each round instead of running in three blocks, so a
    // slow spell of the machine or a warming cache weighs on all of them alike.
    for (int i = 0; i < m_repeat; ++i) {
        if (prepara)
            prepara();
        // Prompt state left by an earlier run must not reach this one; an answer the operation
        // needs is therefore queued inside the operation itself.
        ui::Prompt::clear();
        a << timed([&] { abre(m_servicos); });
        if (prepara)
            prepara();
        b << timed(sql);
        if (prepara)
            prepara();
        ui::Prompt::clear();
        c << timed([&] { abre(m_vazio); });
    }
    const double ms = median(a), sqlMs = median(b), dialogo = median(c);
    // With medians of 60 ms for the program, 20 for the empty twin and 10 for the SQL, the ratio
    // is (60 - 20) / 10 = 4. Noise can make the twin the slower one, so the difference stops at 0;
    // the 0.001 floor avoids a division by zero.
    const double ratio = std::max(ms - dialogo, 0.0) / std::max(sqlMs, 0.001);
    m_maxRatio = std::max(m_maxRatio, ratio);
    // The full time is held to the 100 ms limit, and only the part without the dialog is compared
    // with the SQL. In the example above 40 ms is over 3 * 10 but not over 10 + 30, so it passes.
    const bool ok = dentro(ms, std::max(ms - dialogo, 0.0), sqlMs);
    if (!ok)
        m_fora << nome;
    std::printf("op=%s ms=%.2f sql_ms=%.2f dialog_ms=%.2f ratio=%.2f bar=%s\n", qPrintable(nome), ms, sqlMs,
                dialogo, ratio, ok ? "ok" : "over");
    // Without the flush, results sent to a pipe or a file would stay in the buffer while long
    // suites run.
    std::fflush(stdout);
}

void Bancada::mede(const QString& nome, const std::function<void()>& op, const std::function<void()>& sql,
                   const std::function<void()>& prepara) {
    QList<double> a, b;
    for (int i = 0; i < m_repeat; ++i) {
        if (prepara)
            prepara();
        ui::Prompt::clear();
        a << timed(op);
        if (prepara)
            prepara();
        b << timed(sql);
    }
    const double ms = median(a), sqlMs = median(b);
    // A ratio above 3 can still pass: 20 ms against 4 ms of SQL prints 5.00, yet 20 is within 4 +
    // 30.
    const double ratio = ms / std::max(sqlMs, 0.001);
    m_maxRatio = std::max(m_maxRatio, ratio);
    const bool ok = dentro(ms, ms, sqlMs);
    if (!ok)
        m_fora << nome;
    std::printf("op=%s ms=%.2f sql_ms=%.2f ratio=%.2f bar=%s\n", qPrintable(nome), ms, sqlMs, ratio,
                ok ? "ok" : "over");
    std::fflush(stdout);
}

qint64 leTudo(data::Database& db, const QString& sql, const QVector<QVariant>& params, int limit) {
    data::Statement& s = db.statement(sql);
    s.bind(params);
    s.open();
    QVector<QVariant> row;
    qint64 n = 0;
    // The limit is tested before the fetch, so no row beyond it is read. A negative limit reads to
    // the end, and 0 reads nothing.
    while ((limit < 0 || n < limit) && s.fetch(row))
        ++n;
    // Needed when the limit stopped the loop early and the cursor still has rows.
    s.closeCursor();
    return n;
}

QString primeiraPagina(data::Database& db, const QString& tabela, const QString& condicao,
                       const QString& ordem, int linhas, const QString& colunas) {
    // The parentheses keep a condition containing OR whole inside the WHERE. A blank condition
    // selects the entire table.
    const QString where =
        condicao.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(condicao);
    // The texts go in through a single arg call, which does not search inserted text for
    // placeholders; a percent sign in the condition, as in a LIKE pattern, stays as it is.
    const QString indice = QStringLiteral("SELECT FIRST %1 %2 FROM %3%4 ORDER BY %5")
                               .arg(linhas)
                               .arg(colunas, tabela, where, ordem);
    // The inner FIRST stops the count at 4097 rows, enough to tell a selection over 4096 from a
    // smaller one without counting a huge table. Over that size only the index order is
    // considered.
    const qint64 selecao =
        db.scalar(
              QStringLiteral("SELECT COUNT(*) FROM (SELECT FIRST 4097 1 AS N FROM %1%2)").arg(tabela, where))
            .toLongLong();
    if (selecao > 4096)
        return indice;
    // The same order through an expression no index serves: the server sorts the selection.
    const qsizetype virgula = ordem.indexOf(QLatin1Char(','));
    // Only the first column is wrapped, and the rest keeps its leading comma: "A, B" becomes
    // "COALESCE(A, A), B". The split is at the first comma, so the first column must be a bare
    // name, with no DESC and no function call.
    const QString primeira = ordem.left(virgula < 0 ? ordem.size() : virgula).trimmed();
    const QString ordenada =
        QStringLiteral("SELECT FIRST %1 %2 FROM %3%4 ORDER BY COALESCE(%5, %5)%6")
            .arg(linhas)
            .arg(colunas, tabela, where, primeira, virgula < 0 ? QString() : ordem.mid(virgula));
    // Each candidate runs three times and the middle time counts, so one slow first read does not
    // decide the plan. On a tie the index order wins.
    auto mediana = [&](const QString& sql) {
        QList<double> v;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            leTudo(db, sql);
            v << t.nsecsElapsed() / 1e6;
        }
        return median(v);
    };
    return mediana(ordenada) < mediana(indice) ? ordenada : indice;
}

} // namespace tarvona::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            standard(type, context, text);
    });
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    static const char* const usage =
        "usage: tarvona-bench-windows [--tickets N] [--repeat R] [--keep DIR] [--only NAME]\n"
        "  --tickets N  tickets of the generated database (default 1000000, at least 1000)\n"
        "  --repeat R   runs of each operation; medians are printed (default 7)\n"
        "  --keep DIR   keep the generated database in DIR and reuse it in later runs\n"
        "  --only NAME  run the suite of one window\n";
    QMap<QString, QString> options{{QStringLiteral("--tickets"), QStringLiteral("1000000")},
                                   {QStringLiteral("--repeat"), QStringLiteral("7")},
                                   {QStringLiteral("--keep"), {}},
                                   {QStringLiteral("--only"), {}}};
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!options.contains(args[i]) || i + 1 >= args.size()) {
            std::fprintf(stderr, "tarvona-bench-windows: %s %s\n%s", qPrintable(args[i]),
                         options.contains(args[i]) ? "needs a value" : "is not an option", usage);
            return 2;
        }
        options[args[i]] = args[i + 1];
        ++i;
    }
    bool repeatOk = false, ticketsOk = false;
    const int repeat = options[QStringLiteral("--repeat")].toInt(&repeatOk);
    const qint64 tickets = options[QStringLiteral("--tickets")].toLongLong(&ticketsOk);
    const QString only = options[QStringLiteral("--only")];
    if (!repeatOk || repeat < 1)
        bench::fail(QStringLiteral("--repeat must be a whole number of at least 1"));
    if (!ticketsOk || tickets < 1000)
        bench::fail(QStringLiteral("--tickets must be at least 1000"));
    if (!only.isEmpty() && bench::suites().find(only) == bench::suites().end())
        bench::fail(QStringLiteral("no suite %1").arg(only));

    QTemporaryDir tmp;
    const QString keep = options[QStringLiteral("--keep")];
    const QString work = keep.isEmpty() ? tmp.path() : QDir(keep).absolutePath();
    if (!QDir().mkpath(work))
        bench::fail(QStringLiteral("cannot create %1").arg(work));
    const QString db = bench::bancoGerado(work, tickets);
    // One folder per run: several runs may share the kept database.
    const QString run = bench::pastaDeExecucao(
        work, db, QStringLiteral("janelas-%1-%2").arg(QFileInfo(db).completeBaseName()).arg(::getpid()));

    ui::Prompt::setTestMode(true);
    double maxRatio = 0;
    QStringList fora;
    {
        QElapsedTimer inicio;
        inicio.start();
        data::TModulo modulo(data::connectionSettings(run));
        // A database from an older version gets its day totals here, once.
        std::printf("start-up (schema steps, day totals) ms=%.0f\n", inicio.nsecsElapsed() / 1e6);
        Servicos servicos(modulo, run);
        app::TFrmPrincipal principal(servicos); // start-up's schema steps and settings
        principal.show();
        bench::drena();
        servicos.impressora().impressora().setPorta(QStringLiteral("file:") +
                                                    QDir(run).filePath(QStringLiteral("cupons.txt")));
        servicos.impressora().impressora().setIntervaloAposComando(0);
        // The same program over an empty database: what building a dialog costs without data.
        const QString vazia = QDir(run).filePath(QStringLiteral("vazio"));
        QDir().mkpath(vazia);
        data::TModulo moduloVazio(data::connectionSettings(vazia));
        Servicos servicosVazio(moduloVazio, vazia);
        const QDate last =
            modulo.db().scalar(QStringLiteral("SELECT MAX(DATAENTRADA) FROM TBSERVICO")).toDateTime().date();
        TestClock::setFixed(QDateTime(last, QTime(18, 0)));
        bench::Bancada b(modulo, servicos, servicosVazio, repeat);
        for (const auto& [nome, suite] : bench::suites()) {
            if (!only.isEmpty() && nome != only)
                continue;
            std::fprintf(stderr, "%s ...\n", qPrintable(nome));
            suite(b);
        }
        maxRatio = b.maxRatio();
        fora = b.fora();
    }
    QDir(run).removeRecursively();
    std::printf("max ratio %.2f\n", maxRatio);
    std::printf("over the bar: %s\n", fora.isEmpty() ? "none" : qPrintable(fora.join(QStringLiteral(", "))));
    return 0;
}
