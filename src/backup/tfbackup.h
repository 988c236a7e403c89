#pragma once

#include "backup/automatico.h"
#include "backup/backupfile.h"
#include "backup/troca.h"
#include "services/servicos.h"

#include <QDialog>

class QGroupBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tarvona::backup {

// Name of the automatic archive, written and read under this one spelling.
inline constexpr char kArquivoAutomatico[] = "tabs_Bak.bck";

// The backup and restore window. The data folder is archived and restored with the database file
// released; a restore is written into a new folder beside the data folder, validated, and swapped
// in only once it is whole (troca.h), the previous folder kept as "<pasta>.anterior". Both hold the
// data folder's lock, the program's own.
class TFBackup : public QDialog {
    Q_OBJECT
public:
    explicit TFBackup(Servicos& servicos, QWidget* parent = nullptr);
    ~TFBackup() override;

    void BTBackupClick();
    void BtRestauraClick();
    bool ocupado() const { return m_ocupado; }

    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool copia(const QString& arquivo);
    bool restaura(const QString& arquivo);
    bool confirmaRestauracao(const QString& arquivo, const QString& pergunta, const QString& titulo);
    void pedeVolumes(const QString& arquivo);
    bool mantemEstacao(const QString& nova);
    void trocaPastas(troca::StagedRestore& restauracao);
    void recarrega();
    void prepara();
    bool recusaFechar();

    Servicos& m_servicos;
    TBackupFile BackupFile;
    bool m_ocupado = false;

    QProgressBar* Gauge1;
    QGroupBox* GroupBox1;
    QRadioButton* RBAuto;
    QRadioButton* RBManual;
    QListWidget* FileListBox1;
    QPushButton* BtRestaura;
    QPushButton* BTBackup;
};

// Opens the window modally.
void abreBackup(Servicos& servicos, QWidget* parent = nullptr);

} // namespace tarvona::backup
