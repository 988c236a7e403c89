#pragma once

#include "desk/rules/campos.h"
#include "desk/rules/fees.h"

#include <optional>

// The fee settings of the settings row: read into the rules' terms, and checked before they are saved.
namespace tarvona::desk {

namespace valor {
inline const QString TOLERANCIAMIN = QStringLiteral("TOLERANCIAMIN");
inline const QString FRACAOMIN = QStringLiteral("FRACAOMIN");
inline const QString FRACAOCARENCIAMIN = QStringLiteral("FRACAOCARENCIAMIN");
inline const QString VRFRACAO = QStringLiteral("VRFRACAO");
inline const QString VRFRACAOFIMDESEMANA = QStringLiteral("VRFRACAOFIMDESEMANA");
inline const QString VRFRACAOFERIADO = QStringLiteral("VRFRACAOFERIADO");
inline const QString TETODIARIO = QStringLiteral("TETODIARIO");
inline const QString DIARIAMINIMA = QStringLiteral("DIARIAMINIMA");
inline const QString VAGAS = QStringLiteral("VAGAS");
} // namespace valor

// The rates and rules of the settings row; empty columns are the defaults (the seed's rule).
Tariff readTariff(const Campos& valores);

// A setting out of its range: the column, and the message naming the field and what is accepted.
struct Refusal {
    QString column;
    QString message;
};
// The first setting of the rates tab that cannot be saved; none when all are accepted.
std::optional<Refusal> checkTariff(const Campos& valores);

// The spaces of the lot; 0 when they are not shown.
qint64 spaces(const Campos& valores);

} // namespace tarvona::desk
