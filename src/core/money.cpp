#include "core/money.h"

#include "core/errors.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

#include <stdexcept>

namespace tarvona {

int64_t divRoundHalfAway(__int128 n, int64_t d) {
    const bool negative = n < 0;
    __int128 a = negative ? -n : n;
    // a/d rounded half away: compare twice the remainder with the divisor.
    __int128 q = a / d;
    if ((a % d) * 2 >= d)
        ++q;
    // A wrapped amount would be a wrong charge: too large is an error.
    if (q > INT64_MAX)
        throw Error(QStringLiteral(
            "Valor fora do limite: o cálculo ultrapassa o maior valor que pode ser guardado."));
    return static_cast<int64_t>(negative ? -q : q);
}

void Money::outOfRange() {
    throw Error(
        QStringLiteral("Valor fora do limite: o cálculo ultrapassa o maior valor que pode ser guardado."));
}

Money Money::times(int64_t qtyScaled, int qtyScale) const {
    if (qtyScale < 0 || qtyScale > 18)
        throw std::invalid_argument("escala inválida");
    // 10^18 is the largest power of ten that fits in int64_t, hence the limit of 18.
    int64_t divisor = 1;
    for (int i = 0; i < qtyScale; ++i)
        divisor *= 10;
    return Money(divRoundHalfAway(static_cast<__int128>(m_cents) * qtyScaled, divisor));
}

std::optional<Money> Money::fromDouble(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e16)
        return std::nullopt;
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString frac = point < 0 ? QString() : digits.mid(point + 1);
    int64_t cents = 0;
    for (QChar c : whole)
        cents = cents * 10 + (c.unicode() - '0');
    for (qsizetype i = 0; i < 2; ++i)
        cents = cents * 10 + (i < frac.size() ? frac[i].unicode() - '0' : 0);
    if (frac.size() > 2 && frac[2].unicode() >= '5')
        ++cents;
    return Money(negative ? -cents : cents);
}

std::optional<Money> Money::parse(const QString& input) {
    QString text = input.trimmed();
    if (text.startsWith(QLatin1String("R$")))
        text = text.mid(2).trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1).trimmed();
    }
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    QString whole = comma < 0 ? text : text.left(comma);
    const QString frac = comma < 0 ? QString() : text.mid(comma + 1);
    // Thousands dots are only accepted in their proper places.
    if (whole.contains(QLatin1Char('.'))) {
        // 1.234 is read as 1234 units, while 12.34 is refused because its last group has two
        // digits.
        const QStringList groups = whole.split(QLatin1Char('.'));
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return std::nullopt;
        whole = groups.join(QString());
    }
    if (frac.size() > 2 || (whole.isEmpty() && frac.isEmpty()))
        return std::nullopt;
    int64_t units = 0;
    for (QChar c : whole) {
        // isDigit() also accepts digits of other scripts, which the subtraction of '0' would
        // misread.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        // Leaves room for one more digit and for the later multiplication by 100 plus cents.
        if (units > (INT64_MAX / 100 - 9) / 10)
            return std::nullopt;
        units = units * 10 + (c.unicode() - '0');
    }
    int64_t cents = 0;
    // Two rounds always run, so "5" after the comma becomes 50 cents and a missing part 0.
    for (qsizetype i = 0; i < 2; ++i) {
        cents *= 10;
        if (i < frac.size()) {
            const QChar c = frac[i];
            if (!c.isDigit() || c.unicode() > '9')
                return std::nullopt;
            cents += c.unicode() - '0';
        }
    }
    const int64_t total = units * 100 + cents;
    return Money::fromCents(negative ? -total : total);
}

} // namespace tarvona
