#include "app/principal.h"
#include "data/paths.h"
#include "ui/guard.h"

#include <QApplication>
#include <QSettings>

using namespace tarvona;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationName(QStringLiteral("Tarvona"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvona"));
    const QString dir = data::dataDir(app.arguments());

    std::unique_ptr<data::TModulo> modulo;
    std::unique_ptr<app::TFrmPrincipal> principal;
    const bool started = ui::guarded([&] {
        QSettings settings;
        if (app::CriaAlias(settings, dir))
            ui::Prompt::info(QStringLiteral("Alias Banco de Dados Criado Com Sucesso!!!"));
        modulo = std::make_unique<data::TModulo>(data::connectionSettings(dir));
        principal = std::make_unique<app::TFrmPrincipal>(*modulo, dir);
    });
    if (!started)
        return 1;
    principal->show();
    const int rc = app.exec();
    principal.reset();
    modulo.reset();
    return rc;
}
