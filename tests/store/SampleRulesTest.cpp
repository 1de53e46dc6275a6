#include "SampleRules.h"

#include <gtest/gtest.h>

namespace {

// Depth 0 is the surface, the depth every dive starts from: a fresh cache must not take its empty
// entries for gas fields worked out at 0.
TEST(GasByDepth, KnowsOnlyWhatItWasGivenForTheCurrentBreathingState)
{
    SampleRules::GasByDepth cache;
    EXPECT_EQ(cache.find(0), nullptr);
    EXPECT_EQ(cache.find(1024), nullptr);

    const SampleRules::GasAtDepth air{0.21f, 0.79f, 0, 0.21f, 0.79f, 0};
    cache.keep(air, 0);
    ASSERT_NE(cache.find(0), nullptr);
    EXPECT_EQ(cache.find(0)->ppO2, 0.21f);
    EXPECT_EQ(cache.find(1024), nullptr); // the same entry, another depth

    cache.forget();
    EXPECT_EQ(cache.find(0), nullptr);
}

} // namespace
