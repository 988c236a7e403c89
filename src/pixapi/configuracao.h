#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarvona::pixapi {

// How this desk reaches its institution. The secret lives here only in memory.
struct Configuracao {
    QUrl api;   // base of the API Pix, https (…/v2)
    QUrl token; // the OAuth 2 token address, https
    QString clienteId;
    QString segredo;
    QString certificado;    // client certificate (PEM) for mutual TLS
    QString chave;          // its private key (PEM, not protected by a passphrase)
    QString ca;             // CA certificates (PEM) to trust; empty: the system's store
    int validade = 600;     // the charge's lifetime, seconds
    int intervaloMs = 2000; // between two questions about a charge
    int limite = 5000;      // bound on one exchange with the institution, milliseconds
};

// Whether the PIX charge is set up at all: without an API address the desk uses the static code.
bool ativa(const Configuracao& c);

// What is wrong with the settings, in Portuguese, naming the field; empty when sound. Reads the
// certificate, key and CA files (each bounded) to check them.
QString erroConfiguracao(const Configuracao& c);

// The TLS of every exchange: the client's certificate and key, the CA (or the system's store), peer
// verification always on. Nothing when a file does not hold; `erro` says why.
std::optional<QSslConfiguration> tls(const Configuracao& c, QString* erro);

} // namespace tarvona::pixapi
