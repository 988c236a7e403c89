#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

// The institution's answers read defensively: sizes bounded, every field used checked for its type
// and form. A reader returns nothing when the answer does not hold, and says why in Portuguese.
namespace tarvona::pixapi {

// Largest answer read: a token or one charge, and one page of received PIX.
inline constexpr qint64 kRespostaMax = 64 * 1024;
inline constexpr qint64 kListaMax = 1024 * 1024;

enum class Situacao { Ativa, Concluida, RemovidaPeloRecebedor, RemovidaPeloPsp };

// One PIX received, as the institution reports it.
struct Pagamento {
    QString endToEndId; // 32 letters and digits
    QString txid;       // empty: paid without a charge's id
    Money valor;
    QDateTime horario; // UTC
};

struct Cobranca {
    QString txid;
    Situacao situacao = Situacao::Ativa;
    Money valor;           // valor.original
    QString pixCopiaECola; // the code the payer's bank reads
    QDateTime criacao;     // UTC
    qint64 expiracao = 0;  // seconds after criacao
    QVector<Pagamento> pix;

    // The charge cannot be paid any more: removed, or its lifetime over at `agora` (UTC).
    bool encerrada(const QDateTime& agora) const;
    // What was paid to it, summed.
    Money pago() const;
};

struct Token {
    QByteArray acesso;
    qint64 validade = 0; // seconds
};

struct Lista {
    QVector<Pagamento> pix;
    int paginas = 1;
};

// "12.50" and back: the API's decimal form, digits, a point, two decimals.
QString textoValor(Money valor);
std::optional<Money> leValor(const QString& texto);

std::optional<Token> leToken(const QByteArray& corpo, QString* erro);
// A charge as PUT, PATCH and GET /cob/{txid} answer it; `txid` is the one asked for.
std::optional<Cobranca> leCobranca(const QByteArray& corpo, const QString& txid, QString* erro);
// One page of GET /pix.
std::optional<Lista> leLista(const QByteArray& corpo, QString* erro);

} // namespace tarvona::pixapi
