#include "data/codigos.h"
#include "services/servicos.h"

#include "data/colunas.h"

namespace tarvona {

namespace {

const QString kDiaTipo = QStringLiteral("DIATIPO");

} // namespace

QString Servicos::tipoDoDia(const QDate& dia) {
    data::Table& v = *m_modulo.TBValores;
    if (!v.active())
        v.open();
    else if (v.state() == data::DsState::Browse)
        v.refresh();
    else
        return v.text(data::col::TIPODIA); // being edited in the settings window: as typed there
    if (!v.isEmpty() && v.value(kDiaTipo).toDate() == dia)
        return v.text(data::col::TIPODIA);
    const QString tipo = dia.dayOfWeek() >= 6 ? data::codigo::kFimDeSemana : data::codigo::kDiaUtil;
    try {
        comando([&] {
            v.edit(); // an empty settings table gets its row here
            v.setValue(data::col::TIPODIA, tipo);
            v.setValue(kDiaTipo, dia);
            v.post();
        });
    } catch (const data::DbError& e) {
        if (v.state() != data::DsState::Browse)
            v.cancel();
        if (!e.lockConflict())
            throw;
        // The other booth is writing it at this moment: its type is read at the next fee.
        return tipo;
    }
    return tipo;
}

} // namespace tarvona
