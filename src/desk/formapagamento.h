#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;

namespace tarvona {
class Servicos;
namespace pixapi {
class Vigia;
}
namespace data {
class Table;
}
} // namespace tarvona

namespace tarvona::desk {

// How a private customer paid the ticket just closed: Dinheiro unless the attendant presses kTecla
// in the cash box, which switches the receipt between Dinheiro and PIX. The mark is stored with the
// receipt (TBRECEBIMENTOS.FORMA: 'P' for PIX, empty for Dinheiro) and shown beside the change.
// With the institution's charge on (Servicos::vigiaPix), switching to PIX stores a new txid with the
// mark and asks for the charge, whose code takes the QR code's place; what the institution says is
// shown in the mark's place until the next one (paid, another amount, expired, not reached: the static
// code, "PIX não confirmado"). Switching back to Dinheiro gives the charge up; a confirmed PIX stays.
class FormaPagamento : public QObject {
    Q_OBJECT
public:
    static constexpr int kTecla = Qt::Key_Asterisk; // '*' on any keypad; the cash box takes no letters

    FormaPagamento(Servicos& servicos, data::Table& servico, QLineEdit* caixa, QLabel* rotulo, QLabel* qr);
    ~FormaPagamento() override;

    // Shows the current ticket's mark, or hides it when the ticket has none to mark.
    void mostra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The current ticket's open private receipt, or 0 when it has none (not closed, agreement,
    // prepaid, or its cash already closed).
    qint64 recebimento() const;
    void alterna();
    void ligaVigia();
    void diz(qint64 codigo, const QString& texto);

    Servicos& m_servicos;
    data::Table& m_servico;
    QLineEdit* m_caixa;
    QLabel* m_rotulo;
    QLabel* m_qr;
    QString m_situacao; // what the institution said last; shown until the next closing
    qint64 m_codigoSituacao = 0;
    QPointer<pixapi::Vigia> m_vigia;
};

// The mark of the ticket just closed, shown by the cash box's FormaPagamento. Without a window
// manager the window may not be active when the closing hands the focus to the box, and the focus-in
// that shows it otherwise comes only later.
void mostraFormaPagamento(QLineEdit* caixa);

// The words the desk shows for a receipt's FORMA.
QString nomeForma(const QVariant& forma);

} // namespace tarvona::desk
