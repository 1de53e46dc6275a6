/*
 * Checks that FixedDecimal::write prints a double with a fixed number of decimals exactly as a
 * reference does. The reference is QString::number for finite non-zero values below 1e15 and
 * std::to_chars for the rest. The helper fast runs write into a buffer of kMaxChars characters,
 * and reference picks between the two. One test lists exact ties, one compares edge values at 0 to
 * 8 decimals, and one compares 1.2 million generated values.
 */
#include "FixedDecimal.h"

#include <QString>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

std::string fast(double value, int decimals)
{
    // The buffer is kMaxChars long, the size write is given room for.
    char text[FixedDecimal::kMaxChars];
    return std::string(text, FixedDecimal::write(text, value, decimals));
}

// What the locale formatting writes on screen and in every other text, for the values it formats
// exactly; to_chars beyond.
std::string reference(double value, int decimals)
{
    if (std::isfinite(value) && std::abs(value) < 1e15 && value != 0) // to_chars keeps the sign of -0
        return QString::number(value, 'f', decimals).toStdString();
    char text[FixedDecimal::kMaxChars];
    return std::string(
        text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

} // namespace

TEST(FixedDecimal, ExactTiesGoAwayFromZero)
{
    const struct
    {
        double value;
        int decimals;
        const char *text;
    } cases[] = {{23.25, 1, "23.3"},
                 {-23.25, 1, "-23.3"},
                 {0.125, 2, "0.13"},
                 {2.5, 0, "3"},
                 {-0.5, 0, "-1"},
                 {9.95, 1, "9.9"},
                 {99.5, 0, "100"},
                 {-9.75, 1, "-9.8"},
                 {0.375, 2, "0.38"},
                 {-99.5, 0, "-100"},
                 {1e9 + 0.5, 0, "1000000001"}};
    // Only 9.95 is not an exact tie: its double lies just below 9.95 and rounds down to 9.9; every
    // other value is exact in binary and rounds away from zero, as 1e9 + 0.5 still does at ten
    // digits.
    for (const auto &c : cases)
        EXPECT_EQ(fast(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(FixedDecimal, WritesWhatToCharsWritesForEdgeValues)
{
    // Floats such as 0.21f are widened to double and keep their binary error; the zeros,
    // infinities, NaN and the values from 1e15 up reach to_chars in the reference, all others
    // QString::number.
    const double values[] = {0.0,
                             -0.0,
                             0.04,
                             -0.04,
                             0.05,
                             -0.05,
                             0.125,
                             0.375,
                             1.005,
                             2.675,
                             0.21f,
                             0.32f,
                             12.34f,
                             -3.5,
                             99.995,
                             1e9,
                             -1e9,
                             999999999.5,
                             1e15,
                             1.7e308,
                             5e-324,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        for (int decimals = 0; decimals <= 8; ++decimals)
            EXPECT_EQ(fast(value, decimals), reference(value, decimals)) << value << " " << decimals;
    }
}

// Values as dives hold them: floats and doubles of a few digits, and the exact halves of binary
// fractions, which round away from zero.
TEST(FixedDecimal, WritesWhatToCharsWritesForManyValues)
{
    // A fixed seed makes every run draw the same 300000 cases.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> magnitude(-6, 10);
    std::uniform_int_distribution<int> decimals(0, 7);
    for (int n = 0; n < 300000; ++n) {
        const int d = decimals(random);
        // Magnitudes run from 10^-6 to 10^10, and the sign alternates with n.
        const double value = std::pow(10.0, magnitude(random)) * (n % 2 ? -1 : 1);
        // A whole number from 0 to 4095 scaled by 2^0 down to 2^-11, minus 50, is a binary
        // fraction held exactly in a double, so many of these are true ties at few decimals.
        const double halves = std::ldexp(double(random() % 4096), -int(random() % 12)) - 50;
        // Each draw is also checked as a float widened back and as rounded to two decimals; ASSERT
        // stops at the first mismatch so one fault does not flood the output.
        for (const double v : {value, double(float(value)), halves, std::round(value * 100) / 100})
            ASSERT_EQ(fast(v, d), reference(v, d)) << v << " " << d;
    }
}
