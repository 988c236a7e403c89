#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

namespace tarvona::data {
class Database;
}

// A lost ticket: the parked car is found by its plate, or part of it, and closed for its real time.
namespace tarvona::desk {

struct Estacionado {
    qint64 entradaN = 0;
    QString placa;
    QDateTime entrada;
};

// Parked tickets whose plate holds `parte` (case, blanks and hyphens ignored), the oldest first; at
// most `limite`. Nothing for a text without a letter or digit.
QVector<Estacionado> procuraEstacionados(data::Database& db, const QString& parte, int limite = 20);

} // namespace tarvona::desk
