#pragma once

#include "ui/dbcontrols.h"

#include <QDateTime>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace tarvona::desk {

class PainelCliente;
class QuadroCalculo;

// A pick-from-list box that rebuilds its list each time it is opened.
class ComboLista : public ui::DbComboBox {
    Q_OBJECT
public:
    using ui::DbComboBox::DbComboBox;
    std::function<void()> aoAbrir;
    void showPopup() override;
};

// The controls of the ticket desk and where they sit; no commands (lancamento.cpp wires them).
// Each control's objectName is its name here, so tests and new code can find it with findChild.
struct TelaLancamento {
    // Builds every control into `janela`, the bound ones on `servico`; `agora` reads the clock.
    void monta(QWidget* janela, data::Table* servico, std::function<QDateTime()> agora);

    // Toolbar.
    QPushButton *btnPrimeiro, *btnVoltar, *btnAvancar, *btnUltimo;
    QPushButton *btnnovo, *btngravar, *btncancelar, *btnimprimir, *BtnFechar, *BtnExportaVornex, *BtnDeleta;
    QPushButton* BtnReimprime; // the payment receipt of the closed ticket again
    QPushButton* BtnPerdido;   // a lost ticket: the parked car found by its plate
    PainelCliente* Painel;     // the clock and the free spaces
    QGroupBox* RadioGroup2;
    QRadioButton *RadioEstacionados, *RadioTodos;
    QButtonGroup* selecao; // 0 "Estacionados", 1 "Todos"
    QPushButton* BtnSair;
    QLineEdit *Edit1, *Edit2; // plate and entry-number searches

    // Page "Lançamentos".
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QLineEdit* edt_NumSaida;
    QLabel *LbSaida, *LbEntrada, *LbCliente;
    ui::DbEdit *EditEntradaN, *EditPlaca;
    ui::DbComboBox* EditVeiculo;
    ComboLista* ComboConvenio;
    QTabWidget* PageControl2; // "Itens" and "Seleção"
    ui::DbRadioGroup *DBRadioGroup3, *DBRadioGroup1, *DBRadioGroup2;
    QCheckBox *CkCera, *CkMotor, *CkServico;
    QLabel* LbLavacao; // where the price of "Lavação..." goes, shown while it is the item
    ui::DbEdit *EditDataEntrada, *EditHoraEntrada, *EditDataSaida, *EditHoraSaida, *EditQtdDias, *EditQtdHora;
    ui::DbEdit *EditVrDiaria, *EditVrHora, *EditVrItens, *EditVrCera, *EditVrMotor, *EditVrTerceiro;
    ui::DbEdit *EditSubTotal, *EditDesconto, *EditTotal;
    QuadroCalculo* Calculo; // how the total was reached, under it
    ui::DbGrid* DBGrid1;

    // Bottom strip.
    QPushButton *BtGrava, *BtCancela, *BtImprime;
    ui::DbText* DBText1;
    QLineEdit* EditDinheiro;
    QLabel* LBTroco;
    QLabel* LBQrPix;          // the PIX charge under the vehicle list, hidden until there is one
    QLabel* LBFormaPagamento; // Dinheiro or PIX, while a private customer's ticket is in the cash box
    QLabel* LbMensagem;       // the status texts meant for the attendant (printer, export)
    QLabel* LbMensalista;     // the plate's monthly customer, hidden when it has none
};

} // namespace tarvona::desk
