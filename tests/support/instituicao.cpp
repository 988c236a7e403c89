#include "support/instituicao.h"

#include "core/pix.h"
#include "pixapi/respostas.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace tarvona::teste {

namespace {

const QString kCliente = QStringLiteral("desk-client");
const QString kSegredo = QStringLiteral("s3gr3do:com&simbolos");

QString openssl(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1: %2")
            .arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return {};
}

QString geraCertificados(const QString& dir) {
    const auto escreve = [&](const char* nome, const char* texto) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(nome));
        return f.open(QIODevice::WriteOnly) && f.write(texto) > 0;
    };
    escreve("servidor.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    escreve("cliente.ext", "extendedKeyUsage=clientAuth\n");
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    for (const char* ca : {"ca", "outra-ca"}) {
        const QString n = QLatin1String(ca);
        QString e = openssl(
            dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                     QStringList{
                         QStringLiteral("-keyout"), n + QStringLiteral(".key"), QStringLiteral("-out"),
                         n + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=Teste ") + n, QStringLiteral("-addext"),
                         QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                         QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        if (!e.isEmpty())
            return e;
    }
    for (const char* quem : {"servidor", "cliente"}) {
        const QString n = QLatin1String(quem);
        QString e = openssl(dir, QStringList{QStringLiteral("req")} + ec +
                                     QStringList{QStringLiteral("-keyout"), n + QStringLiteral(".key"),
                                                 QStringLiteral("-out"), n + QStringLiteral(".csr"),
                                                 QStringLiteral("-subj"), QStringLiteral("/CN=") + n});
        if (e.isEmpty())
            e = openssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                              n + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                              QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                              QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                              QStringLiteral("-extfile"), n + QStringLiteral(".ext"), QStringLiteral("-out"),
                              n + QStringLiteral(".pem")});
        if (!e.isEmpty())
            return e;
    }
    return {};
}

QByteArray lido(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString rfc3339(const QDateTime& m) {
    return m.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray dataHttp(const QDateTime& m) {
    return QLocale::c().toString(m.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

struct Resposta {
    int status = 200;
    QByteArray corpo;
    QByteArray tipo = "application/json";
};

Resposta problema(int status, const QString& tipo, const QString& detalhe) {
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("https://pix.bcb.gov.br/api/v2/error/") + tipo},
                  {QStringLiteral("title"), tipo},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("detail"), detalhe}};
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/problem+json"};
}

} // namespace

class Servidor : public QTcpServer {
public:
    Servidor(Instituicao& i, QSslConfiguration tls) : m_i(i), m_tls(std::move(tls)) {}

protected:
    void incomingConnection(qintptr descritor) override {
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descritor)) {
            delete s;
            return;
        }
        s->setSslConfiguration(m_tls);
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QSslSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            processa(s, *buffer);
        });
        connect(s, &QSslSocket::sslErrors, s, [this, s](const QList<QSslError>& erros) {
            for (const QSslError& e : erros)
                if (e.error() == QSslError::NoPeerCertificate) {
                    QMutexLocker l(&m_i.m_mutex);
                    ++m_i.m_recusados;
                    break;
                }
            s->abort();
        });
        connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        s->startServerEncryption();
    }

private:
    void processa(QSslSocket* s, QByteArray& buffer) {
        const qsizetype fimCabecalho = buffer.indexOf("\r\n\r\n");
        if (fimCabecalho < 0) {
            if (buffer.size() > 65536)
                s->abort();
            return;
        }
        const QList<QByteArray> linhas = buffer.left(fimCabecalho).split('\n');
        const QList<QByteArray> pedido = linhas.value(0).trimmed().split(' ');
        std::map<QByteArray, QByteArray> cabecalhos;
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const qsizetype dp = linhas[i].indexOf(':');
            if (dp > 0)
                cabecalhos[linhas[i].left(dp).trimmed().toLower()] = linhas[i].mid(dp + 1).trimmed();
        }
        const qsizetype tamanho = cabecalhos[QByteArray("content-length")].toLongLong();
        if (buffer.size() < fimCabecalho + 4 + tamanho)
            return;
        const QByteArray corpo = buffer.mid(fimCabecalho + 4, tamanho);
        buffer.clear();
        int atraso = 0;
        {
            QMutexLocker l(&m_i.m_mutex);
            if (m_i.m_derruba) {
                s->abort();
                return;
            }
            // Late answers from the API; the token comes at once, as a token server apart would give it.
            if (!pedido.value(1).startsWith("/oauth/"))
                atraso = m_i.m_atraso;
        }
        const Resposta r = atende(QString::fromLatin1(pedido.value(0)),
                                  QUrl(QString::fromLatin1(pedido.value(1))), cabecalhos, corpo);
        QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.tipo +
                           "\r\nContent-Length: " + QByteArray::number(r.corpo.size()) +
                           "\r\nDate: " + dataHttp(QDateTime::currentDateTimeUtc()) +
                           "\r\nConnection: close\r\n\r\n" + r.corpo;
        QPointer<QSslSocket> p(s);
        QTimer::singleShot(atraso, this, [p, saida] {
            if (!p)
                return;
            p->write(saida);
            p->disconnectFromHost();
        });
    }

    Resposta atende(const QString& metodo, const QUrl& url, std::map<QByteArray, QByteArray>& cab,
                    const QByteArray& corpo) {
        QMutexLocker l(&m_i.m_mutex);
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        const QString caminho = url.path();
        if (caminho == QLatin1String("/oauth/token")) {
            const QByteArray esperado =
                "Basic " +
                (QUrl::toPercentEncoding(kCliente) + ':' + QUrl::toPercentEncoding(kSegredo)).toBase64();
            if (m_i.m_recusaToken || metodo != QLatin1String("POST") ||
                cab[QByteArray("authorization")] != esperado ||
                !corpo.contains("grant_type=client_credentials"))
                return {401, R"({"error":"invalid_client"})"};
            const QString token = QString::number(QRandomGenerator::global()->generate64(), 36) +
                                  QString::number(++m_i.m_tokensDados);
            m_i.m_tokens[token] = agora.addSecs(m_i.m_validadeToken);
            QJsonObject o{{QStringLiteral("access_token"), token},
                          {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                          {QStringLiteral("expires_in"), m_i.m_validadeToken},
                          {QStringLiteral("scope"), QStringLiteral("cob.write cob.read pix.read")}};
            return {200, QJsonDocument(o).toJson(QJsonDocument::Compact)};
        }
        const QByteArray auth = cab[QByteArray("authorization")];
        const auto tk = m_i.m_tokens.find(QString::fromLatin1(auth.mid(7)));
        if (!auth.startsWith("Bearer ") || tk == m_i.m_tokens.end() || tk->second <= agora) {
            ++m_i.m_semToken;
            return {401, R"({"error":"invalid_token"})"};
        }
        if (m_i.m_erroServidor)
            return problema(m_i.m_erroServidor, QStringLiteral("ServicoIndisponivel"),
                            QStringLiteral("Serviço não está disponível no momento."));
        if (caminho.startsWith(QLatin1String("/v2/cob/"))) {
            const QString txid = caminho.mid(8);
            ++m_i.m_pedidos[metodo + QLatin1Char(' ') + txid];
            return cob(metodo, txid, corpo, agora);
        }
        if (caminho == QLatin1String("/v2/pix") && metodo == QLatin1String("GET"))
            return lista(QUrlQuery(url), agora);
        return problema(404, QStringLiteral("NaoEncontrado"), QStringLiteral("Entidade não encontrada."));
    }

    QJsonObject json(const Instituicao::Cob& c) {
        QJsonObject o{
            {QStringLiteral("calendario"), QJsonObject{{QStringLiteral("criacao"), rfc3339(c.criacao)},
                                                       {QStringLiteral("expiracao"), c.expiracao}}},
            {QStringLiteral("txid"), c.txid},
            {QStringLiteral("revisao"), c.status == QLatin1String("ATIVA") ? 0 : 1},
            {QStringLiteral("status"), c.status},
            {QStringLiteral("valor"), QJsonObject{{QStringLiteral("original"), pixapi::textoValor(c.valor)}}},
            {QStringLiteral("chave"), c.chave},
            {QStringLiteral("solicitacaoPagador"), c.solicitacao},
            {QStringLiteral("pixCopiaECola"), c.copiaECola},
        };
        QJsonArray pix;
        for (const Instituicao::Recebido& r : m_i.m_recebidos)
            if (c.pix.contains(r.e2e))
                pix.append(QJsonObject{{QStringLiteral("endToEndId"), r.e2e},
                                       {QStringLiteral("txid"), r.txid},
                                       {QStringLiteral("valor"), pixapi::textoValor(r.valor)},
                                       {QStringLiteral("horario"), rfc3339(r.horario)}});
        if (!pix.isEmpty())
            o.insert(QStringLiteral("pix"), pix);
        return o;
    }

    Resposta cob(const QString& metodo, const QString& txid, const QByteArray& corpo,
                 const QDateTime& agora) {
        const auto it = m_i.m_cobs.find(txid);
        if (metodo == QLatin1String("PUT")) {
            if (it != m_i.m_cobs.end())
                return problema(400, QStringLiteral("CobOperacaoInvalida"),
                                QStringLiteral("txid já utilizado."));
            const QJsonObject o = QJsonDocument::fromJson(corpo).object();
            Instituicao::Cob c;
            c.txid = txid;
            const std::optional<Money> valor = pixapi::leValor(
                o.value(QStringLiteral("valor")).toObject().value(QStringLiteral("original")).toString());
            c.expiracao =
                o.value(QStringLiteral("calendario")).toObject().value(QStringLiteral("expiracao")).toInt();
            c.chave = o.value(QStringLiteral("chave")).toString();
            c.solicitacao = o.value(QStringLiteral("solicitacaoPagador")).toString();
            if (!valor || c.expiracao <= 0 || c.chave.isEmpty() || c.solicitacao.size() > 140 ||
                txid.size() < 26 || txid.size() > 35)
                return problema(400, QStringLiteral("CobOperacaoInvalida"),
                                QStringLiteral("A cobrança não respeita o schema."));
            c.valor = *valor;
            c.criacao = m_i.m_expiraJa ? agora.addSecs(-c.expiracao - 1) : agora;
            const auto campo = [](const char* id, const QByteArray& valor) {
                return QByteArray(id) + QByteArray::number(valor.size()).rightJustified(2, '0') + valor;
            };
            // A dynamic BR Code: the charge's location instead of the key, the amount, the CRC.
            QByteArray p = campo("00", "01") + campo("01", "12") +
                           campo("26", campo("00", "br.gov.bcb.pix") +
                                           campo("25", "pix.example.com/qr/v2/" + txid.toLatin1())) +
                           campo("52", "0000") + campo("53", "986") +
                           campo("54", pixapi::textoValor(c.valor).toLatin1()) + campo("58", "BR") +
                           campo("59", "TARVONA TESTE") + campo("60", "SAO PAULO") +
                           campo("62", campo("05", "***")) + "6304";
            p += QByteArray::number(pix::crc16(p), 16).toUpper().rightJustified(4, '0');
            c.copiaECola = QString::fromLatin1(p);
            m_i.m_cobs[txid] = c;
            return {201, QJsonDocument(json(c)).toJson(QJsonDocument::Compact)};
        }
        if (it == m_i.m_cobs.end())
            return problema(404, QStringLiteral("CobNaoEncontrado"),
                            QStringLiteral("Cobrança não encontrada."));
        Instituicao::Cob& c = it->second;
        if (metodo == QLatin1String("GET")) {
            ++c.consultas;
            const bool vencida = c.criacao.addSecs(c.expiracao) <= agora;
            if (c.status == QLatin1String("ATIVA") && !vencida && m_i.m_concluiApos > 0 &&
                c.consultas >= m_i.m_concluiApos) {
                Instituicao::Recebido r{m_i.novoE2e(agora), txid, m_i.m_pagaCom.value_or(c.valor), agora};
                m_i.m_recebidos.push_back(r);
                c.pix << r.e2e;
                c.status = QStringLiteral("CONCLUIDA");
            }
            return {200, QJsonDocument(json(c)).toJson(QJsonDocument::Compact)};
        }
        if (metodo == QLatin1String("PATCH")) {
            if (QJsonDocument::fromJson(corpo).object().value(QStringLiteral("status")).toString() !=
                QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR"))
                return problema(400, QStringLiteral("CobOperacaoInvalida"),
                                QStringLiteral("status inválido."));
            if (c.status != QLatin1String("ATIVA"))
                return problema(400, QStringLiteral("CobOperacaoInvalida"),
                                QStringLiteral("Somente cobranças ativas podem ser revisadas."));
            c.status = QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
            return {200, QJsonDocument(json(c)).toJson(QJsonDocument::Compact)};
        }
        return problema(405, QStringLiteral("RequisicaoInvalida"), QStringLiteral("Método não aceito."));
    }

    Resposta lista(const QUrlQuery& q, const QDateTime& agora) {
        const QDateTime inicio =
            QDateTime::fromString(q.queryItemValue(QStringLiteral("inicio")), Qt::ISODate);
        const QDateTime fim = QDateTime::fromString(q.queryItemValue(QStringLiteral("fim")), Qt::ISODate);
        if (!inicio.isValid() || !fim.isValid() || fim < inicio)
            return problema(400, QStringLiteral("PixConsultaInvalida"),
                            QStringLiteral("inicio e fim inválidos."));
        QJsonArray todos;
        for (const Instituicao::Recebido& r : m_i.m_recebidos)
            if (r.horario >= inicio && r.horario <= fim)
                todos.append(QJsonObject{{QStringLiteral("endToEndId"), r.e2e},
                                         {QStringLiteral("txid"), r.txid},
                                         {QStringLiteral("valor"), pixapi::textoValor(r.valor)},
                                         {QStringLiteral("chave"), QStringLiteral("chave")},
                                         {QStringLiteral("horario"), rfc3339(r.horario)}});
        Q_UNUSED(agora);
        const int porPagina = m_i.m_itensPorPagina;
        const int pagina = q.queryItemValue(QStringLiteral("paginacao.paginaAtual")).toInt();
        const int paginas = std::max<int>(1, int((todos.size() + porPagina - 1) / porPagina));
        QJsonArray pix;
        for (qsizetype i = qsizetype(pagina) * porPagina;
             i < todos.size() && i < qsizetype(pagina + 1) * porPagina; ++i)
            pix.append(todos.at(i));
        QJsonObject o{{QStringLiteral("parametros"),
                       QJsonObject{{QStringLiteral("inicio"), rfc3339(inicio)},
                                   {QStringLiteral("fim"), rfc3339(fim)},
                                   {QStringLiteral("paginacao"),
                                    QJsonObject{{QStringLiteral("paginaAtual"), pagina},
                                                {QStringLiteral("itensPorPagina"), porPagina},
                                                {QStringLiteral("quantidadeDePaginas"), paginas},
                                                {QStringLiteral("quantidadeTotalDeItens"), todos.size()}}}}},
                      {QStringLiteral("pix"), pix}};
        return {200, QJsonDocument(o).toJson(QJsonDocument::Compact)};
    }

    Instituicao& m_i;
    QSslConfiguration m_tls;
};

Instituicao::Instituicao() {
    m_erro = geraCertificados(m_dir.path());
    if (!m_erro.isEmpty())
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(lido(arquivo(QStringLiteral("servidor.pem")))));
    tls.setPrivateKey(QSslKey(lido(arquivo(QStringLiteral("servidor.key"))), QSsl::Ec));
    tls.setCaCertificates(QSslCertificate::fromData(lido(arquivo(QStringLiteral("ca.pem")))));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    m_servidor = new Servidor(*this, tls);
    m_servidor->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_servidor, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_servidor,
        [this] {
            if (m_servidor->listen(QHostAddress::LocalHost, 0))
                m_porta = m_servidor->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (m_porta == 0)
        m_erro = QStringLiteral("a instituição de teste não abriu uma porta");
}

Instituicao::~Instituicao() {
    m_thread.quit();
    m_thread.wait();
}

pixapi::Configuracao Instituicao::configuracao() const {
    pixapi::Configuracao c;
    c.api = QUrl(QStringLiteral("https://127.0.0.1:%1/v2/").arg(m_porta));
    c.token = QUrl(QStringLiteral("https://127.0.0.1:%1/oauth/token").arg(m_porta));
    c.clienteId = kCliente;
    c.segredo = kSegredo;
    c.certificado = arquivo(QStringLiteral("cliente.pem"));
    c.chave = arquivo(QStringLiteral("cliente.key"));
    c.ca = arquivo(QStringLiteral("ca.pem"));
    c.limite = 3000;
    return c;
}

QString Instituicao::novoE2e(const QDateTime& agora) {
    // E, the payer's institution (8), the moment to the minute (12), 11 letters and digits.
    return QStringLiteral("E12345678") + agora.toString(QStringLiteral("yyyyMMddHHmm")) +
           QStringLiteral("T%1").arg(++m_e2e, 10, 10, QLatin1Char('0'));
}

#define TARVONA_DEFINE(nome, tipo, membro)                                                                   \
    void Instituicao::nome(tipo v) {                                                                         \
        QMutexLocker l(&m_mutex);                                                                            \
        membro = v;                                                                                          \
    }
TARVONA_DEFINE(concluiApos, int, m_concluiApos)
TARVONA_DEFINE(pagaCom, std::optional<Money>, m_pagaCom)
TARVONA_DEFINE(expiraJa, bool, m_expiraJa)
TARVONA_DEFINE(atraso, int, m_atraso)
TARVONA_DEFINE(derruba, bool, m_derruba)
TARVONA_DEFINE(recusaToken, bool, m_recusaToken)
TARVONA_DEFINE(erroServidor, int, m_erroServidor)
TARVONA_DEFINE(validadeToken, int, m_validadeToken)
TARVONA_DEFINE(itensPorPagina, int, m_itensPorPagina)
#undef TARVONA_DEFINE

void Instituicao::revogaTokens() {
    QMutexLocker l(&m_mutex);
    m_tokens.clear();
}

void Instituicao::recebe(const QString& txid, Money valor) {
    QMutexLocker l(&m_mutex);
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    m_recebidos.push_back({novoE2e(agora), txid, valor, agora});
}

int Instituicao::cobrancas() const {
    QMutexLocker l(&m_mutex);
    return int(m_cobs.size());
}

int Instituicao::pedidos(const QString& metodo, const QString& txid) const {
    QMutexLocker l(&m_mutex);
    const auto it = m_pedidos.find(metodo + QLatin1Char(' ') + txid);
    return it == m_pedidos.end() ? 0 : it->second;
}

QString Instituicao::situacao(const QString& txid) const {
    QMutexLocker l(&m_mutex);
    const auto it = m_cobs.find(txid);
    return it == m_cobs.end() ? QString() : it->second.status;
}

int Instituicao::tokens() const {
    QMutexLocker l(&m_mutex);
    return m_tokensDados;
}

int Instituicao::recusadosSemCertificado() const {
    QMutexLocker l(&m_mutex);
    return m_recusados;
}

int Instituicao::semToken() const {
    QMutexLocker l(&m_mutex);
    return m_semToken;
}

} // namespace tarvona::teste
