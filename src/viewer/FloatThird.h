#pragma once

// The two parts of 1/3 that thirdOf multiplies by.
namespace FloatThird {
constexpr double kHead = 0.3333333283662796; // 1/3 to 25 bits: 0x3FD5555550000000
constexpr double kTail = (1.0 - 3 * kHead) / 3;
} // namespace FloatThird

// double(x) / 3.0 for a float x, to the last bit, without a division: the ascent rate takes a third of a
// sum of depths for every sample of every paint. 1/3 is split into a 25-bit head, whose product with x's 24
// bits is exact, and the rounded rest; the sum of the two products is rounded once and lies within a
// millionth of a unit in the last place of the true third. A third of a float is never closer than a sixth
// of that unit to a rounding midpoint (its digits past the last place are 0, 1/3 or 2/3 of it), so both
// round alike. Infinities, NaN and signed zeros come out as the division gives them.
inline double thirdOf(float x)
{
    const double wide = x;
    return wide * FloatThird::kHead + wide * FloatThird::kTail;
}
