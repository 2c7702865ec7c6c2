/*
 * Rounds and checks money to cents and quantities to thousandths. Each value is first rounded to
 * 15 significant digits by Scaled, so binary noise cannot move a half to the wrong side. Rounding
 * takes halves away from zero, except in RoundHalfEven. The validators accept only values or texts
 * with at most the given number of decimals.
 */
#include "Money.h"

#include <cmath>

namespace money {

namespace {
// Fifteen significant digits undo the binary noise of sums and products (8.4915 stays
// 8.4915, 2.675 stays 2.675) before the half is judged.
double Scaled(double value, double factor)
{
    return QString::number(value * factor, 'g', 15).toDouble();
}
} // namespace

double RoundCents(double value)
{
    // 2.675 × 100 is 267.4999… in binary; Scaled makes it 267.5, which rounds to 268, giving 2.68.
    // A result of -0.0 (from -0.004, say) becomes 0.0, so it never prints as "-0.00".
    const double r = std::round(Scaled(value, 100.0)) / 100.0;   // std::round: halves away from zero
    return r == 0 ? 0.0 : r;
}

double AddCents(double a, double b)
{
    // Sums whole cents as integers: 0.1 + 0.2 becomes 10 + 20 = 30 cents, so the result is 0.3
    // rather than 0.30000000000000004.
    return (std::llround(Scaled(a, 100.0)) + std::llround(Scaled(b, 100.0))) / 100.0;
}

double SubtractCents(double a, double b)
{
    return AddCents(a, -b);
}

bool SameCents(double a, double b)
{
    return std::llround(Scaled(a, 100.0)) == std::llround(Scaled(b, 100.0));
}

QString FormatMoney(double value)
{
    return QString::number(RoundCents(value), 'f', 2);
}

double RoundQuantity(double value)
{
    const double r = std::round(Scaled(value, 1000.0)) / 1000.0;
    return r == 0 ? 0.0 : r;
}

QString FormatQuantity(double value)
{
    return QString::number(RoundQuantity(value), 'f', 3);
}

double RoundHalfEven(double value)
{
    const double r = std::round(value);
    // std::round takes halves away from zero; step back to the even neighbour.
    if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(r, 2.0) != 0.0)
        return r - std::copysign(1.0, value);
    return r;
}

QString PlainNumber(double value)
{
    // NaN and infinities print as "0".
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Shortest form of the value as 15 significant digits see it.
    QString s = QString::number(QString::number(value, 'g', 15).toDouble(), 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

double TextValue(const QString &text, double empty)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return empty;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Unparseable text gives `empty`, exactly as blank text does.
    return ok ? v : empty;
}

bool HasDecimals(double value, int decimals)
{
    // Non-finite values and magnitudes above 1e12 are refused before scaling.
    if (!std::isfinite(value) || std::fabs(value) > 1e12)
        return false;
    const double factor = std::pow(10.0, decimals);
    const double scaled = Scaled(value, factor);
    return scaled == std::round(scaled);
}

bool PositiveCents(double value)
{
    return HasDecimals(value, 2) && value > 0;
}

bool PositiveQuantity3(double value)
{
    return HasDecimals(value, 3) && value > 0;
}

bool PositiveWhole(double value)
{
    return HasDecimals(value, 0) && value > 0;
}

std::optional<double> DecimalText(const QString &text, int decimals)
{
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const qsizetype whole = point < 0 ? t.size() : point;
    // At least one and at most 12 digits must precede the point, and a point needs 1 to `decimals`
    // digits after it. "12." and ".5" are refused, and "1.234" is refused with decimals 2.
    if (whole == 0 || whole > 12 || (point >= 0 && (t.size() - point - 1 > decimals || t.size() - point - 1 == 0)))
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (i != point && (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9')))
            return std::nullopt;
    return t.toDouble();
}

} // namespace money
