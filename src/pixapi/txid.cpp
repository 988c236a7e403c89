#include "pixapi/txid.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tarvona::pixapi {

QString txidDe(const QString& estacao, qint64 recebimento, const QDateTime& momento) {
    if (recebimento <= 0 || !momento.isValid())
        return {};
    // A name may hold any character; its digest in base 36 holds only what the txid allows.
    const QByteArray h =
        QCryptographicHash::hash(estacao.trimmed().toUpper().toUtf8(), QCryptographicHash::Sha256);
    quint64 n = 0;
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | quint8(h.at(i));
    QString posto = QString::number(n % 2176782336ULL, 36).toUpper().rightJustified(6, QLatin1Char('0'));
    const QString txid = QStringLiteral("TV") + posto +
                         QString::number(recebimento).rightJustified(10, QLatin1Char('0')) +
                         momento.toString(QStringLiteral("yyyyMMddHHmmss"));
    return txid.left(kTxidMax);
}

QString referenciaEstatica(const QString& txid) {
    return txid.left(kReferenciaMax);
}

QDateTime momentoDoTxid(const QString& txid) {
    if (txid.size() < 32 || !txid.startsWith(QLatin1String("TV")))
        return {};
    QDateTime m = QDateTime::fromString(txid.right(14), QStringLiteral("yyyyMMddHHmmss"));
    m.setTimeSpec(Qt::UTC); // a wall-clock value, as the clock service gives it
    return m;
}

bool txidValido(const QString& txid) {
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9]{26,35}$"));
    return forma.match(txid).hasMatch();
}

} // namespace tarvona::pixapi
