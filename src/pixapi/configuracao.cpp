#include "pixapi/configuracao.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>

namespace tarvona::pixapi {
namespace {

constexpr qint64 kArquivoMax = 256 * 1024;

std::optional<QByteArray> le(const QString& caminho, const QString& campo, QString* erro) {
    const QFileInfo info(caminho);
    QFile f(caminho);
    if (!info.isFile() || info.size() > kArquivoMax || !f.open(QIODevice::ReadOnly)) {
        *erro =
            QStringLiteral("O arquivo \"%1\" do campo %2 não pôde ser lido: informe um arquivo PEM de até "
                           "256 KB.")
                .arg(caminho, campo);
        return std::nullopt;
    }
    return f.read(kArquivoMax);
}

QString erroEndereco(const QUrl& u, const QString& campo) {
    if (!u.isValid() || u.scheme() != QLatin1String("https") || u.host().isEmpty() ||
        !u.userInfo().isEmpty() || u.hasQuery() || u.hasFragment())
        return QStringLiteral("O campo %1 precisa de um endereço https://, sem usuário nem parâmetros.")
            .arg(campo);
    return {};
}

} // namespace

bool ativa(const Configuracao& c) {
    return !c.api.isEmpty();
}

std::optional<QSslConfiguration> tls(const Configuracao& c, QString* erro) {
    QSslConfiguration t = QSslConfiguration::defaultConfiguration();
    t.setProtocol(QSsl::TlsV1_2OrLater);
    t.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const auto certificado = le(c.certificado, QStringLiteral("Certificado do cliente"), erro);
    if (!certificado)
        return std::nullopt;
    const QList<QSslCertificate> certs = QSslCertificate::fromData(*certificado, QSsl::Pem);
    if (certs.isEmpty() || certs.first().isNull()) {
        *erro = QStringLiteral("O arquivo \"%1\" do campo Certificado do cliente não tem um certificado PEM.")
                    .arg(c.certificado);
        return std::nullopt;
    }
    t.setLocalCertificateChain(certs);
    const auto chave = le(c.chave, QStringLiteral("Chave do certificado"), erro);
    if (!chave)
        return std::nullopt;
    QSslKey k(*chave, QSsl::Rsa, QSsl::Pem);
    if (k.isNull())
        k = QSslKey(*chave, QSsl::Ec, QSsl::Pem);
    if (k.isNull()) {
        *erro = QStringLiteral(
                    "O arquivo \"%1\" do campo Chave do certificado não tem uma chave PEM RSA ou EC sem "
                    "senha.")
                    .arg(c.chave);
        return std::nullopt;
    }
    t.setPrivateKey(k);
    if (!c.ca.isEmpty()) {
        const auto ca = le(c.ca, QStringLiteral("Certificados da autoridade (CA)"), erro);
        if (!ca)
            return std::nullopt;
        const QList<QSslCertificate> cas = QSslCertificate::fromData(*ca, QSsl::Pem);
        if (cas.isEmpty()) {
            *erro = QStringLiteral(
                        "O arquivo \"%1\" do campo Certificados da autoridade (CA) não tem certificados "
                        "PEM.")
                        .arg(c.ca);
            return std::nullopt;
        }
        // Only these are trusted: a CA file replaces the system's store.
        t.setCaCertificates(cas);
    }
    return t;
}

QString erroConfiguracao(const Configuracao& c) {
    if (!ativa(c))
        return {};
    QString e = erroEndereco(c.api, QStringLiteral("Endereço da API PIX"));
    if (e.isEmpty())
        e = erroEndereco(c.token, QStringLiteral("Endereço do token"));
    if (!e.isEmpty())
        return e;
    if (c.clienteId.trimmed().isEmpty())
        return QStringLiteral("O campo Client ID do PIX está vazio.");
    if (c.segredo.isEmpty())
        return QStringLiteral("O campo Client secret do PIX está vazio.");
    if (c.validade < 60 || c.validade > 86400)
        return QStringLiteral("O campo Validade da cobrança aceita de 60 a 86400 segundos (vazio: 600).");
    if (c.intervaloMs < 1000 || c.intervaloMs > 60000)
        return QStringLiteral("O campo Intervalo de consulta aceita de 1 a 60 segundos (vazio: 2).");
    if (c.certificado.isEmpty() || c.chave.isEmpty())
        return QStringLiteral("Os campos Certificado do cliente e Chave do certificado são obrigatórios: a "
                              "instituição só aceita a conexão com eles.");
    QString erro;
    if (!tls(c, &erro))
        return erro;
    return {};
}

} // namespace tarvona::pixapi
