/*
 * Tests loading of X1 dive logs. Each test builds a log in memory with X1LogBuilder, loads it
 * through loadBuilt or loadDive, and checks the decoded header, settings, samples, sensor records
 * and bail-out list. Decoded segments are framed by a surface bracket before and after, so sample
 * i lands at Segment[i + 1]. Expected ambient pressure is computed as depth in metres over
 * float(10.337) plus 1013 / 1013.25 atm.
 */
#include "LoadHelpers.h"
#include "X1LogBuilder.h"

#include "DayNumber.h"

#include <gtest/gtest.h>

namespace {

// Gas table entries: n2 and he are percentages and oxygen is the remainder, so n2 = 50 gives FO2
// 0.5. tableIndex is the slot that a sample's gasSlot selects.
const LogGas kAir{.n2 = 79, .tableIndex = 0};
const LogGas kTrimix2135{.n2 = 44, .he = 35, .tableIndex = 1};
const LogGas kOxygen{.n2 = 0, .he = 0, .tableIndex = 2};

TEST(X1Log, HeaderAndSettings)
{
    const QDateTime start(QDate(2023, 7, 14), QTime(9, 30, 15), Qt::UTC);
    const DiveFileBuilder file = X1LogBuilder()
                                     .version(3)
                                     .diveNumber(42)
                                     .surfacePressure(987)
                                     .start(start)
                                     .durationSeconds(3 * 3600 + 59)
                                     .end(start.addSecs(3 * 3600 + 59))
                                     .surfaceIntervalSeconds(125)
                                     .cns(14, 33)
                                     .battery(200, 190)
                                     .gas(kAir)
                                     .sample({.depthCm = 1234})
                                     .sample({.depthCm = 3456})
                                     .sample({.depthCm = 99})
                                     .diveFile()
                                     .description("Wreck\r\nGood vis");
    bool ok = false;
    const DiveLoadResult result = loadBuilt(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(result.LoadError, leSuccess);
    EXPECT_TRUE(result.IsX1Dive);
    EXPECT_FALSE(result.IsTDCDive);
    // With no periodIndex call the value is 4, the same as period index 2 in SamplePeriods.
    EXPECT_EQ(result.X1SamplePeriodx4, 4);
    const TDiveData &info = result.dive.Info;
    EXPECT_EQ(QByteArray(info.Description.data()), QByteArray("Wreck\r\nGood vis"));
    EXPECT_EQ(info.Version, 3);
    EXPECT_EQ(info.DiveNumber, 42);
    // Three samples plus the two surface brackets give 5 segments.
    EXPECT_EQ(info.SegCount, 5);
    EXPECT_EQ(result.dive.Segment.size(), 5u);
    EXPECT_NEAR(info.DiveStartTime, DayNumber::fromDateTime(start), 1e-9);
    EXPECT_NEAR(info.DiveEndTime, DayNumber::fromDateTime(start.addSecs(3 * 3600 + 59)), 1e-9);
    // Surface interval and dive time are truncated to whole minutes: 125 s gives 2, and 3 h 59 s
    // gives 180.
    EXPECT_EQ(info.SurfInt, 2);
    EXPECT_EQ(info.DiveTime, 180);
    EXPECT_EQ(info.DC_Model, -1);
    // Elevation carries the surface pressure as given, 987.
    EXPECT_FLOAT_EQ(info.Elevation, 987);
    // Max depth is the deepest sample, not the last one: 3456 cm gives 34.56 m.
    EXPECT_FLOAT_EQ(info.MaxDepth, 34.56f);
    EXPECT_EQ(info.CNSStart, 14);
    EXPECT_EQ(info.CNSEnd, 33);
    EXPECT_EQ(info.Errors, 0u);
    EXPECT_EQ(info.Units_Imperial, 0);
    EXPECT_EQ(result.dive.Segment.front(), surfaceBracket());
    EXPECT_EQ(result.dive.Segment.back(), surfaceBracket());
}

TEST(X1Log, DecoModelSettings)
{
    struct Case
    {
        int model, conservatism, gfLow, gfHigh;
        int DecoModel, VPMConserve, GFLo, GFHi;
    };
    // Each row gives builder input, then expected fields. Model 4 keeps both gradient factors and
    // drops conservatism. Model 5 keeps conservatism and GFHi. Model 1 keeps only conservatism,
    // and model 0 clears all four.
    const Case cases[] = {
        {4, 3, 30, 85, 4, 0, 30, 85}, // ZHL-GF: both gradient factors
        {5, 2, 30, 85, 5, 2, 0, 85},  // VPM-B + GFS: conservatism and surfacing factor
        {1, 4, 30, 85, 1, 4, 0, 0},   // VPM-B: conservatism only
        {0, 0, 30, 85, 0, 0, 0, 0},   // gauge
    };
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(X1LogBuilder()
                                          .decoModel(c.model, c.conservatism)
                                          .gradientFactors(c.gfLow, c.gfHigh)
                                          .sample({})
                                          .diveFile());
        EXPECT_EQ(dive.Info.DecoModel, c.DecoModel) << c.model;
        EXPECT_EQ(dive.Info.VPMConserve, c.VPMConserve) << c.model;
        EXPECT_EQ(dive.Info.GFLo, c.GFLo) << c.model;
        EXPECT_EQ(dive.Info.GFHi, c.GFHi) << c.model;
    }
}

TEST(X1Log, BatteryReadingsAreOrdered)
{
    struct Case
    {
        int first, second, start, end;
    };
    // The larger reading becomes the start voltage for 200/190 in either order. However, 190/255
    // keeps its order, so the rule is not a plain maximum.
    const Case cases[] = {{200, 190, 200, 190}, {190, 200, 200, 190}, {190, 255, 190, 255}, {90, 90, 90, 90}};
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(X1LogBuilder().battery(c.first, c.second).sample({}).diveFile());
        EXPECT_EQ(dive.Info.BatteryVoltStart, c.start) << c.first << "/" << c.second;
        EXPECT_EQ(dive.Info.BatteryVoltEnd, c.end) << c.first << "/" << c.second;
    }
}

TEST(X1Log, DeviceIdentity)
{
    struct Case
    {
        QByteArray identity;
        QByteArray serial;
        QString firmware;
    };
    // The identity splits at the first dash into serial and firmware. A firmware part without a
    // dash of its own gets -X1 appended. An identity with no dash gives the whole string as serial
    // and X1 as firmware.
    const Case cases[] = {
        {"12345-1.07-DR5", "12345", QStringLiteral("1.07-DR5")},
        {"4711-2.13", "4711", QStringLiteral("2.13-X1")},
        {"1234567890123456", "1234567890123456", QStringLiteral("X1")}, // 16 bytes, no terminator
        {"", "", QStringLiteral("X1")},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const DiveLoadResult result =
            loadBuilt(X1LogBuilder().identity(c.identity).sample({}).diveFile(), &ok);
        ASSERT_TRUE(ok) << c.identity.constData();
        EXPECT_EQ(result.dive.Info.DC_sn, c.serial) << c.identity.constData();
        EXPECT_EQ(result.FirmwareText, c.firmware) << c.identity.constData();
    }
}

TEST(X1Log, SamplePeriods)
{
    // Period index 0 to 7 maps to these X1SamplePeriodx4 values.
    const int expected[] = {1, 2, 4, 8, 20, 40, 120, 240};
    for (int index = 0; index < 8; ++index) {
        bool ok = false;
        const DiveLoadResult r = loadBuilt(X1LogBuilder().periodIndex(index).sample({}).diveFile(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(r.X1SamplePeriodx4, expected[index]);
    }
}

TEST(X1Log, BaseUnitsByWaterAndUnits)
{
    // Density per water type index; index 5 falls back to 1.0, like index 0. For example, water 3
    // in metric expects 10.337 / 1.025 = 10.085, and imperial uses 33.914 instead.
    const double density[] = {1.0, 1.017, 1.02, 1.025, 1.03, 1.0};
    for (int water = 0; water < 6; ++water) {
        for (bool imperial : {false, true}) {
            bool ok = false;
            const DiveLoadResult r =
                loadBuilt(X1LogBuilder().waterType(water).imperial(imperial).sample({}).diveFile(), &ok);
            ASSERT_TRUE(ok);
            EXPECT_FLOAT_EQ(r.Base_Units, float((imperial ? 33.914 : 10.337) / density[water]));
        }
    }
}

// Round trip from the sample table to decoded samples, open circuit, for each sample size.
TEST(X1Log, OpenCircuitSamplesRoundTrip)
{
    // The rows cover no stop (NDL), a stop (TTS), a negative temperature, error bits and gas slots
    // 0 to 2. Each row must decode identically for versions 1 and 3, with and without the sensor
    // flag.
    const std::vector<X1Sample> table = {
        {.depthCm = 0, .temp = 215, .minutes = 99},
        {.depthCm = 1250, .temp = 198, .minutes = 45, .errors = 0x0004},
        {.depthCm = 4210, .temp = -12, .firstStopCm = 630, .minutes = 17, .stopTime = 2, .gasSlot = 1},
        {.depthCm = 610, .temp = 150, .firstStopCm = 300, .minutes = 4, .stopTime = 1, .gasSlot = 2},
    };
    for (int version : {1, 3}) {
        for (bool sensorFlag : {false, true}) {
            const TSWDive dive = loadDive(X1LogBuilder()
                                              .version(version)
                                              .sensorFlag(sensorFlag)
                                              .gasTable({kAir, kTrimix2135, kOxygen})
                                              .samples(table)
                                              .diveFile());
            ASSERT_EQ(dive.Segment.size(), table.size() + 2);
            const double surfaceAtm = 1013 / 1013.25;
            for (size_t i = 0; i < table.size(); ++i) {
                const X1Sample &s = table[i];
                const TDiveSeg &seg = dive.Segment[i + 1];
                const double fo2[] = {0.21, 0.21, 1.0};
                const double fhe[] = {0, 0.35, 0};
                // Ambient pressure in atm. For 4210 cm: 42.10 / 10.337 + 0.99975 = 5.0725, so slot
                // 1 (21% O2) expects ppO2 1.0652.
                const double pa = s.depthCm / 100.0 / double(float(10.337)) + surfaceAtm;
                SCOPED_TRACE(testing::Message() << "version " << version << " sample " << i);
                EXPECT_FLOAT_EQ(seg.Depth, s.depthCm / 100.0f);
                EXPECT_FLOAT_EQ(seg.WaterTemp, float(s.temp));
                // Integer division truncates the stop depth, so 630 cm gives 6 m, not 6.3.
                EXPECT_FLOAT_EQ(seg.FirstStopDepth, float(s.firstStopCm / 100));
                EXPECT_EQ(seg.FirstStopTime, s.stopTime);
                // The minutes field is a TTS when a stop time is set and an NDL otherwise; the
                // other of the two stays 0.
                EXPECT_EQ(seg.TTS, s.stopTime ? s.minutes : 0);
                EXPECT_EQ(seg.NDL, s.stopTime ? 0 : s.minutes);
                EXPECT_EQ(seg.ErrorFlags, std::uint32_t(s.errors));
                EXPECT_EQ(seg.CircuitType, ctOpen);
                EXPECT_FLOAT_EQ(seg.SP, -1);
                EXPECT_FLOAT_EQ(seg.FO2, float(fo2[s.gasSlot]));
                EXPECT_FLOAT_EQ(seg.FHe, float(fhe[s.gasSlot]));
                // On open circuit the inspired fractions equal the gas fractions.
                EXPECT_FLOAT_EQ(seg.InfO2, seg.FO2);
                EXPECT_FLOAT_EQ(seg.InfN2, seg.FN2);
                EXPECT_FLOAT_EQ(seg.InfHe, seg.FHe);
                EXPECT_NEAR(seg.ppO2, fo2[s.gasSlot] * pa, 1e-5);
                EXPECT_NEAR(seg.ppN2, seg.FN2 * pa, 1e-5);
                EXPECT_NEAR(seg.ppHe, fhe[s.gasSlot] * pa, 1e-5);
                EXPECT_EQ(seg.ErrorAcks | seg.PO2_State | seg.Spare2 | seg.Spare3 | seg.Spare4, 0u);
            }
        }
    }
}

TEST(X1Log, VersionOneIgnoresTheSensorFlag)
{
    X1LogBuilder builder = X1LogBuilder().version(1).sensorFlag().gas(kAir);
    builder.sample({.depthCm = 1000, .errors = 0x0102, .sensor = {0x17, 120, 121, 122}})
        .sample({.depthCm = 2000, .errors = 0x0304});
    // Version 1 keeps 18-byte samples even with the sensor flag set. The first sample's sensor
    // bytes are therefore not part of the sample, and the second sample still decodes in its
    // place.
    EXPECT_EQ(builder.sampleSize(), 18);
    const TSWDive dive = loadDive(builder.diveFile());
    ASSERT_EQ(dive.Info.SegCount, 4);
    EXPECT_TRUE(dive.PO2Array.empty());
    EXPECT_FLOAT_EQ(dive.Segment[2].Depth, 20.0f);
    EXPECT_EQ(dive.Segment[2].ErrorFlags, 0x0304u);
}

TEST(X1Log, SensorRecordsFollowTheSamples)
{
    const TSWDive dive = loadDive(X1LogBuilder()
                                      .version(2)
                                      .sensorFlag()
                                      .gas(kAir)
                                      .sample({.depthCm = 500, .sensor = {0x17, 120, 121, 122}})
                                      .sample({.depthCm = 600, .sensor = {0x13, 98, 0, 101}})
                                      .diveFile());
    // There is one sensor record per segment, including both brackets, which get zero rows, so
    // PO2Array lines up with Segment.
    ASSERT_EQ(dive.PO2Array.size(), 4u);
    EXPECT_EQ(dive.PO2Array[0], (TPO2Array{0, 0, 0, 0}));
    EXPECT_EQ(dive.PO2Array[1], (TPO2Array{0x17, 120, 121, 122}));
    EXPECT_EQ(dive.PO2Array[2], (TPO2Array{0x13, 98, 0, 101}));
    EXPECT_EQ(dive.PO2Array[3], (TPO2Array{0, 0, 0, 0}));
}

TEST(X1Log, EmptyGasSlotBreathesOxygen)
{
    // Slot 7 was never filled and slot 40 lies beyond the table; both decode as pure oxygen.
    const TSWDive dive = loadDive(
        X1LogBuilder().gas(kAir).sample({.depthCm = 1000, .gasSlot = 7}).sample({.gasSlot = 40}).diveFile());
    for (int i : {1, 2}) {
        EXPECT_FLOAT_EQ(dive.Segment[size_t(i)].FO2, 1.0f);
        EXPECT_FLOAT_EQ(dive.Segment[size_t(i)].FN2, 0.0f);
        EXPECT_FLOAT_EQ(dive.Segment[size_t(i)].FHe, 0.0f);
    }
}

TEST(X1Log, GasEntriesGoToTheSlotOfTheirIndex)
{
    const TSWDive dive = loadDive(X1LogBuilder()
                                      .gas({.n2 = 50, .tableIndex = 12})
                                      .gas({.n2 = 10, .tableIndex = 30}) // no such slot: ignored
                                      .sample({.gasSlot = 12})
                                      .sample({.gasSlot = 0})
                                      .diveFile());
    // An entry with n2 = 50 and no helium gives FO2 0.5.
    EXPECT_FLOAT_EQ(dive.Segment[1].FO2, 0.5f);
    // Slot 0 has no entry in this log, so it falls back to oxygen like any empty slot.
    EXPECT_FLOAT_EQ(dive.Segment[2].FO2, 1.0f);
}

TEST(X1Log, TimeToSurfaceWord)
{
    struct Case
    {
        int minutes, lowBits, stopTime;
        int TTS, NDL;
    };
    // The word holds the minutes shifted left past two low bits. Minutes 0x3FFF decode as no time
    // to surface whatever the low bits, while 0x3FFE still decodes as 0x3FFE. A stop time of 0
    // turns the minutes into an NDL.
    const Case cases[] = {
        {0x3FFF, 0, 3, 0, 0},      // 0xFFFC in deco: no time to surface
        {0x3FFF, 3, 3, 0, 0},      // 0xFFFF
        {0x3FFE, 0, 3, 0x3FFE, 0}, // just below
        {25, 2, 4, 25, 0},         // the low bits are not part of the minutes
        {25, 0, 0, 0, 25},
    };
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(X1LogBuilder()
                                          .gas(kAir)
                                          .sample({.firstStopCm = 300,
                                                   .minutes = c.minutes,
                                                   .minuteLowBits = c.lowBits,
                                                   .stopTime = c.stopTime})
                                          .diveFile());
        EXPECT_EQ(dive.Segment[1].TTS, c.TTS) << c.minutes;
        EXPECT_EQ(dive.Segment[1].NDL, c.NDL) << c.minutes;
    }
}

TEST(X1Log, ClosedCircuit)
{
    struct Case
    {
        const char *name;
        int depthCm;
        LogGas diluent;
        int setpoint;
        std::uint8_t sensorState;
        // Expected inspired fractions and ppO2. For deep trimix, setpoint 1.3 / 3.901949 =
        // 0.333167 O2. The remaining 0.666833 splits 44:35 between N2 and He, giving 0.371401 and
        // 0.295432.
        float InfO2, InfN2, InfHe, ppO2;
    };
    // Pa at 30 m is 3.901949 atm; at 2 m 1.193233 atm.
    const Case cases[] = {
        {"deep trimix, setpoint", 3000, kTrimix2135, 130, 0x00, 0.333167f, 0.371401f, 0.295432f, 1.3f},
        {"deep trimix, sensors", 3000, kTrimix2135, 130, 0x17, 0.333167f, 0.371401f, 0.295432f, 1.3f},
        {"shallow, setpoint above ambient", 200, kTrimix2135, 130, 0x00, 1, 0, 0, 1.193233f},
        {"shallow, sensors", 200, kTrimix2135, 130, 0x17, 1, 0, 0, 1.3f},
        {"oxygen diluent, setpoint", 3000, kOxygen, 100, 0x00, 1, 0, 0, 3.901949f},
        {"oxygen diluent, sensors", 3000, kOxygen, 100, 0x27, 0.256282f, 0, 0, 1.0f},
        {"sensors marked failed (bit 3)", 3000, kOxygen, 100, 0x2F, 1, 0, 0, 3.901949f},
        {"sensor state without upper bits", 3000, kOxygen, 100, 0x07, 1, 0, 0, 3.901949f},
    };
    // When the setpoint exceeds ambient at 2 m, the loop loads as pure oxygen with ppO2 equal to
    // ambient 1.193233, yet state 0x17 keeps ppO2 1.3. With oxygen diluent, only state 0x27
    // changes the result, to ppO2 1.0 and InfO2 1.0 / 3.901949. States 0x2F and 0x07 load like the
    // setpoint case.
    for (const Case &c : cases) {
        const TSWDive dive = loadDive(X1LogBuilder()
                                          .sensorFlag()
                                          .gasTable({kAir, kTrimix2135, kOxygen})
                                          .sample({.depthCm = c.depthCm,
                                                   .setpoint = c.setpoint,
                                                   .gasSlot = c.diluent.tableIndex,
                                                   .sensor = {c.sensorState, 100, 101, 102}})
                                          .diveFile());
        const TDiveSeg &seg = dive.Segment[1];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seg.CircuitType, ctClosed);
        EXPECT_FLOAT_EQ(seg.SP, c.setpoint / 100.0f);
        EXPECT_NEAR(seg.InfO2, c.InfO2, 1e-5);
        EXPECT_NEAR(seg.InfN2, c.InfN2, 1e-5);
        EXPECT_NEAR(seg.InfHe, c.InfHe, 1e-5);
        EXPECT_NEAR(seg.ppO2, c.ppO2, 1e-5);
        // N2 and He partial pressures are the inspired fractions times ambient.
        const double pa = c.depthCm / 100.0 / double(float(10.337)) + 1013 / 1013.25;
        EXPECT_NEAR(seg.ppN2, c.InfN2 * pa, 1e-5);
        EXPECT_NEAR(seg.ppHe, c.InfHe * pa, 1e-5);
    }
}

TEST(X1Log, ImperialDepths)
{
    const TSWDive dive = loadDive(
        X1LogBuilder().imperial().gas(kAir).sample({.depthCm = 3048, .firstStopCm = 610}).diveFile());
    EXPECT_EQ(dive.Info.Units_Imperial, 1);
    EXPECT_EQ(dive.Info.Temp_Imperial, 1);
    // Imperial depth is centimetres times 0.032809, in feet, so 3048 cm gives 100.0 ft.
    EXPECT_FLOAT_EQ(dive.Segment[1].Depth, float(3048 * 0.032809));
    EXPECT_FLOAT_EQ(dive.Segment[1].FirstStopDepth, 20.0f); // (610 + 5) * 0.032809 = 20.18
    EXPECT_FLOAT_EQ(dive.Info.MaxDepth, float(3048 * 0.032809));
}

TEST(X1Log, WithoutGasTableOnlyDepthAndTemperature)
{
    X1LogBuilder builder = X1LogBuilder().gasKind(0).cns(20, 40).sensorFlag().gas(kAir);
    builder.sample({.depthCm = 1500, .temp = 180, .firstStopCm = 300, .setpoint = 130, .stopTime = 2});
    // Gas kind 0 shrinks each sample to 6 bytes. The stop, setpoint and sensor data given to the
    // builder are dropped, and CNS, deco model, sensor records and the bail list stay empty.
    EXPECT_EQ(builder.sampleSize(), 6);
    const TSWDive dive = loadDive(builder.diveFile());
    // Every field not set below keeps its TDiveSeg default.
    TDiveSeg expected;
    expected.Depth = 15.0f;
    expected.WaterTemp = 180;
    expected.CircuitType = ctNone;
    ASSERT_EQ(dive.Info.SegCount, 3);
    EXPECT_EQ(dive.Segment[1], expected);
    EXPECT_EQ(dive.Info.CNSStart, 0);
    EXPECT_EQ(dive.Info.DecoModel, 0);
    EXPECT_TRUE(dive.PO2Array.empty());
    EXPECT_FALSE(dive.PBailSwap.has_value());
}

TEST(X1Log, NoSamplesGivesOnlyTheBrackets)
{
    const TSWDive dive = loadDive(X1LogBuilder().gas(kAir).diveFile());
    // SegCount stays 0 with no samples even though two bracket segments exist, whereas with
    // samples it counts the brackets too.
    EXPECT_EQ(dive.Info.SegCount, 0);
    ASSERT_EQ(dive.Segment.size(), 2u);
    EXPECT_EQ(dive.Segment[0], surfaceBracket());
    EXPECT_EQ(dive.Segment[1], surfaceBracket());
}

TEST(X1Log, BailOutGroups)
{
    const std::vector<LogGas> gases = {
        {.n2 = 79, .tableIndex = 3}, {.n2 = 50, .tableIndex = 21}, {.n2 = 0, .tableIndex = 27}};
    // Slots 3, 21 and 27 land in groups 0, 1 and 2. Each pair is {new group, zero-based sample
    // index of the switch}: 21 first appears at sample 2, 27 at sample 4, and 3 again at sample 5.
    // Repeated slots add nothing.
    const std::vector<int> slots = {3, 3, 21, 21, 27, 3, 3};
    X1LogBuilder builder = X1LogBuilder().gasKind(2).gasTable(gases);
    for (int slot : slots)
        builder.sample({.gasSlot = slot});
    const TSWDive dive = loadDive(builder.diveFile());
    ASSERT_TRUE(dive.PBailSwap.has_value());
    const TBailSwap &list = *dive.PBailSwap;
    EXPECT_EQ(list[0], (TBailSwapPair{1, 2}));
    EXPECT_EQ(list[1], (TBailSwapPair{2, 4}));
    EXPECT_EQ(list[2], (TBailSwapPair{0, 5}));
    // The list ends with an entry whose group is kBailSwapEnd.
    EXPECT_EQ(list[3].group, kBailSwapEnd);

    // A dive on group 0 throughout has an empty list; gas kind 1 has none at all.
    const TSWDive plain =
        loadDive(X1LogBuilder().gasKind(2).gasTable(gases).sample({.gasSlot = 3}).diveFile());
    ASSERT_TRUE(plain.PBailSwap.has_value());
    EXPECT_EQ((*plain.PBailSwap)[0].group, kBailSwapEnd);
    EXPECT_FALSE(loadDive(X1LogBuilder().gasTable(gases).sample({}).diveFile()).PBailSwap.has_value());
}

TEST(X1Log, BailOutListHoldsAtMost31Switches)
{
    X1LogBuilder builder =
        X1LogBuilder().gasKind(2).gasTable({{.n2 = 79, .tableIndex = 0}, {.n2 = 50, .tableIndex = 22}});
    // 79 switches alternate between group 1 and group 0, but only the first 31 are kept before the
    // end marker.
    for (int i = 0; i < 80; ++i)
        builder.sample({.gasSlot = (i % 2) ? 22 : 0});
    const TSWDive dive = loadDive(builder.diveFile());
    const TBailSwap &list = *dive.PBailSwap;
    for (int k = 0; k < 31; ++k)
        EXPECT_EQ(list[size_t(k)], (TBailSwapPair{k % 2 ? 0 : 1, k + 1})) << k;
    EXPECT_EQ(list[31].group, kBailSwapEnd);
}

} // namespace
