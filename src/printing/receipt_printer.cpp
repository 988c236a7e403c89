#include "printing/receipt_printer.h"

namespace tarvona {

void ReceiptPrinter::imprimeLinha(const QString& text) {
    m_impressora.enviaComando(expandeCodigos(text, m_codePage));
}

void ReceiptPrinter::imprimeCabecalho(const QString& flag, const CabecalhoDados& dados, qint64 entradaN) {
    // A receipt cut short by an error left the printer active.
    m_impressora.desativar();
    m_impressora.ativar();
    for (const QString& linha : linhasCabecalho(flag, dados, entradaN))
        imprimeLinha(linha);
}

void ReceiptPrinter::finalizaCupom() {
    for (int i = 0; i < 10; ++i)
        imprimeLinha(QStringLiteral(" "));
    m_impressora.desativar();
}

} // namespace tarvona
