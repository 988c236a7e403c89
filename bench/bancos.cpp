#include "bancos.h"

#include "data/modulo.h"
#include "data/paths.h"
#include "gerador.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace tarvona::bench {

namespace {

[[noreturn]] void falha(const QString& why) {
    std::fprintf(stderr, "tarvona-bench: %s\n", qPrintable(why));
    std::exit(1);
}

} // namespace

QString bancoGerado(const QString& dir, qint64 tickets) {
    const QString path = QDir(dir).filePath(QStringLiteral("tickets-%1.fdb").arg(tickets));
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "generating %lld tickets ...\n", tickets);
    const QString partial = path + QStringLiteral(".partial");
    // Generation writes under the .partial name, so an interrupted run leaves nothing that the
    // exists check above would take for a finished database.
    QFile::remove(partial);
    {
        data::ConnectionSettings cs;
        cs.database = partial;
        cs.pageBuffers = 20000;
        data::TModulo modulo(cs);
        tools::GeradorOpcoes o;
        o.tickets = tickets;
        tools::gerarDados(modulo.db(), o);
    }
    if (!QFile::rename(partial, path))
        falha(QStringLiteral("cannot rename %1").arg(partial));
    return path;
}

QString pastaDeExecucao(const QString& work, const QString& db, const QString& nome) {
    const QString run = QDir(work).filePath(nome);
    QDir(run).removeRecursively();
    QDir().mkpath(run);
    QFile copy(data::databasePath(run));
    if (!QFile::copy(db, copy.fileName()) || !copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        falha(QStringLiteral("cannot copy %1").arg(db));
    // A generated file carries the bulk load's page cache (20000 pages) in its header, a shop's the
    // program's: set back before the desk's first start, whose peak memory would otherwise be the
    // loader's cache filling over the larger file, not the desk's.
    data::Database::open(data::connectionSettings(run), false);
    return run;
}

} // namespace tarvona::bench
