/*
 * Checks how TDC-3 logs are loaded. Each test builds a log with `TdcLogBuilder`, wraps it as a
 * dive file, loads it and compares the resulting `TSWDive` header and segments with the values put
 * in. Some rules recur across the tests. The first data record only sets the starting values and
 * makes no segment. Later records keep every value they do not carry. The segment list always has
 * one extra entry at each end. Other tests cover the file-name prefix that picks the layout, and
 * how the walk over records ends.
 */
#include "LoadHelpers.h"
#include "TdcLogBuilder.h"
#include "X1LogBuilder.h"

#include "DayNumber.h"

#include <gtest/gtest.h>

namespace {

// Air in gas set 1 at table index 0; its oxygen fraction comes out as 0.21.
const LogGas kAir{.n2 = 79, .gasSet = 1, .tableIndex = 0};

// Returns the depths of the segments built from records, skipping the extra first and last entries
// the loader adds.
std::vector<float> depths(const TSWDive &dive)
{
    std::vector<float> out;
    // Written as `i + 1 < size` so an empty segment list gives an empty result instead of an
    // unsigned underflow.
    for (size_t i = 1; i + 1 < dive.Segment.size(); ++i)
        out.push_back(dive.Segment[i].Depth);
    return out;
}

// Four records with data and the end record: the first sets the scene, the others become segments.
TdcLogBuilder basicLog()
{
    // Gives three segments with depths 5, 10 and 0 m, plus the two outer entries: a SegCount of 5
    // and a maximum depth of 10.
    return TdcLogBuilder()
        .gas(kAir)
        .sample({.temp = 210, .depthCm = 0, .stopOrNdl = TdcSample::ndl(99)})
        .sample({.depthCm = 500})
        .sample({.temp = 200, .depthCm = 1000})
        .sample({});
}

TEST(TdcLog, Header)
{
    const QDateTime start(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC);
    const DiveFileBuilder file = basicLog()
                                     .start(start)
                                     .timeZoneQuarters(-14)
                                     .durationSeconds(61 * 60 + 30)
                                     .surfaceIntervalSeconds(3 * 3600)
                                     .diveNumber(77)
                                     .surfacePressure(1001)
                                     .battery(4, 3)
                                     .firmware(1207)
                                     .diveFile();
    // The name is built from the builder's serial 1803-0022 without its dash, the dive number
    // padded to three digits, and the start date.
    EXPECT_EQ(file.fileName(), QStringLiteral("18030022_077_12-Mar-2024.nrdive"));
    bool ok = false;
    const DiveLoadResult r = loadBuilt(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(r.IsX1Dive);
    EXPECT_TRUE(r.IsTDCDive);
    // A TDC-3 dive is also flagged as an X1 dive, so both flags are expected true.
    EXPECT_EQ(r.X1SamplePeriodx4, 8);
    const TDiveData &info = r.dive.Info;
    EXPECT_EQ(info.DC_sn, QByteArray("1803-0022: TDC-3"));
    // Firmware 1207 is shown as "12.07", a point before the last two digits.
    EXPECT_EQ(r.FirmwareText, QStringLiteral("12.07"));
    EXPECT_EQ(info.DiveNumber, 77);
    EXPECT_EQ(info.Version, 1);
    // The time-zone field of -14 quarters does not move the stored start, which still matches the
    // UTC start.
    EXPECT_NEAR(info.DiveStartTime, DayNumber::fromDateTime(start), 1e-9);
    EXPECT_NEAR(info.DiveEndTime, DayNumber::fromDateTime(start.addSecs(61 * 60 + 30)), 1e-9);
    // Times are whole minutes: 61 min 30 s gives 61, and a 3 h surface interval gives 180.
    EXPECT_EQ(info.DiveTime, 61);
    EXPECT_EQ(info.SurfInt, 180);
    EXPECT_EQ(info.BatteryVoltStart, 4);
    EXPECT_EQ(info.BatteryVoltEnd, 3);
    EXPECT_FLOAT_EQ(info.Elevation, 1001);
    EXPECT_EQ(info.SegCount, 5);
    EXPECT_FLOAT_EQ(info.MaxDepth, 10);
    EXPECT_EQ(info.Errors, 0u);
}

// Covers how the closing CNS value is checked against the opening one, and the case where no
// closing values are written.
TEST(TdcLog, ClosingValues)
{
    struct Case
    {
        int cnsStart, cnsEnd;
        bool noClosing;
        int CNSEnd;
        std::uint32_t Errors;
    };
    // An end CNS below the start (30 to 12) gives 255; an equal value is kept; without closing
    // values the CNS is 255 and the error word gets its top bit.
    const Case cases[] = {{10, 25, false, 25, 0},
                          {30, 12, false, 255, 0},
                          {30, 30, false, 30, 0},
                          {10, 0, true, 255, 0x80000000u}};
    for (const Case &c : cases) {
        const TSWDive dive =
            loadDive(basicLog().cns(c.cnsStart, c.cnsEnd).noClosingValues(c.noClosing).diveFile());
        EXPECT_EQ(dive.Info.CNSStart, c.cnsStart);
        EXPECT_EQ(dive.Info.CNSEnd, c.CNSEnd) << c.cnsStart << "/" << c.cnsEnd;
        EXPECT_EQ(dive.Info.Errors, c.Errors);
    }
}

TEST(TdcLog, DecoSettings)
{
    struct Case
    {
        int gasKind, model;
        int DecoModel, VPMConserve, GFLo, GFHi, DC_Model;
    };
    // With model 4, the gradient factors 35/75 are kept and there is no VPM conservatism. With
    // model 5, conservatism is 2 and GFHi takes the surfacing factor 90. Model 2 keeps only the
    // conservatism. Gas kind 0 clears every setting except DC_Model.
    const Case cases[] = {
        {1, 4, 4, 0, 35, 75, 4},
        {1, 5, 5, 2, 0, 90, 5},
        {1, 2, 2, 2, 0, 0, 2},
        {0, 4, 0, 0, 0, 0, 4},
    };
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(basicLog()
                                          .gasKind(c.gasKind)
                                          .decoModel(c.model)
                                          .vpmConservatism(2)
                                          .gradientFactors(35, 75)
                                          .surfacingGradientFactor(90)
                                          .diveFile());
        EXPECT_EQ(dive.Info.DecoModel, c.DecoModel) << c.model;
        EXPECT_EQ(dive.Info.VPMConserve, c.VPMConserve) << c.model;
        EXPECT_EQ(dive.Info.GFLo, c.GFLo) << c.model;
        EXPECT_EQ(dive.Info.GFHi, c.GFHi) << c.model;
        EXPECT_EQ(dive.Info.DC_Model, c.DC_Model) << c.model;
    }
}

TEST(TdcLog, FileNamePrefixSelectsTheLayout)
{
    struct Case
    {
        QString name;
        bool tdcLog;
        bool IsTDCDive;
    };
    // The first four digits of the file name decide the layout: 1800 to 3499 inclusive is TDC, and
    // any folder part is ignored. Prefixes 1799, 3500, 0000, or one with a letter, load as the
    // other layout.
    const Case cases[] = {
        {QStringLiteral("18030022_005_12-Mar-2024.nrdive"), true, true},
        {QStringLiteral("34990001_005_12-Mar-2024.nrdive"), true, true},
        {QStringLiteral("/store/folder/20011234_005_12-Mar-2024.nrdive"), true, true},
        {QStringLiteral("17990001_005_12-Mar-2024.nrdive"), false, false},
        {QStringLiteral("35000001_005_12-Mar-2024.nrdive"), false, false},
        {QStringLiteral("00004711_005_12-Mar-2024.nrdive"), false, false},
        {QStringLiteral("1x030022_005_12-Mar-2024.nrdive"), false, false},
    };
    for (const Case &c : cases) {
        // The bytes are built in whichever layout the name selects, so every load must succeed and
        // only the flag differs.
        const QByteArray bytes = c.tdcLog ? basicLog().diveFile().bytes()
                                          : X1LogBuilder().gas({.n2 = 79}).sample({}).diveFile().bytes();
        DiveLoadResult r;
        EXPECT_TRUE(LoadDiveRecordFromBytes(bytes, r, c.name)) << c.name.toStdString();
        EXPECT_EQ(r.IsTDCDive, c.IsTDCDive) << c.name.toStdString();
        // DC_Model is 4 for TDC dives built with builder defaults and -1 for the other layout.
        EXPECT_EQ(r.dive.Info.DC_Model, c.IsTDCDive ? 4 : -1);
    }
}

// Checks that one table of sample records comes back as the expected segment values, including
// values carried over from earlier records.
TEST(TdcLog, SamplesRoundTrip)
{
    const std::vector<TdcSample> table = {
        {.errors = 0,
         .temp = 221,
         .depthCm = 0,
         .stopDepthCm = 0,
         .tts = 0,
         .stopOrNdl = TdcSample::ndl(99),
         .setpoint = 0,
         .gasIndex = 0},
        {.errors = 0x10000, .temp = -5, .depthCm = 2345},
        {.depthCm = 4570, .stopDepthCm = 920, .tts = 14, .stopOrNdl = TdcSample::stopTime(3)},
        {.depthCm = 900, .stopDepthCm = 599},
    };
    struct Expect
    {
        float depth, temp, stop;
        int tts, stopTime, ndl;
        std::uint32_t errors;
    };
    // The first record makes no segment; later ones keep every field they do not carry.
    const Expect expected[] = {
        {23.45f, -5, 0, 0, 0, 99, 0x10000},
        {45.70f, -5, 9, 14, 3, 0, 0x10000},
        {9.00f, -5, 5, 14, 3, 0, 0x10000},
    };
    // The first record makes no segment but passes its NDL of 99 to the first segment; a stop time
    // then sets NDL to 0.
    const TSWDive dive = loadDive(TdcLogBuilder().gas(kAir).samples(table).diveFile());
    ASSERT_EQ(dive.Info.SegCount, 5);
    for (size_t i = 0; i < 3; ++i) {
        const TDiveSeg &seg = dive.Segment[i + 1];
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(seg.Depth, expected[i].depth);
        EXPECT_FLOAT_EQ(seg.WaterTemp, expected[i].temp);
        // Stop depths are cut to whole metres: 920 cm gives 9 and 599 cm gives 5.
        EXPECT_FLOAT_EQ(seg.FirstStopDepth, expected[i].stop);
        EXPECT_EQ(seg.FirstStopTime, expected[i].stopTime);
        EXPECT_EQ(seg.NDL, expected[i].ndl);
        EXPECT_EQ(seg.ErrorFlags, expected[i].errors);
        EXPECT_EQ(seg.CircuitType, ctOpen);
        EXPECT_FLOAT_EQ(seg.FO2, 0.21f);
        // The expected ppO2 is FO2 times ambient pressure, depth/10.337 + 1013/1013.25. For
        // example 23.45 m gives 0.21 × 3.2683 ≈ 0.6863. The constant is first rounded to float.
        const double pa = expected[i].depth / double(float(10.337)) + 1013 / 1013.25;
        EXPECT_NEAR(seg.ppO2, 0.21 * pa, 1e-5);
    }
    // Time to surface comes from its own field, whether or not a stop is required.
    EXPECT_EQ(dive.Segment[3].TTS, 14);
}

TEST(TdcLog, ImperialDepthUnits)
{
    const TSWDive dive = loadDive(TdcLogBuilder()
                                      .imperial(true, false)
                                      .gas(kAir)
                                      .sample({})
                                      .sample({.depthCm = 3048, .stopDepthCm = 610})
                                      .diveFile());
    EXPECT_EQ(dive.Info.Units_Imperial, 1);
    EXPECT_EQ(dive.Info.Temp_Imperial, 0);
    // 3048 cm is 100 ft by the 0.032809 factor.
    EXPECT_FLOAT_EQ(dive.Segment[1].Depth, float(3048 * 0.032809));
    // 610 cm is 20.01 ft, so the stop depth is cut to a whole 20 ft, as in metres.
    EXPECT_FLOAT_EQ(dive.Segment[1].FirstStopDepth, 20.0f);
}

// Covers each way the walk over records can end: the record count, the end record, or the end of
// the data.
TEST(TdcLog, RecordWalkEnds)
{
    struct Case
    {
        const char *name;
        TdcLogBuilder log;
        std::vector<float> depths;
        int SegCount;
    };
    const TdcSample r1{.depthCm = 0}, r2{.depthCm = 500}, r3{.depthCm = 1000}, r4{.depthCm = 1500};
    // Configuration records count toward the record number but make no segment. When one comes
    // first, the first sample becomes a segment. Empty and erased records repeat the previous
    // segment. With no sample after the first, SegCount is 0.
    const std::vector<Case> cases = {
        {"ordinary", TdcLogBuilder().samples({r1, r2, r3, r4}), {5, 10, 15}, 5},
        {"record count before the end record",
         TdcLogBuilder().samples({r1, r2, r3, r4}).recordCount(3),
         {5},
         3},
        {"exactly three records", TdcLogBuilder().samples({r1, r2}), {5}, 3},
        {"early end record",
         TdcLogBuilder().samples({r1, r2}).rawRecord(QByteArray("\x2A\xDA", 2)).samples({r3, r4}),
         {5},
         3},
        {"no end record: the data ends the walk",
         TdcLogBuilder().samples({r1, r2, r3}).withoutEndRecord().recordCount(1000),
         {5, 10},
         4},
        {"configuration records count as records",
         TdcLogBuilder().samples({r1, r2}).config(2).samples({r3, r4}),
         {5, 10, 15},
         5},
        {"configuration record first", TdcLogBuilder().config(2).samples({r1, r2, r3}), {0, 5, 10}, 5},
        {"empty and erased records repeat the last values",
         TdcLogBuilder().samples({r1, r2}).emptyRecord().erasedRecord().sample(r3),
         {5, 5, 5, 10},
         6},
        {"no segments at all", TdcLogBuilder().sample(r1).config(2).config(1), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TSWDive dive = loadDive(c.log.diveFile());
        EXPECT_EQ(depths(dive), c.depths);
        EXPECT_EQ(dive.Info.SegCount, c.SegCount);
        // The two outer entries exist even when SegCount is 0.
        EXPECT_EQ(dive.Segment.size(), c.depths.size() + 2);
    }
}

// Checks that the same samples decode the same with and without a leading configuration record.
TEST(TdcLog, FieldMappingsDecodeAlike)
{
    const std::vector<TdcSample> table = {
        {.errors = 3, .temp = 190, .depthCm = 120, .tts = 0, .stopOrNdl = 50, .setpoint = 0, .gasIndex = 0},
        {.errors = 5,
         .slot1 = 0xDEADBEEF,
         .slot3 = 0xFFFFFFFF,
         .temp = 180,
         .depthCm = 2200,
         .slot7 = 0x7777,
         .slot8 = 0x8888,
         .tts = 12,
         .stopOrNdl = TdcSample::stopTime(2),
         .setpoint = 0},
        {.slot1 = 1, .depthCm = 2100, .stopDepthCm = 600, .gasSetBits = 0},
    };
    const TSWDive mapping1 = loadDive(TdcLogBuilder().gas(kAir).samples(table).diveFile());
    // The configuration record switches to mapping 2 and shifts every segment one place later.
    const TSWDive mapping2 = loadDive(TdcLogBuilder().gas(kAir).config(2).samples(table).diveFile());
    ASSERT_EQ(mapping1.Segment.size(), 4u);
    ASSERT_EQ(mapping2.Segment.size(), 5u); // the configuration record counts as record 1
    EXPECT_EQ(mapping1.Segment[1], mapping2.Segment[2]);
    EXPECT_EQ(mapping1.Segment[2], mapping2.Segment[3]);
    EXPECT_FLOAT_EQ(mapping2.Segment[3].Depth, 21.0f);
    EXPECT_EQ(mapping2.Segment[2].ErrorFlags, 5u);
    EXPECT_EQ(mapping2.Segment[2].TTS, 12);

    // Under mapping 1, bit 1 of the mask is the sensor field (slot 2), not slot 1.
    EXPECT_EQ(TdcLogBuilder::encodeRecord({.sensor = std::array<std::uint8_t, 4>{1, 2, 3, 4}}, 1),
              QByteArray("\x02\x00\x02\x01\x04\x03", 6));
    // The same sensor record encoded under mapping 2, for comparison with the mapping 1 bytes
    // above.
    EXPECT_EQ(TdcLogBuilder::encodeRecord({.sensor = std::array<std::uint8_t, 4>{1, 2, 3, 4}}, 2),
              QByteArray("\x04\x00\x02\x01\x04\x03", 6));
    // Odd field lengths are padded to whole words.
    EXPECT_EQ(TdcLogBuilder::encodeRecord({.setpoint = 130}, 2), QByteArray("\x00\x08\x82\x00", 4));
}

// Checks how per-segment sensor values are filled in when the log carries a sensor field.
TEST(TdcLog, SensorRecords)
{
    using Cells = std::array<std::uint8_t, 4>;
    const Cells x{0x07, 110, 120, 0x30}, y{0x05, 90, 0, 0x30};
    const TSWDive dive = loadDive(TdcLogBuilder()
                                      .sensors()
                                      .gas(kAir)
                                      .sample({.depthCm = 100})
                                      .sample({.depthCm = 200})
                                      .sample({.sensor = x})
                                      .sample({.sensor = y})
                                      .diveFile());
    // With sensors enabled there is one entry per segment, and the two outer entries stay zero.
    ASSERT_EQ(dive.PO2Array.size(), 5u);
    EXPECT_EQ(dive.PO2Array[0], (TPO2Array{}));
    // The first record is the scene, so segment 1 is the 200 cm record. It has no sensor values,
    // so it borrows the next ones.
    EXPECT_EQ(dive.PO2Array[1], x); // the first segment had none yet: it takes the second's
    EXPECT_EQ(dive.PO2Array[2], x);
    EXPECT_EQ(dive.PO2Array[3], y);
    EXPECT_EQ(dive.PO2Array[4], (TPO2Array{}));

    // A log without the sensor setting produces no sensor array at all.
    EXPECT_TRUE(loadDive(basicLog().diveFile()).PO2Array.empty());
}

TEST(TdcLog, SensorDrivenLoop)
{
    struct Case
    {
        std::array<std::uint8_t, 4> sensor;
        float InfO2, ppO2;
    };
    const Case cases[] = {
        {{0x07, 0, 0, 0}, 1, 3.901949f},           // field below 256: setpoint rules
        {{0x00, 0x01, 0, 0}, 0.256282f, 1.0f},     // 256: sensor-driven
        {{0x07, 100, 100, 0x30}, 0.256282f, 1.0f}, // state byte without bit 3
        {{0x07, 100, 100, 0x38}, 1, 3.901949f},    // bit 3 of the state byte: sensors not used
    };
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(TdcLogBuilder()
                                          .sensors()
                                          .gas({.n2 = 0, .gasSet = 1, .tableIndex = 0})
                                          .sample({})
                                          .sample({.sensor = c.sensor, .depthCm = 3000, .setpoint = 100})
                                          .diveFile());
        EXPECT_EQ(dive.Segment[1].CircuitType, ctClosed);
        // At 30 m the ambient pressure is about 3.9019, and in every case InfO2 × ambient ≈ ppO2.
        // Pure oxygen gives 3.9019, and 0.256282 × 3.9019 ≈ 1.0.
        EXPECT_NEAR(dive.Segment[1].InfO2, c.InfO2, 1e-5) << int(c.sensor[3]);
        EXPECT_NEAR(dive.Segment[1].ppO2, c.ppO2, 1e-5) << int(c.sensor[3]);
    }
}

TEST(TdcLog, GasSelection)
{
    const std::vector<LogGas> gases = {
        {.n2 = 79, .gasSet = 1, .tableIndex = 0},
        {.n2 = 50, .gasSet = 1, .tableIndex = 1},
        {.n2 = 0, .gasSet = 4, .tableIndex = 1},
        {.n2 = 30, .he = 50, .gasSet = 5, .tableIndex = 1},
    };
    struct Case
    {
        int setBits, index;
        float FO2, FHe;
    };
    // Set bits 0x00 select set 1, 0x80 set 4 and 0x40 set 5. When both bits are set, as in 0xC0,
    // the 0x80 choice wins. Index 7 matches no gas, so the result falls back to 0.21 oxygen.
    const Case cases[] = {
        {0x00, 1, 0.5f, 0}, {0x80, 1, 1.0f, 0},  {0x40, 1, 0.2f, 0.5f},
        {0xC0, 1, 1.0f, 0}, {0x00, 7, 0.21f, 0},
    };
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(TdcLogBuilder()
                                          .gasTable(gases)
                                          .sample({})
                                          .sample({.gasIndex = c.index, .gasSetBits = c.setBits})
                                          .diveFile());
        EXPECT_FLOAT_EQ(dive.Segment[1].FO2, c.FO2) << c.setBits << "/" << c.index;
        EXPECT_FLOAT_EQ(dive.Segment[1].FHe, c.FHe) << c.setBits << "/" << c.index;
    }
}

TEST(TdcLog, BailOutGroupsUseTheRecordCounter)
{
    const TSWDive dive = loadDive(TdcLogBuilder()
                                      .gasKind(3)
                                      .gas({.n2 = 79, .gasSet = 3})
                                      .sample({})
                                      .sample({.gasSetBits = 0})
                                      .sample({.gasSetBits = 0x80})
                                      .sample({.gasSetBits = 0x40})
                                      .sample({.gasSetBits = 0})
                                      .diveFile());
    ASSERT_TRUE(dive.PBailSwap.has_value());
    const TBailSwap &list = *dive.PBailSwap;
    // Records are counted from the scene record as 1. The 0x80 record is record 3, the 0x40 record
    // record 4, and the return to 0 is record 5. Record 2, unchanged from the start, adds no
    // entry.
    EXPECT_EQ(list[0], (TBailSwapPair{1, 3}));
    EXPECT_EQ(list[1], (TBailSwapPair{2, 4}));
    EXPECT_EQ(list[2], (TBailSwapPair{0, 5}));
    EXPECT_EQ(list[3].group, kBailSwapEnd);
    // A log with builder defaults produces no bail-out list.
    EXPECT_FALSE(loadDive(basicLog().diveFile()).PBailSwap.has_value());
}

} // namespace
