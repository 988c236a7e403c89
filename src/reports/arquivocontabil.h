#pragma once

#include "data/database.h"
#include "reports/filtros.h"

#include <QDateTime>

#include <functional>

namespace tarvona::reports {

// The listed selection as it leaves the program for the accountant.
struct Selecao {
    QString condicao; // the ticket dataset's condition in force, empty for every ticket
    Filtro filtro = Filtro::Nenhum;
    QDate de, ate;     // the period, when the filter has one
    Totais totais;     // over the same condition
    QDateTime emitido; // when the export was asked for
};

// Rows written so far; returns false to cancel. Called every few rows.
using Progresso = std::function<bool(qint64 linhas)>;

// Both write through a temporary file that replaces `caminho` only when complete: a cancelled or
// failed export leaves no file behind. They return false when cancelled and throw on failure.
// Rows are read with a forward-only cursor, so the selection is never held in memory.
//
// CSV: a header line, one line per ticket, then the totals; ";" separated, Windows-1252, CRLF,
// dates dd/mm/yyyy, money with a decimal comma.
bool exportaCsv(data::Database& db, const Selecao& selecao, const QString& caminho,
                const Progresso& progresso = {});
// PDF: A4 pages with the filter, the period, the totals, a bar chart of the amount charged per day
// (per month over long periods) and the table of tickets.
bool exportaPdf(data::Database& db, const Selecao& selecao, const QString& caminho,
                const Progresso& progresso = {});

// The charged amount per day of the selection, by the filter's day column (days without tickets
// left out); exposed for the chart's tests.
QVector<QPair<QDate, Money>> cobradoPorDia(data::Database& db, const Selecao& selecao);

// A text cell as the CSV carries it: quoted when it holds the separator, quotes or line breaks, and
// kept from being read as a formula by spreadsheets.
QString celulaCsv(const QString& texto);

} // namespace tarvona::reports
