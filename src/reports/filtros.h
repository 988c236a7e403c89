#pragma once

#include "core/money.h"
#include "data/table.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tarvona::reports {

// What the reports window lists: each period button selects by a day column.
enum class Filtro { Nenhum, Convenios, Particular, Lavacao, Analitico, Estacionados, Outro };

// The ticket dataset's condition for a period button; the period is a half-open day range, so
// the last day counts whole and a start after the end selects nothing.
QString condicao(Filtro filtro, const QDate& de, const QDate& ate);
// The day column a filter selects by (and the chart groups by).
QString colunaData(Filtro filtro);
QString nomeFiltro(Filtro filtro);
bool temPeriodo(Filtro filtro);
// Vehicles still in the lot, whatever the dates.
extern const QString kEstacionados;

// The deletion log between two days of deletion, both included.
QString condicaoExclusoes(const QDate& de, const QDate& ate);

struct Totais {
    Money lavador;        // wash items, wax and outside services (engine wash left out)
    Money estacionamento; // hourly or daily charge, as the species says
    Money desconto;
    Money total;   // lavador + estacionamento - desconto
    Money cobrado; // what the tickets actually charged (sum of TOTAL)
    qint64 tickets = 0;
};

// The sums behind Totais, in its order, then the row count.
QStringList expressoesTotais();
// One aggregate over the rows the dataset's condition selects.
Totais calculaTotais(const data::Table& servico);
// The totals of the tickets that entered in [de, ate] (the "Analítico" selection): the sum of the
// day totals, equal to the aggregate over the tickets, which answers while those are not ready.
Totais totaisEntrada(data::Database& db, const QDate& de, const QDate& ate);
// The sums over the day totals behind Totais, in the order of expressoesTotais().
QStringList expressoesTotaisDia();

// QTDHORA holds hours in its integer part and minutes in its two decimals: 2.30 is "2:30".
QString qtdHora(const QVariant& v);

} // namespace tarvona::reports
