#include "verificacao.h"

#include "core/errors.h"
#include "core/versao.h"
#include "data/database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <ibase.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tarvona;

namespace {

// A damaged file can crash the engine inside the process that reads it: the check runs in a child
// (this program again), and a crash there is a message here.
constexpr char kChild[] = "TARVONA_VERIFICAR_FILHO";

int checkInChild(const QStringList& args, QTextStream& err) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChild), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForStarted()) {
        err << "O banco " << args[0] << " não pôde ser verificado: o verificador não iniciou ("
            << p.errorString() << ").\n";
        return 2;
    }
    p.waitForFinished(-1);
    if (p.exitStatus() == QProcess::CrashExit) {
        err << "O banco " << args[0]
            << " está danificado: o motor do banco de dados parou de forma anormal ao lê-lo. Restaure uma "
               "cópia de segurança e verifique de novo.\n";
        return 2;
    }
    return p.exitCode();
}

// What the engine's refusal means here, before its own words.
QString explain(const data::DbError& e, const QString& database) {
    if (e.hasCode(isc_no_priv))
        return QStringLiteral(
                   "O usuário do banco não tem permissão de leitura nas tabelas de %1 (conceda SELECT "
                   "a ele ou use o dono do banco): %2")
            .arg(database, e.message());
    if (e.hasCode(isc_dsql_relation_err) || e.hasCode(isc_dsql_field_err))
        return QStringLiteral(
                   "O banco %1 não tem as tabelas e colunas do Tarvona (não é um banco do Tarvona, ou "
                   "está incompleto): %2")
            .arg(database, e.message());
    return QStringLiteral("O banco %1 não pôde ser lido: %2").arg(database, e.message());
}

} // namespace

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
    if (!qEnvironmentVariableIsSet(kChild))
        return checkInChild(args, err);
#ifdef TARVONA_TEST_HOOKS
    // Test hook: the engine dying on a damaged file, at will.
    if (qgetenv("TARVONA_TESTE_ETAPA") == "verificacao")
        std::raise(SIGKILL);
#endif
    const int rc = [&] {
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
        } catch (const data::DbError& e) {
            err << explain(e, cs.database) << "\n";
            return 2;
        } catch (const Error& e) {
            err << "O banco " << cs.database << " não pôde ser verificado: " << e.message() << "\n";
            return 2;
        }
    }();
    out.flush();
    err.flush();
    std::fflush(nullptr);
    // The child ends here, without the normal way out: that unloads the engine while its threads may
    // still run, which now and then crashes and would read as a damaged file.
    ::_exit(rc);
}
