#pragma once

#include "reports/filtros.h"
#include "services/servicos.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace tarvona::ui {
class DbGrid;
}

namespace tarvona::reports {

// The ticket listings by period: narrows the shared ticket dataset, totals a period on demand,
// exports the listed selection and opens the deletion log, the cash and the receivables windows.
class TFrmRelatorios : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRelatorios(Servicos& servicos, QWidget* parent = nullptr);

    // The menu's way in: shows the window modally; the ticket dataset gets back the condition and
    // the row it had (the desk's list) when the window closes.
    static void executa(Servicos& servicos, QWidget* parent = nullptr);

    // Commands; each throws on failure (the buttons run them guarded).
    void SpeedButton3Click(); // Convênios
    void SpeedButton1Click(); // Particular
    void SpeedButton7Click(); // Analítico: the period by entry day, then the totals
    void SpeedButton6Click(); // Lavação
    void BtCarroEstClick();   // vehicles still parked
    void BtCancelaFiltroClick();
    void BTExcluidosClick();
    void BtCaixaClick();
    void SpeedButton8Click();
    void exportaCsv();
    void exportaPdf();

    Filtro filtro() const { return m_filtro; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    void aplica(Filtro filtro);
    void mostraTotais(const Totais* t);
    void exporta(bool pdf);

    Servicos& m_servicos;
    data::Table& m_servico;
    Filtro m_filtro = Filtro::Outro;
    QDate m_de, m_ate; // the period of the filter in force
    bool m_mostrada = false;
    QDateEdit *Data1, *Data2;
    QLabel *LbLavador, *LbEstacionamento, *LbDesconto, *LbTotal, *LbCobrado;
    ui::DbGrid* DBGrid2;
};

} // namespace tarvona::reports
