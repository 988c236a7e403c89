#include "core/formats.h"

#include <QStringList>

namespace tarvona::fmt {
namespace {

QString plainAmount(Money value, bool grouped) {
    const int64_t cents = value.cents();
    const bool negative = cents < 0;
    // Negating as unsigned is defined even for the lowest int64_t, where -cents would overflow.
    const uint64_t abs = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    QString units = QString::number(abs / 100);
    // Works from the right: 1234567 becomes 1234.567, then 1.234.567. Stopping at 0 keeps a dot
    // from leading 123.
    if (grouped)
        for (qsizetype i = units.size() - 3; i > 0; i -= 3)
            units.insert(i, QLatin1Char('.'));
    const QString frac = QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + units + QLatin1Char(',') + frac;
}

} // namespace

QString money(Money value) {
    return plainAmount(value, true);
}

QString f8(Money value) {
    return plainAmount(value, false).rightJustified(8, QLatin1Char(' '));
}

QString reais(Money value) {
    return QStringLiteral("R$") + f8(value);
}

// The sign before the symbol, without negating: the smallest amount has no positive counterpart.
QString currency(Money value) {
    const QString amount = money(value);
    return value.cents() < 0 ? QStringLiteral("-R$ ") + amount.mid(1) : QStringLiteral("R$ ") + amount;
}

QString date(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString time(const QTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString dateTime(const QDateTime& dt) {
    return dt.isValid() ? date(dt.date()) + QLatin1Char(' ') + time(dt.time()) : QString();
}

QDate parseDate(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
    // Four year digits are required, so 01/02/24 is refused and not read as the year 24.
    if (!okD || !okM || !okY || parts[2].size() != 4)
        return {};
    return QDate(y, m, d);
}

} // namespace tarvona::fmt
