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
    return std::to_chars(out, out + kMaxChars, value, std::chars_format::fixed, decimals).ptr;
}

} // namespace FixedDecimal
