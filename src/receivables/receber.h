#pragma once

#include "receivables/fatura.h"

#include <QComboBox>
#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;

namespace tarvona {
class Servicos;
}
namespace tarvona::ui {
class DbGrid;
}

namespace tarvona::receivables {

// The client chooser: its list is read again each time it drops down.
class ComboCliente : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> aoAbrir; // fills the list; may leave it empty
    void showPopup() override;
};

// "Convênios": agreement charges by period, client and state, their totals, the payment of a client's
// unpaid charges and the client's statement.
class TFReceber : public QDialog {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kSelecione{"selecione o cliente"};

    explicit TFReceber(Servicos& servicos, QWidget* parent = nullptr);

    // Listings. The client ones stop with a message while no client is chosen.
    void BtnNaoPagosClick();
    void BtnPagosClick();
    void BtnTodosClick();
    void BtnTodosNaoPagosClick();
    void BtnTodosPagosClick();
    void BtnTodosGeralClick();
    void BtnCancelaFiltroClick();
    // Commands.
    void BtnReceberClick();
    void BtnExtratoClick();
    void Totalizar();

    const Totais& totais() const { return m_totais; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void montaTela();
    QPushButton* botao(QWidget* pai, const char* nome, const QString& texto, void (TFReceber::*comando)());
    void executa(const std::function<void()>& comando);

    QString nomeCliente() const;
    // The chosen short name; stops with a message while none is chosen. A name typed but not yet
    // listed is listed first, so what follows works on that client's charges.
    QString exigeCliente();
    // The registered client of that name; stops with a message when there is none.
    Cliente clienteCadastrado(const QString& nome);
    void lista(Situacao situacao, const std::optional<QString>& cliente);
    void listaCliente(Situacao situacao);
    void listaTodos(Situacao situacao);
    void clienteEscolhido();
    // Lists the charges of the client in the box again when the grid shows another client or period.
    void emDia(const QString& nome);
    void preencheClientes();
    void imprime(const Fatura& fatura);

    Servicos& m_servicos;
    data::Table& m_receber;
    Totais m_totais;
    // What the grid lists: the client (empty for every client), the state and the period.
    QString m_listado;
    Situacao m_situacao = Situacao::Todas;
    QDate m_listaDe, m_listaAte;
    bool m_mostrada = false;

    QDateEdit *m_de, *m_ate;
    ComboCliente* m_cliente;
    ui::DbGrid* m_grid;
    QLabel *m_total, *m_naoPago, *m_pago, *m_periodo;
};

// Opens the window modally; the charges dataset gets back its condition when it closes.
void abreReceber(Servicos& servicos, QWidget* parent = nullptr);

} // namespace tarvona::receivables
