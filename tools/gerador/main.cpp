#include "gerador.h"

#include "data/modulo.h"
#include "data/paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace tarvona;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Cria um banco de dados de teste com dados realistas."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("banco"),
                            QStringLiteral("arquivo .fdb a criar (não pode existir)"));
    p.addOption(
        {QStringLiteral("tickets"), QStringLiteral("quantidade de entradas"), QStringLiteral("N"), "10000"});
    p.addOption(
        {QStringLiteral("parked"), QStringLiteral("veículos estacionados"), QStringLiteral("N"), "300"});
    p.addOption({QStringLiteral("seed"), QStringLiteral("semente"), QStringLiteral("N"), "1"});
    p.process(app);
    QTextStream err(stderr);
    if (p.positionalArguments().size() != 1) {
        err << "uso: tarvona-gerar BANCO.fdb [--tickets N] [--parked N] [--seed N]\n";
        return 2;
    }
    const QString path = p.positionalArguments().first();
    if (QFileInfo::exists(path)) {
        err << "O arquivo " << path << " já existe.\n";
        return 1;
    }
    try {
        QElapsedTimer t;
        t.start();
        data::ConnectionSettings cs;
        cs.database = path;
        cs.pageBuffers = 20000;
        cs.asyncWrites = true; // a generated database is for tests and benchmarks
        tools::GeradorOpcoes o;
        o.tickets = p.value("tickets").toLongLong();
        o.parked = p.value("parked").toInt();
        o.seed = p.value("seed").toULongLong();
        tools::GeradorResumo r;
        {
            data::TModulo modulo(cs);
            r = tools::gerarDados(modulo.db(), o);
        }
        // The bulk load's page cache stays out of the file: it carries the program's, as a shop's does.
        data::ConnectionSettings usual = data::connectionSettings(QFileInfo(path).absolutePath());
        usual.database = path;
        data::Database::open(usual, false);
        QTextStream(stdout) << "tickets=" << r.tickets << " recebimentos=" << r.receipts
                            << " receber=" << r.receivables << " caixas=" << r.closings
                            << " segundos=" << t.elapsed() / 1000.0 << "\n";
    } catch (const Error& e) {
        err << "Erro: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
