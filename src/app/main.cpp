#include "data/modulo.h"
#include "data/paths.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tarvona;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvona"));
    QTextStream out(stdout);
    const QString dir = data::dataDir(app.arguments());
    try {
        data::TModulo modulo(data::connectionSettings(dir));
        out << "Pasta de dados: " << dir << "\n";
        out << (modulo.created() ? "Banco de dados criado: " : "Banco de dados aberto: ") << modulo.db().path() << "\n";
        for (data::Table* t : {modulo.TBServico, modulo.TBValores, modulo.TBCliente, modulo.TBReceber,
                               modulo.TBRecebimentos, modulo.TBExclusoes, modulo.TBCaixa}) {
            const qint64 n = modulo.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t->tableName()).toLongLong();
            out << "  " << t->tableName() << ": " << n << " registro(s)\n";
        }
    } catch (const Error& e) {
        QTextStream(stderr) << "Erro: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
