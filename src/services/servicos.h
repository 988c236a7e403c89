#pragma once

#include "core/money.h"
#include "core/pagamento.h"
#include "data/modulo.h"
#include "printing/receipt_printer.h"
#include "services/estacao.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace tarvona {
namespace pixapi {
class Vigia;
}

// The refusal of a command while the desk holds an unsaved ticket.
inline const QString kGravarOuCancelar =
    QStringLiteral("Você precisa Gravar ou Cancelar o registro atual,\rantes de realizar esta operação.");

// What every window reaches the rest of the program through: the data module and its commits, the
// receipt printer, the workstation settings, the clock, and the other windows. Built once at
// start-up and handed to each window, the main window included. Message boxes go through ui::Prompt.
class Servicos : public QObject {
    Q_OBJECT
public:
    Servicos(data::TModulo& modulo, const QString& dataDir, QObject* parent = nullptr);

    data::TModulo& modulo() const { return m_modulo; }
    const QString& dataDir() const { return m_dataDir; }

    // Commits the shared transaction (rolls back and rethrows on failure).
    void ConfirmaTransacao();
    // One command, one commit: see data::TModulo::comando.
    void comando(const std::function<void()>& writes);
    // True while a command's writes run: they commit together when it ends.
    bool emComando() const { return m_emComando > 0; }
    // Refuses the current command while the ticket dataset holds an unsaved ticket.
    void ErroCampoExecute();

    // Settings: read from the data folder's tarv.ini; the printer port applies at once.
    void carregaEstacao();
    const Estacao& estacao() const { return m_estacao; }

    // The clock, to the second: one reading per moment.
    QDateTime agora() const;

    // The day type ("U", "D", "F") of `dia` in the settings row, as the fees use it. The row is read
    // again first (the other booth may have written it); when it stands for another date the type is
    // derived from the weekday and written, committed at once. A type stored for `dia`, derived or
    // set by hand, is kept. Returns the type in force.
    QString tipoDoDia(const QDate& dia);

    // Receipts. Each throws PrinterError when the printer fails.
    ReceiptPrinter& impressora() { return m_printer; }
    void ImprimeCabecalho(const QString& flag); // shop header; "N" leaves out the entry number
    void ImprimeLinha(const QString& text) { m_printer.imprimeLinha(text); }
    void FinalizaCupom() { m_printer.finalizaCupom(); }
    // The current ticket's number as a barcode, when the setting is on.
    void ImprimeCodigoBarras();
    // A PIX code on the receipt as a QR code, when the setting is on and there is a code.
    void ImprimeQrPix(const QByteArray& codigo);
    // Where "PIX chosen" happens for a payment at the desk, after its commit: the step shows the
    // code and has the receipt printed (pagamento::EtapaPix). By default the static code of the
    // ticket, at once; the institution's client puts its own step here.
    void defineEtapaPix(pagamento::EtapaPix etapa) { m_etapaPix = std::move(etapa); }
    void cobraPix(const pagamento::PixPedido& pedido,
                  std::function<void(const pagamento::ResultadoPix&)> imprime);
    // The PIX payload for `total` of ticket `entradaN`; empty when PIX is not set up.
    QByteArray payloadPix(qint64 entradaN, Money total) const;

    // Windows opened from the menu and from other windows. Start-up registers each; a window that is
    // not there says so instead of doing nothing.
    enum class Janela { Lancamentos, Cadastro, Backup, Relatorios, Convenio, Caixa };
    void registra(Janela janela, std::function<void()> abrir);
    bool registrada(Janela janela) const { return m_janelas.count(janela) > 0; }
    void abre(Janela janela);

    // Closing the program. A window with unsaved typing registers a check that says so (through
    // ui::Prompt) and returns false; the main window stays open when one refuses.
    void registraFechamento(std::function<bool()> podeFechar);
    bool podeFechar();
    // A termination request (logout, kill): each window saves what can be saved and drops the rest,
    // without questions, so the program can end. Failures are logged and do not stop the others.
    void registraEncerramento(std::function<void()> encerra);
    void encerramento();

    // The watch of PIX charges made through the institution; null when the static code is used.
    void setVigiaPix(pixapi::Vigia* vigia) { m_vigiaPix = vigia; }
    pixapi::Vigia* vigiaPix() const { return m_vigiaPix; }

signals:
    // Status bar text (printer waiting and busy messages); empty clears it.
    void mensagem(const QString& text);
    // A client went into edit, from whatever window: the registrations window, when open, offers
    // its save and cancel buttons.
    void clienteEmEdicao();

private:
    data::TModulo& m_modulo;
    QString m_dataDir;
    Estacao m_estacao;
    bool m_codigoBarras = false;
    bool m_qrPix = false;
    ReceiptPrinter m_printer;
    std::map<Janela, std::function<void()>> m_janelas;
    std::vector<std::function<bool()>> m_fechamento;
    std::vector<std::function<void()>> m_encerramento;
    int m_emComando = 0;
    pixapi::Vigia* m_vigiaPix = nullptr;
    pagamento::EtapaPix m_etapaPix;
};

} // namespace tarvona
