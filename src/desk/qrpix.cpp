#include "desk/qrpix.h"

#include "core/money.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "data/table.h"
#include "services/servicos.h"

#include <QLabel>
#include <QPixmap>

#include <qrencode.h>

#include <algorithm>

namespace tarvona::desk {

QImage imagemQrCode(const QByteArray& dados, int escala) {
    if (dados.isEmpty())
        return {};
    QRcode* qr = QRcode_encodeData(
        int(dados.size()), reinterpret_cast<const unsigned char*>(dados.constData()), 0, QR_ECLEVEL_M);
    if (!qr)
        return {};
    constexpr int kMargem = 4;
    // The margin counts on both sides: a symbol 33 modules wide at scale 2 gives (33 + 8) * 2 = 82
    // pixels.
    const int lado = (qr->width + 2 * kMargem) * escala;
    QImage img(lado, lado, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                for (int dy = 0; dy < escala; ++dy)
                    std::fill_n(img.scanLine((y + kMargem) * escala + dy) + (x + kMargem) * escala, escala,
                                uchar(0));
    QRcode_free(qr);
    return img;
}

void mostraQrPix(QLabel* rotulo, const QByteArray& payload) {
    const QImage img = imagemQrCode(payload);
    if (img.isNull()) {
        rotulo->clear();
        rotulo->hide();
        return;
    }
    rotulo->setPixmap(QPixmap::fromImage(img));
    rotulo->setToolTip(QStringLiteral("PIX: aponte a câmera do celular para pagar."));
    rotulo->show();
}

QByteArray payloadDoTicket(const Servicos& servicos, const data::Table& servico) {
    if (!servico.active() || servico.isEmpty() ||
        servico.text(data::col::TIPO) != data::codigo::kParticular || servico.isNull(data::col::DATASAIDA) ||
        servico.isNull(data::col::TOTAL))
        return {};
    const Money total = servico.value(data::col::TOTAL).value<Money>();
    if (total <= Money())
        return {};
    return servicos.payloadPix(servico.integer(data::col::ENTRADAN), total);
}

} // namespace tarvona::desk
