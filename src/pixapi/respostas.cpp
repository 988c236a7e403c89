#include "pixapi/respostas.h"

#include "pixapi/txid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tarvona::pixapi {
namespace {

constexpr int kListaItensMax = 1000;
constexpr int kCopiaEColaMax = 1024;
constexpr int kTokenMax = 4096;

// Printable ASCII only: what goes into a header or a QR code must not carry a line break.
bool imprimivel(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

std::optional<QJsonObject> objeto(const QByteArray& corpo, qint64 max, QString* erro) {
    if (corpo.size() > max) {
        *erro = QStringLiteral("a resposta passa de %1 KB").arg(max / 1024);
        return std::nullopt;
    }
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(corpo, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) {
        *erro = QStringLiteral("a resposta não é um objeto JSON");
        return std::nullopt;
    }
    return d.object();
}

bool falta(QString* erro, const QString& campo, const QString& esperado) {
    *erro = QStringLiteral("o campo %1 falta ou não é %2").arg(campo, esperado);
    return false;
}

bool texto(const QJsonObject& o, const QString& campo, int max, QString* saida, QString* erro) {
    const QJsonValue v = o.value(campo);
    if (!v.isString() || v.toString().isEmpty() || v.toString().size() > max || !imprimivel(v.toString()))
        return falta(erro, campo, QStringLiteral("um texto de até %1 caracteres").arg(max));
    *saida = v.toString();
    return true;
}

std::optional<QDateTime> momento(const QString& s) {
    // RFC 3339: a zone is required, so a moment is never read as local time.
    static const QRegularExpression forma(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,9})?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!forma.match(s).hasMatch())
        return std::nullopt;
    const QDateTime m = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!m.isValid())
        return std::nullopt;
    return m.toUTC();
}

bool lePagamento(const QJsonValue& v, const QString& onde, Pagamento* p, QString* erro) {
    if (!v.isObject())
        return falta(erro, onde, QStringLiteral("um objeto"));
    const QJsonObject o = v.toObject();
    static const QRegularExpression e2e(QStringLiteral("^[A-Za-z0-9]{32}$"));
    if (!o.value(QStringLiteral("endToEndId")).isString() ||
        !e2e.match(o.value(QStringLiteral("endToEndId")).toString()).hasMatch())
        return falta(erro, onde + QStringLiteral(".endToEndId"), QStringLiteral("de 32 letras e dígitos"));
    p->endToEndId = o.value(QStringLiteral("endToEndId")).toString();
    const QJsonValue tx = o.value(QStringLiteral("txid"));
    if (!tx.isUndefined() && !tx.isNull()) {
        if (!tx.isString())
            return falta(erro, onde + QStringLiteral(".txid"), QStringLiteral("um texto"));
        // A static code carries up to 25 characters, a charge 26 to 35; any other form is none of ours.
        static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9]{1,35}$"));
        if (forma.match(tx.toString()).hasMatch())
            p->txid = tx.toString();
    }
    const std::optional<Money> valor = leValor(o.value(QStringLiteral("valor")).toString());
    if (!o.value(QStringLiteral("valor")).isString() || !valor)
        return falta(erro, onde + QStringLiteral(".valor"), QStringLiteral("um valor como \"12.50\""));
    p->valor = *valor;
    const std::optional<QDateTime> h = momento(o.value(QStringLiteral("horario")).toString());
    if (!h)
        return falta(erro, onde + QStringLiteral(".horario"), QStringLiteral("uma data e hora com fuso"));
    p->horario = *h;
    return true;
}

} // namespace

bool Cobranca::encerrada(const QDateTime& agora) const {
    if (situacao == Situacao::RemovidaPeloPsp || situacao == Situacao::RemovidaPeloRecebedor)
        return true;
    return situacao == Situacao::Ativa && criacao.isValid() && criacao.addSecs(expiracao) <= agora;
}

Money Cobranca::pago() const {
    Money soma;
    for (const Pagamento& p : pix)
        soma += p.valor;
    return soma;
}

QString textoValor(Money valor) {
    const qint64 c = valor.cents();
    return QString::number(c / 100) + QLatin1Char('.') +
           QString::number(c % 100).rightJustified(2, QLatin1Char('0'));
}

std::optional<Money> leValor(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,10})\\.(\\d{2})$"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    return Money::fromCents(m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong());
}

std::optional<Token> leToken(const QByteArray& corpo, QString* erro) {
    const std::optional<QJsonObject> o = objeto(corpo, kRespostaMax, erro);
    if (!o)
        return std::nullopt;
    Token t;
    QString acesso;
    if (!texto(*o, QStringLiteral("access_token"), kTokenMax, &acesso, erro))
        return std::nullopt;
    t.acesso = acesso.toLatin1();
    const QJsonValue tipo = o->value(QStringLiteral("token_type"));
    if (!tipo.isString() || tipo.toString().compare(QLatin1String("Bearer"), Qt::CaseInsensitive) != 0) {
        falta(erro, QStringLiteral("token_type"), QStringLiteral("\"Bearer\""));
        return std::nullopt;
    }
    const QJsonValue validade = o->value(QStringLiteral("expires_in"));
    if (validade.isUndefined()) {
        t.validade = 60; // not required by OAuth 2; a short life makes it asked for again soon
    } else if (!validade.isDouble() || validade.toDouble() < 1 || validade.toDouble() > 31536000 ||
               validade.toDouble() != qint64(validade.toDouble())) {
        falta(erro, QStringLiteral("expires_in"), QStringLiteral("um número de segundos"));
        return std::nullopt;
    } else {
        t.validade = qint64(validade.toDouble());
    }
    return t;
}

std::optional<Cobranca> leCobranca(const QByteArray& corpo, const QString& txid, QString* erro) {
    const std::optional<QJsonObject> o = objeto(corpo, kRespostaMax, erro);
    if (!o)
        return std::nullopt;
    Cobranca c;
    if (!texto(*o, QStringLiteral("txid"), kTxidMax, &c.txid, erro))
        return std::nullopt;
    if (c.txid != txid) {
        *erro = QStringLiteral("a resposta é de outra cobrança (%1)").arg(c.txid);
        return std::nullopt;
    }
    const QString s = o->value(QStringLiteral("status")).toString();
    if (s == QLatin1String("ATIVA"))
        c.situacao = Situacao::Ativa;
    else if (s == QLatin1String("CONCLUIDA"))
        c.situacao = Situacao::Concluida;
    else if (s == QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR"))
        c.situacao = Situacao::RemovidaPeloRecebedor;
    else if (s == QLatin1String("REMOVIDA_PELO_PSP"))
        c.situacao = Situacao::RemovidaPeloPsp;
    else {
        falta(erro, QStringLiteral("status"), QStringLiteral("uma situação conhecida"));
        return std::nullopt;
    }
    const QJsonObject calendario = o->value(QStringLiteral("calendario")).toObject();
    const std::optional<QDateTime> criacao = momento(calendario.value(QStringLiteral("criacao")).toString());
    const QJsonValue expiracao = calendario.value(QStringLiteral("expiracao"));
    if (!criacao) {
        falta(erro, QStringLiteral("calendario.criacao"), QStringLiteral("uma data e hora com fuso"));
        return std::nullopt;
    }
    c.criacao = *criacao;
    if (expiracao.isUndefined()) {
        c.expiracao = 86400; // the API's default lifetime
    } else if (!expiracao.isDouble() || expiracao.toDouble() < 1 || expiracao.toDouble() > 2147483647 ||
               expiracao.toDouble() != qint64(expiracao.toDouble())) {
        falta(erro, QStringLiteral("calendario.expiracao"), QStringLiteral("um número de segundos"));
        return std::nullopt;
    } else {
        c.expiracao = qint64(expiracao.toDouble());
    }
    const std::optional<Money> valor =
        leValor(o->value(QStringLiteral("valor")).toObject().value(QStringLiteral("original")).toString());
    if (!valor) {
        falta(erro, QStringLiteral("valor.original"), QStringLiteral("um valor como \"12.50\""));
        return std::nullopt;
    }
    c.valor = *valor;
    const QJsonValue copia = o->value(QStringLiteral("pixCopiaECola"));
    if (!copia.isUndefined() &&
        !texto(*o, QStringLiteral("pixCopiaECola"), kCopiaEColaMax, &c.pixCopiaECola, erro))
        return std::nullopt;
    const QJsonValue pix = o->value(QStringLiteral("pix"));
    if (!pix.isUndefined() && !pix.isNull()) {
        if (!pix.isArray() || pix.toArray().size() > kListaItensMax) {
            falta(erro, QStringLiteral("pix"), QStringLiteral("uma lista"));
            return std::nullopt;
        }
        const QJsonArray a = pix.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            Pagamento p;
            if (!lePagamento(a.at(i), QStringLiteral("pix[%1]").arg(i), &p, erro))
                return std::nullopt;
            c.pix << p;
        }
    }
    // Paid is said by a payment that arrived, never by the status alone.
    if (c.situacao == Situacao::Concluida && c.pix.isEmpty()) {
        *erro = QStringLiteral("a cobrança consta concluída sem nenhum PIX recebido");
        return std::nullopt;
    }
    return c;
}

std::optional<Lista> leLista(const QByteArray& corpo, QString* erro) {
    const std::optional<QJsonObject> o = objeto(corpo, kListaMax, erro);
    if (!o)
        return std::nullopt;
    Lista l;
    const QJsonValue pix = o->value(QStringLiteral("pix"));
    if (!pix.isArray() || pix.toArray().size() > kListaItensMax) {
        falta(erro, QStringLiteral("pix"), QStringLiteral("uma lista"));
        return std::nullopt;
    }
    const QJsonArray a = pix.toArray();
    for (qsizetype i = 0; i < a.size(); ++i) {
        Pagamento p;
        if (!lePagamento(a.at(i), QStringLiteral("pix[%1]").arg(i), &p, erro))
            return std::nullopt;
        l.pix << p;
    }
    const QJsonValue paginas = o->value(QStringLiteral("parametros"))
                                   .toObject()
                                   .value(QStringLiteral("paginacao"))
                                   .toObject()
                                   .value(QStringLiteral("quantidadeDePaginas"));
    if (!paginas.isUndefined()) {
        if (!paginas.isDouble() || paginas.toDouble() < 0 || paginas.toDouble() > 10000 ||
            paginas.toDouble() != int(paginas.toDouble())) {
            falta(erro, QStringLiteral("parametros.paginacao.quantidadeDePaginas"),
                  QStringLiteral("um número"));
            return std::nullopt;
        }
        l.paginas = std::max(1, int(paginas.toDouble()));
    }
    return l;
}

} // namespace tarvona::pixapi
