#pragma once

#include "cash/resumocaixa.h"
#include "services/servicos.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;

namespace tarvona::data {
class Statement;
}
namespace tarvona::ui {
class DbGrid;
class DbText;
} // namespace tarvona::ui

namespace tarvona::cash {

// The cash closing: lists the open cash receipts, sums them by period and nature, closes the day's
// receipts into a TBCAIXA row, prints the day's summary and opens the summary of closings.
class TFCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFCaixa(Servicos& servicos, QWidget* parent = nullptr);
    ~TFCaixa() override;

    // Commands; each throws Abort when it stops after its message.
    void BtnFecharCaixaClick();
    void BtnImprimeClick();
    void BtnResumoClick();
    void BtnFiltroDataClick();
    void BtnCancelaFiltroClick();
    void BtnNaturezaClick(const QString& natureza);

    // Sums the selected receipts into the total text, with the pickers' period.
    void SomaFiltro();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void aplica(const QString& condicao);
    void ImprimeCaixa(const QDate& dia);
    Parcela anteriores(const QDate& hoje); // open receipts of earlier days
    void avisaAnteriores(const QDate& hoje);
    void fecha();
    void retiraCalculo() noexcept;

    Servicos& m_servicos;
    data::TModulo& m_modulo;
    std::shared_ptr<data::Statement> m_ticket; // the receipt's ticket, for its plate and make
    bool m_shown = false;

    QPushButton* BtnFecharCaixa;
    QPushButton* BtnImprime;
    QPushButton* BtnResumo;
    QPushButton* BtnSair;
    QDateEdit* DataInicial;
    QDateEdit* DataFinal;
    QPushButton* BtnFiltroData;
    QPushButton* BtnCancelaFiltro;
    QPushButton* BtnParticular;
    QPushButton* BtnConvenio;
    QPushButton* BtnPrePago;
    ui::DbGrid* DBGrid1;
    ui::DbText* TextTotal;
    QLabel* LabelPeriodo;
    QLabel* LabelAnteriores;
};

// Opens the cash closing modally; the receipts' and closings' conditions are given back when it closes.
void abreCaixa(Servicos& servicos, QWidget* parent = nullptr);

} // namespace tarvona::cash
