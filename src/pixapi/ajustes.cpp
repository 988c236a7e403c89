#include "pixapi/ajustes.h"

#include "data/inifile.h"
#include "data/paths.h"

#include <QDir>

namespace tarvona::pixapi {

data::Segredo segredo() {
    return {kSecao, QStringLiteral("SegredoCifrado"), QStringLiteral("tarv.pix.chave"),
            QStringLiteral("do segredo do PIX")};
}

Configuracao configuracaoDe(const QString& dataDir, const QString& endereco, const QString& token,
                            const QString& clienteId, const QString& segredo, const QString& certificado,
                            const QString& chave, const QString& ca, const QString& validade,
                            const QString& intervalo) {
    const QDir dir(dataDir);
    const auto arquivo = [&dir](const QString& s) { return s.isEmpty() ? s : dir.filePath(s); };
    Configuracao c;
    c.api = QUrl(endereco.trimmed(), QUrl::StrictMode);
    c.token = QUrl(token.trimmed(), QUrl::StrictMode);
    c.clienteId = clienteId.trimmed();
    c.segredo = segredo;
    c.certificado = arquivo(certificado.trimmed());
    c.chave = arquivo(chave.trimmed());
    c.ca = arquivo(ca.trimmed());
    bool ok = true;
    if (!validade.trimmed().isEmpty())
        c.validade = validade.trimmed().toInt(&ok);
    if (!ok)
        c.validade = -1;
    if (!intervalo.trimmed().isEmpty()) {
        const int s = intervalo.trimmed().toInt(&ok);
        c.intervaloMs = ok && s > 0 && s <= 60 ? s * 1000 : -1;
    }
    return c;
}

Configuracao leConfiguracao(const QString& dataDir, QString* problema) {
    const data::IniFile ini(data::iniPath(dataDir));
    const auto le = [&ini](const char* chave) { return ini.read(kSecao, QLatin1String(chave)); };
    const data::StoredPassword s = data::storedSecret(dataDir, segredo());
    if (problema)
        *problema = s.problem;
    return configuracaoDe(dataDir, le(kEndereco), le(kEnderecoToken), le(kClienteId), s.password,
                          le(kCertificado), le(kChaveCertificado), le(kCa), le(kValidade), le(kIntervalo));
}

} // namespace tarvona::pixapi
