/*
 * Tests ObscureRecord and the VDBKeys it uses. Each digit is shifted by the next digitKey entry
 * modulo 10, the key advancing only on digits and starting over after ten. Bytes inside 16-byte
 * blocks are exchanged by swapPairs, but only in blocks followed by at least one more byte. Keys
 * come from settings or defaults, and bad key text gives no keys.
 */
#include "VDBObscure.h"

#include "Settings.h"
#include "TestHome.h"

#include <gtest/gtest.h>

namespace {

// Pairs that exchange nothing, apart from those given.
VDBKeys keysWith(std::array<std::uint8_t, 10> digits,
                 std::initializer_list<std::pair<int, std::pair<int, int>>> pairs)
{
    // Pair 15-15 exchanges the last byte of a block with itself, so every pair not listed leaves
    // the record as it is.
    VDBKeys keys;
    keys.digitKey = digits;
    for (auto &pair : keys.swapPairs)
        pair = {15, 15};
    for (const auto &[index, pair] : pairs)
        keys.swapPairs[size_t(index)] = {std::uint8_t(pair.first), std::uint8_t(pair.second)};
    return keys;
}

// Takes the record by value because ObscureRecord changes it in place, so the caller's input stays
// intact for comparison.
QByteArray obscured(QByteArray record, const VDBKeys &keys)
{
    ObscureRecord(record, keys);
    return record;
}

} // namespace

TEST(VDBObscure, DigitsTakeTheKeyInTurnOthersStay)
{
    const VDBKeys keys = keysWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, {});
    // With key 1 2 3, the input -1.5 becomes -2.7: 1+1 gives 2 and 5+2 gives 7, while the minus
    // sign, point and newline keep their places.
    const struct
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"a0b9c5", "a1b1c8"},           // 9 + 2 wraps to 1; letters do not move the key on
        {"00000000000", "12345678901"}, // the key starts over after ten digits
        {"-1.5\n", "-2.7\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(obscured(c.in, keys), c.out) << c.in.constData();
}

TEST(VDBObscure, BlocksSwapOnlyWithAByteAfterThem)
{
    const VDBKeys keys = keysWith({}, {{0, {0, 1}}});
    const QByteArray block = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(obscured(block, keys), block);
    // Seventeen bytes make one full block with a byte after it, so pair 0-1 exchanges A and B.
    // With exactly two blocks, only the first swaps, and the trailing byte is never swapped.
    EXPECT_EQ(obscured(block + "Q", keys), "BACDEFGHIJKLMNOPQ");
    EXPECT_EQ(obscured(block + block, keys), "BACDEFGHIJKLMNOP" + block);
    EXPECT_EQ(obscured(block + block + "Q", keys), "BACDEFGHIJKLMNOPBACDEFGHIJKLMNOPQ");
}

TEST(VDBObscure, EachBlockStartsOnePairLater)
{
    const VDBKeys keys = keysWith({}, {{0, {0, 1}}, {1, {1, 2}}});
    // Letter trace: block 0 turns ABC into BAC then BCA, while block 1 applies 1-2 first, giving
    // ACB, then 0-1, giving CAB.
    const QByteArray block = "ABCDEFGHIJKLMNOP";
    // Block 0 exchanges 0-1 then 1-2; block 1 starts with pair 1 and ends with pair 0.
    EXPECT_EQ(obscured(block + block + "Q", keys), "BCADEFGHIJKLMNOPCABDEFGHIJKLMNOPQ");
}

TEST(VDBObscure, TablesFromSettings)
{
    TestHome home;
    EXPECT_EQ(VDBKeys::fromSettings()->digitKey, VDBKeys::defaults().digitKey);
    Settings::openForWriting().writeString(QStringLiteral("DiveDatabase/DigitKey"),
                                           QStringLiteral("0 1 2 3 4 5 6 7 8 9"));
    const std::optional<VDBKeys> keys = VDBKeys::fromSettings();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->digitKey[9], 9);
    EXPECT_EQ(keys->swapPairs, VDBKeys::defaults().swapPairs);

    // Nine entries, or a tenth entry of 10, make fromSettings return no keys.
    for (const auto &[digits, pairs] :
         {std::pair{"0 1 2 3 4 5 6 7 8", ""}, std::pair{"0 1 2 3 4 5 6 7 8 10", ""}}) {
        Settings::openForWriting().writeString(QStringLiteral("DiveDatabase/DigitKey"),
                                               QLatin1String(digits));
        EXPECT_FALSE(VDBKeys::fromSettings()) << digits << pairs;
    }
    // Sixteen pairs naming byte 16 fall outside a 16-byte block and are refused, while 15 is the
    // last accepted index.
    EXPECT_FALSE(VDBKeys::parse(QStringLiteral("0 1 2 3 4 5 6 7 8 9"), QStringLiteral("0:16 ").repeated(16)));
    EXPECT_TRUE(VDBKeys::parse(QStringLiteral("0 1 2 3 4 5 6 7 8 9"), QStringLiteral("0:15 ").repeated(16)));
}
