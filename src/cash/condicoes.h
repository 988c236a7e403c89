#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace tarvona::cash {

// Conditions on TBRECEBIMENTOS and TBCAIXA. DATA is a timestamp: every period takes its last day whole.
namespace condicao {
QString abertos(const QDate& d1, const QDate& d2);
QString abertosNatureza(const QString& natureza, const QDate& d1, const QDate& d2);
QString aFechar(const QDate& dia);    // open receipts of the day, what a closing takes
QString aFecharAte(const QDate& dia); // open receipts of the day and of every day before it
// Receipts taken by the closings of the day, given by their numbers (and, from before closings named
// their receipts, the closed receipts dated that day): what the printout covers. The numbers are
// written out so each part of the condition is read through its index.
QString fechados(const QDate& dia, const QList<qint64>& caixasDoDia = {});
QString anteriores(const QDate& dia); // open receipts before the day, left out unless a closing takes them
QString caixas(const QDate& d1, const QDate& d2);
} // namespace condicao

} // namespace tarvona::cash
