#pragma once

#include <QString>

#include <optional>

namespace tarvona {

// Workstation settings of tarv.ini (sections Impressora and Vornex), read once at start.
struct Estacao {
    QString Porta;
    QString PaginaCodigo, TabelaCodigo, Corte; // printer's character set, ESC t table, paper cut; empty: off
    QString CaixaVornexNome, CaixaVornexDrive, CaixaVornexCaminho, CaixaVornexLoja, CaixaVornexTerminal;
    // Delivery of the export: smbclient credentials file (path only), a local folder instead of the
    // share, the share's port, and the bound in seconds on each network step.
    QString CaixaVornexCredenciais, CaixaVornexPasta, CaixaVornexPorta, CaixaVornexLimite;
    // Codes on the receipts ("S" prints them; empty or "N" leaves them out): the entry number as a
    // barcode on the entry receipt, the PIX charge as a QR code on a private customer's payment receipt.
    QString CodigoBarras, QrPix;
    // Receiver of PIX payments (section Pix): key, name and city as the payer's bank shows them.
    QString PixChave, PixNome, PixCidade;
};

// What is wrong with the code and PIX settings, in Portuguese; empty when they are sound. A receipt
// code switched on needs its data: the QR code a valid key, a name and a city.
QString erroCodigos(const Estacao& estacao);
// What is wrong with the PIX receiver (key by its kind, name, city); empty when sound.
QString erroPix(const Estacao& estacao, QString Estacao::** campo = nullptr);
// Whether a code setting is on: "S"/"Sim"/"1"; off when empty, "N"/"Não"/"0".
std::optional<bool> ligado(const QString& valor);

// The settings of a tarv.ini, missing ones empty.
Estacao leEstacao(const QString& iniPath);
// Writes the parameters page's six keys (Porta and the five Vornex ones) in order, then the code and
// PIX keys that changed, every other line of the file kept; throws Error naming the file, and the keys
// after a failing one are not written.
void gravaEstacao(const QString& iniPath, const Estacao& estacao);

} // namespace tarvona
