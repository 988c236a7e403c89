#pragma once

#include <QByteArray>
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace tarvona::desk {

class TFLancamento;

// Offers the payment receipt after a prepaid payment, with the footer comment to print.
class TFDialogoImp : public QDialog {
    Q_OBJECT
public:
    // `codigoPix`: the PIX code the receipt carries, when paid by PIX.
    explicit TFDialogoImp(TFLancamento& desk, const QByteArray& codigoPix = {});

    QLabel *Label1, *Label2, *Label3;
    QRadioButton *RbMensagem1, *RbMensagem2, *RbMensagem3;
    QPushButton *Button1, *Button2;

    QString mensagemEscolhida() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
    TFLancamento& m_desk;
    QByteArray m_codigoPix;
};

} // namespace tarvona::desk
