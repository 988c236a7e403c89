#pragma once

#include "services/servicos.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvona::ui {
class FieldLink;
}

namespace tarvona::registry {

class AbaAvancado;
class AbaMensalistas;
class GrupoPix;

class GradeVeiculos;

// The registrations: agreement clients, rates and wash prices, receipt texts, the workstation's
// tarv.ini parameters (printer and delivery; then delivery, backup and database under "Avançado") and
// the vehicle makes. Opened modally from the menu, destroyed when closed.
// Controls are found by objectName; the public face is the commands.
class TFCadastro : public QDialog {
    Q_OBJECT
public:
    explicit TFCadastro(Servicos& servicos, QWidget* parent = nullptr);
    ~TFCadastro() override;

    // Runs a command as a UI entry point; false when it stopped.
    bool executa(const std::function<void()>& acao);

    // Clients ("Convênios"). Each throws Abort when it stops after its message.
    void btnPrimeiroClick();
    void btnVoltarClick();
    void btnAvancarClick();
    void btnUltimoClick();
    void btnnovoClick();
    void btngravarClick();
    void btncancelarClick();
    void btnexcluirClick();

    // The settings row: "&Gravar" of "Valores", "Impressão" and "Mensagens".
    void GravarValoresClick();
    int RgTipoDiaIndex() const; // 0 "U", 1 "D", 2 "F", -1 none
    void setRgTipoDiaIndex(int index);

    // The price table of the saved rates: an A4 PDF for the sign, or on the receipt printer.
    void TabelaPdfClick();
    void TabelaImprimeClick();

    // Workstation parameters (tarv.ini), shown each time their tab is.
    void mostraParametros();
    void GravarParametrosClick();
    // Prints a test receipt on the port in use and says in words how it went.
    void TestarImpressoraClick();

    // Posts or drops the make being typed and hands the list to the desk.
    void saiVeiculos();
    // The makes by keys: Insert adds a row and opens its cell, Delete asks before removing a make.
    void incluiVeiculo();
    void excluiVeiculo();

    // What closing does; stops (the window stays open) when a row being typed is refused.
    void fecha();

signals:
    // The makes may have changed: the desk reloads its list (TbVeiculo is closed when this is sent).
    void veiculosAlterados();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    struct Numero {
        QLineEdit* edit;
        ui::FieldLink* link;
        QString rotulo;
    };

    void montaTela();
    QWidget* montaConvenios();
    QWidget* montaValores();
    QWidget* montaImpressao();
    QWidget* montaMensagens();
    QWidget* montaParametros();
    QWidget* montaVeiculos();
    QLineEdit* editor(QWidget* pai, const char* nome, data::Table* tabela, const QString& campo);
    QLineEdit* numero(QWidget* pai, const char* nome, const QString& campo, const QString& rotulo,
                      bool horas);
    // A whole number of the settings row (minutes, spaces); `exemplo` says what to type.
    QLineEdit* inteiro(QWidget* pai, const char* nome, const QString& campo, const QString& rotulo,
                       const QString& exemplo);
    // A yes/no setting of the settings row: "S" when checked, empty otherwise.
    QCheckBox* opcao(QWidget* pai, const char* nome, const QString& campo, const QString& texto);
    QPushButton* botao(QWidget* pai, const char* nome, const QString& texto, const QString& dica,
                       void (TFCadastro::*comando)());
    void abre();
    bool FormKeyDown(QKeyEvent* key);
    bool teclaVeiculos(QWidget* w, QKeyEvent* key);
    void saiuDoNome();
    void abaMudou(int index);

    void habilitaGravaCancela(bool on);
    void navegacao(bool primeiroAnterior, bool proximoUltimo);
    bool editandoCliente() const;
    void validaCliente(); // refuses a client that cannot be posted, typing kept
    void gravaCliente();  // validates, posts and commits a client being typed
    void validaValores(); // writes the typed numbers into the settings row, refusing bad ones
    // Unsaved edits are asked about when their tab or the window is left: Sim saves them through
    // the tab's own Gravar, Não drops them, Cancelar (Abort) stays.
    bool valoresAlterados() const;
    bool clienteAlterado() const;
    void saiValores(const QString& aba);
    void saiCliente();
    bool daLinha(QWidget* aba) const;
    void saiDaAba(QWidget* aba, QWidget* destino);
    void postaVeiculo(); // the make being typed: posted, or dropped when empty

    Servicos& m_servicos;
    data::TModulo& m_modulo;
    data::Table& m_cliente;
    data::Table& m_valores;
    data::Table& m_veiculo;
    QTabWidget* m_abas = nullptr;
    QWidget *m_abaConvenios = nullptr, *m_abaParametros = nullptr, *m_abaVeiculos = nullptr;
    QWidget *m_abaValores = nullptr, *m_abaImpressao = nullptr, *m_abaMensagens = nullptr;
    AbaAvancado* m_abaAvancado = nullptr;
    AbaMensalistas* m_abaMensalistas = nullptr;
    QLineEdit *m_nomeOficial = nullptr, *m_nome = nullptr;
    QPushButton *m_primeiro = nullptr, *m_voltar = nullptr, *m_avancar = nullptr, *m_ultimo = nullptr;
    QPushButton *m_gravar = nullptr, *m_cancelar = nullptr;
    QGroupBox* m_tipoDia = nullptr;
    QButtonGroup* m_tipoDiaBotoes = nullptr;
    QList<Numero> m_numeros;
    QList<ui::FieldLink*> m_linksValores;
    QHash<QString, QWidget*> m_editorDaColuna; // the settings row's editors, by column
    QList<ui::FieldLink*> m_linksCliente;
    QLineEdit* m_nomeEstacao = nullptr;
    QCheckBox* m_fechamentoCego = nullptr;
    QLineEdit *m_porta = nullptr, *m_computador = nullptr, *m_drive = nullptr, *m_caminho = nullptr,
              *m_loja = nullptr, *m_terminal = nullptr;
    GrupoPix* m_pix = nullptr;
    GradeVeiculos* m_grade = nullptr;
    int m_abaAnterior = -1;
    bool m_fechando = false;
    bool m_saindoDaAba = false; // a tab being left: a switch made by its own refusal asks nothing
};

} // namespace tarvona::registry
