#pragma once

#include "data/modulo.h"
#include "printing/receipt_printer.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QSettings;

namespace tarvona::app {

// Registers the data folder under the alias "dbTarvona" when it is not known yet; true when it did.
bool CriaAlias(QSettings& settings, const QString& dataDir);
// The folder registered under the alias (names match without regard to case), empty when none.
QString pastaDoAlias(QSettings& settings);

// The main window: menu, the printer and the workstation settings loaded at start.
class TFrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    TFrmPrincipal(data::TModulo& modulo, const QString& dataDir, QWidget* parent = nullptr);

    data::TModulo& modulo() { return m_modulo; }
    const QString& dataDir() const { return m_dataDir; }

    // Settings of tarv.ini, loaded once when the window is first shown.
    QString Porta, CaixaVornexNome, CaixaVornexDrive, CaixaVornexCaminho, CaixaVornexLoja, CaixaVornexTerminal;

    ReceiptPrinter& ACBrECFnf() { return m_printer; }

    void ConfirmaTransacao();
    // Refuses the current command while the ticket dataset holds an unsaved ticket.
    void ErroCampoExecute();

    // Receipt line operations shared by every receipt.
    void ImprimeCabecalho(const QString& flag);
    void ImprimeLinha(const QString& text) { m_printer.imprimeLinha(text); }
    void FinalizaCupom() { m_printer.finalizaCupom(); }

    // Windows that later parts of the program open from the menu.
    std::function<void()> abrirLancamentos, abrirCadastro, abrirBackup, abrirRelatorios, abrirConvenio, abrirCaixa;

    QAction* action(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void buildMenu();
    void Vackup1Click();

    data::TModulo& m_modulo;
    QString m_dataDir;
    ReceiptPrinter m_printer;
    bool m_shown = false;
};

} // namespace tarvona::app
