#pragma once

#include "core/money.h"
#include "data/modulo.h"

#include <QDateTime>

#include <optional>

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWindow;

namespace tarvona::app {
class TFrmPrincipal;
}
namespace tarvona::ui {
class DbComboBox;
class DbEdit;
class DbGrid;
class DbRadioGroup;
class DbText;
} // namespace tarvona::ui

namespace tarvona::desk {

// The attendant's window: every ticket is registered, found, corrected and deleted here. It works
// on the current row of the data module's ticket dataset and lives for the whole run (closing hides).
class TFLancamento : public QWidget {
    Q_OBJECT
public:
    TFLancamento(data::TModulo& modulo, app::TFrmPrincipal& principal, QWidget* parent = nullptr);
    ~TFLancamento() override;

    data::TModulo& modulo() const { return m_modulo; }
    app::TFrmPrincipal& principal() const { return m_principal; }

    // Runs a command as a UI entry point (buttons, keys and focus moves go through here): a stop
    // ends it quietly, other failures reach the error display, and no reload happens meanwhile.
    // Returns false when the command did not run to its end.
    bool executa(const std::function<void()>& comando);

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
    // The current row lacks plate or make (also true on an empty selection).
    bool FaltaPlacaVeiculo() const;

    // Exit flow.
    void btnimprimirClick();      // entry receipt (F4, Entrada buttons, leaving the make box while inserting)
    void BtnFecharClick();        // closing (F5, leaving the exit-number box with a number)
    void BtnExportaVornexClick(); // point-of-sale export (F6)
    void BitBtn1Click();          // printer test (hidden button)
    void FechaHora();             // hourly charge of the current ticket
    void FechaDia();              // daily charge
    void Lavacao();               // a washed car parks free up to 2 h 10
    void FechaParticular();       // cash receipt of a private ticket
    void FechaConvenio();         // receivable of an agreement ticket
    void EntraPago();             // prepaid entry: prices the period, sets the due moment
    void Gerapago();              // prepaid totals, receipt dialog and cash receipt
    void FechaPago();             // prepaid closing, with the renewal ticket when overdue
    void ImprimeCupomEntrada();
    // The payment receipt; `rodape` replaces the first non-empty comment when given.
    void ImprimeCupomSaida(const QString& rodape = {});
    void EditDinheiroEnter();     // shows the change for the cash tendered
    // The due moment of a prepaid ticket (VENCPAGO with its time of day), invalid when not paid.
    QDateTime vencimento() const;

    // The parked/all choice: 0 "Estacionados", 1 "Todos". Setting it does not apply it.
    int RadioGroup2Index() const;
    void setRadioGroup2Index(int index);

    // Toolbar.
    QPushButton *btnPrimeiro, *btnVoltar, *btnAvancar, *btnUltimo;
    QPushButton *btnnovo, *btngravar, *btncancelar, *btnimprimir, *BtnFechar, *BtnExportaVornex, *BtnDeleta;
    QGroupBox* RadioGroup2;
    QRadioButton *RadioEstacionados, *RadioTodos;
    QPushButton* BtnSair;
    QLineEdit *Edit1, *Edit2; // plate and entry-number searches

    // Page "Lançamentos".
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QLineEdit* edt_NumSaida;
    QLabel *LbEntrada, *LbCliente;
    ui::DbEdit *EditEntradaN, *EditPlaca;
    ui::DbComboBox *EditVeiculo, *ComboConvenio;
    QTabWidget* PageControl2; // "Itens" and "Seleção"
    ui::DbRadioGroup *DBRadioGroup3, *DBRadioGroup1, *DBRadioGroup2;
    QCheckBox *CkCera, *CkMotor, *CkServico;
    ui::DbEdit *EditDataEntrada, *EditHoraEntrada, *EditDataSaida, *EditHoraSaida, *EditQtdDias, *EditQtdHora;
    ui::DbEdit *EditVrDiaria, *EditVrHora, *EditVrItens, *EditVrCera, *EditVrMotor, *EditVrTerceiro;
    ui::DbEdit *EditSubTotal, *EditDesconto, *EditTotal;
    ui::DbGrid* DBGrid1;

    // Bottom strip.
    QPushButton *BtGrava, *BtCancela, *BtImprime, *BitBtn1;
    ui::DbText* DBText1;
    QLineEdit* EditDinheiro;
    QLabel* LBTroco;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void montaTela();
    void ligaComandos();
    QPushButton* botao(const char* nome, const QString& texto, const QString& dica,
                       void (TFLancamento::*comando)());
    bool FormKeyDown(QKeyEvent* key);
    void focoEntrou(QWidget* w);
    void focoSaiu(QWidget* w);
    void janelaAtiva(QWindow* w);

    bool editando() const;
    void habilitaGravaCancela(bool on);
    void navega(void (data::Table::*mover)());
    void selecionaTodos();
    static bool numeroInteiro(const QString& text, qint64& numero);

    void Edit1Change();
    void Edit2Change();
    void edt_NumSaidaChange();
    void EditPlacaExit();
    void DBRadioGroup2Click(int index);
    void mostraCliente();
    void ComboConvenioDropDown();
    void ComboConvenioChange();
    void carregaVeiculos();
    void recarrega();

    // Exit flow helpers.
    void ligaSaida();
    bool teclaDinheiro(QKeyEvent* key);
    void saiDinheiro();
    void DBRadioGroup3Click(int index);
    void complementoClick(QCheckBox* box, const QString& campo);
    void mostraComplementos();
    void selecionaSo(qint64 entradaN, bool comoTexto);
    void restauraLista(const QString& placa);
    QDateTime momento(const QString& data, const QString& hora) const;
    data::Table& valores();
    std::optional<Money> dinheiro(const QString& campo) const;
    void gravaDinheiro(const QString& campo, const std::optional<Money>& valor);
    void totaliza(); // SUBTOTAL from the charges, TOTAL less the discount
    void gravaRecebimento(const QString& maxSql, const QString& natureza);

    data::TModulo& m_modulo;
    app::TFrmPrincipal& m_principal;
    data::Table& m_servico;
    QButtonGroup* m_selecao;
    int m_emComando = 0;
    bool m_recarregar = false; // another window was in front: re-read when the desk comes back
};

} // namespace tarvona::desk
