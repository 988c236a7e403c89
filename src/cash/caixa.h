#pragma once

#include "cash/gaveta.h"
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
    void BtnConferirPixClick();
    void BtnFiltroDataClick();
    void BtnCancelaFiltroClick();
    void BtnNaturezaClick(const QString& natureza);
    void BtnSuprimentoClick();
    void BtnSangriaClick();
    void BtnReimprimirClick();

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
    void movimento(TipoMovimento tipo);
    // Each prints after its commit; a failed printer says the row is kept and can be printed again.
    void imprimeMovimento(qint64 codigo);
    void imprimeFechamento(qint64 codigo);
    void imprime(const QString& oQue, const QStringList& linhas);
    bool cego() const { return m_config.cego; }

    Servicos& m_servicos;
    data::TModulo& m_modulo;
    std::shared_ptr<data::Statement> m_ticket; // the receipt's ticket, for its plate and make
    bool m_shown = false;
    ConfigCaixa m_config;
    // The last receipt this window printed or tried to: "Reimprimir" prints it again.
    enum class Ultimo { Nada, Movimento, Fechamento } m_ultimo = Ultimo::Nada;
    qint64 m_ultimoCodigo = 0;

    QPushButton* BtnFecharCaixa;
    QPushButton* BtnImprime;
    QPushButton* BtnResumo;
    QPushButton* BtnSair;
    QPushButton* BtnSuprimento;
    QPushButton* BtnSangria;
    QPushButton* BtnReimprimir;
    QPushButton* BtnConferirPix;
    QDateEdit* DataInicial;
    QDateEdit* DataFinal;
    QPushButton* BtnFiltroData;
    QPushButton* BtnCancelaFiltro;
    QPushButton* BtnParticular;
    QPushButton* BtnConvenio;
    QPushButton* BtnPrePago;
    QPushButton* BtnMensalidade;
    ui::DbGrid* DBGrid1;
    ui::DbText* TextTotal;
    QLabel* LabelPeriodo;
    QLabel* LabelAnteriores;
};

// Opens the cash closing modally; the receipts' and closings' conditions are given back when it closes.
void abreCaixa(Servicos& servicos, QWidget* parent = nullptr);

} // namespace tarvona::cash
