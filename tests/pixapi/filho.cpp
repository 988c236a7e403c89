// A desk that makes one PIX charge and then is killed by the test: it stores the receipt's txid, prints
// it, asks for the charge and waits. Test support only.
#include "data/modulo.h"
#include "data/paths.h"
#include "pixapi/vigia.h"
#include "services/servicos.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tarvona;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 9)
        return 2;
    const QString pasta = a[1];
    pixapi::Configuracao c;
    c.api = QUrl(a[2]);
    c.token = QUrl(a[3]);
    c.clienteId = a[4];
    c.segredo = qEnvironmentVariable("TARVONA_TESTE_SEGREDO");
    c.certificado = a[5];
    c.chave = a[6];
    c.ca = a[7];
    const qint64 codigo = a[8].toLongLong();
    data::TModulo modulo(data::connectionSettings(pasta));
    Servicos servicos(modulo, pasta);
    pixapi::Cliente cliente(c);
    pixapi::Vigia vigia(servicos, cliente,
                        {QStringLiteral("lote@example.com"), QStringLiteral("LOTE"),
                         QStringLiteral("SAO PAULO"), QStringLiteral("FILHO")});
    const QString txid = vigia.txidPara(codigo, servicos.agora());
    servicos.comando([&] {
        modulo.db().executeImmediate(
            QStringLiteral("UPDATE TBRECEBIMENTOS SET FORMA = 'P', TXID = '%1' WHERE CODIGO = %2")
                .arg(txid)
                .arg(codigo));
    });
    QTextStream(stdout) << txid << Qt::endl;
    vigia.acompanha(codigo);
    return app.exec();
}
