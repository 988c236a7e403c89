#pragma once

#include "core/codepage.h"
#include "printing/lines.h"
#include "printing/printer.h"
#include "printing/printer_error.h"

#include <QString>

namespace tarvona {

// The line operations every receipt prints through. Each throws PrinterError when the printer fails;
// the receipt stops there and the next imprimeCabecalho() starts cleanly.
class ReceiptPrinter {
public:
    // Paper cut at the end of a receipt (GS V): none, full or partial.
    enum class Corte { Nenhum, Total, Parcial };

    explicit ReceiptPrinter(CodePage codePage = CodePage::Windows1252) : m_codePage(codePage) {}

    Printer& impressora() { return m_impressora; }
    const Printer& impressora() const { return m_impressora; }

    CodePage codePage() const { return m_codePage; }
    void setCodePage(CodePage cp) { m_codePage = cp; }

    Corte corte() const { return m_corte; }
    void setCorte(Corte corte) { m_corte = corte; }

    // The printer settings of tarv.ini as typed: the character set of the text ("1252", "850",
    // "860"), the character table to select after the reset (0 to 255) and the paper cut ("Total",
    // "Parcial"). Empty texts keep each one off. A value that is not understood makes every receipt
    // refuse with a message that names it, rather than print garbled or uncut; returns that message.
    QString configura(const QString& paginaCodigo, const QString& tabelaCodigo, const QString& corte);

    // One line: the "#" code notation expanded, the rest in the code page.
    void imprimeLinha(const QString& text);
    // (Re)activates the printer and prints the header; flag "N" leaves out the entry-number line.
    void imprimeCabecalho(const QString& flag, const CabecalhoDados& dados, qint64 entradaN);
    // The charge's QR code (a PIX payload) and the entry number's barcode, centred on their own lines;
    // nothing for empty data.
    void imprimeQrCode(const QByteArray& dados);
    void imprimeCodigoBarras(const QByteArray& dados);
    // Ten blank lines to feed the paper, the paper cut when set, then deactivates the printer once it
    // has taken the whole receipt.
    void finalizaCupom();

private:
    Printer m_impressora;
    CodePage m_codePage;
    Corte m_corte = Corte::Nenhum;
};

} // namespace tarvona
