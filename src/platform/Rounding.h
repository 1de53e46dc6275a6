#pragma once

#include <cmath>
#include <cstdint>

// Banker's rounding, the rule for every real number the program turns into an integer. Written out
// rather than relying on the floating-point environment's rounding mode.
inline std::int64_t roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return static_cast<std::int64_t>(floor) + 1;
    if (diff < 0.5)
        return static_cast<std::int64_t>(floor);
    const auto whole = static_cast<std::int64_t>(floor);
    return (whole % 2 == 0) ? whole : whole + 1;
}
