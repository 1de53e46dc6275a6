/*
 * Checks that roundHalfEven sends exact halves to the even neighbour and other values to the
 * nearest integer, for both signs.
 */
#include "Rounding.h"

#include <gtest/gtest.h>

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const std::pair<double, std::int64_t> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {-0.5, 0},
                                                     {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
                                                     {-2.6, -3}, {65.5, 66}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(roundHalfEven(value), expected) << value;
}
