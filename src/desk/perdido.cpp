#include "desk/perdido.h"

#include "data/database.h"

namespace tarvona::desk {

QVector<Estacionado> procuraEstacionados(data::Database& db, const QString& parte, int limite) {
    QString chave;
    for (const QChar c : parte)
        if (c.isLetterOrNumber())
            chave += c.toUpper();
    QVector<Estacionado> out;
    if (chave.isEmpty())
        return out;
    // Only the parked ones are read, through the exit-date index.
    data::Statement& s = db.statement(
        QStringLiteral(
            "SELECT FIRST %1 ENTRADAN, PLACA, DATAENTRADA, HORAENTRADA FROM TBSERVICO WHERE DATASAIDA IS "
            "NULL AND REPLACE(UPPER(PLACA), '-', '') CONTAINING ? ORDER BY DATAENTRADA, HORAENTRADA, "
            "ENTRADAN")
            .arg(std::max(1, limite)));
    s.bind({chave});
    s.open();
    QVector<QVariant> row;
    while (s.fetch(row))
        out.append({row[0].toLongLong(), row[1].toString().trimmed(),
                    QDateTime(row[2].toDate(), row[3].isNull() ? QTime(0, 0) : row[3].toTime(), Qt::UTC)});
    s.closeCursor();
    return out;
}

} // namespace tarvona::desk
