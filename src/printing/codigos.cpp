#include "printing/codigos.h"

namespace tarvona {

namespace {

const QByteArray kCentro("\x1b"
                         "a\x01",
                         3); // ESC a 1
const QByteArray kEsquerda("\x1b"
                           "a\x00",
                           3); // ESC a 0

// GS ( k pL pH cn fn parameters, with cn = 49 (QR code).
QByteArray funcaoQr(char fn, const QByteArray& parametros) {
    const int n = int(parametros.size()) + 2;
    QByteArray c("\x1d(k", 3);
    c += char(n & 0xff);
    c += char(n >> 8);
    c += '1';
    c += fn;
    return c + parametros;
}

} // namespace

QByteArray comandoQrCode(const QByteArray& dados, int modulo) {
    // pL pH count the data plus cn, fn and m; a model 2 symbol holds far less than the command's bound.
    if (dados.isEmpty() || dados.size() > 7089)
        return {};
    QByteArray c = kCentro;
    c += funcaoQr('A', QByteArray("2\x00", 2));      // model 2
    c += funcaoQr('C', QByteArray(1, char(modulo))); // module size
    c += funcaoQr('E', QByteArray(1, '1'));          // error correction M
    c += funcaoQr('P', QByteArray(1, '0') + dados);  // store
    c += funcaoQr('Q', QByteArray(1, '0'));          // print
    c += '\n';
    return c + kEsquerda;
}

QByteArray comandoCodigoBarras(const QByteArray& dados) {
    const QByteArray conteudo = "{B" + dados;
    if (dados.isEmpty() || conteudo.size() > 255)
        return {};
    QByteArray c = kCentro;
    c += QByteArray("\x1dH\x02", 3); // digits below the bars
    c += QByteArray("\x1dh\x50", 3); // 80 dots high
    c += QByteArray("\x1dw\x02", 3); // module width 2
    c += QByteArray("\x1dk\x49", 3); // CODE128
    c += char(conteudo.size());
    c += conteudo;
    c += '\n';
    return c + kEsquerda;
}

} // namespace tarvona
