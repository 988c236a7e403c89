#include "app/inicio.h"

#include "backup/automatico.h"
#include "ui/prompt.h"

namespace tarvona::app {

void avisaBackupFalho(const QString& dataDir) {
    const QString aviso = backup::avisoFalha(dataDir);
    if (!aviso.isEmpty())
        ui::Prompt::message(aviso, QStringLiteral("Back-up automático"), ui::Prompt::Icon::Warning);
}

} // namespace tarvona::app
