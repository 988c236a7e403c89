#include "pixapi/vigia.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/pix.h"
#include "data/database.h"
#include "pixapi/txid.h"
#include "services/servicos.h"

#include <QElapsedTimer>

namespace tarvona::pixapi {

namespace {

// How long past its lifetime a charge that gets no answer is still asked about.
constexpr qint64 kFolgaSemRespostaMs = 120000;

QString textoPlaca(const QString& placa) {
    return placa.trimmed().isEmpty() ? QStringLiteral("sem placa")
                                     : QStringLiteral("placa %1").arg(placa.trimmed());
}

} // namespace

struct Vigia::Acompanhamento {
    Dados d;
    bool retomada = false;
    bool criada = false;
    QElapsedTimer desde;
    QTimer* relogio = nullptr; // the watch's, deleted later: it may be the sender of the call in progress
};

Vigia::Vigia(Servicos& servicos, Cliente& cliente, const Recebedor& recebedor, QObject* parent)
    : QObject(parent), m_servicos(servicos), m_cliente(cliente), m_recebedor(recebedor) {}

Vigia::~Vigia() = default;

QString Vigia::txidPara(qint64 codigo, const QDateTime& momento) const {
    return txidDe(m_recebedor.estacao, codigo, momento);
}

std::optional<Vigia::Dados> Vigia::dados(qint64 codigo) const {
    data::Statement& s = m_servicos.modulo().db().statement(QStringLiteral(
        "SELECT r.TXID, r.VALOR, r.ENTRADAN, s.PLACA, (SELECT FIRST 1 NOME FROM TBVALOR), IIF(r.FORMA = 'P' "
        "AND "
        "r.ENDTOENDID IS NULL AND r.FECHADO IS NULL, 1, 0) FROM TBRECEBIMENTOS r LEFT JOIN TBSERVICO s ON "
        "s.ENTRADAN = r.ENTRADAN WHERE r.CODIGO = ?"));
    s.bind({codigo});
    s.open();
    QVector<QVariant> row;
    std::optional<Dados> d;
    if (s.fetch(row)) {
        d = Dados{};
        d->txid = row[0].toString();
        d->valor = row[1].isNull() ? Money() : row[1].value<Money>();
        d->entradaN = row[2].toLongLong();
        d->placa = row[3].toString();
        d->nomeLote = row[4].toString().trimmed();
        d->pendente = row[5].toInt() == 1;
    }
    s.closeCursor();
    return d;
}

QByteArray Vigia::codigoEstatico(qint64 codigo) const {
    const std::optional<Dados> d = dados(codigo);
    if (!d)
        return {};
    const pix::Cobranca c{m_recebedor.chave, m_recebedor.nome, m_recebedor.cidade, d->valor, d->entradaN};
    return pix::payload(c, referenciaEstatica(d->txid));
}

void Vigia::acompanha(qint64 codigo) {
    inicia(codigo, false);
}

void Vigia::inicia(qint64 codigo, bool retomada) {
    if (acompanhando(codigo))
        return;
    const std::optional<Dados> d = dados(codigo);
    if (!d || !d->pendente || !txidValido(d->txid)) {
        emit aviso(codigo,
                   QStringLiteral("O recebimento %1 não tem uma cobrança PIX a acompanhar.").arg(codigo));
        return;
    }
    auto a = std::make_unique<Acompanhamento>();
    a->d = *d;
    a->retomada = retomada;
    a->desde.start();
    a->relogio = new QTimer(this);
    a->relogio->setSingleShot(true);
    connect(a->relogio, &QTimer::timeout, this, [this, codigo] { pergunta(codigo); });
    m_cobrancas[codigo] = std::move(a);
    cria(codigo);
}

void Vigia::cria(qint64 codigo) {
    Acompanhamento& a = *m_cobrancas.at(codigo);
    if (a.retomada) {
        // The charge may be there already (its answer lost): asked for first, made only when missing.
        m_cliente.consultaCobranca(a.d.txid, this, [this, codigo](const Resultado& r) {
            const auto it = m_cobrancas.find(codigo);
            if (it == m_cobrancas.end())
                return;
            if (r.falha == Falha::NaoEncontrada) {
                it->second->retomada = false;
                cria(codigo);
                return;
            }
            if (!r.ok()) {
                const QByteArray estatico = codigoEstatico(codigo);
                termina(codigo);
                emit semInstituicao(codigo, estatico, r.mensagem);
                return;
            }
            it->second->criada = true;
            if (r.cobranca.situacao == Situacao::Ativa && !r.cobranca.pixCopiaECola.isEmpty())
                emit codigoPronto(codigo, r.cobranca.pixCopiaECola);
            respondeu(codigo, r);
        });
        return;
    }
    const QString nome = a.d.nomeLote.isEmpty() ? m_recebedor.nome : a.d.nomeLote;
    Pedido p{a.d.valor, m_recebedor.chave,
             QStringLiteral("%1, entrada %2, %3").arg(nome).arg(a.d.entradaN).arg(textoPlaca(a.d.placa)),
             m_cliente.configuracao().validade};
    m_cliente.criaCobranca(a.d.txid, p, this, [this, codigo](const Resultado& r) {
        const auto it = m_cobrancas.find(codigo);
        if (it == m_cobrancas.end())
            return;
        if (r.falha == Falha::Rejeitada && r.http == 400) {
            // The txid is taken: by this very charge, whose first answer was lost.
            it->second->retomada = true;
            cria(codigo);
            return;
        }
        if (!r.ok() || r.cobranca.pixCopiaECola.isEmpty()) {
            const QByteArray estatico = codigoEstatico(codigo);
            termina(codigo);
            emit semInstituicao(codigo, estatico,
                                r.ok() ? QStringLiteral("A instituição não mandou o código da cobrança.")
                                       : r.mensagem);
            return;
        }
        it->second->criada = true;
        emit codigoPronto(codigo, r.cobranca.pixCopiaECola);
        proxima(codigo);
    });
}

void Vigia::proxima(qint64 codigo) {
    const auto it = m_cobrancas.find(codigo);
    if (it != m_cobrancas.end())
        it->second->relogio->start(m_cliente.configuracao().intervaloMs);
}

void Vigia::pergunta(qint64 codigo) {
    const auto it = m_cobrancas.find(codigo);
    if (it == m_cobrancas.end())
        return;
    m_cliente.consultaCobranca(it->second->d.txid, this,
                               [this, codigo](const Resultado& r) { respondeu(codigo, r); });
}

void Vigia::respondeu(qint64 codigo, const Resultado& r) {
    const auto it = m_cobrancas.find(codigo);
    if (it == m_cobrancas.end())
        return;
    Acompanhamento& a = *it->second;
    if (r.falha == Falha::NaoEncontrada) {
        termina(codigo);
        emit encerrada(codigo,
                       QStringLiteral("A instituição não tem mais a cobrança PIX; nada foi pago a ela."));
        return;
    }
    if (!r.ok()) {
        if (a.desde.elapsed() > qint64(m_cliente.configuracao().validade) * 1000 + kFolgaSemRespostaMs) {
            termina(codigo);
            emit encerrada(codigo,
                           QStringLiteral("A instituição não respondeu durante toda a validade da cobrança "
                                          "PIX. Confira depois em Conferir PIX."));
            return;
        }
        emit aviso(codigo,
                   QStringLiteral("Sem resposta sobre o PIX: %1 A consulta continua.").arg(r.mensagem));
        proxima(codigo);
        return;
    }
    const Cobranca& c = r.cobranca;
    if (c.situacao == Situacao::Concluida) {
        const Money devido = a.d.valor;
        termina(codigo);
        if (c.pago() != devido || c.valor != devido) {
            emit outroValor(codigo, c.pago(), devido);
            return;
        }
        const QString e2e = c.pix.first().endToEndId;
        confirma(codigo, e2e, devido, [this, codigo, e2e, devido](bool ok, const QString& erro) {
            if (ok)
                emit confirmado(codigo, e2e, devido);
            else
                emit aviso(codigo, erro);
        });
        return;
    }
    const QDateTime agora = r.horaInstituicao.isValid() ? r.horaInstituicao : QDateTime::currentDateTimeUtc();
    if (c.encerrada(agora)) {
        termina(codigo);
        emit encerrada(codigo, c.situacao == Situacao::Ativa
                                   ? QStringLiteral("A cobrança PIX expirou sem pagamento.")
                                   : QStringLiteral("A cobrança PIX foi removida e não recebeu pagamento."));
        return;
    }
    proxima(codigo);
}

void Vigia::termina(qint64 codigo) {
    const auto it = m_cobrancas.find(codigo);
    if (it == m_cobrancas.end())
        return;
    // The callbacks in flight find no watch and stop; the timer goes with it.
    QTimer* relogio = it->second->relogio;
    m_cobrancas.erase(it);
    relogio->stop();
    relogio->disconnect();
    relogio->deleteLater();
}

void Vigia::confirma(qint64 codigo, const QString& e2e, Money valor,
                     std::function<void(bool, QString)> depois) {
    // Another command is writing (a question of it open): its commit must not take this write along.
    if (m_servicos.emComando()) {
        QTimer::singleShot(100, this, [=, this] { confirma(codigo, e2e, valor, depois); });
        return;
    }
    bool gravou = false;
    try {
        m_servicos.comando([&] {
            data::Statement& s = m_servicos.modulo().db().statement(QStringLiteral(
                "UPDATE TBRECEBIMENTOS SET ENDTOENDID = ?, DATACONFIRMACAO = ? WHERE CODIGO = ? AND "
                "ENDTOENDID IS NULL AND FORMA = 'P' AND VALOR = ?"));
            s.bind({e2e, Clock::now(), codigo, QVariant::fromValue(valor)});
            gravou = s.execute() == 1;
        });
    } catch (const data::DbError& e) {
        depois(false, e.duplicateKey()
                          ? QStringLiteral("O PIX %1 já confirmou outro recebimento; o recebimento %2 "
                                           "não foi marcado como pago.")
                                .arg(e2e)
                                .arg(codigo)
                          : e.message());
        return;
    } catch (const Error& e) {
        depois(false, e.message());
        return;
    }
    if (!gravou)
        depois(false, QStringLiteral(
                          "O recebimento %1 mudou (forma, valor ou já confirmado) e não foi marcado com o "
                          "PIX %2.")
                          .arg(codigo)
                          .arg(e2e));
    else
        depois(true, {});
}

void Vigia::desiste(qint64 codigo) {
    const std::optional<Dados> d = dados(codigo);
    termina(codigo);
    if (!d || d->txid.isEmpty()) {
        emit removida(codigo, {});
        return;
    }
    const QString txid = d->txid;
    const Money devido = d->valor;
    m_cliente.removeCobranca(txid, this, [this, codigo, txid, devido](const Resultado& r) {
        if (r.ok() || r.falha == Falha::NaoEncontrada) {
            emit removida(codigo, {});
            return;
        }
        // Refused: perhaps paid a moment ago. Asked once more before the attendant takes cash.
        m_cliente.consultaCobranca(
            txid, this, [this, codigo, devido, motivo = r.mensagem](const Resultado& c) {
                if (c.ok() && c.cobranca.situacao == Situacao::Concluida) {
                    if (c.cobranca.pago() == devido && c.cobranca.valor == devido) {
                        const QString e2e = c.cobranca.pix.first().endToEndId;
                        confirma(codigo, e2e, devido,
                                 [this, codigo, e2e, devido](bool ok, const QString& erro) {
                                     if (ok)
                                         emit confirmado(codigo, e2e, devido);
                                     else
                                         emit aviso(codigo, erro);
                                 });
                    } else {
                        emit outroValor(codigo, c.cobranca.pago(), devido);
                    }
                    return;
                }
                emit removida(
                    codigo,
                    QStringLiteral("A instituição não confirmou o cancelamento da cobrança PIX (%1). Se "
                                   "o cliente ainda pagar, o pagamento aparece em Conferir PIX.")
                        .arg(motivo));
            });
    });
}

void Vigia::retomaPendentes() {
    data::Statement& s = m_servicos.modulo().db().statement(
        QStringLiteral("SELECT CODIGO, TXID FROM TBRECEBIMENTOS WHERE FORMA = 'P' AND TXID IS NOT NULL AND "
                       "ENDTOENDID IS NULL AND FECHADO IS NULL ORDER BY CODIGO"));
    s.bind({});
    s.open();
    QVector<QVariant> row;
    QVector<qint64> codigos;
    const QDateTime agora = Clock::now();
    while (s.fetch(row)) {
        const QDateTime feito = momentoDoTxid(row[1].toString());
        if (feito.isValid() && feito.secsTo(agora) < m_cliente.configuracao().validade)
            codigos << row[0].toLongLong();
    }
    s.closeCursor();
    for (const qint64 codigo : codigos)
        inicia(codigo, true);
}

void Vigia::confere(const QDate& dia) {
    // The day's moments as the institution counts them: local midnight to local midnight.
    const QDateTime inicio(dia, QTime(0, 0), Qt::LocalTime);
    const QDateTime fim(dia.addDays(1), QTime(0, 0), Qt::LocalTime);
    m_cliente.consultaPix(inicio, fim, this, [this](const Resultado& r) {
        if (!r.ok()) {
            emit conferido(0, {r.mensagem});
            return;
        }
        auto c = std::make_shared<Conferencia>();
        for (const Pagamento& p : r.pix)
            if (!p.txid.isEmpty())
                c->pendentes << p;
        confereProximo(c);
    });
}

void Vigia::confereProximo(std::shared_ptr<Conferencia> c) {
    if (c->pendentes.isEmpty()) {
        emit conferido(c->confirmados, c->avisos);
        return;
    }
    const Pagamento p = c->pendentes.takeFirst();
    // A static code's reference is the start of the txid stored; a charge's is all of it.
    const bool referencia = p.txid.size() == kReferenciaMax;
    data::Statement& s = m_servicos.modulo().db().statement(
        QStringLiteral(
            "SELECT FIRST 1 CODIGO, VALOR FROM TBRECEBIMENTOS WHERE FORMA = 'P' AND ENDTOENDID IS NULL "
            "AND FECHADO IS NULL AND TXID %1 ? ORDER BY CODIGO")
            .arg(referencia ? QStringLiteral("STARTING WITH") : QStringLiteral("=")));
    s.bind({p.txid});
    s.open();
    QVector<QVariant> row;
    const bool achou = s.fetch(row);
    s.closeCursor();
    if (!achou) {
        confereProximo(c);
        return;
    }
    const qint64 codigo = row[0].toLongLong();
    const Money valor = row[1].value<Money>();
    if (valor != p.valor) {
        c->avisos << QStringLiteral(
                         "O recebimento %1 é de %2, mas o PIX %3 trouxe %4: não foi marcado como pago.")
                         .arg(codigo)
                         .arg(fmt::currency(valor), p.endToEndId, fmt::currency(p.valor));
        confereProximo(c);
        return;
    }
    termina(codigo);
    confirma(codigo, p.endToEndId, valor, [this, codigo, p, valor, c](bool ok, const QString& erro) {
        if (ok) {
            ++c->confirmados;
            emit confirmado(codigo, p.endToEndId, valor);
        } else {
            c->avisos << erro;
        }
        confereProximo(c);
    });
}

} // namespace tarvona::pixapi
