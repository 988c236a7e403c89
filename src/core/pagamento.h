#pragma once

#include "core/money.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How a payment at the desk is taken, before its commit: the method, and for cash the amount tendered.
namespace tarvona::pagamento {

enum class Metodo { Dinheiro, Pix };

// TBRECEBIMENTOS.FORMA: 'P' for PIX; NULL for cash, as every receipt written before it.
inline constexpr char kFormaPix = 'P';

// "Dinheiro" or "PIX", as the desk and the receipt say it.
QString nome(Metodo metodo);

struct Pagamento {
    Metodo metodo = Metodo::Dinheiro;
    Money devido;
    Money recebido; // cash tendered; for PIX, the amount due
    Money troco() const { return recebido - devido; }
};

// The cash typed into the box: empty stands for the amount due exactly; otherwise a money value
// ("50", "50,00", "1.234,56") not below the amount due. Nothing when it is not, with `erro` naming
// the field, what was typed and what is accepted.
std::optional<Money> recebidoDigitado(const QString& texto, Money devido, QString* erro = nullptr);

// The receipt's lines saying how it was paid: the method; for cash, the amount received and the change.
QStringList linhasCupom(const Pagamento& pagamento);

// A payment at the desk just committed, as the PIX step needs it to make its charge.
struct PixPedido {
    qint64 recebimento = 0; // TBRECEBIMENTOS.CODIGO
    qint64 entradaN = 0;
    QString placa;
    Money valor;
};

// Where "PIX chosen" happens, after the commit: the step shows the code and calls `imprime` once,
// with the code the receipt carries and whether the payment is confirmed. The default step
// (`pixEstatico`) calls it at once with the static code; a step that makes a charge through the
// institution calls it when the institution answers (or falls back to the static code).
struct ResultadoPix {
    QByteArray codigo;       // the "copia e cola" text; empty: no code to print
    bool confirmado = false; // the institution said paid
};
using EtapaPix =
    std::function<void(const PixPedido& pedido, std::function<void(const ResultadoPix&)> imprime)>;

} // namespace tarvona::pagamento
