/*
 * Tests ConfigReport against hand-made configuration records. x1Record and dr5Record make zeroed
 * records of the sizes ConfigReport declares, put a 32-bit mark at byte 4 and set single bytes at
 * the given offsets. The tests then look for whole report lines. They cover the record version,
 * the firmware gate, mix, deco model, set point, alarm and magnetic variation lines, and one DR5
 * report compared line by line. The offsets and values are written out in each test, next to the
 * lines they produce.
 */
#include "ConfigReport.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using ConfigReport::Device;
using ConfigReport::Report;

// One byte to set. The value is cut to a char, so -7 is stored as its two's complement byte.
struct Field
{
    int offset;
    int value;
};

QByteArray x1Record(std::uint32_t mark, std::initializer_list<Field> fields = {})
{
    // The size comes from ConfigReport, so the record tracks any change there. The mark is written
    // little-endian at byte 4.
    QByteArray r(ConfigReport::kX1RecordSize, '\0');
    qToLittleEndian(mark, r.data() + 4);
    for (const Field &f : fields)
        r[f.offset] = char(f.value);
    return r;
}

QByteArray dr5Record(std::initializer_list<Field> fields = {})
{
    QByteArray r(ConfigReport::kDr5RecordSize, '\0');
    // Every DR5 record gets the same mark.
    qToLittleEndian(std::uint32_t(0x45AB9DC2), r.data() + 4);
    for (const Field &f : fields)
        r[f.offset] = char(f.value);
    return r;
}

QStringList x1Lines(const QByteArray &record, const QString &firmware = QStringLiteral("0411"),
                    const QLocale &locale = QLocale::c())
{
    // Reports on an X1 record with no DR5 record. The default firmware "0411" passes the gate, and
    // the C locale fixes the decimal point.
    return ConfigReport::build(Device::X1, record, {}, firmware, locale).lines;
}

bool hasLine(const QStringList &lines, const QString &line)
{
    // Matches whole lines only, so spacing is part of each expectation.
    return lines.contains(line);
}

TEST(ConfigReport, RecordVersionFromEitherRecord)
{
    // The three X1 marks give versions 1 to 3. An all-0xFF X1 record next to a DR5 record gives 4.
    // Neither mark gives 0, and so does a 3-byte record too short to hold a mark.
    EXPECT_EQ(ConfigReport::recordVersion(x1Record(0x389A01A0), {}), 1);
    EXPECT_EQ(ConfigReport::recordVersion(x1Record(0x389A01B8), {}), 2);
    EXPECT_EQ(ConfigReport::recordVersion(x1Record(0x389A01F0), {}), 3);
    EXPECT_EQ(ConfigReport::recordVersion(QByteArray(740, char(0xFF)), dr5Record()), 4);
    EXPECT_EQ(ConfigReport::recordVersion(QByteArray(740, char(0xFF)), QByteArray(424, char(0xFF))), 0);
    EXPECT_EQ(ConfigReport::recordVersion(QByteArray(3, '\0'), {}), 0);
    // Without a record, the report has the NoRecord outcome and no lines.
    const Report none = ConfigReport::build(Device::X1, QByteArray(740, char(0xFF)), {}, QString());
    EXPECT_EQ(none.outcome, Report::NoRecord);
    EXPECT_TRUE(none.lines.isEmpty());
}

TEST(ConfigReport, FirmwareGate)
{
    struct Case
    {
        const char *firmware;
        Report::Outcome outcome;
    };
    // The dotted and four-digit forms are judged alike: 4.10 and 0410 are too old, while 4.11 and
    // 0411 pass. Empty text passes, and unreadable text is BadFirmware.
    const Case cases[] = {{"4.10", Report::OldFirmware}, {"4.11", Report::Built},
                          {"0410", Report::OldFirmware}, {"0411", Report::Built},
                          {"0512", Report::Built},       {"", Report::Built},
                          {"x.1y", Report::BadFirmware}};
    for (const Case &c : cases) {
        const Report report =
            ConfigReport::build(Device::X1, x1Record(0x389A01A0), {}, QString::fromLatin1(c.firmware));
        EXPECT_EQ(report.outcome, c.outcome) << c.firmware;
        const QStringList firmwareLine = {
            QString(),
            QStringLiteral("This feature requires a new version of X1 firmware program to be installed.")};
        // Only the OldFirmware outcome gives exactly the blank line and the notice.
        EXPECT_EQ(report.lines == firmwareLine, c.outcome == Report::OldFirmware) << c.firmware;
    }
    // The gate is the X1's: a DR5/VUR record is shown whatever the text.
    EXPECT_EQ(ConfigReport::build(Device::DR5, {}, dr5Record(), QStringLiteral("0100")).outcome,
              Report::Built);
}

TEST(ConfigReport, MixLinesAndDepthCodes)
{
    // Open circuit, metric: mix 1 in use with MOD code 20, mix 2 with 0xFF, mix 3 with 0, mix 4 unused.
    QByteArray record = x1Record(0x389A01A0, {{43, 1},
                                              {64 + 1, 79},
                                              {64 + 3, 20},
                                              {64 + 4, 1},
                                              {72 + 1, 50},
                                              {72 + 2, 20},
                                              {72 + 3, 0xFF},
                                              {72 + 4, 1},
                                              {80 + 1, 68},
                                              {80 + 3, 0},
                                              {80 + 4, 1},
                                              {88 + 1, 79},
                                              {88 + 3, 20}});
    // Mixes sit 8 bytes apart from byte 64: +1 N2, +2 He, +3 MOD code and +4 in use. O2 is what
    // remains, so N2 50 with He 20 gives 30%. MOD code 20 shows as 60m, 0xFF as BTM and 0 as pp.
    // Mix 4 has no in-use byte, so its line is bare, as is slot 10.
    QStringList lines = x1Lines(record);
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  1.  O2=21%  He=0%  MOD=60m")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  2.  O2=30%  He=20%  MOD=BTM")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  3.  O2=32%  He=0%  MOD=pp")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  4.  ")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  10.  ")));

    record[12] = 1; // imperial
    lines = x1Lines(record);
    // Byte 12 at 1 switches units, and the same code 20 shows as 200ft.
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  1.  O2=21%  He=0%  MOD=200ft")));
}

TEST(ConfigReport, PackedSlotsOfVersion3)
{
    // ZHL-GF main slot 60/100; bail-out 1 VPM-B + GFS with conservatism 3 and GFS 80; bail-out 2 VPM-B.
    const QByteArray record = x1Record(0x389A01F0, {{43, 2},
                                                    {384, 0x64},
                                                    {387, 0xA0},
                                                    {385, 0x05},
                                                    {388, (16 << 3) | 3},
                                                    {386, 0x01},
                                                    {389, 2},
                                                    {60, 4},
                                                    {61, 0}});
    // With the version 3 mark, bytes 384-389 hold the packed slots. Byte 388 = (16 << 3) | 3 = 131
    // gives conservatism 3 and GFS 80. Byte 60 at 4 shows as alarm 20 and byte 61 at 0 as OFF.
    const QStringList lines = x1Lines(record);
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Deco model = ZHL-GF,  Conservatism = 60/100")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Bail 1 model = VPM-B + GFS,  Conservatism = 3 / 80")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Bail 2 model = VPM-B,  Conservatism = 2")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Bail 1 alarm = 20,  Bail 2 alarm = OFF")));
}

TEST(ConfigReport, ClosedCircuitSetPointsFollowTheLocale)
{
    // Version 2 mark with byte 43 at 2. Byte 49 at 70 gives starting SP 0,70. The mix at 144 with
    // byte 144 at 130 shows SP=1,30, and the mix at 224 without one shows SP=OC.
    const QByteArray record = x1Record(0x389A01B8, {{43, 2},
                                                    {49, 70},
                                                    {56, 0x21},
                                                    {57, 5},
                                                    {144, 130},
                                                    {144 + 1, 79},
                                                    {144 + 3, 0xFF},
                                                    {144 + 4, 1},
                                                    {224 + 1, 50},
                                                    {224 + 4, 1}});
    // The German locale puts a comma in the set points.
    const QStringList lines = x1Lines(record, QStringLiteral("4.11"), QLocale(QLocale::German));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Starting SP = 0,70  Auto SP swap = 15m")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  1.  O2=21%  He=0%  SP=1,30  MOD=BTM")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  1.  O2=50%  He=0%  SP=OC  MOD=pp")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  CCR SP exceed depth check = On")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("Bailout 2 settings:")));
}

TEST(ConfigReport, MagneticVariation)
{
    // Byte 55 is signed: negative values read West, positive East, and 0 none.
    const std::pair<int, const char *> cases[] = {{-7, "7W"}, {0, "none"}, {12, "12E"}};
    for (const auto &[value, text] : cases) {
        // The variation is always the report's last line.
        const QStringList lines = x1Lines(x1Record(0x389A01A0, {{55, value}}));
        EXPECT_EQ(lines.last(), QStringLiteral("  Magnetic variation = ") + QLatin1String(text));
    }
}

TEST(ConfigReport, DepthAndSpeedAlarmsRoundHalfToEven)
{
    QByteArray record = x1Record(0x389A01A0, {{16, 3}});
    // Alarm depths are centimetres shown in whole metres, and halves go to the even neighbour.
    qToLittleEndian(std::uint16_t(2250), record.data() + 28); // 22.5 m -> 22
    qToLittleEndian(std::uint16_t(2350), record.data() + 30); // 23.5 m -> 24
    qToLittleEndian(std::uint16_t(1000), record.data() + 32);
    qToLittleEndian(std::uint16_t(1800), record.data() + 34);
    // Runtime minutes at 36 and seconds at 38 give "45m 30s".
    qToLittleEndian(std::uint16_t(45), record.data() + 36);
    qToLittleEndian(std::uint16_t(30), record.data() + 38);
    QStringList lines = x1Lines(record);
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Depth 1 = 22m,  Depth 2 = 24m,  Runtime = 45m 30s")));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Ascent speed = 10mpm,  Decent speed = 18mpm")));
    record[12] = 2; // neither metric nor imperial: no depth or speed alarm lines
    lines = x1Lines(record);
    // The runtime line then stands alone.
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Runtime = 45m 30s")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Ascent")));
}

TEST(ConfigReport, Dr5ReportInFull)
{
    // Byte 332 = 4 | 6 << 3 = 52 holds model 4 and GF low 30 stored as 30 / 5. Byte 335 holds 85 /
    // 5 in the same bits, giving "Conservatism = 30/85".
    QByteArray record = dr5Record({{384, 0},
                                   {383, 0},
                                   {385, 5},
                                   {387, 0},
                                   {388, 1},
                                   {389, 3},
                                   {391, 9},
                                   {393, 1},
                                   {332, 4 | (30 / 5) << 3},
                                   {335, (85 / 5) << 3},
                                   {338, 3},
                                   {339, 2},
                                   {12 + 1, 79},
                                   {12 + 3, 0xFF},
                                   {12 + 4, 1}});
    qToLittleEndian(std::uint16_t(4000), record.data() + 366);
    qToLittleEndian(std::uint16_t(900), record.data() + 368);
    qToLittleEndian(std::uint16_t(1800), record.data() + 370);
    // 3725 seconds = 62 * 60 + 5, shown as "62m 5s".
    qToLittleEndian(std::uint32_t(3725), record.data() + 376);
    qToLittleEndian(std::uint16_t(5), record.data() + 404);
    qToLittleEndian(std::uint16_t(300), record.data() + 406);
    // A DR5 report needs no X1 record and no firmware text.
    const Report report = ConfigReport::build(Device::DR5, {}, record, QString(), QLocale::c());
    ASSERT_EQ(report.outcome, Report::Built);
    // The expected list includes the blank lines, two of them after the display times.
    const QStringList expected = {
        QStringLiteral("DR5 Settings:"),
        QStringLiteral("  Depth = Meters,  Temp = Celsius,"),
        QStringLiteral("  Salinity = EN13319,"),
        QStringLiteral("  Brightness = Auto,  Flip screen = Btm up"),
        QStringLiteral("  Log period = 2,  Dive type = OpenCircuit,"),
        QStringLiteral("  Stopwatch = Off,  Bookmarks = Off"),
        QString(),
        QStringLiteral("Dive config:"),
        QStringLiteral("  Deco model = ZHL-GF,  Conservatism = 30/85"),
        QStringLiteral("  Last stop = 6m,  Ceilings = Direct"),
        QString(),
        QStringLiteral("Mix settings:"),
        QStringLiteral("  1.  O2=21%  He=0%  MOD=BTM"),
        QStringLiteral("  2.  "),
        QStringLiteral("  3.  "),
        QStringLiteral("  4.  "),
        QStringLiteral("  5.  "),
        QStringLiteral("  6.  "),
        QStringLiteral("  7.  "),
        QStringLiteral("  8.  "),
        QStringLiteral("  9.  "),
        QStringLiteral("  10.  "),
        QString(),
        QStringLiteral("Display Times:"),
        QStringLiteral("  Surface display = 300 mins,  Surface menus = 5 mins"),
        QStringLiteral("  Underwater menus = 9 secs"),
        QString(),
        QString(),
        QStringLiteral("Alarm settings:"),
        QStringLiteral("  Depth = 40m,  Runtime = 62m 5s"),
        QStringLiteral("  Ascent speed = 9mpm,  Decent speed = 18mpm"),
        QString(),
    };
    // Comparing the whole list fails on any line added, dropped or moved.
    EXPECT_EQ(report.lines, expected);
}

TEST(ConfigReport, GaugeModeHasNoGasLines)
{
    // Byte 43 at 0 gives gauge mode, with no mix section and no last stop line.
    const QStringList lines = x1Lines(x1Record(0x389A01A0, {{43, 0}}));
    EXPECT_TRUE(hasLine(lines, QStringLiteral("  Deco model = Guage mode")));
    EXPECT_FALSE(hasLine(lines, QStringLiteral("Mix settings:")));
    EXPECT_FALSE(hasLine(lines, QStringLiteral("  Last stop = 3m,  Ceilings = Stops")));
}

} // namespace
