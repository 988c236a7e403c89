#pragma once

#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tarvona::cash {

// Cash natures as TBRECEBIMENTOS stores them.
inline const QString kParticular = QStringLiteral("Particular");
inline const QString kConvenio = QStringLiteral("Convênio");
inline const QString kPrePago = QStringLiteral("Pré-Pago");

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

struct Parcela {
    qint64 qtd = 0;
    Money valor;
};

struct ResumoCaixa {
    Parcela particular, convenio, prePago;
    Parcela anteriores; // receipts of earlier days taken by the day's closings, apart from the natures
    Parcela total() const;
};

// One aggregate for the printout: count and sum of each nature (a receipt of another nature is left
// out; an empty VALOR counts as 0). With `dia`, receipts dated before it are counted apart, on the
// line of earlier days. resumoDe reads its answer back.
QStringList expressoesResumo(const QDate& dia = {});
ResumoCaixa resumoDe(const QVector<QVariant>& valores);

// A SUM answer as money: NULL (no row) is 0.
Money dinheiro(const QVariant& v);

// The cash summary lines printed between the header and the paper feed, for the closed receipts of
// `dia`; the period lines name that day, the one the figures cover. Receipts of earlier days closed
// that day get a line of their own, only when there are any.
QStringList linhasResumoCaixa(const QDate& dia, const ResumoCaixa& r);

} // namespace tarvona::cash
