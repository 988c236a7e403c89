#include "desk/formapagamento.h"

#include "data/codigos.h"
#include "data/colunas.h"
#include "data/table.h"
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

FormaPagamento::FormaPagamento(Servicos& servicos, data::Table& servico, QLineEdit* caixa, QLabel* rotulo)
    : QObject(caixa), m_servicos(servicos), m_servico(servico), m_caixa(caixa), m_rotulo(rotulo) {
    m_rotulo->hide();
    qApp->installEventFilter(this);
}

void mostraFormaPagamento(QLineEdit* caixa) {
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
        // A message box taking the front leaves the ticket in the cash box.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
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
    m_servicos.comando([&] {
        data::Statement& s = m_servicos.modulo().db().statement(
            // A correction: the cash tendered no longer stands for what was taken.
            QStringLiteral("UPDATE TBRECEBIMENTOS SET FORMA = CASE WHEN FORMA = 'P' THEN NULL ELSE 'P' END, "
                           "RECEBIDO = NULL WHERE CODIGO = ? AND FECHADO IS NULL"));
        s.bind({codigo});
        // The cash closed on another desk meanwhile: the receipt is counted already.
        if (s.execute() != 1)
            throw Error(QStringLiteral(
                "O caixa deste recebimento já foi fechado: a forma de pagamento não muda mais."));
    });
    mostra();
}

} // namespace tarvona::desk
