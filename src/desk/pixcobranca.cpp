#include "desk/pixcobranca.h"

#include "pixapi/ajustes.h"
#include "pixapi/vigia.h"
#include "services/servicos.h"

#include <QSysInfo>

namespace tarvona::desk {

QString ligaCobrancaPix(Servicos& servicos, QObject* dono) {
    QString problema;
    const pixapi::Configuracao c = pixapi::leConfiguracao(servicos.dataDir(), &problema);
    if (!pixapi::ativa(c))
        return {};
    if (!problema.isEmpty())
        return QStringLiteral("PIX pela instituição desligado: %1.").arg(problema);
    if (const QString erro = pixapi::erroConfiguracao(c); !erro.isEmpty())
        return QStringLiteral("PIX pela instituição desligado: %1").arg(erro);
    if (const QString erro = erroPix(servicos.estacao()); !erro.isEmpty())
        return QStringLiteral("PIX pela instituição desligado: %1").arg(erro);
    const Estacao& e = servicos.estacao();
    auto* cliente = new pixapi::Cliente(c, dono);
    auto* vigia = new pixapi::Vigia(servicos, *cliente,
                                    {e.PixChave, e.PixNome, e.PixCidade, QSysInfo::machineHostName()}, dono);
    servicos.setVigiaPix(vigia);
    QObject::connect(vigia, &QObject::destroyed, &servicos, [&servicos] { servicos.setVigiaPix(nullptr); });
    return {};
}

} // namespace tarvona::desk
