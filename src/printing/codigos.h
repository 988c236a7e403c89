#pragma once

#include <QByteArray>

namespace tarvona {

// ESC/POS commands for codes printed as images, sent raw (never broken into 48-byte lines).

// A QR code, model 2, error correction M, `modulo` dots per module, centred: GS ( k functions 165,
// 167, 169, 180 (store) and 181 (print). Empty when `dados` is empty or too long for one store.
QByteArray comandoQrCode(const QByteArray& dados, int modulo = 5);

// A CODE128 barcode (GS k, system 73, code set B) with its digits printed below it, centred.
// Empty when `dados` is empty or longer than the command allows.
QByteArray comandoCodigoBarras(const QByteArray& dados);

} // namespace tarvona
