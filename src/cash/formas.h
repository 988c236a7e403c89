#pragma once

#include <optional>

#include "cash/resumocaixa.h"

namespace tarvona::cash {

// How the receipts were paid: a private or prepaid receipt marked PIX (FORMA 'P') went to the bank
// account; every other one, those of databases from before the mark included, is cash in the drawer.

// One aggregate beside expressoesResumo(): count and sum of the receipts paid by PIX.
QStringList expressoesPix();
Parcela pixDe(const QVector<QVariant>& valores);

// Count and sum of the PIX receipts the institution confirmed (an end-to-end id stored).
QStringList expressoesPixConfirmado();

// The lines after the summary that split its total into the drawer's cash and PIX; none when nothing
// was paid by PIX, so the printout of a cash-only day stays as it was. With `confirmado` (the PIX
// charge through the institution on, or any receipt confirmed), PIX is split again into confirmed and
// not confirmed.
QStringList linhasFormas(const ResumoCaixa& r, const Parcela& pix,
                         const std::optional<Parcela>& confirmado = std::nullopt);
// The same split after a sum on screen: " (dinheiro R$ ..., PIX R$ ...)", empty when nothing was PIX.
QString textoFormas(Money soma, const Parcela& pix);

} // namespace tarvona::cash
