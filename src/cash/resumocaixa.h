#pragma once

#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The cash receipts as the closing and its printout count them: their natures, counts and sums, and
// the lines of the day's summary.
namespace tarvona::cash {

// Cash natures as TBRECEBIMENTOS stores them.
inline const QString kParticular = QStringLiteral("Particular");
inline const QString kConvenio = QStringLiteral("Convênio");
inline const QString kPrePago = QStringLiteral("Pré-Pago");
inline const QString kMensalidade = QStringLiteral("Mensalidade");

struct Parcela {
    qint64 qtd = 0;
    Money valor;
};

struct ResumoCaixa {
    Parcela particular, convenio, prePago;
    Parcela anteriores;  // receipts of earlier days taken by the day's closings, apart from the natures
    Parcela mensalidade; // printed only when there is one, so a day without monthly fees prints as before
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
