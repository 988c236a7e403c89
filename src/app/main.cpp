#include "app/inicio.h"
#include "app/principal.h"
#include "backup/instancia.h"
#include "backup/tfbackup.h"
#include "backup/troca.h"
#include "cash/caixa.h"
#include "cash/gaveta.h"
#include "core/versao.h"
#include "data/paths.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "desk/pixcobranca.h"
#include "pixapi/vigia.h"
#include "receivables/receber.h"
#include "registry/cadastro.h"
#include "reports/relatorios.h"
#include "ui/guard.h"
#include "ui/traducao.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace tarvona;

namespace {

// SIGTERM and SIGINT are blocked in every thread from the start and read through a descriptor by the
// event loop: a handler running on one of the database engine's threads would interrupt its waits,
// and the engine then never finishes closing the database.
int blockTerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// A logout or Ctrl+C ends the program through its normal close, which commits the open transaction.
// Read from the first moment on: during start-up (a message box on screen) it ends the start-up too.
void quitOnTermination(QApplication& app, int fd, std::function<void()> encerra) {
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd, encerra] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == sizeof info) {
        }
        encerra();
        // Ends every loop, a message box's included.
        QApplication::exit(0);
    });
}

} // namespace

int main(int argc, char** argv) {
    // Answered before Qt looks for a display: a package check or a script has none.
    if (respondeVersao(argc, argv, "tarvona"))
        return 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("uso: tarvona [--data-dir PASTA]\n"
                       "     tarvona --version\n"
                       "Abre o balcão do estacionamento com a pasta de dados PASTA (padrão: a variável\n"
                       "TARVONA_DATA_DIR, ou ~/.local/share/Tarvona/Arquivos). Veja man tarvona.\n",
                       stdout);
            return 0;
        }
    const int termFd = blockTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvona"));
    ui::instalaTraducoesQt(app);
    const QString dir = data::dataDir(app.arguments());

    std::unique_ptr<data::TModulo> modulo;
    std::unique_ptr<Servicos> servicos;
    bool iniciado = false, terminar = false;
    quitOnTermination(app, termFd, [&] {
        terminar = true;
        // The windows first save what can be saved and drop the rest, so none of them refuses to
        // close; no questions at a logout.
        if (iniciado)
            servicos->encerramento();
    });

    // A restore cut short by a crash is finished or undone before anything looks at the folder: until
    // then the folder may be missing, and an empty database must not take its place.
    const troca::Outcome recuperacao = troca::recover(troca::canonicalFolder(dir));

    // The embedded engine opens the database for one process: a second copy of the program would wait
    // on it forever, so it is told instead. The lock lives in the folder and is held for the program's
    // life; the backup window and tarvona-backup take the same one.
    QString motivo;
    bool emUso = false;
    std::shared_ptr<FolderLock> trava;
    if (QDir().mkpath(dir))
        trava = FolderLock::take(dir, &motivo, false, &emUso);
    else
        motivo = QStringLiteral("não foi possível criar a pasta %1").arg(dir);
    if (!trava) {
        ui::guarded([&] {
            ui::Prompt::error(
                emUso ? QStringLiteral("O Tarvona já está aberto com a pasta de dados %1.").arg(dir)
                      : QStringLiteral("Não foi possível usar a pasta de dados: %1.").arg(motivo));
        });
        return terminar ? 0 : 1;
    }
    if (recuperacao.kind != troca::Outcome::Nothing)
        ui::guarded([&] {
            ui::Prompt::message(recuperacao.text, QStringLiteral("Restauração de back-up"),
                                recuperacao.kind == troca::Outcome::Failed ? ui::Prompt::Icon::Error
                                                                           : ui::Prompt::Icon::Information);
        });
    // A nightly backup that failed is told until one succeeds.
    if (!terminar)
        ui::guarded([&] { app::avisaBackupFalho(dir); });

    std::unique_ptr<app::TFrmPrincipal> principal;
    desk::TFLancamento* lancamento = nullptr;
    const bool started = ui::guarded([&] {
        QSettings settings;
        if (app::CriaAlias(settings, dir))
            ui::Prompt::info(QStringLiteral("Alias Banco de Dados Criado Com Sucesso!!!"));
        if (terminar) // ended while the message was on screen: nothing is opened
            throw Abort();
        modulo = std::make_unique<data::TModulo>(data::connectionSettings(dir));
        servicos = std::make_unique<Servicos>(*modulo, dir);
        // The booth's name goes on every receipt and drawer movement it writes.
        modulo->setEstacao(cash::leConfigCaixa(data::iniPath(dir)).estacao);
        principal = std::make_unique<app::TFrmPrincipal>(*servicos);
        // Before the desk: its payment mark follows the charges' watch.
        if (const QString pix = desk::ligaCobrancaPix(*servicos, principal.get()); !pix.isEmpty())
            ui::Prompt::info(pix);
        // The desk lives as long as the main window and stays in front of it; closing it only hides it.
        lancamento = new desk::TFLancamento(*servicos, principal.get());
        desk::instalaEventos(*servicos, lancamento);
        principal->mantemNaFrente(lancamento);
        servicos->registra(Servicos::Janela::Lancamentos, [lancamento] {
            lancamento->show();
            lancamento->raise();
            lancamento->activateWindow();
        });
        servicos->registra(Servicos::Janela::Caixa, [&] { cash::abreCaixa(*servicos, principal.get()); });
        servicos->registra(Servicos::Janela::Backup, [&] { backup::abreBackup(*servicos, principal.get()); });
        servicos->registra(Servicos::Janela::Relatorios, [s = servicos.get(), p = principal.get()] {
            reports::TFrmRelatorios::executa(*s, p);
        });
        servicos->registra(Servicos::Janela::Convenio,
                           [&] { receivables::abreReceber(*servicos, principal.get()); });
        servicos->registra(Servicos::Janela::Cadastro, [&servicos, &principal, lancamento] {
            // Its commands commit and roll back the shared transaction: not over the desk's unsaved ticket.
            servicos->ErroCampoExecute();
            registry::TFCadastro cadastro(*servicos, principal.get());
            QObject::connect(&cadastro, &registry::TFCadastro::veiculosAlterados, lancamento,
                             [lancamento] { ui::guarded([lancamento] { lancamento->FormShow(); }); });
            cadastro.exec();
        });
    });
    if (terminar) {
        principal.reset();
        servicos.reset();
        modulo.reset();
        return 0;
    }
    if (!started)
        return 1;
    iniciado = true;
    principal->show();
    lancamento->show();
    // Charges left pending by a program that stopped are watched again.
    if (pixapi::Vigia* v = servicos->vigiaPix())
        ui::guarded([v] { v->retomaPendentes(); });
    // A request read by a message box of the first showing: the loop would not see it again.
    const int rc = terminar ? 0 : app.exec();
    principal.reset();
    servicos.reset();
    modulo.reset();
    return rc;
}
