// Long pseudo-random dives of both layouts: every decoded segment carries the depth and error flags
// of the record it came from, worked out here from what the builder was given, whatever shortcut or
// cache the decoders take.
#include "LoadHelpers.h"
#include "TdcLogBuilder.h"
#include "X1LogBuilder.h"

#include <gtest/gtest.h>

namespace {

// splitmix64: the same sequence on every platform and standard library.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template<typename T> T pick(std::initializer_list<T> values)
    {
        return *(values.begin() + below(int(values.size())));
    }

private:
    std::uint64_t m_state;
};

// What a decoded segment must show, one per segment between the surface brackets.
struct Expected
{
    float depth;
    std::uint32_t errors;
};

float depthOf(int cm, bool imperial)
{
    return imperial ? float(cm * 0.032809) : cm / 100.0f;
}

void expectSegments(const TSWDive &dive, const std::vector<Expected> &expected)
{
    ASSERT_EQ(dive.Segment.size(), expected.size() + 2);
    EXPECT_EQ(dive.Info.SegCount, int(expected.size() + 2));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TDiveSeg &seg = dive.Segment[i + 1];
        ASSERT_FLOAT_EQ(seg.Depth, expected[i].depth) << "segment " << i + 1;
        ASSERT_EQ(seg.ErrorFlags, expected[i].errors) << "segment " << i + 1;
    }
}

// Runs of equal values with occasional changes of every field, so that records repeat their
// predecessor's gas, setpoint, sensors and depth for a while and then change one or several of them.
// The first record sets the scene; every later sample, empty or erased record is a segment that
// keeps what its record does not carry; configuration records are no segments.
TdcLogBuilder tdcDive(std::uint64_t seed, std::vector<Expected> &expected)
{
    Random r(seed);
    TdcLogBuilder b;
    // Every gas kind with and without sensors.
    b.gasKind(std::array{0, 1, 3}[seed % 3])
        .sensors(seed / 3 % 2 == 0)
        .imperial(seed % 4 == 1, seed % 4 == 2);
    b.periodSeconds(r.pick({1, 2, 10})).surfacePressure(r.pick({1013, 890, 1030})).waterType(r.below(6));
    b.gasTable({{.n2 = 79, .gasSet = 1, .tableIndex = 0},
                {.n2 = 44, .he = 35, .gasSet = 1, .tableIndex = 1},
                {.n2 = 0, .he = 0, .gasSet = 1, .tableIndex = 2},
                {.n2 = 50, .he = 40, .gasSet = 4, .tableIndex = 0},
                {.n2 = 68, .gasSet = 5, .tableIndex = 1},
                {.n2 = 20, .he = 80, .gasSet = 3, .tableIndex = 3}});
    const bool imperialDepth = seed % 4 == 1;
    int depth = 0;
    int stop = 0;
    Expected last{0, 0};
    for (int i = 0; i < 6000; ++i) {
        TdcSample s;
        if (r.chance(i < 2 ? 100 : 40))
            depth = std::clamp(depth + r.below(201) - 80, 0, 15000);
        if (r.chance(70))
            s.depthCm = depth;
        if (r.chance(3))
            s.gasIndex = r.below(5);
        if (r.chance(2))
            s.gasSetBits = r.pick({0, 0x40, 0x80, 0xC0});
        if (r.chance(3))
            s.setpoint = r.pick({0, 0, 70, 130, 160, 255, 1});
        if (r.chance(8)) {
            const auto cell = [&] {
                return std::uint8_t(r.pick({0, 40, 100, 130, 255}));
            };
            s.sensor = std::array<std::uint8_t, 4>{cell(), cell(), cell(), std::uint8_t(r.below(256))};
        }
        if (r.chance(4))
            s.temp = r.below(400) - 50;
        if (r.chance(2))
            s.errors = std::uint32_t(r.next());
        if (r.chance(5)) {
            // Stops come and go, with gaps of a few samples to several minutes.
            stop = r.chance(60) ? 300 * (1 + r.below(8)) + r.below(50) : 0;
            s.stopDepthCm = stop;
            s.tts = r.below(200);
            s.stopOrNdl = stop ? TdcSample::stopTime(1 + r.below(9)) : TdcSample::ndl(r.below(100));
        }
        if (r.chance(1))
            s.slot1 = std::uint32_t(r.next());
        if (r.chance(1))
            s.slot7 = r.below(65536);
        b.sample(s);
        if (s.depthCm)
            last.depth = depthOf(*s.depthCm, imperialDepth);
        if (s.errors)
            last.errors = *s.errors;
        if (i > 0)
            expected.push_back(last);
        if (r.chance(1))
            b.config(r.pick({1, 2, 3}));
        if (r.chance(1)) {
            r.chance(50) ? b.emptyRecord() : b.erasedRecord();
            expected.push_back(last);
        }
    }
    return b;
}

// Every sample is a segment.
X1LogBuilder x1Dive(std::uint64_t seed, std::vector<Expected> &expected)
{
    Random r(seed);
    X1LogBuilder b;
    // Every version with every gas kind.
    b.version(1 + int(seed % 3)).gasKind(int(seed / 3 % 3)).sensorFlag(seed != 4).imperial(seed % 4 == 3);
    b.periodIndex(r.below(8)).surfacePressure(r.pick({1013, 890})).waterType(r.below(6));
    b.gasTable({{.n2 = 79, .tableIndex = 0},
                {.n2 = 44, .he = 35, .tableIndex = 1},
                {.n2 = 0, .tableIndex = 2},
                {.n2 = 50, .he = 40, .tableIndex = 21},
                {.n2 = 68, .tableIndex = 27}});
    X1Sample s;
    for (int i = 0; i < 6000; ++i) {
        if (r.chance(40))
            s.depthCm = std::clamp(s.depthCm + r.below(201) - 80, 0, 15000);
        if (r.chance(3))
            s.gasSlot = r.pick({0, 1, 2, 3, 21, 27, 40, 63});
        if (r.chance(3))
            s.setpoint = r.pick({0, 0, 70, 130, 160, 255, 1});
        if (r.chance(8))
            s.sensor = {std::uint8_t(r.below(256)), std::uint8_t(r.below(256)), std::uint8_t(r.below(256)),
                        std::uint8_t(r.below(256))};
        if (r.chance(4))
            s.temp = r.below(400) - 50;
        if (r.chance(5)) {
            s.stopTime = r.chance(60) ? 1 + r.below(9) : 0;
            s.firstStopCm = s.stopTime ? 300 * (1 + r.below(8)) + r.below(50) : 0;
            s.minutes = r.chance(10) ? 0x3FFF : r.below(300);
        }
        if (r.chance(2))
            s.errors = r.below(65536);
        b.sample(s);
        // Without a gas table a sample holds only depth and temperature.
        const bool gasTable = seed / 3 % 3 != 0;
        expected.push_back({depthOf(s.depthCm, seed % 4 == 3), gasTable ? std::uint32_t(s.errors) : 0u});
    }
    return b;
}

TEST(LongDives, TdcSegmentsFollowTheirRecords)
{
    for (std::uint64_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::vector<Expected> expected;
        const TdcLogBuilder log = tdcDive(seed, expected);
        expectSegments(loadDive(log.diveFile()), expected);
    }
}

TEST(LongDives, X1SegmentsFollowTheirSamples)
{
    for (std::uint64_t seed = 0; seed < 9; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::vector<Expected> expected;
        const X1LogBuilder log = x1Dive(seed, expected);
        expectSegments(loadDive(log.diveFile()), expected);
    }
}

} // namespace
