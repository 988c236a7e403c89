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

// What a static code carries of the txid: its first 25 characters, the most its field holds. They are
// the workstation, the receipt and the start of the moment, still one receipt's only.
inline constexpr int kReferenciaMax = 25;
QString referenciaEstatica(const QString& txid);

// The moment a txid was made at, to the second; invalid when it is not one of ours.
QDateTime momentoDoTxid(const QString& txid);

// Whether `txid` has the form the API accepts.
bool txidValido(const QString& txid);

} // namespace tarvona::pixapi
