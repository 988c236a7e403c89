#pragma once

#include "pixapi/configuracao.h"
#include "pixapi/respostas.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <map>

namespace tarvona::pixapi {

enum class Falha {
    Nenhuma,
    Inacessivel,   // no network, no answer within the bound, the connection dropped, 5xx
    Recusada,      // 401/403: the credentials or the certificate were refused
    NaoEncontrada, // 404: no such charge
    Rejeitada,     // any other 4xx: the request was refused
    Invalida,      // the answer does not hold (malformed, too large, another charge's)
    Configuracao,  // the settings' files do not hold
};

struct Resultado {
    Falha falha = Falha::Nenhuma;
    QString mensagem; // in Portuguese; empty on success
    int http = 0;
    Cobranca cobranca;         // PUT, PATCH and GET of a charge
    QVector<Pagamento> pix;    // GET /pix, every page
    QDateTime horaInstituicao; // the answer's Date (UTC); invalid when it had none
    bool ok() const { return falha == Falha::Nenhuma; }
};

// What the charge asks of the payer.
struct Pedido {
    Money valor;
    QString chave;       // the receiver's PIX key
    QString solicitacao; // shown to the payer, up to 140 characters
    int expiracao = 600; // seconds
};

class Motor;

// The API Pix calls this desk makes. Each call returns at once; the exchange runs on the client's own
// thread, bounded by the settings' limit (a token fetched first when none is held or it is about to
// expire, and once more when the institution refuses the one held), and `retorno` runs later on the
// thread of `contexto`, not at all when `contexto` is gone by then. Certificates are always verified.
class Cliente : public QObject {
    Q_OBJECT
public:
    using Retorno = std::function<void(const Resultado&)>;

    explicit Cliente(const Configuracao& configuracao, QObject* parent = nullptr);
    ~Cliente() override;

    const Configuracao& configuracao() const { return m_configuracao; }

    void criaCobranca(const QString& txid, const Pedido& pedido, QObject* contexto, Retorno retorno);
    void consultaCobranca(const QString& txid, QObject* contexto, Retorno retorno);
    // Gives the charge up: PATCH with REMOVIDA_PELO_USUARIO_RECEBEDOR.
    void removeCobranca(const QString& txid, QObject* contexto, Retorno retorno);
    // The PIX received in [inicio, fim).
    void consultaPix(const QDateTime& inicio, const QDateTime& fim, QObject* contexto, Retorno retorno);

private:
    friend class Motor;
    quint64 registra(QObject* contexto, Retorno retorno);
    void entrega(quint64 id, const Resultado& resultado);

    Configuracao m_configuracao;
    QThread m_thread;
    Motor* m_motor;
    std::map<quint64, std::pair<QPointer<QObject>, Retorno>> m_esperando;
    quint64 m_ultimo = 0;
};

} // namespace tarvona::pixapi
