#pragma once

#include "app/principal.h"
#include "data/paths.h"
#include "desk/eventos.h"
#include "desk/lancamento.h"
#include "printing/receipt_printer.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

namespace tarvona::teste {

// An empty database with every table, the vehicle makes included, made once and copied per case.
inline QString criaModelo(const QString& pasta) {
    {
        data::TModulo modulo(data::connectionSettings(pasta));
        Servicos servicos(modulo, pasta);
        app::TFrmPrincipal criaVeiculos(servicos);
    }
    return data::databasePath(pasta);
}

// The program as it starts, on a copy of `modelo` in `pasta` holding the rows given, its receipts
// going to `porta` without pauses; returns the desk, shown. Destroy `principal` before `servicos`. Empty when
// the copy failed.
inline desk::TFLancamento* abreBalcao(const QString& modelo, const QString& pasta, const QStringList& linhas,
                                      const QString& porta, std::unique_ptr<data::TModulo>& m,
                                      std::unique_ptr<Servicos>& servicos,
                                      std::unique_ptr<app::TFrmPrincipal>& principal) {
    if (!QDir().mkpath(pasta) || !QFile::copy(modelo, data::databasePath(pasta)))
        return nullptr;
    m = std::make_unique<data::TModulo>(data::connectionSettings(pasta));
    for (const QString& sql : linhas)
        m->db().executeImmediate(sql);
    m->ConfirmaTransacao();
    servicos = std::make_unique<Servicos>(*m, pasta);
    principal = std::make_unique<app::TFrmPrincipal>(*servicos);
    Printer& impressora = principal->ACBrECFnf().impressora();
    impressora.setPorta(porta);
    impressora.setIntervaloAposComando(0);
    impressora.setArqLog({});
    auto* d = new desk::TFLancamento(*servicos, principal.get());
    desk::instalaEventos(*servicos, d);
    principal->mantemNaFrente(d);
    d->show();
    return d;
}

} // namespace tarvona::teste
