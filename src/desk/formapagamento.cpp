#include "desk/formapagamento.h"

#include "core/formats.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "data/table.h"
#include "desk/qrpix.h"
#include "pixapi/vigia.h"
#include "services/servicos.h"
#include "ui/guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace tarvona::desk {

QString nomeForma(const QVariant& forma) {
    return forma.toString() == data::codigo::kPix ? QStringLiteral("PIX") : QStringLiteral("Dinheiro");
}

FormaPagamento::FormaPagamento(Servicos& servicos, data::Table& servico, QLineEdit* caixa, QLabel* rotulo,
                               QLabel* qr)
    : QObject(caixa), m_servicos(servicos), m_servico(servico), m_caixa(caixa), m_rotulo(rotulo), m_qr(qr) {
    m_rotulo->hide();
    qApp->installEventFilter(this);
}

void FormaPagamento::diz(qint64 codigo, const QString& texto) {
    m_situacao = texto;
    m_codigoSituacao = codigo;
    m_rotulo->setText(texto);
    m_rotulo->show();
}

// Followed from the first use: the watch may be set up after the desk.
void FormaPagamento::ligaVigia() {
    pixapi::Vigia* v = m_servicos.vigiaPix();
    if (v == m_vigia)
        return;
    if (m_vigia)
        disconnect(m_vigia, nullptr, this, nullptr);
    m_vigia = v;
    if (!v)
        return;
    const auto entrada = [this](qint64 codigo) {
        return m_servicos.modulo()
            .db()
            .scalar(QStringLiteral("SELECT ENTRADAN FROM TBRECEBIMENTOS WHERE CODIGO = ?"), {codigo})
            .toLongLong();
    };
    connect(v, &pixapi::Vigia::codigoPronto, this, [this, entrada](qint64 codigo, const QString& copia) {
        mostraQrPix(m_qr, copia.toLatin1());
        diz(codigo,
            QStringLiteral("PIX da entrada %1: aguardando o pagamento  (* cancela)").arg(entrada(codigo)));
    });
    connect(v, &pixapi::Vigia::semInstituicao, this,
            [this, entrada](qint64 codigo, const QByteArray& estatico, const QString& motivo) {
                mostraQrPix(m_qr, estatico);
                diz(codigo,
                    QStringLiteral("PIX não confirmado (entrada %1): %2 Código estático na tela; confira em "
                                   "Conferir PIX, no Caixa.")
                        .arg(entrada(codigo))
                        .arg(motivo));
            });
    connect(v, &pixapi::Vigia::confirmado, this,
            [this, entrada](qint64 codigo, const QString& e2e, Money valor) {
                mostraQrPix(m_qr, {});
                diz(codigo, QStringLiteral("PIX recebido: %1 (entrada %2, id %3). O carro pode sair.")
                                .arg(fmt::currency(valor))
                                .arg(entrada(codigo))
                                .arg(e2e));
            });
    connect(v, &pixapi::Vigia::outroValor, this, [this, entrada](qint64 codigo, Money pago, Money devido) {
        mostraQrPix(m_qr, {});
        diz(codigo,
            QStringLiteral("PIX da entrada %1 pago com outro valor: %2 de %3. Não foi dado como pago.")
                .arg(entrada(codigo))
                .arg(fmt::currency(pago), fmt::currency(devido)));
    });
    connect(v, &pixapi::Vigia::encerrada, this, [this, entrada](qint64 codigo, const QString& motivo) {
        mostraQrPix(m_qr, {});
        diz(codigo,
            QStringLiteral("%1 (entrada %2) Receba em dinheiro (*) ou faça nova cobrança (* duas vezes).")
                .arg(motivo)
                .arg(entrada(codigo)));
    });
    connect(v, &pixapi::Vigia::removida, this, [this](qint64 codigo, const QString& aviso) {
        mostraQrPix(m_qr, {});
        diz(codigo, aviso.isEmpty() ? QStringLiteral("Cobrança PIX cancelada: pago em dinheiro.") : aviso);
    });
    connect(v, &pixapi::Vigia::aviso, this,
            [this](qint64 codigo, const QString& texto) { diz(codigo, texto); });
}

void mostraFormaPagamento(QLineEdit* caixa) {
    // Found through the parent link the constructor sets; a box without such a child is left
    // alone.
    if (auto* f = caixa->findChild<FormaPagamento*>(QString(), Qt::FindDirectChildrenOnly))
        ui::guarded([f] { f->mostra(); });
}

FormaPagamento::~FormaPagamento() {
    qApp->removeEventFilter(this);
}

bool FormaPagamento::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_caixa)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        ui::guarded([this] { mostra(); });
        break;
    case QEvent::FocusOut:
        // A message box taking the front leaves the ticket in the cash box; what the institution said
        // stays.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && m_situacao.isEmpty())
            m_rotulo->hide();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == kTecla) {
            ui::guarded([this] { alterna(); });
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

qint64 FormaPagamento::recebimento() const {
    if (!m_servico.active() || m_servico.isEmpty() ||
        m_servico.text(data::col::TIPO) != data::codigo::kParticular ||
        m_servico.isNull(data::col::DATASAIDA))
        return 0;
    return m_servicos.modulo()
        .db()
        .scalar(QStringLiteral("SELECT MAX(CODIGO) FROM TBRECEBIMENTOS WHERE ENTRADAN = ? AND NATUREZA = "
                               "'Particular' AND FECHADO IS NULL"),
                {m_servico.value(data::col::ENTRADAN)})
        .toLongLong();
}

void FormaPagamento::mostra() {
    ligaVigia();
    // Another ticket closed: what was said of the earlier one's PIX gives way.
    if (!m_situacao.isEmpty() && recebimento() != m_codigoSituacao) {
        m_situacao.clear();
        mostraQrPix(m_qr, {});
    }
    if (!m_situacao.isEmpty()) {
        m_rotulo->setText(m_situacao);
        m_rotulo->show();
        return;
    }
    m_rotulo->hide();
    const qint64 codigo = recebimento();
    if (codigo == 0)
        return;
    const QVariant forma = m_servicos.modulo().db().scalar(
        QStringLiteral("SELECT FORMA FROM TBRECEBIMENTOS WHERE CODIGO = ?"), {codigo});
    m_rotulo->setText(QStringLiteral("Pago em: %1  (* muda)").arg(nomeForma(forma)));
    m_rotulo->show();
}

void FormaPagamento::alterna() {
    const qint64 codigo = recebimento();
    if (codigo == 0)
        ui::refuse(
            QStringLiteral("A forma de pagamento é marcada no caixa, logo após o fechamento de um cliente "
                           "particular, enquanto o caixa do dia não foi fechado."),
            QStringLiteral("Forma de pagamento"));
    ligaVigia();
    pixapi::Vigia* v = m_servicos.vigiaPix();
    QVector<QVariant> atual;
    {
        data::Statement& s = m_servicos.modulo().db().statement(
            QStringLiteral("SELECT FORMA, ENDTOENDID, TXID FROM TBRECEBIMENTOS WHERE CODIGO = ?"));
        s.bind({codigo});
        s.open();
        s.fetch(atual);
        s.closeCursor();
    }
    if (!atual.value(1).isNull())
        ui::refuse(QStringLiteral("O PIX deste recebimento já foi confirmado pela instituição: a forma de "
                                  "pagamento não muda mais."),
                   QStringLiteral("Forma de pagamento"));
    const bool paraPix = atual.value(0).toString() != QLatin1String("P");
    // The txid goes with the mark, in the same commit, before the institution is asked.
    const QString txid = paraPix && v ? v->txidPara(codigo, m_servicos.agora()) : QString();
    m_servicos.comando([&] {
        data::Statement& s = m_servicos.modulo().db().statement(QStringLiteral(
            // A correction: the cash tendered no longer stands for what was taken.
            "UPDATE TBRECEBIMENTOS SET FORMA = ?, TXID = COALESCE(?, TXID), RECEBIDO = NULL WHERE CODIGO = ? "
            "AND "
            "FECHADO IS NULL AND ENDTOENDID IS NULL"));
        s.bind({paraPix ? QVariant(QStringLiteral("P")) : QVariant(),
                txid.isEmpty() ? QVariant() : QVariant(txid), codigo});
        // The cash closed on another desk meanwhile: the receipt is counted already.
        if (s.execute() != 1)
            throw Error(QStringLiteral(
                "O caixa deste recebimento já foi fechado: a forma de pagamento não muda mais."));
    });
    m_situacao.clear();
    if (v && paraPix) {
        diz(codigo, QStringLiteral("PIX: pedindo a cobrança à instituição…  (* cancela)"));
        v->acompanha(codigo);
        return;
    }
    if (v && !paraPix && !atual.value(2).isNull()) {
        diz(codigo, QStringLiteral("Cancelando a cobrança PIX…"));
        v->desiste(codigo);
        return;
    }
    mostra();
}

} // namespace tarvona::desk
