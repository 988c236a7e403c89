#include "verificacao.h"

#include "core/errors.h"
#include "core/versao.h"
#include "data/database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace tarvona;

// tarvona-verificar BANCO: lists every rule of the ledger the database breaks; exit 0 when none.
int main(int argc, char** argv) {
    if (respondeVersao(argc, argv, "tarvona-verificar"))
        return 0;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        err << "uso: tarvona-verificar BANCO | --version\n"
               "Confere entradas, recebimentos, fechamentos de caixa e cobranças do banco (arquivo .fdb ou\n"
               "servidor:/caminho/banco.fdb) e lista cada regra violada com as linhas envolvidas.\n"
               "Saída 0: nenhuma violação; 1: há violações; 2: o banco não pôde ser lido.\n";
        return 2;
    }
    data::ConnectionSettings cs;
    cs.database = args[0];
    cs.createIfMissing = false;
    cs.password = qEnvironmentVariable("TARVONA_DB_PASSWORD");
    // A server database (servidor:/caminho) is not a local file.
    if (!QFileInfo::exists(cs.database) && !cs.database.contains(QLatin1Char(':'))) {
        err << "O banco " << cs.database << " não existe.\n";
        return 2;
    }
    try {
        const std::unique_ptr<data::Database> db = data::Database::open(cs, false);
        const QVector<tools::Violacao> v = tools::verificaBanco(*db);
        db->rollback(); // read only: nothing to keep
        if (v.isEmpty()) {
            out << "Nenhuma violação.\n";
            return 0;
        }
        out << tools::descreve(v);
        out << v.size() << (v.size() == 1 ? " violação.\n" : " violações.\n");
        return 1;
    } catch (const Error& e) {
        err << "Erro: " << e.message() << "\n";
        return 2;
    }
}
