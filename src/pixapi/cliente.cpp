#include "pixapi/cliente.h"

#include "pixapi/txid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QTimer>
#include <QUrlQuery>

#include <deque>
#include <memory>

namespace tarvona::pixapi {

namespace {

enum class Tipo { Cria, Consulta, Remove, Lista };

struct Operacao {
    quint64 id = 0;
    Tipo tipo = Tipo::Consulta;
    QString txid;
    QByteArray corpo;
    QDateTime inicio, fim;
    int pagina = 0;
    QVector<Pagamento> pix;
    bool tokenRenovado = false;
};

// One HTTP exchange as it ended.
struct Troca {
    int http = 0;
    QByteArray corpo;
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
    QList<QSslError> errosTls;
    bool expirou = false;
    bool excedeu = false;
    QDateTime data;
};

QString motivoTls(const QList<QSslError>& erros) {
    for (const QSslError& e : erros) {
        switch (e.error()) {
        case QSslError::HostNameMismatch:
            return QStringLiteral("foi emitido para outro endereço");
        case QSslError::CertificateExpired:
            return QStringLiteral("está vencido");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("ainda não está valendo");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::UnableToVerifyFirstCertificate:
            return QStringLiteral("não é de uma autoridade confiável (confira o campo CA)");
        case QSslError::CertificateRevoked:
            return QStringLiteral("foi revogado");
        default:
            break;
        }
    }
    return QStringLiteral("não pôde ser verificado");
}

QDateTime dataHttp(const QByteArray& valor) {
    QDateTime d = QLocale::c().toDateTime(QString::fromLatin1(valor).trimmed(),
                                          QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (d.isValid())
        d.setTimeSpec(Qt::UTC);
    return d;
}

Resultado falhaDe(const Troca& t, int limiteMs) {
    Resultado r;
    r.http = t.http;
    r.horaInstituicao = t.data;
    if (t.excedeu) {
        r.falha = Falha::Invalida;
        r.mensagem = QStringLiteral("A resposta da instituição é grande demais e não foi lida.");
    } else if (t.expirou) {
        r.falha = Falha::Inacessivel;
        r.mensagem =
            QStringLiteral("A instituição não respondeu em %1 segundos.").arg((limiteMs + 999) / 1000);
    } else if (t.http == 0 && t.erro != QNetworkReply::NoError) {
        r.falha = Falha::Inacessivel;
        if (!t.errosTls.isEmpty())
            r.mensagem = QStringLiteral("O certificado da instituição %1; nada foi enviado.")
                             .arg(motivoTls(t.errosTls));
        else if (t.erro == QNetworkReply::ConnectionRefusedError)
            r.mensagem = QStringLiteral("A instituição recusou a conexão.");
        else if (t.erro == QNetworkReply::HostNotFoundError)
            r.mensagem = QStringLiteral("O endereço da instituição não foi encontrado.");
        else if (t.erro == QNetworkReply::SslHandshakeFailedError)
            r.mensagem = QStringLiteral(
                "A conexão segura com a instituição falhou: confira o certificado do cliente e "
                "a chave.");
        else if (t.erro == QNetworkReply::RemoteHostClosedError)
            // TLS 1.3 refuses a client's certificate only after the handshake: the same close is seen.
            r.mensagem =
                QStringLiteral("A instituição fechou a conexão sem responder; se acontecer sempre, confira "
                               "o certificado do cliente e a chave.");
        else
            r.mensagem =
                QStringLiteral("A instituição não pôde ser alcançada (erro de rede %1).").arg(int(t.erro));
    } else if (t.http >= 500) {
        r.falha = Falha::Inacessivel;
        r.mensagem = QStringLiteral("A instituição está com problemas (resposta %1).").arg(t.http);
    } else if (t.http == 401 || t.http == 403) {
        r.falha = Falha::Recusada;
        r.mensagem =
            QStringLiteral("A instituição recusou o acesso (resposta %1): confira o Client ID, o Client "
                           "secret e o certificado no grupo PIX da aba Avançado.")
                .arg(t.http);
    } else if (t.http == 404) {
        r.falha = Falha::NaoEncontrada;
        r.mensagem = QStringLiteral("A instituição não encontrou a cobrança.");
    } else if (t.http < 200 || t.http >= 300) {
        r.falha = Falha::Rejeitada;
        r.mensagem = QStringLiteral("A instituição recusou o pedido (resposta %1).").arg(t.http);
    }
    return r;
}

QString caminho(const QUrl& base, const QString& resto) {
    QString p = base.path();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p + resto;
}

} // namespace

// Lives on the client's thread: the network, the token and the exchanges in flight.
class Motor : public QObject {
public:
    Motor(const Configuracao& c, Cliente* cliente) : m_c(c), m_cliente(cliente) {}

    void executa(Operacao op) {
        comToken([this, op](const Resultado* falha) mutable {
            if (falha) {
                termina(op.id, *falha);
                return;
            }
            troca(pedidoDe(op), metodoDe(op.tipo), op.corpo,
                  op.tipo == Tipo::Lista ? kListaMax : kRespostaMax,
                  [this, op](const Troca& t) mutable { respondeu(std::move(op), t); });
        });
    }

private:
    static QByteArray metodoDe(Tipo t) {
        switch (t) {
        case Tipo::Cria:
            return "PUT";
        case Tipo::Remove:
            return "PATCH";
        default:
            return "GET";
        }
    }

    QNetworkRequest pedidoDe(const Operacao& op) const {
        QUrl u = m_c.api;
        if (op.tipo == Tipo::Lista) {
            u.setPath(caminho(m_c.api, QStringLiteral("/pix")));
            QUrlQuery q;
            q.addQueryItem(QStringLiteral("inicio"), op.inicio.toUTC().toString(Qt::ISODate));
            q.addQueryItem(QStringLiteral("fim"), op.fim.toUTC().toString(Qt::ISODate));
            q.addQueryItem(QStringLiteral("paginacao.paginaAtual"), QString::number(op.pagina));
            u.setQuery(q);
        } else {
            u.setPath(caminho(m_c.api, QStringLiteral("/cob/") + op.txid));
        }
        QNetworkRequest r = base(u);
        r.setRawHeader("Authorization", "Bearer " + m_token);
        if (!op.corpo.isEmpty())
            r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return r;
    }

    QNetworkRequest base(const QUrl& u) const {
        QNetworkRequest r(u);
        r.setSslConfiguration(*m_tls);
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        r.setTransferTimeout(m_c.limite);
        r.setRawHeader("Accept", "application/json");
        return r;
    }

    void respondeu(Operacao op, const Troca& t) {
        // A token the institution no longer takes (expired early, revoked): once more with a new one.
        if (t.http == 401 && !op.tokenRenovado) {
            op.tokenRenovado = true;
            m_token.clear();
            executa(std::move(op));
            return;
        }
        Resultado r = falhaDe(t, m_c.limite);
        if (r.ok()) {
            QString erro;
            if (op.tipo == Tipo::Lista) {
                const std::optional<Lista> l = leLista(t.corpo, &erro);
                if (l) {
                    op.pix += l->pix;
                    // Bounded like a single answer: a list that never ends is not read to its end.
                    if (op.pagina + 1 < l->paginas && op.pagina < kPaginasMax && op.pix.size() <= 100000) {
                        ++op.pagina;
                        op.tokenRenovado = false;
                        executa(std::move(op));
                        return;
                    }
                    r.pix = op.pix;
                }
            } else if (const std::optional<Cobranca> c = leCobranca(t.corpo, op.txid, &erro)) {
                r.cobranca = *c;
            }
            if (!erro.isEmpty()) {
                r.falha = Falha::Invalida;
                r.mensagem = QStringLiteral("A resposta da instituição não pôde ser lida: %1.").arg(erro);
            }
        }
        termina(op.id, r);
    }

    void comToken(std::function<void(const Resultado*)> segue) {
        if (!preparaRede()) {
            Resultado r;
            r.falha = Falha::Configuracao;
            r.mensagem = m_erroTls;
            segue(&r);
            return;
        }
        if (!m_token.isEmpty() && !m_validade.hasExpired()) {
            segue(nullptr);
            return;
        }
        m_aguardandoToken.push_back(std::move(segue));
        if (m_aguardandoToken.size() > 1)
            return; // one request of a token at a time; the others wait for it
        QNetworkRequest r = base(m_c.token);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        r.setRawHeader("Authorization", "Basic " + (QUrl::toPercentEncoding(m_c.clienteId) + ':' +
                                                    QUrl::toPercentEncoding(m_c.segredo))
                                                       .toBase64());
        troca(r, "POST", "grant_type=client_credentials&scope=cob.write%20cob.read%20pix.read", kRespostaMax,
              [this](const Troca& t) {
                  Resultado falha = falhaDe(t, m_c.limite);
                  if (falha.ok()) {
                      QString erro;
                      if (const std::optional<Token> tk = leToken(t.corpo, &erro)) {
                          m_token = tk->acesso;
                          // Renewed ahead of its end, by a tenth of its life (at most a minute).
                          const qint64 ms = tk->validade * 1000;
                          m_validade.setRemainingTime(ms - std::min<qint64>(ms / 10, 60000));
                      } else {
                          falha.falha = Falha::Invalida;
                          falha.mensagem =
                              QStringLiteral("A resposta da instituição ao pedido de acesso não pôde "
                                             "ser lida: %1.")
                                  .arg(erro);
                      }
                  } else if (falha.falha == Falha::Rejeitada || falha.falha == Falha::NaoEncontrada) {
                      // OAuth answers a wrong client with 400/401; either way the attendant checks the same
                      // fields.
                      falha.falha = Falha::Recusada;
                      falha.mensagem =
                          QStringLiteral("A instituição recusou o acesso (resposta %1): confira o Client "
                                         "ID, o Client secret e o endereço do token no grupo PIX da aba "
                                         "Avançado.")
                              .arg(t.http);
                  }
                  std::deque<std::function<void(const Resultado*)>> fila;
                  fila.swap(m_aguardandoToken);
                  for (auto& f : fila)
                      f(falha.ok() ? nullptr : &falha);
              });
    }

    bool preparaRede() {
        if (m_rede)
            return true;
        if (!m_tls) {
            m_tls = tls(m_c, &m_erroTls);
            if (!m_tls)
                return false;
        }
        m_rede = new QNetworkAccessManager(this);
        m_rede->setAutoDeleteReplies(false);
        return true;
    }

    void troca(const QNetworkRequest& pedido, const QByteArray& metodo, const QByteArray& corpo, qint64 max,
               std::function<void(const Troca&)> fim) {
        QNetworkReply* r = m_rede->sendCustomRequest(pedido, metodo, corpo);
        auto t = std::make_shared<Troca>();
        // A bound on the whole exchange: an answer trickling in never holds the desk.
        auto* relogio = new QTimer(r);
        relogio->setSingleShot(true);
        QObject::connect(relogio, &QTimer::timeout, r, [r, t] {
            t->expirou = true;
            r->abort();
        });
        relogio->start(m_c.limite);
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, t, max] {
            if (r->header(QNetworkRequest::ContentLengthHeader).toLongLong() > max) {
                t->excedeu = true;
                r->abort();
            }
        });
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, t, max] {
            t->corpo += r->read(max + 1 - t->corpo.size());
            if (t->corpo.size() > max) {
                t->excedeu = true;
                r->abort();
            }
        });
        QObject::connect(r, &QNetworkReply::sslErrors, r,
                         [t](const QList<QSslError>& e) { t->errosTls = e; });
        QObject::connect(r, &QNetworkReply::finished, this, [r, t, max, fim = std::move(fim)] {
            if (!t->excedeu && !t->expirou) {
                t->corpo += r->read(max + 1 - t->corpo.size());
                t->excedeu = t->corpo.size() > max;
            }
            t->http = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            t->erro = r->error();
            t->data = dataHttp(r->rawHeader("Date"));
            r->deleteLater();
            fim(*t);
        });
    }

    void termina(quint64 id, const Resultado& r) {
        Cliente* c = m_cliente;
        QMetaObject::invokeMethod(
            c, [c, id, r] { c->entrega(id, r); }, Qt::QueuedConnection);
    }

    static constexpr int kPaginasMax = 100;

    const Configuracao m_c;
    Cliente* const m_cliente;
    std::optional<QSslConfiguration> m_tls;
    QString m_erroTls;
    QNetworkAccessManager* m_rede = nullptr;
    QByteArray m_token;
    QDeadlineTimer m_validade;
    std::deque<std::function<void(const Resultado*)>> m_aguardandoToken;
};

Cliente::Cliente(const Configuracao& configuracao, QObject* parent)
    : QObject(parent), m_configuracao(configuracao), m_motor(new Motor(configuracao, this)) {
    m_thread.setObjectName(QStringLiteral("pixapi"));
    m_motor->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_motor, &QObject::deleteLater);
    m_thread.start();
}

Cliente::~Cliente() {
    // Exchanges in flight are dropped with the network; their answers are never delivered.
    m_thread.quit();
    m_thread.wait();
}

quint64 Cliente::registra(QObject* contexto, Retorno retorno) {
    m_esperando[++m_ultimo] = {QPointer<QObject>(contexto), std::move(retorno)};
    return m_ultimo;
}

void Cliente::entrega(quint64 id, const Resultado& resultado) {
    const auto it = m_esperando.find(id);
    if (it == m_esperando.end())
        return;
    auto [contexto, retorno] = std::move(it->second);
    m_esperando.erase(it);
    if (!contexto)
        return;
    if (contexto->thread() == thread())
        retorno(resultado);
    else
        QMetaObject::invokeMethod(
            contexto, [retorno, resultado] { retorno(resultado); }, Qt::QueuedConnection);
}

void Cliente::criaCobranca(const QString& txid, const Pedido& pedido, QObject* contexto, Retorno retorno) {
    Operacao op;
    op.id = registra(contexto, std::move(retorno));
    op.tipo = Tipo::Cria;
    op.txid = txid;
    QJsonObject corpo{
        {QStringLiteral("calendario"), QJsonObject{{QStringLiteral("expiracao"), pedido.expiracao}}},
        {QStringLiteral("valor"), QJsonObject{{QStringLiteral("original"), textoValor(pedido.valor)}}},
        {QStringLiteral("chave"), pedido.chave},
        {QStringLiteral("solicitacaoPagador"), pedido.solicitacao.left(140)},
    };
    op.corpo = QJsonDocument(corpo).toJson(QJsonDocument::Compact);
    if (!txidValido(txid)) {
        Resultado r;
        r.falha = Falha::Configuracao;
        r.mensagem = QStringLiteral("O txid \"%1\" não tem de 26 a 35 letras e dígitos.").arg(txid);
        QMetaObject::invokeMethod(
            this, [this, id = op.id, r] { entrega(id, r); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        m_motor, [m = m_motor, op] { m->executa(op); }, Qt::QueuedConnection);
}

void Cliente::consultaCobranca(const QString& txid, QObject* contexto, Retorno retorno) {
    Operacao op;
    op.id = registra(contexto, std::move(retorno));
    op.tipo = Tipo::Consulta;
    op.txid = txid;
    QMetaObject::invokeMethod(
        m_motor, [m = m_motor, op] { m->executa(op); }, Qt::QueuedConnection);
}

void Cliente::removeCobranca(const QString& txid, QObject* contexto, Retorno retorno) {
    Operacao op;
    op.id = registra(contexto, std::move(retorno));
    op.tipo = Tipo::Remove;
    op.txid = txid;
    op.corpo = R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})";
    QMetaObject::invokeMethod(
        m_motor, [m = m_motor, op] { m->executa(op); }, Qt::QueuedConnection);
}

void Cliente::consultaPix(const QDateTime& inicio, const QDateTime& fim, QObject* contexto, Retorno retorno) {
    Operacao op;
    op.id = registra(contexto, std::move(retorno));
    op.tipo = Tipo::Lista;
    op.inicio = inicio;
    op.fim = fim;
    QMetaObject::invokeMethod(
        m_motor, [m = m_motor, op] { m->executa(op); }, Qt::QueuedConnection);
}

} // namespace tarvona::pixapi
