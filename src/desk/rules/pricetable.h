#pragma once

#include "desk/rules/campos.h"
#include "desk/rules/fees.h"

#include <QStringList>
#include <QVector>

// The price sign: what the stays a customer asks about cost, computed by the desk's own fee rules so
// that the sign cannot disagree with the desk.
namespace tarvona::desk {

struct PriceTable {
    QVector<qint64> minutes; // the stays shown: 15, 30, 45 min, 1 h, 1 h 30, 2, 3, 4, 6, 12 h
    struct Day {
        QString tipoDia;       // data::codigo::kDiaUtil, kFimDeSemana or kFeriado
        QString title;         // "Dia útil", "Fim de semana", "Feriado"
        QString shortTitle;    // the receipt's column: "Dia útil", "Fim semana", "Feriado"
        QVector<Money> prices; // one per stay, as a private hourly ticket would pay it
        Money daily;           // a daily ticket of 24 h
        OptMoney cap;          // the daily cap of an hourly stay, when set
    };
    QVector<Day> days;
    qint64 toleranceMin = 0;
    QVector<QPair<QString, Money>> washItems; // the wash items and complements that have a price
    QStringList payments;                     // "Dinheiro", and "PIX" when set up
};

// `valores` gives the wash prices; `pix` whether PIX is accepted.
PriceTable priceTable(const Tariff& tariff, const Campos& valores, bool pix);

// "15 min", "1 h", "1 h 30".
QString stayLabel(qint64 minutes);

// The table for the 48-column receipt, between the header and the paper feed.
QStringList priceTableReceiptLines(const PriceTable& table);

} // namespace tarvona::desk
