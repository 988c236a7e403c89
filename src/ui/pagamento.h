#pragma once

#include "core/pagamento.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvona::ui {

// The closing question of a payment at the desk: what is paid and the amount due, the method
// (D for Dinheiro, the default, or P for PIX) and, for Dinheiro, the cash tendered with the change
// shown as it is typed. Enter confirms, Esc gives up. Opened through the prompt service.
class TFPagamento : public QDialog {
    Q_OBJECT
public:
    TFPagamento(QWidget* parent, const QString& texto, const QString& titulo, Money devido);

    pagamento::Metodo metodo() const { return m_metodo; }
    void escolhe(pagamento::Metodo metodo);
    // Set once accepted.
    const pagamento::Pagamento& pagamento() const { return m_pagamento; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mostraTroco();

    Money m_devido;
    pagamento::Metodo m_metodo = pagamento::Metodo::Dinheiro;
    pagamento::Pagamento m_pagamento;
    QPushButton* m_dinheiro;
    QPushButton* m_pix;
    QLineEdit* m_recebido;
    QLabel* m_rotuloRecebido;
    QLabel* m_troco;
};

} // namespace tarvona::ui
