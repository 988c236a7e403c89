#pragma once

#include <QByteArray>
#include <QImage>

class QLabel;

namespace tarvona {
class Servicos;
namespace data {
class Table;
}
} // namespace tarvona

namespace tarvona::desk {

// `dados` as a QR code (error correction M), `escala` pixels per module, with the four-module quiet
// zone; a null image when the data does not fit a symbol.
QImage imagemQrCode(const QByteArray& dados, int escala = 2);

// The charge's QR code in `rotulo`, shown; an empty payload hides it.
void mostraQrPix(QLabel* rotulo, const QByteArray& payload);

// The PIX payload of the current ticket when it is a private customer's, closed, with a total to pay;
// empty otherwise or when PIX is not set up.
QByteArray payloadDoTicket(const Servicos& servicos, const data::Table& servico);

} // namespace tarvona::desk
