/*
 * Checks the dive window's logic apart from drawing: summary-grid texts, gas-mix statistics,
 * comma-joined notes, the 256-byte description block, and the draw-layer settings. Tests that
 * touch files or settings first create a TestHome. The description tests run plan and then
 * writeToDiveFile. plan decides whether the notes fit the block or go to a side file, and whether
 * anything changed. writeToDiveFile puts the block back into a sealed dive file, or returns false
 * and leaves the file as it was.
 */
#include "CommaText.h"
#include "DiveDescription.h"
#include "DiveSeries.h"
#include "DiveStream.h"
#include "DiveTableBuilder.h"
#include "DrawLayers.h"
#include "Settings.h"
#include "SummaryGrid.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Up to 120 minutes is shown in minutes. From 121 it becomes hours and minutes (121 is 2h 1m, 4319
// is 71h 59m), and from 4320 days and hours. A negative interval such as -61 comes out as "0d
// -1h".
TEST(SummaryGrid, SurfaceIntervalForms)
{
    const std::pair<int, const char *> cases[] = {{0, "0 min"},      {120, "120 min"}, {121, "2h 1m"},
                                                  {4319, "71h 59m"}, {4320, "3d 0h"},  {-61, "0d -1h"}};
    for (const auto &[minutes, text] : cases)
        EXPECT_EQ(surfaceIntervalText(minutes), QString::fromLatin1(text)) << minutes;
}

TEST(SummaryGrid, CellsOfDecoAndGaugeDives)
{
    // The C locale fixes '.' as the decimal point in the expected texts.
    const QLocale c(QLocale::C);
    TDiveData info;
    info.DecoModel = 4;
    info.GFLo = 30;
    info.GFHi = 85;
    info.CNSStart = 12;
    info.CNSEnd = 255;
    info.BatteryVoltStart = 255;
    info.BatteryVoltEnd = 80;
    info.MaxDepth = 30.2f;
    info.Elevation = 1012.5f;
    // Start and end times are in days, so adding 3600/86400 gives one hour, which is shown as
    // 01:00:00 with long times on and 60 min with them off.
    info.SurfInt = 121;
    info.DiveStartTime = 45000.5;
    info.DiveEndTime = 45000.5 + 3600.0 / 86400.0;
    info.DC_sn = "12345";
    SummaryGridInput input{&info, false, true, QStringLiteral("1.2")};
    // The expectations show a start battery of 255 printed as "E", a CNS end of 255 printed as
    // "255+", and a 1012.5 mb elevation printed as 1012.
    SummaryCells cells = summaryCells(input, c);
    EXPECT_EQ(cells[1][0], QStringLiteral("Runtime: 01:00:00"));
    EXPECT_EQ(cells[1][1], QStringLiteral("Surf int: 2h 1m"));
    EXPECT_EQ(cells[1][2], QStringLiteral("Battery: E to 80%"));
    EXPECT_EQ(cells[2][0], QStringLiteral("Max: 30.2 m"));
    EXPECT_EQ(cells[2][1], QStringLiteral("Surf Press: 1012 mb"));
    EXPECT_EQ(cells[2][2], QStringLiteral("s/n: 12345"));
    EXPECT_EQ(cells[3][0], QStringLiteral("Model: ZHL-GF 30/85"));
    EXPECT_EQ(cells[3][1], QStringLiteral("CNS: 12 to 255+ %"));
    EXPECT_EQ(cells[3][2], QStringLiteral("firmware v: 1.2"));

    input.LongTime = false;
    EXPECT_EQ(summaryCells(input, c)[1][0], QStringLiteral("Runtime: 60 min"));
    // With bit 31 of Errors set, the CNS end becomes "?".
    info.Errors = 0x80000000u;
    EXPECT_EQ(summaryCells(input, c)[3][1], QStringLiteral("CNS: 12 % to ?"));

    // Model 0 is gauge mode: the battery and CNS cells are left empty.
    info.DecoModel = 0;
    cells = summaryCells(input, c);
    EXPECT_EQ(cells[3][0], QStringLiteral("Model: Gauge mode"));
    EXPECT_TRUE(cells[1][2].isEmpty());
    EXPECT_TRUE(cells[3][1].isEmpty());

    // Models 5 and 1 both use VPMConserve. Only model 5 adds the GFHi value after "GFS".
    info.DecoModel = 5;
    info.VPMConserve = 2;
    info.GFHi = 90;
    EXPECT_EQ(modelText(info), QStringLiteral("Model: VPM-B+2  GFS90"));
    info.DecoModel = 1;
    EXPECT_EQ(modelText(info), QStringLiteral("Model: VPM-B +2"));
}

TEST(SummaryGrid, TdcBatteryCodes)
{
    // 3.6 V, level in bits 3-5 (6 = 100%), end level 5 = 75%.
    EXPECT_EQ(tdcBatteryText(0x80 | (6 << 3), 5 << 3, 0), QStringLiteral("3.6v, A, 100%-75%"));
    // The expectations show 0x40 giving "1.5v, B", a low value of 4 giving 50% and 2 giving
    // "Dead". With bit 31 of the error word set, the end level is left blank, and a start byte of
    // 255 gives "-".
    EXPECT_EQ(tdcBatteryText(0x40 | 4, 0x40 | 2, 0), QStringLiteral("1.5v, B, 50%-Dead"));
    EXPECT_EQ(tdcBatteryText(0x40 | 4, 0x40 | 2, 0x80000000u), QStringLiteral("1.5v, B, 50%-"));
    EXPECT_EQ(tdcBatteryText(255, 0, 0), QStringLiteral("-"));
}

TEST(DiveSeries, MixesAndTheirStatistics)
{
    // Ten rows at 20 m, with rows 4 to 6 on 50% oxygen. Row 8's oxygen differs by less than the
    // change limit, so no mix starts there.
    std::vector<DiveRow> rows(10, DiveRow{20.0f});
    for (int i = 4; i < 7; ++i)
        rows[std::size_t(i)].fo2 = 0.5f;
    rows[8].fo2 = 0.209f + 0.0085f; // within the limit: no change
    TSWDive dive = DiveTableBuilder().rows(rows).build();
    const DiveMixes mixes = buildMixes(dive, 4, 10);
    EXPECT_EQ(mixes.Mixes, (std::vector<int>{1, 5, 8}));
    ASSERT_EQ(mixes.MixGases.size(), 2u);
    // The two gases split every segment except three. The second gas has three segments at 20 m,
    // so AvDepthATA is 20/10 + 1013.25/1013 ≈ 3.00025 and Time is 3/60 = 0.05.
    EXPECT_EQ(mixes.MixGases[0].Segments + mixes.MixGases[1].Segments, dive.Info.SegCount - 3);
    EXPECT_EQ(mixes.MixGases[1].Segments, 3);
    EXPECT_NEAR(mixes.MixGases[1].AvDepthATA, 20.0 / 10 + 1013.25 / 1013, 1e-4);
    EXPECT_NEAR(mixes.MixGases[1].Time, 3.0 / 60, 1e-6);
}

// Notes with spaces, commas and quotes must survive join then split. A lone empty note is joined
// as a pair of quotes.
TEST(CommaText, RoundTripsNotes)
{
    const QStringList cases[] = {
        {QStringLiteral("plain")},
        {QStringLiteral("two words"), QStringLiteral("a,b"), QStringLiteral("say \"hi\"")},
        {QString(), QStringLiteral("x"), QString()}};
    for (const QStringList &lines : cases)
        EXPECT_EQ(CommaText::split(CommaText::join(lines)), lines) << CommaText::join(lines).toStdString();
    EXPECT_EQ(CommaText::join({QString()}), QStringLiteral("\"\""));
    // Unquoted, both a space and a comma separate entries, so "a b,c" splits into three.
    EXPECT_EQ(CommaText::split(QStringLiteral("a b,c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// Copies text into a zero-filled 256-byte block, so the rest of the block reads as NULs.
std::array<char, 256> block(const QByteArray &text)
{
    std::array<char, 256> b{};
    std::copy(text.begin(), text.end(), b.begin());
    return b;
}

TEST(DiveDescription, TheBlockHoldsAtMost255Characters)
{
    const std::array<char, 256> empty{};
    // 255 characters fit, followed by a NUL at index 255.
    const DiveDescription::Plan fits = DiveDescription::plan({QString(255, u'a')}, empty);
    EXPECT_FALSE(fits.toSideFile);
    EXPECT_TRUE(fits.changed);
    EXPECT_EQ(fits.description.size(), 256);
    EXPECT_EQ(fits.description.left(255), QByteArray(255, 'a'));
    EXPECT_EQ(fits.description.at(255), '\0');

    // At 256 characters the notes go to a side file and the block is cleared. That counts as a
    // change only because the old block held text; with an empty old block it does not.
    const DiveDescription::Plan tooLong = DiveDescription::plan({QString(256, u'a')}, block("old"));
    EXPECT_TRUE(tooLong.toSideFile);
    EXPECT_TRUE(tooLong.changed);
    EXPECT_EQ(tooLong.description, QByteArray(256, '\0'));
    EXPECT_FALSE(DiveDescription::plan({QString(256, u'a')}, empty).changed);

    // An empty memo is an empty block; unchanged notes are no change.
    EXPECT_FALSE(DiveDescription::plan({QString()}, empty).changed);
    // The notes are joined into "Reef,calm", which equals the old block, so nothing changed.
    EXPECT_FALSE(
        DiveDescription::plan({QStringLiteral("Reef"), QStringLiteral("calm")}, block("Reef,calm")).changed);
}

// The file is a 256-byte block plus 5000 bytes, sealed. After the write, the file ends in the
// expected four-byte trailer. Once unsealed, it starts with the quoted "Wreck dive" (12 characters
// plus a NUL = 13 bytes), and every byte after the block is unchanged.
TEST(DiveDescription, WritesTheBlockBackIntoTheSealedFile)
{
    TestHome home;
    const QString file = home.storeFile(QStringLiteral("00001234_007_2024-05-01.nrdive"));
    QByteArray payload(256, '\0');
    payload += QByteArray(5000, 'L');
    QByteArray sealed = payload;
    SealDiveStream(sealed);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sealed);
    }
    const DiveDescription::Plan plan =
        DiveDescription::plan({QStringLiteral("Wreck dive")}, std::array<char, 256>{});
    ASSERT_TRUE(DiveDescription::writeToDiveFile(file, plan.description));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray back = f.readAll();
    EXPECT_TRUE(back.endsWith("\xB5\xAE\xE7\x61"));
    UnsealDiveStream(back);
    EXPECT_EQ(back.left(13), QByteArray("\"Wreck dive\"\0", 13));
    EXPECT_EQ(back.mid(256), payload.mid(256));

    // A server-keyed file is left alone.
    QByteArray keyed = payload + QByteArray("\xC1\x89\xFE\x24", 4);
    // f is still open for reading from above and must be closed before reopening it for writing.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(keyed);
    f.close();
    // A file ending in other four bytes is refused, and its contents stay byte for byte as
    // written.
    EXPECT_FALSE(DiveDescription::writeToDiveFile(file, plan.description));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), keyed);

    // The side file keeps the dive file's name and folder, with .txt in place of .nrdive.
    EXPECT_EQ(DiveDescription::sideFileName(file),
              home.storeFile(QStringLiteral("00001234_007_2024-05-01.txt")));
}

TEST(DrawLayers, SettingsValuesOfWrongSizeAreIgnored)
{
    TestHome home;
    const TDrawLayerDetailsArray defaults = defaultLayers();
    // Each call writes both values, syncs, and reads them into a fresh copy of the defaults, so
    // every case starts from the same state.
    auto readWith = [&](const QByteArray &colors, const QByteArray &active) {
        Settings settings = Settings::openForWriting();
        settings.writeBinary(QStringLiteral("ColorSelections"), colors);
        settings.writeBinary(QStringLiteral("ActiveElements"), active);
        settings.sync();
        TDrawLayerDetailsArray layers = defaults;
        ReadLayerSettings(layers);
        return layers;
    };
    // Eight colour bytes set only the first two layers, as the expectations show. The 18-byte
    // selection value is ignored.
    const QByteArray eight("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    TDrawLayerDetailsArray layers = readWith(eight, QByteArray(18, '\1'));
    EXPECT_EQ(layers[0].Color, 0x030201u);
    EXPECT_EQ(layers[1].Color, 0x060504u);
    for (int i = 2; i < kLayerCount; ++i)
        EXPECT_EQ(layers[i].Color, defaults[i].Color) << i;
    for (int i = 0; i < kLayerCount; ++i)
        EXPECT_EQ(layers[i].Selected, defaults[i].Selected) << i; // 18 bytes: ignored

    // 70 colour bytes are ignored, while a one-byte selection value is applied and leaves layer 0
    // unselected. Six colour bytes with no selection bytes change nothing.
    EXPECT_EQ(readWith(QByteArray(70, '\x7f'), QByteArray(1, '\0'))[0],
              (TDrawLayerDetails{defaults[0].Color, false}));
    EXPECT_EQ(readWith(QByteArray(6, '\x7f'), QByteArray()), defaults);

    // Saving writes 68 colour bytes and 17 selection bytes, and reading them back gives the
    // changed layers.
    TDrawLayerDetailsArray changed = defaults;
    changed[glBookmark] = {0x123456u, true};
    SaveLayerSettings(changed);
    const std::optional<Settings> settings = Settings::openForReading();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->readBinary(QStringLiteral("ColorSelections")).size(), 68);
    EXPECT_EQ(settings->readBinary(QStringLiteral("ActiveElements")).size(), 17);
    TDrawLayerDetailsArray back = defaults;
    ReadLayerSettings(back);
    EXPECT_EQ(back, changed);
}

// Checking a layer unchecks its rivals: water temperature and the three inspired-gas layers, the
// pO2 cells and water temperature, the depth and ATA grids. Unchecking clears nothing, and the
// text layer has no rivals.
TEST(DrawLayers, CheckingOneLayerClearsItsRivals)
{
    EXPECT_EQ(layersClearedBy(glWaterTemp, true),
              (std::vector<int>{glInspiredO2, glInspiredN2, glInspiredHe}));
    EXPECT_EQ(layersClearedBy(glPO2Cells, true), std::vector<int>{glWaterTemp});
    EXPECT_EQ(layersClearedBy(glDepthGrid, true), std::vector<int>{glATAGrid});
    EXPECT_EQ(layersClearedBy(glATAGrid, true), std::vector<int>{glDepthGrid});
    EXPECT_TRUE(layersClearedBy(glWaterTemp, false).empty());
    EXPECT_TRUE(layersClearedBy(glText, true).empty());
}

} // namespace

// With a TestFiles::CompressionFails in scope, writeToDiveFile must return false, fill in the
// error text, and leave the sealed file's bytes as they were.
TEST(DiveDescription, NotesThatCannotBeSealedLeaveTheDiveFileAsItWas)
{
    TestHome home;
    const QString file = home.storeFile(QStringLiteral("00001234_008_2024-05-02.nrdive"));
    QByteArray sealed = QByteArray(256, '\0') + QByteArray(3000, 'L');
    ASSERT_TRUE(SealDiveStream(sealed));
    ASSERT_TRUE(TestFiles::write(file, sealed));
    const DiveDescription::Plan plan =
        DiveDescription::plan({QStringLiteral("Reef")}, std::array<char, 256>{});
    TestFiles::CompressionFails fails;
    QString error;
    EXPECT_FALSE(DiveDescription::writeToDiveFile(file, plan.description, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestFiles::read(file), sealed);
}
