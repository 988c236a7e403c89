#pragma once

#include "services/servicos.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QSettings;

namespace tarvona::app {

// Registers the data folder under the alias "dbTarvona": true when the alias was not known yet; an
// alias naming another folder is set to this one without a word.
bool CriaAlias(QSettings& settings, const QString& dataDir);
// The folder registered under the alias (names match without regard to case), empty when none.
QString pastaDoAlias(QSettings& settings);

// The main window: menu and status bar; the workstation settings are loaded when it is first shown.
class TFrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmPrincipal(Servicos& servicos, QWidget* parent = nullptr);

    Servicos& servicos() const { return m_servicos; }
    data::TModulo& modulo() const { return m_servicos.modulo(); }
    const QString& dataDir() const { return m_servicos.dataDir(); }
    ReceiptPrinter& ACBrECFnf() { return m_servicos.impressora(); }

    void ConfirmaTransacao() { m_servicos.ConfirmaTransacao(); }
    void ErroCampoExecute() { m_servicos.ErroCampoExecute(); }
    void ImprimeCabecalho(const QString& flag) { m_servicos.ImprimeCabecalho(flag); }
    void ImprimeLinha(const QString& text) { m_servicos.ImprimeLinha(text); }
    void FinalizaCupom() { m_servicos.FinalizaCupom(); }

    QAction* action(const QString& name) const;

    // The desk, a window of its own in front of this one: the menu bar's Alt letters work from it,
    // and it comes back to the front, active with its focus, after a window of the menu closes or
    // whenever this window is activated under it.
    void mantemNaFrente(QWidget* janela);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void buildMenu();
    void Vackup1Click();
    void devolveFrente();

    Servicos& m_servicos;
    bool m_shown = false;
    QPointer<QWidget> m_frente;
};

} // namespace tarvona::app
