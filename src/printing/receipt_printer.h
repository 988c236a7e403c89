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
    explicit ReceiptPrinter(CodePage codePage = CodePage::Windows1252) : m_codePage(codePage) {}

    Printer& impressora() { return m_impressora; }
    const Printer& impressora() const { return m_impressora; }

    CodePage codePage() const { return m_codePage; }
    void setCodePage(CodePage cp) { m_codePage = cp; }

    // One line: the "#" code notation expanded, the rest in the code page.
    void imprimeLinha(const QString& text);
    // (Re)activates the printer and prints the header; flag "N" leaves out the entry-number line.
    void imprimeCabecalho(const QString& flag, const CabecalhoDados& dados, qint64 entradaN);
    // Ten blank lines to feed the paper, then deactivates the printer.
    void finalizaCupom();

private:
    Printer m_impressora;
    CodePage m_codePage;
};

} // namespace tarvona
