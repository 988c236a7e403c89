#include "app/principal.h"
#include "data/paths.h"
#include "desk/lancamento.h"
#include "desk/regras.h"
#include "ui/guard.h"

#include <QApplication>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarvona;

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// The embedded engine takes SIGTERM and SIGINT for itself; a logout or Ctrl+C must still end the
// program through its normal close, which commits the open transaction.
void quitOnTerminate(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvona"));
    const QString dir = data::dataDir(app.arguments());

    std::unique_ptr<data::TModulo> modulo;
    std::unique_ptr<app::TFrmPrincipal> principal;
    desk::TFLancamento* lancamento = nullptr;
    const bool started = ui::guarded([&] {
        QSettings settings;
        if (app::CriaAlias(settings, dir))
            ui::Prompt::info(QStringLiteral("Alias Banco de Dados Criado Com Sucesso!!!"));
        modulo = std::make_unique<data::TModulo>(data::connectionSettings(dir));
        principal = std::make_unique<app::TFrmPrincipal>(*modulo, dir);
        // The desk lives as long as the main window and stays in front of it; closing it only hides it.
        lancamento = new desk::TFLancamento(*modulo, *principal, principal.get());
        desk::instalaRegras(*modulo, lancamento);
        principal->abrirLancamentos = [lancamento] {
            lancamento->show();
            lancamento->raise();
            lancamento->activateWindow();
        };
    });
    if (!started)
        return 1;
    quitOnTerminate(app);
    principal->show();
    lancamento->show();
    const int rc = app.exec();
    principal.reset();
    modulo.reset();
    return rc;
}
