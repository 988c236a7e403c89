#pragma once

#include <QDateTime>
#include <QString>

namespace tarvona::pixapi {

inline constexpr int kTxidMin = 26;
inline constexpr int kTxidMax = 35;

// The charge's transaction id: letters and digits only, 26 to 35 of them, unique for the receiver.
// Made of the workstation (six letters and digits from its name), the receipt's number and the moment
// to the second, so two desks of one receiver, two receipts, or one receipt charged again later never
// share one. Empty when the receipt number is not positive.
QString txidDe(const QString& estacao, qint64 recebimento, const QDateTime& momento);

// Whether `txid` has the form the API accepts.
bool txidValido(const QString& txid);

} // namespace tarvona::pixapi
