#pragma once

#include "desk/lancamento_tela.h"
#include "desk/liquidacao.h"
#include "desk/rules/mensalidade.h"
#include "services/servicos.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QThread;
class QWindow;

namespace tarvona::ui {
class KeyPreview;
}

namespace tarvona::desk {

// The attendant's window: every ticket is registered, found, corrected, closed and deleted here. It
// works on the current row of the data module's ticket dataset and lives for the whole run (closing
// hides it). Register commands are in lancamento.cpp, the exit flow (closing, prepaid, wash items,
// cash tendered, receipts) in saida.cpp, the controls in lancamento_tela.cpp.
class TFLancamento : public QWidget {
    Q_OBJECT
public:
    explicit TFLancamento(Servicos& servicos, QWidget* parent = nullptr);
    ~TFLancamento() override;

    Servicos& servicos() const { return m_servicos; }
    data::TModulo& modulo() const { return m_servicos.modulo(); }
    // The controls; new code finds them by objectName.
    const TelaLancamento& tela() const { return m_t; }

    // Runs one attendant's action (an "ação"; a "comando" is one transaction, Servicos::comando) as a
    // UI entry point (buttons, keys and focus moves go through here): a stop ends it quietly, other
    // failures reach the error display, and no reload happens meanwhile. Returns false when the
    // action did not run to its end.
    bool executa(const std::function<void()>& acao);

    // Commands. Each throws Abort when it stops after its message, so a command calling another
    // stops with it.
    void btnnovoClick();
    void btngravarClick();
    void btncancelarClick();
    void BtnDeletaClick();
    void btnPrimeiroClick();
    void btnVoltarClick();
    void btnAvancarClick();
    void btnUltimoClick();
    void RadioGroup2Click(); // applies the parked/all choice to the ticket dataset
    void LocalizarEntrada(); // click on "Entrada Nº"
    void FormShow();         // make list, focus on the grid; public for the registrations window

    // Refuses the current command while a ticket is pending; always stops.
    [[noreturn]] void ErroCampo();
    // An agreement ticket without a registered client: says what to press, the client box ready; stops.
    [[noreturn]] void exigeCliente();
    // The current row lacks plate or make (also true on an empty selection).
    bool FaltaPlacaVeiculo() const;

    // Closing the program: false (after saying so) while a ticket is typed.
    bool podeFechar();
    // Termination request: a typed ticket that can be saved is saved and committed, any other is
    // dropped, without questions.
    void encerra();

    // Exit flow.
    void btnimprimirClick();      // entry receipt (F4, Entrada buttons, leaving the make box while inserting)
    void BtnFecharClick();        // closing (F5, leaving the exit-number box with a number)
    void BtnExportaVornexClick(); // point-of-sale export (F6)
    // A lost ticket (Ctrl+T): the parked car found by its plate or part of it, asked by name, closed
    // for its real time as any closing, the receipt marked "2ª via".
    void TicketPerdidoClick();
    void BtnReimprimeClick(); // the payment receipt of the closed ticket again (Ctrl+P)
    void EntraPago();         // prepaid entry: prices the period, sets the due moment, receipt
    void FechaPago();         // prepaid closing, with the renewal ticket when overdue
    void ImprimeCupomEntrada();
    // The payment receipt, saying how it was paid; `rodape` replaces the first non-empty comment
    // when given; `codigoPix` is printed for a PIX payment; a reprint says "2ª via".
    void ImprimeCupomSaida(const QString& rodape = {}, const QByteArray& codigoPix = {},
                           bool segundaVia = false);
    void EditDinheiroEnter(); // shows the change for the cash tendered
    // Monthly customer's closing: free while the plan covers the exit (wash items on a private
    // receipt); overdue, the fee received now, the stay charged as private or noted as owed.
    void FechaMensalista();
    // The customer type by its key (0 Particular, 1 Convênio, 2 Pré-Pago, 3 Mensalista), as a click on it.
    void escolheTipo(int indice);
    // Esc on a pending ticket: asks, then drops what was typed; "Não" leaves everything as it was.
    void cancelaDigitado();

    // The parked/all choice: 0 "Estacionados", 1 "Todos". Setting it does not apply it.
    int RadioGroup2Index() const;
    void setRadioGroup2Index(int index);

    // Another booth on the same database: the list is re-read when its newest entry or its count of
    // parked tickets changed there, checked every few seconds, never while a ticket is typed or a
    // command runs. Returns true when it re-read.
    bool acompanhaOutraCabine();
    static constexpr int kIntervaloAcompanha = 3000; // ms

    // The save and cancel buttons, both pairs (the ticket's and the exit's).
    void habilitaGravaCancela(bool on);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ligaAcoes();
    void acaoDoAtendente(void (TFLancamento::*acao)());
    bool FormKeyDown(QKeyEvent* key);
    static int teclaDoTipo(const QKeyEvent* key);    // Ctrl+1..3: the type's index; otherwise -1
    static bool teclaDoBalcao(const QKeyEvent* key); // a function key but F4, or a customer-type key
    void focoEntrou(QWidget* w);
    void focoSaiu(QWidget* w, Qt::FocusReason razao);
    void janelaAtiva(QWindow* w);

    bool editando() const;
    void gravaPendente();
    void navega(void (data::Table::*mover)());
    void selecionaTodos();
    static bool numeroInteiro(const QString& text, qint64& numero);

    void Edit1Change();
    void Edit2Change();
    void edt_NumSaidaChange();
    void edt_NumSaidaExit();
    void EditPlacaExit();
    void DBRadioGroup2Click(int index);
    void mostraCliente();
    // Monthly customers (mensalista.cpp).
    void reconheceMensalista(); // a typed plate of an active customer makes the new ticket his
    void escolheMensalista();   // "Mensalista" chosen: the plate's customer, or refused
    void mostraMensalista();
    void imprimeReciboMensalidade(const mensal::Recibo& r);
    void ComboConvenioDropDown();
    void ComboConvenioChange();
    void carregaVeiculos();
    void recarrega();

    // Exit flow helpers.
    bool teclaDinheiro(QKeyEvent* key);
    // The current ticket is paid at the desk (a closed private ticket with something to pay, a paid
    // prepaid entry): only then does the cash box take cash.
    bool pagaNoBalcao() const;
    // A prepaid ticket without its quantity: the focus to the hours (or days) field; false otherwise.
    bool vaiParaQuantidade();
    void trocoAoDigitar(); // the change follows the box, quietly while the text is no amount
    void limpaDinheiro();
    void DBRadioGroup3Click(int index);
    void complementoClick(QCheckBox* box, const QString& campo);
    void mostraComplementos();
    void mostraLavacao();
    void selecionaSo(qint64 entradaN, bool comoTexto);
    // Prints with the dataset holding only that ticket, then releases it; the printer's failure is returned.
    std::exception_ptr imprimeSo(qint64 entradaN, const std::function<void()>& imprime);
    void restauraLista(const QString& placa);
    // The closed ticket in front with what was taken (cash and change, or the PIX code) until the
    // next ticket; the focus on the exit-number box.
    void mostraFechado(qint64 entradaN, const std::optional<pagamento::Pagamento>& pago,
                       const QByteArray& codigoPix);
    void mostraPago(const std::optional<pagamento::Pagamento>& pago, const QByteArray& codigoPix);
    // The closing question, naming the ticket and the amount due; for a payment at the desk it takes
    // the method and the cash tendered. Stops on "Não".
    std::optional<pagamento::Pagamento> confirmaFechamento(Money devido, bool noBalcao);
    // After the commit: the receipt printed (for PIX, once the PIX step has its code).
    void entregaRecibo(qint64 entradaN, qint64 recebimento, const std::optional<pagamento::Pagamento>& pago,
                       bool segundaVia);
    // How the ticket's latest receipt was paid, as stored; nothing without a receipt.
    std::optional<pagamento::Pagamento> pagamentoGravado(qint64 entradaN);
    // The closing: the bill, the question with the payment, the commit, the receipt (`segundaVia` on
    // it: a lost ticket's).
    void fechaPorTipo(bool segundaVia);
    void fechaConta(bool segundaVia);
    // The explanation of the current ticket's total, under it.
    void mostraCalculo();
    // The free spaces, counted by the database; `ocupadas` when already read (the watch's count). A
    // failure is only logged.
    void atualizaVagas(std::optional<qint64> ocupadas = std::nullopt);
    // On a full lot a new entry asks first; stops on "Não".
    void confirmaLotado();
    data::Table& valores();

    Servicos& m_servicos;
    data::Table& m_servico;
    Liquidacao m_liquidacao;
    TelaLancamento m_t;
    ui::KeyPreview* m_teclas;
    int m_emAcao = 0;           // actions running (executa)
    bool m_recarregar = false;  // another window was in front: re-read when the desk comes back
    QString m_assinatura;       // newest entry and parked count when last read
    qint64 m_ultimoFechado = 0; // the ticket last closed at this desk, what Reimprime prints

    // Beside another booth (cabines.cpp).
    QString assinaturaLista();
    void anotaLeituraDaLista();
    // Finds the ticket in the list, reading the list again when only the database holds it.
    bool localizaNaLista(qint64 entradaN);
    // On a server, the watch reads on a thread and a connection of its own; false: on the screen's.
    bool ligaVigia();
    void paraVigia();
    bool aplicaAssinatura(const QString& assinatura);
    QThread* m_vigia = nullptr;
};

} // namespace tarvona::desk
