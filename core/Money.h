#pragma once
// Money and quantities as the counter handles them: every amount the program computes
// goes to the cent before it is stored, compared, shown or logged, every stock
// quantity to three decimals.

#include <QString>
#include <optional>

namespace money {

// To the cent, halves away from zero, judged on the value as a person reads it
// (2.675 gives 2.68, not the 2.67 of its binary neighbour).
double RoundCents(double value);
// a + b and a - b on whole cents, so that 64.10 - 14.10 is exactly 50.00.
double AddCents(double a, double b);
double SubtractCents(double a, double b);
// Two amounts equal to the cent.
bool SameCents(double a, double b);
QString FormatMoney(double value);             // "0.00"

// To three decimals (stock quantities).
double RoundQuantity(double value);
QString FormatQuantity(double value);          // "0.000"

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4): what the
// system means by "rounded".
double RoundHalfEven(double value);

// Plain shortest decimal form for statements and messages: 50, 12.5, -0.3.
QString PlainNumber(double value);
// Text of a number edit; empty or not a number counts as `empty`.
double TextValue(const QString &text, double empty = 0);

// What an operation accepts at its boundary, whoever calls it: a finite number with at
// most `decimals` decimals (judged as a person reads it, so 0.1 + 0.2 passes as 0.3).
bool HasDecimals(double value, int decimals);
// Finite, more than zero, at most two decimals.
bool PositiveCents(double value);
// Finite, more than zero, at most three decimals.
bool PositiveQuantity3(double value);
// Finite, more than zero and whole.
bool PositiveWhole(double value);
// A plain decimal text as a clerk types it: digits with an optional point and at most
// `decimals` decimals, no sign, exponent, "nan" or "inf". Nothing when it is not one.
std::optional<double> DecimalText(const QString &text, int decimals);

} // namespace money
