/*
 * Tests the text that VDBRecord::Build makes from a loaded dive. It has 19 header lines, then 18
 * lines for every segment including the surface brackets, each line ending in a newline. The given
 * decimal separator is used, and imperial depths become centimetres. Sensor data and
 * closed-circuit samples show up in a header field and in the last field of each sample.
 */
#include "VDBRecord.h"

#include "DayNumber.h"

#include <gtest/gtest.h>

namespace {

// Split leaves an empty element after the final newline, which is dropped.
QList<QByteArray> lines(const QByteArray &record)
{
    EXPECT_TRUE(record.endsWith('\n'));
    QList<QByteArray> all = record.split('\n');
    all.removeLast();
    return all;
}

TDiveSeg seg(float depth, float firstStop = 0, int tts = 0)
{
    TDiveSeg s;
    s.Depth = depth;
    s.FO2 = 0.32f;
    s.FN2 = 0.68f;
    s.FirstStopDepth = firstStop;
    s.TTS = tts;
    s.WaterTemp = 215;
    return s;
}

// A four-sample dive between its surface brackets.
DiveLoadResult dive()
{
    DiveLoadResult loaded;
    TDiveData &info = loaded.dive.Info;
    info.DC_sn = "4711";
    info.DecoModel = 4;
    info.GFLo = 30;
    info.GFHi = 85;
    info.VPMConserve = 2;
    info.MaxDepth = 31.5f;
    info.DiveStartTime = DayNumber::fromDateTime(QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC));
    info.DiveEndTime = info.DiveStartTime + 45.0 / 1440.0;
    info.SurfInt = 3600;
    info.Elevation = 212.5f;
    info.CNSStart = 5;
    info.CNSEnd = 12;
    loaded.Base_Units = 10.0f;
    loaded.X1SamplePeriodx4 = 8;
    loaded.dive.Segment = {surfaceBracket(), seg(12, 6, 4), seg(31.5f, 9, 7),
                           seg(20, 3, 3),    seg(3),        surfaceBracket()};
    loaded.dive.Segment[2].FHe = 0.35f;
    loaded.dive.Segment[2].FO2 = 0.21f;
    info.SegCount = int(loaded.dive.Segment.size());
    return loaded;
}

} // namespace

TEST(VDBRecord, HeaderLinesOfAMetricDive)
{
    const QList<QByteArray> l =
        lines(VDBRecord::Build(QStringLiteral("00004711_007_12-Mar-2024.nrdive"), dive(), u','));
    // That is 19 header lines plus six segments of 18 lines each, 127 in all.
    ASSERT_EQ(l.size(), 19 + 6 * 18);
    const QList<QByteArray> header = l.mid(0, 19);
    // Traceable entries: 3150 is the 31.5 m maximum in centimetres, 2700 is the 45 minutes in
    // seconds, and 212 is the 212.5 elevation as a whole number. 901 is the deepest first stop, 9
    // m, as 900 cm plus one, and 7 is the largest TTS. 1000,0 is the 10 m base units in
    // centimetres with the comma separator. Then come the 6 segments and the sample period value
    // 8.
    const QList<QByteArray> expected = {"1",          "4711",   "007",  "4",   "21790", "0",  "3150",
                                        "1710237600", "2700",   "3600", "212", "5",     "12", "901",
                                        "7",          "1000,0", "6",    "8",   "2135"};
    EXPECT_EQ(header, expected);
}

TEST(VDBRecord, SampleLinesWithoutSensorDataEndInZero)
{
    const QList<QByteArray> l =
        lines(VDBRecord::Build(QStringLiteral("00004711_007_x.nrdive"), dive(), u'.'));
    // The second sample is the first real segment after the surface bracket: 12 m gives 1200, its
    // 6 m first stop gives 601, the temperature gets one decimal and the gases two.
    const QList<QByteArray> second = l.mid(19 + 18, 18);
    // Depth, FO2, FN2, FHe, SP, the three inspired and three partial pressures, first stop, temperature,
    // TTS, NDL, stop time, circuit, sensors.
    const QList<QByteArray> expected = {"1200",  "0.32", "0.68", "0.00", "0.00", "0.00",
                                        "0.00",  "0.00", "0.00", "0.00", "0.00", "601",
                                        "215.0", "4",    "0",    "0",    "0",    "0"};
    EXPECT_EQ(second, expected);
    for (int sample = 0; sample < 6; ++sample)
        EXPECT_EQ(l[19 + sample * 18 + 17], "0") << sample;
}

TEST(VDBRecord, SensorEntriesAndClosedCircuit)
{
    DiveLoadResult loaded = dive();
    // Every segment gets the same four sensor bytes.
    loaded.dive.PO2Array.assign(loaded.dive.Segment.size(), TPO2Array{0x07, 0x78, 0x79, 0x7A});
    loaded.dive.Segment[1].CircuitType = ctClosed;
    loaded.dive.Segment[1].SP = -1;
    const QList<QByteArray> l =
        lines(VDBRecord::Build(QStringLiteral("00004711_007_x.nrdive"), loaded, u'.'));
    // With sensor data and a closed-circuit sample the field reads 3; dropping the sensor data
    // below brings it to 1.
    EXPECT_EQ(l[5], "3");
    EXPECT_EQ(l[19 + 18 + 4], "-1");
    // The four bytes are packed high byte first into one number.
    EXPECT_EQ(l[19 + 18 + 17], QByteArray::number(0x0778797Au));

    loaded.dive.PO2Array.clear();
    EXPECT_EQ(lines(VDBRecord::Build(QStringLiteral("00004711_007_x.nrdive"), loaded, u'.'))[5], "1");
    // A closed-circuit sample past the counted range does not count.
    loaded.dive.Segment[1].CircuitType = ctOpen;
    loaded.dive.Segment[4].CircuitType = ctClosed;
    EXPECT_EQ(lines(VDBRecord::Build(QStringLiteral("00004711_007_x.nrdive"), loaded, u'.'))[5], "0");
}

TEST(VDBRecord, ImperialDepthsInCentimetres)
{
    DiveLoadResult loaded = dive();
    loaded.dive.Info.Units_Imperial = 1;
    loaded.dive.Info.MaxDepth = 100;
    loaded.Base_Units = 33;
    const QList<QByteArray> l =
        lines(VDBRecord::Build(QStringLiteral("00004711_007_x.nrdive"), loaded, u'.'));
    // 100 ft is exactly 3048 cm.
    EXPECT_EQ(l[6], "3048");
    EXPECT_EQ(l[13], "275");      // 9 ft first stop: 274.3 cm + 1
    EXPECT_EQ(l[15], "1005.8");   // 33 ft
    // 12 ft is 365.76 cm, written rounded to a whole number.
    EXPECT_EQ(l[19 + 18], "366"); // 12 ft
}
