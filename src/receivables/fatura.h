#pragma once

#include "receivables/cobranca.h"

#include <QStringList>

namespace tarvona::receivables {

// The total texts as the window shows them: "R$" and "%8f"; unpaid and paid are empty when zero.
struct TextosTotais {
    QString total, naoPago, pago;
};
TextosTotais textos(const Totais& t);

// A client's statement, or in payment mode the payment receipt, between the header and the paper
// feed. The totals printed are the texts on screen.
struct Fatura {
    QDate de, ate;
    Cliente cliente;
    QVector<Cobranca> cobrancas;
    TextosTotais totais;
    bool pagamento = false;
};
QStringList linhasFatura(const Fatura& f);

} // namespace tarvona::receivables
