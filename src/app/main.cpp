#include "app/principal.h"
#include "cash/caixa.h"
#include "data/paths.h"
#include "desk/lancamento.h"
#include "desk/regras.h"
#include "receivables/receber.h"
#include "reports/relatorios.h"
#include "registry/cadastro.h"
#include "ui/guard.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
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
void quitOnTermination(QApplication& app, int fd) {
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == sizeof info) {
        }
        // No questions at a logout: what was posted commits, unsaved typing is dropped.
        QApplication::quit();
    });
}

} // namespace

int main(int argc, char** argv) {
    const int termFd = blockTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvona"));
    const QString dir = data::dataDir(app.arguments());

    // The embedded engine opens the database for one process: a second copy of the program would wait
    // on it forever, so it is told instead.
    QLockFile instancia(QDir::temp().filePath(
        QStringLiteral("tarvona-%1.lock")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)))));
    if (!instancia.tryLock(200)) {
        ui::guarded([&] {
            ui::Prompt::error(QStringLiteral("O Tarvona já está aberto com a pasta de dados %1.").arg(dir));
        });
        return 1;
    }

    std::unique_ptr<data::TModulo> modulo;
    std::unique_ptr<Servicos> servicos;
    std::unique_ptr<app::TFrmPrincipal> principal;
    desk::TFLancamento* lancamento = nullptr;
    const bool started = ui::guarded([&] {
        QSettings settings;
        if (app::CriaAlias(settings, dir))
            ui::Prompt::info(QStringLiteral("Alias Banco de Dados Criado Com Sucesso!!!"));
        modulo = std::make_unique<data::TModulo>(data::connectionSettings(dir));
        servicos = std::make_unique<Servicos>(*modulo, dir);
        principal = std::make_unique<app::TFrmPrincipal>(*servicos);
        // The desk lives as long as the main window and stays in front of it; closing it only hides it.
        lancamento = new desk::TFLancamento(*modulo, *principal, principal.get());
        desk::instalaRegras(*modulo, lancamento);
        servicos->registra(Servicos::Janela::Lancamentos, [lancamento] {
            lancamento->show();
            lancamento->raise();
            lancamento->activateWindow();
        });
        servicos->registra(Servicos::Janela::Caixa, [&] { cash::abreCaixa(*servicos, principal.get()); });
        servicos->registra(Servicos::Janela::Relatorios, [s = servicos.get(), p = principal.get()] {
            reports::TFrmRelatorios::executa(*s, p);
        });
        servicos->registra(Servicos::Janela::Convenio, [&] { receivables::abreReceber(*servicos, principal.get()); });
        servicos->registra(Servicos::Janela::Cadastro, [&servicos, &principal, lancamento] {
            registry::TFCadastro cadastro(*servicos, principal.get());
            QObject::connect(&cadastro, &registry::TFCadastro::veiculosAlterados, lancamento,
                             [lancamento] { ui::guarded([lancamento] { lancamento->FormShow(); }); });
            cadastro.exec();
        });
    });
    if (!started)
        return 1;
    quitOnTermination(app, termFd);
    principal->show();
    lancamento->show();
    const int rc = app.exec();
    principal.reset();
    servicos.reset();
    modulo.reset();
    return rc;
}
