/*
 * Builds an example flash image for the simulator: three dive logs generated from small plans, a
 * page of three bookmarks, a calibration and a hand-filled settings page. demoLog turns each plan
 * into a profile sampled every five seconds, with temperature and a minutes field derived from
 * depth and sample count. X1FlashImageBuilder lays out the dives, bookmarks and calibration. The
 * settings page is written into page 2 only after build().
 */
#include "DemoImage.h"

#include "CalibrationPage.h"
#include "LittleEndian.h"
#include "X1FlashImageBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSampleSeconds = 5;

struct Plan
{
    int number;
    QDateTime start;
    int maxDepthCm;
    int bottomMinutes;
    int surfaceTemp; // tenths of a degree
    int bottomTemp;
};

// Descent at 18 m/min, a bottom phase drifting up a few metres, ascent at 9 m/min, three minutes
// at 5 m.
X1LogBuilder demoLog(const Plan &plan)
{
    X1LogBuilder log;
    log.diveNumber(plan.number)
        .identity("123456-0512")
        .start(plan.start)
        .periodIndex(4)
        .waterType(4)
        .settingsLength(36)
        .gasKind(1)
        .decoModel(4)
        .gradientFactors(30, 85)
        .gas({.n2 = 79, .tableIndex = 0})
        .gas({.n2 = 68, .tableIndex = 1});
    std::vector<X1Sample> samples;
    const auto add = [&](int depthCm) {
        X1Sample s;
        s.depthCm = std::max(depthCm, 0);
        // Temperature is interpolated linearly from surface to bottom by depth share, capped at 1
        // because the bottom wobble can pass maxDepthCm. Dive 1 at 1420 cm: share 0.5, 238 + (196
        // − 238) × 0.5 = 217.
        const double share = std::min(1.0, s.depthCm / double(plan.maxDepthCm));
        s.temp = int(std::lround(plan.surfaceTemp + (plan.bottomTemp - plan.surfaceTemp) * share));
        // samples.size() is read before the push, so every 12 samples (one minute) take one off,
        // and each metre of depth another. The 121st sample at 2800 cm gives 99 − 10 − 28 = 61.
        s.minutes = std::clamp(99 - int(samples.size()) / 12 - s.depthCm / 100, 5, 99);
        s.gasSlot = 0;
        samples.push_back(s);
    };
    // 150 cm per 5 s sample is the 18 m/min descent; 2840 cm gives samples at 0 to 2700, nineteen
    // in all.
    for (int d = 0; d < plan.maxDepthCm; d += 150)
        add(d);
    // 24 bottom minutes give 288 samples. The depth drifts up by k × 700 / 288 cm, nearly 7 m by
    // the end, plus a sine of ±40 cm.
    const int bottomSamples = plan.bottomMinutes * 60 / kSampleSeconds;
    for (int k = 0; k < bottomSamples; ++k)
        add(plan.maxDepthCm - (k * 700) / bottomSamples + int(std::lround(40 * std::sin(k / 6.0))));
    // Ascent starts from the last bottom depth; 75 cm per sample is 9 m/min.
    int depth = samples.back().depthCm;
    for (; depth > 500; depth -= 75)
        add(depth);
    for (int k = 0; k < 180 / kSampleSeconds; ++k)
        add(500 + (k % 4) * 10);
    for (depth = 500; depth > 0; depth -= 75)
        add(depth);
    // Needed because the loop above stops at 50 cm.
    add(0);
    return log.samples(samples);
}

QByteArray bookmarkPage()
{
    QByteArray page(444, '\0');
    LE::putU32(page, 0, 0x3EB3DC08);
    const auto put = [&](int slot, int dive, int seconds, const QString &text) {
        // Each 22-byte slot follows a 4-byte header and holds a 32-bit count of quarter seconds
        // (610 s is stored as 2440), the dive number, then at most 8 UTF-16 units of text.
        const int at = 4 + slot * 22;
        LE::putU32(page, at, std::uint32_t(seconds * 4));
        LE::putU16(page, at + 4, std::uint16_t(dive));
        for (int c = 0; c < std::min<int>(8, int(text.size())); ++c)
            LE::putU16(page, at + 6 + 2 * c, text.at(c).unicode());
    };
    put(0, 2, 610, QStringLiteral("Turtle"));
    put(1, 3, 420, QStringLiteral("Wreck"));
    put(2, 3, 1500, QStringLiteral("Octopus"));
    return page;
}

// What the X1 keeps as its settings: metric, open circuit, ZHL-GF 30/85, air and EAN32.
QByteArray configurationPage()
{
    QByteArray page(528, '\0');
    LE::putU32(page, 4, 0x389A01F0);
    // 384 and 387 pack a small value in the low three bits and the gradient factor divided by 5
    // above them: 4 | 6 << 3 = 52 and 2 | 17 << 3 = 138.
    const std::pair<int, int> bytes[] = {{12, 0},
                                         {13, 0},
                                         {14, 4},
                                         {15, 2},
                                         {16, 3},
                                         {17, 5},
                                         {18, 10},
                                         {19, 8},
                                         {20, 3},
                                         {21, 2},
                                         {22, 1},
                                         {23, 4},
                                         {42, 2},
                                         {43, 1},
                                         {44, 0},
                                         {45, 1},
                                         {49, 0},
                                         {52, 4},
                                         {53, 2},
                                         {54, 1},
                                         {55, 2},
                                         {56, 0},
                                         {57, 0},
                                         {58, 3},
                                         {60, 0},
                                         {61, 0},
                                         {384, 4 | (30 / 5) << 3},
                                         {387, 2 | (85 / 5) << 3},
                                         {390, 0},
                                         {391, 0},
                                         {392, 0}};
    for (const auto &[offset, value] : bytes)
        LE::putU8(page, offset, std::uint8_t(value));
    LE::putU16(page, 28, 3000); // depth alarms, centimetres
    LE::putU16(page, 30, 4000);
    LE::putU16(page, 32, 1000); // ascent and descent alarms
    LE::putU16(page, 34, 2000);
    LE::putU16(page, 36, 60); // runtime alarm 60 min 0 s
    const auto mix = [&](int slot, int o2, int mod) {
        // Gas slots are 8 bytes from offset 64. Byte 1 holds 100 − O2, matching the n2 values in
        // demoLog (79 and 68).
        const int at = 64 + 8 * slot;
        LE::putU8(page, at + 1, std::uint8_t(100 - o2));
        LE::putU8(page, at + 3, std::uint8_t(mod));
        LE::putU8(page, at + 4, 1);
    };
    mix(0, 21, 0xFF);
    mix(1, 32, 11);
    return page;
}

} // namespace

X1FlashImage demoImage()
{
    X1FlashImageBuilder builder;
    const QDate day(2024, 5, 18);
    builder.addDive(demoLog({1, QDateTime(day, QTime(9, 12), Qt::UTC), 2840, 24, 238, 196}));
    builder.addDive(demoLog({2, QDateTime(day, QTime(13, 5), Qt::UTC), 1820, 38, 241, 214}));
    builder.addDive(demoLog({3, QDateTime(day.addDays(1), QTime(8, 40), Qt::UTC), 3150, 20, 236, 181}));
    builder.bookmarks(bookmarkPage());
    builder.calibration(true, calibrationPage(769'000'000, true).left(504));
    X1FlashImage image = builder.build();
    // Set after build() so this page replaces whatever the builder put at page 2.
    image.pageRef(2) = configurationPage();
    return image;
}
