/*
 * Tests GasMixName, which names a segment's gas from its O2 and helium fractions and its circuit
 * type, writing decimals in the given locale. It also tests SegmentMix, which takes a sample's gas
 * fractions.
 */
#include "GasMix.h"

#include <gtest/gtest.h>

TEST(GasMix, Names)
{
    struct Case
    {
        float o2, he;
        TCircuit circuit;
        const char *name;
    };
    // Percentages keep one decimal only when they are not whole: 0.205 gives 20.5. On closed
    // circuit the name gets a diluent suffix.
    const Case cases[] = {
        {0.21f, 0, ctOpen, "Air"},
        {0.205f, 0, ctOpen, "20.5 Nitrox"},
        {0.32f, 0, ctOpen, "32 Nitrox"},
        {0.8f, 0.2f, ctOpen, "80/20 HeliOx"},
        {0.25f, 0.25f, ctOpen, "25/25 Triox"},
        {0.18f, 0.45f, ctOpen, "18/45 Trimix"},
        {1.0f, 0, ctClosed, "Oxygen diluent"},
        {0.21f, 0, ctClosed, "Air diluent"},
        {0.105f, 0.55f, ctOpen, "10.5/55 Trimix"},
    };
    const QLocale c(QLocale::C);
    for (const Case &k : cases) {
        TDiveSeg seg;
        seg.FO2 = k.o2;
        seg.FHe = k.he;
        seg.FN2 = 1 - k.o2 - k.he;
        seg.CircuitType = k.circuit;
        EXPECT_EQ(GasMixName(seg, c), QLatin1String(k.name)) << k.o2 << "/" << k.he;
    }
}

TEST(GasMix, DecimalSeparatorOfTheLocale)
{
    TDiveSeg seg;
    seg.FO2 = 0.325f;
    // A German locale writes the decimal with a comma.
    EXPECT_EQ(GasMixName(seg, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("32,5 Nitrox"));
}

TEST(GasMix, SegmentMixTakesTheSampleGas)
{
    TDiveSeg seg;
    seg.FO2 = 0.18f;
    seg.FHe = 0.45f;
    seg.FN2 = 0.37f;
    const SegmentGas gas = SegmentMix(seg);
    // The float fractions are widened to double, so the comparison is against the widened float
    // value, not 0.18 as a double.
    EXPECT_DOUBLE_EQ(gas.FO2, double(0.18f));
    EXPECT_DOUBLE_EQ(gas.FHe, double(0.45f));
    EXPECT_DOUBLE_EQ(gas.FN2, double(0.37f));
}
