#include "backup/tfbackup.h"

#include "backup/archive.h"
#include "backup/troca.h"
#include "backup/validador.h"
#include "core/clock.h"
#include "core/formats.h"
#include "data/codigos.h"
#include "data/colunas.h"
#include "data/inifile.h"
#include "data/paths.h"
#include "data/senha.h"
#include "ui/guard.h"
#include "ui/prompt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace tarvona::backup {

using ui::Prompt;

namespace {

// Makes the path absolute and drops a trailing slash or dot parts, so "/dados/" and "/dados/."
// both become "/dados" and callers can append "/" and a name.
QString semBarra(const QString& dir) {
    return QDir::cleanPath(QDir(dir).absolutePath());
}

// Buttons off and the window busy for one operation; both come back however it ends.
class Operacao {
public:
    // The flag and the buttons change together: events are processed during the operation, so a
    // second click could otherwise start another one on the same BackupFile.
    Operacao(bool& ocupado, QList<QWidget*> botoes) : m_ocupado(ocupado), m_botoes(std::move(botoes)) {
        m_ocupado = true;
        for (QWidget* b : m_botoes)
            b->setEnabled(false);
    }
    // Runs on early returns and exceptions too, so a declined question or a failed copy leaves the
    // window usable. It enables the buttons whatever their state was before.
    ~Operacao() {
        m_ocupado = false;
        for (QWidget* b : m_botoes)
            b->setEnabled(true);
    }
    Operacao(const Operacao&) = delete;
    Operacao& operator=(const Operacao&) = delete;

private:
    // Refers to the window's own flag, so the window must outlive this object.
    bool& m_ocupado;
    QList<QWidget*> m_botoes;
};

} // namespace

TFBackup::TFBackup(Servicos& servicos, QWidget* parent) : QDialog(parent), m_servicos(servicos) {
    setObjectName(QStringLiteral("FBackup"));
    setWindowTitle(QStringLiteral("Back-up"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(470, 174);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    GroupBox1 = new QGroupBox(QStringLiteral("Back-up"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RBAuto = new QRadioButton(QStringLiteral("Automático"), GroupBox1);
    RBAuto->setObjectName(QStringLiteral("RBAuto"));
    RBAuto->setChecked(true);
    RBManual = new QRadioButton(QStringLiteral("Manual"), GroupBox1);
    RBManual->setObjectName(QStringLiteral("RBManual"));
    auto* grupo = new QVBoxLayout(GroupBox1);
    grupo->addWidget(RBAuto);
    grupo->addWidget(RBManual);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    BtRestaura = new QPushButton(QStringLiteral("&Restaura"), this);
    BtRestaura->setObjectName(QStringLiteral("BtRestaura"));
    BtRestaura->setFlat(true);
    BTBackup = new QPushButton(QStringLiteral("&Back-up"), this);
    BTBackup->setObjectName(QStringLiteral("BTBackup"));
    BTBackup->setFlat(true);

    auto* meio = new QHBoxLayout;
    meio->addWidget(GroupBox1);
    meio->addWidget(FileListBox1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtRestaura);
    botoes->addWidget(BTBackup);
    auto* tudo = new QVBoxLayout(this);
    tudo->addWidget(Gauge1);
    tudo->addLayout(meio);
    tudo->addLayout(botoes);

    connect(BTBackup, &QPushButton::clicked, this, [this] { ui::guarded([this] { BTBackupClick(); }); });
    connect(BtRestaura, &QPushButton::clicked, this, [this] { ui::guarded([this] { BtRestauraClick(); }); });

    BackupFile.setBackupTitle(QStringLiteral("Back-up"));
    BackupFile.setBackupMode(bmAll);
    BackupFile.setCompressionLevel(clFastest);
    BackupFile.setRestoreMode(rmAll);
    BackupFile.setRestoreFullPath(false);
    BackupFile.setSaveFileID(true);
    BackupFile.onProgress = [this](TBackupFile&, const QString&, TPercentage pct, bool&) {
        Gauge1->setValue(pct);
    };
    BackupFile.onError = [](TBackupFile& b, qint32, const QString&) {
        Prompt::message(QStringLiteral("Não foi possível realizar o Back-up.\r") + b.errorDetail(),
                        QStringLiteral("Atenção"), Prompt::Icon::Error);
    };
    BackupFile.processMessages = [] { QCoreApplication::processEvents(); };

    FileListBox1->clear();
    data::TModulo& m = m_servicos.modulo();
    m.TBServico->close();
    m.TBValores->close();
}

TFBackup::~TFBackup() = default;

// True means the request to close was refused and the user told. closeEvent and done both ask it,
// because Escape reaches done through reject without any close event.
bool TFBackup::recusaFechar() {
    if (!m_ocupado)
        return false;
    Prompt::message(QStringLiteral("Aguarde o fim do back-up ou da restauração para fechar a janela."));
    return true;
}

void TFBackup::closeEvent(QCloseEvent* event) {
    if (recusaFechar())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Accept, reject and the title bar's close button all end up here, so this is the place to open
// the tables the constructor closed. A refusal returns before touching them, since the running
// operation may have the database released.
void TFBackup::done(int r) {
    if (recusaFechar())
        return;
    ui::guarded([this] {
        data::TModulo& m = m_servicos.modulo();
        m.TBServico->open();
        m.TBValores->open();
    });
    QDialog::done(r);
}

// Without this reset a restore could inherit copia's handler, which says yes to every volume, or a
// backup the restore's prompt. Callers must set their own handler after this call, not before.
void TFBackup::prepara() {
    Gauge1->setValue(0);
    BackupFile.onNeedDisk = {};
}

void TFBackup::BTBackupClick() {
    FileListBox1->clear();
    Operacao op(m_ocupado, {BTBackup, BtRestaura});
    const QString dir = semBarra(m_servicos.dataDir());
    FileListBox1->addItem(dir + QStringLiteral("/*.*"));
    if (RBAuto->isChecked()) {
        if (Prompt::message(QStringLiteral("Realizar Back-up automático?"),
                            QStringLiteral("Back-up Automático"), Prompt::Icon::Question,
                            Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
            return;
        const QString pasta = pastaAutomatica(dir);
        if (copia(pasta + QLatin1Char('/') + QLatin1String(kArquivoAutomatico)))
            Prompt::message(QStringLiteral("Arquivo gravado em\r\"%1\"").arg(pasta),
                            QStringLiteral("Back-up automático efetuado"), Prompt::Icon::Information);
    } else {
        QString arquivo = Prompt::saveFile(
            QStringLiteral("Back-up"), QStringLiteral("backup"),
            QStringLiteral("tarvona-%1.bck").arg(m_servicos.agora().toString(QStringLiteral("yyyyMMdd"))),
            QStringLiteral("Back-up (*.bck)"));
        if (arquivo.isEmpty())
            return;
        if (QFileInfo(arquivo).suffix().isEmpty())
            arquivo += QStringLiteral(".bck");
        if (copia(arquivo))
            Prompt::message(QStringLiteral("Back-up efetuado com sucesso."),
                            QStringLiteral("Back-up efetuado"), Prompt::Icon::Information);
    }
}

// The data folder into the archive, with the database file released meanwhile so that the copy is
// consistent. The database is opened again whatever happened.
bool TFBackup::copia(const QString& arquivo) {
    prepara();
    const QString dir = semBarra(m_servicos.dataDir());
    BackupFile.setMaxSize(tamanhoVolume(dir));
    // Further volumes go beside the first without asking.
    BackupFile.onNeedDisk = [](TBackupFile&, quint16, bool& cont) { cont = true; };
    if (!QDir().mkpath(QFileInfo(arquivo).absolutePath()))
        ui::refuse(
            QStringLiteral("Não foi possível criar a pasta %1.").arg(QFileInfo(arquivo).absolutePath()),
            QStringLiteral("Atenção"), Prompt::Icon::Error);

    // The program's own lock when it runs; a tarvona-backup at work on the folder holds it otherwise.
    QString motivo;
    const std::shared_ptr<FolderLock> trava = FolderLock::take(dir, &motivo);
    if (!trava)
        ui::refuse(QStringLiteral("Não foi possível fazer o back-up: %1.").arg(motivo),
                   QStringLiteral("Atenção"), Prompt::Icon::Error);

    data::TModulo& m = m_servicos.modulo();
    const QList<data::Table*> abertas = m.desliga();
    bool ok = false;
    std::exception_ptr falha;
    try {
        ok = BackupFile.backup({dir + QStringLiteral("/*.*")}, arquivo);
    } catch (...) {
        falha = std::current_exception();
    }
    try {
        m.religa(abertas);
    } catch (const Error& e) {
        ui::refuse(QStringLiteral("O banco de dados não pôde ser aberto de novo após o back-up:\r%1\r\r"
                                  "Feche e reinicie o Tarvona.")
                       .arg(e.message()),
                   QStringLiteral("Atenção"), Prompt::Icon::Error);
    }
    if (falha)
        std::rethrow_exception(falha);
    return ok;
}

// The question before a restore: which archive, of when, and that what was saved after it goes.
bool TFBackup::confirmaRestauracao(const QString& arquivo, const QString& pergunta, const QString& titulo) {
    const QFileInfo info(arquivo);
    QString texto = pergunta;
    if (info.exists())
        texto +=
            QStringLiteral("\r\rO back-up %1 é de %2: tudo o que foi gravado depois disso será perdido.")
                .arg(QDir::toNativeSeparators(info.absoluteFilePath()), fmt::dateTime(info.lastModified()));
    return Prompt::yesDestroys(texto, titulo);
}

void TFBackup::BtRestauraClick() {
    Operacao op(m_ocupado, {BTBackup, BtRestaura});
    const QString dir = semBarra(m_servicos.dataDir());
    if (RBAuto->isChecked()) {
        const QString arquivo = pastaAutomatica(dir) + QLatin1Char('/') + QLatin1String(kArquivoAutomatico);
        if (!confirmaRestauracao(
                arquivo,
                QStringLiteral("Restaurar o Banco de Dados a partir do Back-up Automático?\r"
                               "Se optar por sim o Banco de Dados será restaurado conforme a última "
                               "versão do Back-up Automático.\rSe você tiver uma versão de Back-up "
                               "Manual mais recente, é aconselhável restaurá-la ao invés do "
                               "Automático."),
                QStringLiteral("Restaurar Back-up automático?")))
            return;
        if (restaura(arquivo))
            Prompt::message(QStringLiteral("Back-up restaurado com sucesso."),
                            QStringLiteral("Back-up Restaurado"), Prompt::Icon::Information);
        else
            Prompt::message(QStringLiteral("Não foi Possivel restaurar o Banco de dados automaticamente.\r"
                                           "Tente de forma manual"),
                            QStringLiteral("A Restauração Falhou"), Prompt::Icon::Error);
    } else {
        const QString arquivo = Prompt::openFile(QStringLiteral("Restaurando Back-up"),
                                                 QStringLiteral("backup"), QStringLiteral("Back-up (*.bck)"));
        if (arquivo.isEmpty())
            return;
        if (!confirmaRestauracao(arquivo,
                                 QStringLiteral("Restaurar o Banco de Dados a partir deste back-up?"),
                                 QStringLiteral("Restaurando Back-up")))
            return;
        if (restaura(arquivo))
            Prompt::message(QStringLiteral("Back-up restaurado com sucesso."),
                            QStringLiteral("Back-up Restaurado"), Prompt::Icon::Information);
        else
            Prompt::message(
                QStringLiteral("Não foi Possivel restaurar o Banco de dados.\rO arquivo de Back-up pode "
                               "estar corrompido, ou o disco danificado.\rTente outro arquivo."),
                QStringLiteral("A Restauração Falhou"), Prompt::Icon::Error);
    }
}

// A volume missing beside the first is asked for; Cancelar gives up the restore.
void TFBackup::pedeVolumes(const QString& arquivo) {
    BackupFile.onNeedDisk = [arquivo](TBackupFile&, quint16 disk, bool& cont) {
        const QString nome = archive::volumeName(arquivo, archive::diskNumberText(disk));
        cont = QFile::exists(nome) ||
               Prompt::message(
                   QStringLiteral("O volume %1 do back-up não foi encontrado:\r%2\rColoque-o na pasta do "
                                  "primeiro volume e clique OK, ou Cancelar para desistir.")
                       .arg(disk)
                       .arg(nome),
                   QStringLiteral("Back-up"), Prompt::Icon::Warning,
                   Prompt::Buttons::OkCancel) == Prompt::Answer::Ok;
    };
}

// The archive's settings file names the store and terminal it came from: another workstation's are
// put in place only when the attendant says so, else this workstation keeps its own file.
bool TFBackup::mantemEstacao(const QString& nova) {
    const QString restaurado = data::iniPath(nova);
    const QString atual = data::iniPath(semBarra(m_servicos.dataDir()));
    if (!QFile::exists(restaurado) || !QFile::exists(atual))
        return true;
    const Estacao de = leEstacao(restaurado);
    const Estacao aqui = leEstacao(atual);
    if (de.CaixaVornexLoja == aqui.CaixaVornexLoja && de.CaixaVornexTerminal == aqui.CaixaVornexTerminal)
        return true;
    const auto nome = [](const Estacao& e) {
        return QStringLiteral("loja \"%1\", terminal \"%2\"").arg(e.CaixaVornexLoja, e.CaixaVornexTerminal);
    };
    if (Prompt::message(
            QStringLiteral("As configurações do back-up (tarv.ini) são de outra estação: %1.\rEsta "
                           "estação é %2.\r\rSubstituir as configurações desta estação pelas do "
                           "back-up?\rCom Não, esta estação fica com as suas.")
                .arg(nome(de), nome(aqui)),
            QStringLiteral("Configurações de outra estação"), Prompt::Icon::Question, Prompt::Buttons::YesNo,
            Prompt::Default::No) == Prompt::Answer::Yes)
        return true;
    if (!QFile::remove(restaurado) || !QFile::copy(atual, restaurado))
        return false;
    // The database password in tarv.ini goes with its key file: this workstation's, or none.
    const QString chave = data::keyPath(nova);
    const QString chaveAqui = data::keyPath(semBarra(m_servicos.dataDir()));
    if (QFile::exists(chave) && !QFile::remove(chave))
        return false;
    return !QFile::exists(chaveAqui) || QFile::copy(chaveAqui, chave);
}

// Written into a new folder beside the data folder and put in its place only when all of it is
// there, every check of the archive passed (sizes, volume order, each block) and the engine finds
// the restored database sound: a damaged archive or database, a refused volume or a full disk leave
// the data folder as it was. The swap itself survives a crash at any point (troca.h). One pass over
// the archive: the new folder is the checking ground.
bool TFBackup::restaura(const QString& arquivo) {
    prepara();
    if (!QFile::exists(arquivo))
        return false;
    pedeVolumes(arquivo);
    const QString dir = semBarra(m_servicos.dataDir());
    troca::StagedRestore restauracao(dir);
    QString motivo;
    if (!restauracao.begin(&motivo)) {
        Prompt::message(motivo, QStringLiteral("Atenção"), Prompt::Icon::Error);
        return false;
    }
    const QString nova = restauracao.stagingDir();
    bool ok = false;
    try {
        ok = BackupFile.restore(arquivo, nova);
    } catch (const BackupException& e) {
        Prompt::message(
            QStringLiteral("Não foi possível restaurar o back-up %1:\r%2").arg(arquivo, e.message()),
            QStringLiteral("Atenção"), Prompt::Icon::Error);
        ok = false;
    } catch (...) {
        restauracao.abandon();
        throw;
    }
    // An archive from Windows holds the database under a lower-case name.
    const QString banco = QFileInfo(m_servicos.modulo().db().path()).fileName();
    const QString achado = data::databasePath(nova);
    if (ok && QFileInfo(achado).fileName() != banco)
        QFile::rename(achado, QDir(nova).filePath(banco));
    if (ok && !QFile::exists(QDir(nova).filePath(banco))) {
        Prompt::message(QStringLiteral("O back-up %1 não contém o banco de dados %2.").arg(arquivo, banco),
                        QStringLiteral("Atenção"), Prompt::Icon::Error);
        ok = false;
    }
    if (ok) {
        // In a child process: a file that crashes the engine is refused, never the end of the program.
        const Validacao v = validaBanco(QDir(nova).filePath(banco));
        if (!v.sound) {
            Prompt::message(
                QStringLiteral("O banco de dados do back-up %1 não foi aceito:\r%2\rA pasta de dados "
                               "não foi alterada.")
                    .arg(arquivo, v.text.left(2000)),
                QStringLiteral("Atenção"), Prompt::Icon::Error);
            ok = false;
        }
    }
    if (ok && !BackupFile.warnings().isEmpty())
        Prompt::message(QStringLiteral("O back-up foi restaurado, mas:\r") +
                            BackupFile.warnings().join(u'\r').replace(nova, restauracao.dir()),
                        QStringLiteral("Atenção"), Prompt::Icon::Warning);
    if (ok && !mantemEstacao(nova)) {
        Prompt::message(
            QStringLiteral("Não foi possível manter as configurações desta estação em %1.").arg(nova),
            QStringLiteral("Atenção"), Prompt::Icon::Error);
        ok = false;
    }
    if (!ok) {
        restauracao.abandon();
        return false;
    }
    trocaPastas(restauracao);
    recarrega();
    return true;
}

// The restored folder takes the data folder's place, with the database released; what the data
// folder holds and the archive did not bring (other files, sub-folders such as the export work
// folder) goes along. The previous folder stays as "<pasta>.anterior". A restored database that
// does not open is swapped back out.
void TFBackup::trocaPastas(troca::StagedRestore& restauracao) {
    data::TModulo& m = m_servicos.modulo();
    const auto falhou = [&](const QString& texto) {
        restauracao.abandon();
        ui::refuse(texto + QStringLiteral("\rA pasta de dados não foi alterada."), QStringLiteral("Atenção"),
                   Prompt::Icon::Error);
    };
    const QList<data::Table*> abertas = m.desliga();
    QString motivo;
    if (!restauracao.carry(&motivo) || !restauracao.swapIn(&motivo)) {
        m.religa(abertas);
        falhou(motivo);
    }
    try {
        m.religa(abertas);
    } catch (const Error& e) {
        // Back to the folder that worked.
        if (restauracao.swapBack(&motivo)) {
            try {
                m.religa(abertas);
                ui::refuse(
                    QStringLiteral("O banco de dados restaurado não abriu:\r%1\rA pasta de dados anterior "
                                   "foi mantida.")
                        .arg(e.message()),
                    QStringLiteral("Atenção"), Prompt::Icon::Error);
            } catch (const Error&) {
            }
        }
        ui::refuse(QStringLiteral("O banco de dados não pôde ser aberto:\r%1\rFeche e reinicie o Tarvona.")
                       .arg(e.message()),
                   QStringLiteral("Atenção"), Prompt::Icon::Error);
    }
}

// What start-up reads from the database and the settings file, read again from the restored ones.
void TFBackup::recarrega() {
    data::Table* valores = m_servicos.modulo().TBValores;
    const bool aberta = valores->active();
    valores->open();
    m_servicos.comando([&] {
        valores->edit();
        const int dow = Clock::today().dayOfWeek();
        valores->setValue(data::col::TIPODIA, dow >= 6 ? data::codigo::kFimDeSemana : data::codigo::kDiaUtil);
        valores->post();
    });
    if (!aberta)
        valores->close();
    m_servicos.carregaEstacao();
}

void abreBackup(Servicos& servicos, QWidget* parent) {
    // The window lives on the stack and exec returns only once done has let it close, so it is not
    // destroyed while an operation is running.
    TFBackup janela(servicos, parent);
    janela.exec();
}

} // namespace tarvona::backup
