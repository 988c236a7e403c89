#pragma once

#include "data/senha.h"
#include "pixapi/configuracao.h"

namespace tarvona::pixapi {

// The institution's settings in tarv.ini, section PixApi; the client secret kept apart as the
// database password is (its pad in tarv.pix.chave), never in clear.
inline const QString kSecao = QStringLiteral("PixApi");
inline const char* const kEndereco = "Endereco";
inline const char* const kEnderecoToken = "EnderecoToken";
inline const char* const kClienteId = "ClienteId";
inline const char* const kCertificado = "Certificado";
inline const char* const kChaveCertificado = "ChaveCertificado";
inline const char* const kCa = "Ca";
inline const char* const kValidade = "Validade";   // seconds; empty: 600
inline const char* const kIntervalo = "Intervalo"; // seconds; empty: 2
data::Segredo segredo();

// A settings value as the client takes it: files relative to the data folder, lifetimes in seconds
// (empty: the defaults). `segredo` is the client secret.
Configuracao configuracaoDe(const QString& dataDir, const QString& endereco, const QString& token,
                            const QString& clienteId, const QString& segredo, const QString& certificado,
                            const QString& chave, const QString& ca, const QString& validade,
                            const QString& intervalo);

// What tarv.ini holds; `problema` says why the secret could not be read (empty when it could).
Configuracao leConfiguracao(const QString& dataDir, QString* problema = nullptr);

} // namespace tarvona::pixapi
