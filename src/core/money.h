#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace tarvona {

// Exact amount of money in cents; NUMERIC(18,2) maps onto it one to one.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(int64_t cents) { return Money(cents); }
    static constexpr Money fromUnits(int64_t units) { return Money(units * 100); }

    constexpr int64_t cents() const { return m_cents; }
    constexpr bool isZero() const { return m_cents == 0; }

    // The whole range of NUMERIC(18,2) is held; a result beyond it throws Error, never wraps.
    constexpr Money operator+(Money o) const {
        int64_t r = 0;
        if (__builtin_add_overflow(m_cents, o.m_cents, &r))
            outOfRange();
        return Money(r);
    }
    constexpr Money operator-(Money o) const {
        int64_t r = 0;
        if (__builtin_sub_overflow(m_cents, o.m_cents, &r))
            outOfRange();
        return Money(r);
    }
    constexpr Money operator-() const { return Money() - *this; }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

    // price × quantity, where quantity = qtyScaled / 10^qtyScale; rounded to cents, halves away from zero.
    // Throws Error when the result does not fit.
    Money times(int64_t qtyScaled, int qtyScale = 0) const;

    // The amount a floating-point value stands for, rounded to cents with halves away from zero, read
    // through its shortest decimal form (1.005 is 1,01, as typed); nothing for NaN, infinity or a value
    // beyond the cents' range.
    static std::optional<Money> fromDouble(double value);

    // Parses what an attendant types: "12", "12,5", "1.234,56", "-3,00"; a leading "R$" is allowed.
    static std::optional<Money> parse(const QString& text);

private:
    [[noreturn]] static void outOfRange();
    constexpr explicit Money(int64_t cents) : m_cents(cents) {}
    int64_t m_cents = 0;
};

// Integer division of n by d (d > 0) rounding halves away from zero; throws Error when the quotient
// does not fit in 64 bits.
int64_t divRoundHalfAway(__int128 n, int64_t d);

} // namespace tarvona

#include <QMetaType>
Q_DECLARE_METATYPE(tarvona::Money)
