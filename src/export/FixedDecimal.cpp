#include "FixedDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace FixedDecimal {
namespace {

constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr int kFastDecimals = 6;

// Below this a scaled value is off by less than 1.2e-7 after its one rounding, so only a fraction
// within kTie of one half could round the other way than the exact value does.
constexpr double kFastLimit = 1e9;
constexpr double kTie = 1e-6;

// The digits of scaled, with the decimal point before its last decimals digits.
char *writeScaled(char *out, std::uint64_t scaled, int decimals)
{
    char text[24];
    char *const end = text + sizeof text;
    char *first = end;
    do {
        *--first = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0 || end - first <= decimals);
    char *const point = end - decimals;
    out = std::copy(first, point, out);
    if (decimals > 0) {
        *out++ = '.';
        out = std::copy(point, end, out);
    }
    return out;
}

// Whether the exact value of a finite `value` lies half way between two numbers of `decimals`
// decimals: value × 10^decimals × 2 is then an odd integer, which for value = m / 2^s (m odd) holds
// exactly when s is decimals + 1, 10^decimals bringing no factor 2 of its own beyond decimals.
bool isTie(double value, int decimals)
{
    int exponent = 0;
    const double mantissa = std::frexp(std::abs(value), &exponent);
    if (mantissa == 0)
        return false;
    auto bits = std::uint64_t(std::ldexp(mantissa, 53));
    exponent -= 53;
    while ((bits & 1) == 0) {
        bits >>= 1;
        ++exponent;
    }
    return exponent == -(decimals + 1);
}

// A tie written with one decimal more ends in "5": drop it and carry one into the digits before.
char *roundTieAway(char *out, double value, int decimals)
{
    char *end = std::to_chars(out, out + kMaxChars, value, std::chars_format::fixed, decimals + 1).ptr;
    --end; // the 5
    if (decimals == 0)
        --end; // the point
    char *digit = end;
    while (digit != out) {
        --digit;
        if (*digit == '.')
            continue;
        if (*digit == '-')
            break;
        if (*digit != '9') {
            ++*digit;
            return end;
        }
        *digit = '0';
    }
    // Every digit was a 9: one more digit in front.
    char *first = out + (*out == '-' ? 1 : 0);
    std::copy_backward(first, end, end + 1);
    *first = '1';
    return end + 1;
}

} // namespace

char *write(char *out, double value, int decimals)
{
    if (decimals >= 0 && decimals <= kFastDecimals && std::isfinite(value)) {
        const double scaled = std::abs(value) * kScale[decimals];
        if (scaled < kFastLimit) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            if (std::abs(fraction - 0.5) > kTie) {
                if (std::signbit(value))
                    *out++ = '-';
                return writeScaled(out, std::uint64_t(whole) + (fraction > 0.5 ? 1 : 0), decimals);
            }
        }
    }
    if (decimals >= 0 && std::isfinite(value) && isTie(value, decimals))
        return roundTieAway(out, value, decimals);
    return std::to_chars(out, out + kMaxChars, value, std::chars_format::fixed, decimals).ptr;
}

} // namespace FixedDecimal
