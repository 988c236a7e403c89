#pragma once

#include "services/servicos.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace tarvona::ui {
class DbGrid;
}

namespace tarvona::cash {

// The summary of cash closings: lists the closings and adds up their totals over a period of days.
// The period stays on the closings' dataset when the window closes.
class TFResumo : public QDialog {
    Q_OBJECT
public:
    explicit TFResumo(Servicos& servicos, QWidget* parent = nullptr);

    void BtnTotalizarClick();
    void BtnCancelaFiltroClick();
    void BtnExportarClick(); // the period's closings as CSV

private:
    Servicos& m_servicos;
    QDateEdit* DataInicial;
    QDateEdit* DataFinal;
    QPushButton* BtnTotalizar;
    QPushButton* BtnCancelaFiltro;
    QPushButton* BtnExportar;
    QLabel* TextDiferencas;
    ui::DbGrid* DBGrid1;
    QLabel* TextTotal;
};

} // namespace tarvona::cash
