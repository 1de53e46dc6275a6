/*
 * Exercises the viewer's helper functions without a window: the info box that reports the sample
 * under a graph point, the gas-consumption sums and their data files, bookmark times, and the
 * export and printing of graph images. Dives are built with diveOf and wrapped with inputOf. A
 * graph layout is then computed for a given widget size, and its edges and scales give the test
 * points. Tests that write files use TestHome or a QTemporaryDir. The printed-page test renders
 * its PDF with pdftoppm and is skipped when that program is absent.
 */
#include "BookmarkEdit.h"
#include "GasConsumption.h"
#include "GraphImage.h"
#include "GraphLayout.h"
#include "InfoBox.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The C locale fixes '.' as the decimal point, so expected texts such as "20.00 m" hold on any
// system.
const QLocale kC(QLocale::C);

// A dive with samples of the given depths between the surface brackets, one sample a second.
TSWDive diveOf(const std::vector<float> &depths)
{
    TSWDive dive;
    dive.Info.DecoModel = 4;
    dive.Info.Elevation = 1013.25f;
    // With a bracket at each end, depth i of the list becomes segment i + 1, and the real samples
    // are segments 1 to SegCount - 2.
    dive.Segment.push_back(surfaceBracket());
    for (float d : depths) {
        TDiveSeg seg;
        seg.Depth = d;
        seg.FO2 = 0.21f;
        seg.FN2 = 0.79f;
        seg.WaterTemp = 185;
        seg.NDL = 42;
        dive.Segment.push_back(seg);
        dive.Info.MaxDepth = std::max(dive.Info.MaxDepth, d);
    }
    dive.Segment.push_back(surfaceBracket());
    // SegCount includes both brackets, so 600 depths give 602.
    dive.Info.SegCount = int(dive.Segment.size());
    return dive;
}

GraphInput inputOf(const TSWDive &dive, float baseUnits = 10)
{
    GraphInput in;
    in.SWDive = &dive;
    // Four here matches the one-second samples of diveOf; sampleAtSeconds with 1 treats the same
    // samples as quarter seconds.
    in.X1SamplePeriodx4 = 4;
    in.Base_Units = baseUnits;
    in.locale = kC;
    // A fixed font and pixel size keep the computed layout independent of the system's default
    // font.
    in.font = QFont(QStringLiteral("Arial"));
    in.font.setPixelSize(12);
    return in;
}

TEST(InfoBox, PointsOutsideTheGraphShowNothing)
{
    const TSWDive dive = diveOf(std::vector<float>(600, 10.0f));
    const GraphInput in = inputOf(dive);
    const QSize size(800, 400);
    const GraphLayout g = computeGraphLayout(in, size);
    const int midY = (g.Gt + g.Gb) / 2;
    InfoData info;
    // The four graph edges themselves and two points well outside the graph must all be rejected.
    for (QPoint p : {QPoint(g.Gl, midY), QPoint(g.Gr, midY), QPoint(g.Gl + 50, g.Gt), QPoint(g.Gl + 50, g.Gb),
                     QPoint(5, 5), QPoint(size.width() - 3, midY)}) {
        EXPECT_FALSE(BuildInfoData(in, size, p, info)) << p.x() << "," << p.y();
        // The same info is reused, so each rejected point must also leave its lines empty.
        EXPECT_TRUE(info.Lines.isEmpty());
    }
    EXPECT_TRUE(BuildInfoData(in, size, QPoint(g.Gl + 1, midY), info));
}

TEST(InfoBox, EndsClampToTheSamplesBetweenTheBrackets)
{
    std::vector<float> depths(300);
    // Depths 0 to 39 repeat, so neighbouring samples differ and a wrong sample index would show in
    // the snapped point.
    for (std::size_t i = 0; i < depths.size(); ++i)
        depths[i] = float(i % 40);
    const TSWDive dive = diveOf(depths);
    const GraphInput in = inputOf(dive);
    const QSize size(900, 500);
    const GraphLayout g = computeGraphLayout(in, size);
    InfoData info;
    ASSERT_TRUE(BuildInfoData(in, size, QPoint(g.Gl + 1, 100), info));
    // The first pixel inside the graph maps to sample 1, the first segment after the opening
    // bracket.
    EXPECT_EQ(info.Sample, 1);
    // The axis runs on past the last sample; everything right of it is the last sample.
    ASSERT_TRUE(BuildInfoData(in, size, QPoint(g.Gr - 1, 100), info));
    EXPECT_EQ(info.Sample, dive.Info.SegCount - 2);
    // The point snaps onto the profile at that sample.
    const int e = 150;
    ASSERT_TRUE(BuildInfoData(in, size, QPoint(g.x(e), 100), info));
    EXPECT_EQ(info.Sample, e);
    // Sample e carries depths[e - 1] because of the leading bracket; for e = 150 that is 149 % 40
    // = 29, so y is Gt plus 29 scaled by the graph height over g.D.
    EXPECT_EQ(info.MouseClick, QPoint(g.x(e), g.Gt + qRound(depths[e - 1] * (g.Gb - g.Gt) / g.D)));
    EXPECT_DOUBLE_EQ(info.PixelperRec, g.u);
}

TEST(InfoBox, RateLineAroundTheThreshold)
{
    // Base units 18 make the threshold exactly 3; the rate at sample E compares its depth with the
    // mean of the depths 10, 20 and 30 samples before.
    struct Case
    {
        float depthAtE;
        int sample;
        const char *line;
    } cases[] = {
        {4.0f, 60, "Asc / Dec:"},          // rate exactly 3
        {4.5f, 60, "Dec rate: 4.5 m/min"}, // 3 x 1.5
        {1.5f, 60, "Asc rate: 4.5 m/min"}, // descending the other way
        {9.0f, 40, "Asc / Dec:"},          // E = 4r: too early for a rate
    };
    // Every sample is at 3 m except sample E, so the compared mean is exactly 3 and only the
    // change at E sets the rate.
    for (const Case &c : cases) {
        std::vector<float> depths(100, 3.0f);
        // Sample numbers count from the opening bracket, hence the minus one.
        depths[std::size_t(c.sample - 1)] = c.depthAtE;
        const TSWDive dive = diveOf(depths);
        // Index 3 of the info lines is the rate line, after time, depth and pressure.
        EXPECT_EQ(infoLines(inputOf(dive, 18), c.sample).at(3), QString::fromLatin1(c.line)) << c.depthAtE;
    }
}

TEST(InfoBox, LinesOfOpenAndClosedCircuitSamples)
{
    std::vector<float> depths(100, 20.0f);
    TSWDive dive = diveOf(depths);
    // Segment 75 is sample 75, which at one-second samples is 00:01:15 into the dive.
    TDiveSeg &seg = dive.Segment[75];
    seg.FirstStopDepth = 4.5f;
    seg.TTS = 7;
    QStringList lines = infoLines(inputOf(dive), 75);
    EXPECT_EQ(lines.join(u'|'),
              QStringLiteral("Time: 00:01:15|Depth: 20.00 m  |Pressure: 3.00 ATA|Asc / Dec:|"
                             "Water temp: 18.5|Mix: Air|StopDepth: 4.5 m  TTS: 7 min"));
    // A whole stop depth drops the decimal, while 4.5 keeps one.
    seg.FirstStopDepth = 6;
    EXPECT_EQ(infoLines(inputOf(dive), 75).last(), QStringLiteral("StopDepth: 6 m  TTS: 7 min"));

    // Closed circuit without readings or set point: the diver is on the open-circuit mix.
    seg.CircuitType = ctClosed;
    seg.InfO2 = 0.9f;
    seg.InfN2 = 0.1f;
    lines = infoLines(inputOf(dive), 75);
    // Closed circuit raises the count from seven to ten; indexes 6 to 8 hold the mix source and
    // the inspired fractions.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[6], QStringLiteral("Using OC mix"));
    EXPECT_EQ(lines[7], QStringLiteral("Inspired FO2: 0.90"));
    EXPECT_EQ(lines[8], QStringLiteral("Inspired FN2: 0.10"));

    seg.SP = 1.3f;
    // A set point replaces the "Using OC mix" line.
    EXPECT_EQ(infoLines(inputOf(dive), 75)[6], QStringLiteral("SetPoint: 1.30"));
    dive.PO2Array.assign(dive.Segment.size(), TPO2Array{0x05, 121, 99, 118});
    // PO2 readings take that line instead; this entry shows 121 and 118 as 1.21 and 1.18 for cells
    // 1 and 3, and 99 not at all.
    EXPECT_EQ(infoLines(inputOf(dive), 75)[6], QStringLiteral("PO2_1: 1.21  PO2_3: 1.18"));

    // Pure oxygen has no inspired inert gases to show.
    seg.FN2 = 0;
    seg.FHe = 0;
    seg.FO2 = 1;
    lines = infoLines(inputOf(dive), 75);
    EXPECT_EQ(lines[7], QStringLiteral("Inspired FO2: 1.00"));
    // The count drops by one from ten.
    EXPECT_EQ(lines.size(), 9);
}

TEST(InfoBox, SampleAtATimeOfTheDive)
{
    const TSWDive dive = diveOf(std::vector<float>(600, 5.0f)); // 1 s samples
    // Time 0 maps to sample 1, the first after the bracket; 125 s is sample 125 at a period of 4,
    // or 500 at a period of 1, and times past the end clamp to the last real sample.
    EXPECT_EQ(sampleAtSeconds(dive, 4, 0), 1);
    EXPECT_EQ(sampleAtSeconds(dive, 4, 125), 125);
    EXPECT_EQ(sampleAtSeconds(dive, 1, 125), 500); // quarter-second samples
    EXPECT_EQ(sampleAtSeconds(dive, 4, 99999), dive.Info.SegCount - 2);
}

TTankSize tank(float size, float fill, std::uint32_t params, bool doubled = false)
{
    TTankSize t;
    t.Name = QStringLiteral("t");
    t.Size = size;
    t.FillPress = fill;
    t.Params = params;
    t.Doubled = doubled;
    return t;
}

TEST(GasConsumption, SacRates)
{
    using namespace GasConsumption;
    TGasMix mix;
    mix.Time = 40;
    mix.AvDepthATA = 2.5f;
    // 80 cu ft at 3000 psi: 80 x 28.3168 / (3000 / 14.5078) litres of water; 3000 to 500 psi.
    const double volume = 80 * 28.3168 / (3000 / 14.5078);
    // The SAC is the water volume times the drop in bar, per minute and per ATA of average depth:
    // about 10.95 x 172.3 / 40 / 2.5, near 18.9 lpm.
    const double sac = volume * (3000 - 500) / 14.5078 / 40 / 2.5;
    EXPECT_EQ(CalculateMixSAC(tank(80, 3000, tpSizeCuFt | tpFillPsi | tpSacLiter), 3000, 500, mix, kC),
              QStringLiteral("= ") + kC.toString(sac, 'f', 1) + QStringLiteral(" lpm"));
    // The cubic-feet SAC is the same value divided back by 28.3168 and shown with two decimals.
    EXPECT_EQ(CalculateMixSAC(tank(80, 3000, tpSizeCuFt | tpFillPsi | tpSacCuFt), 3000, 500, mix, kC),
              QStringLiteral("= ") + kC.toString(sac / 28.3168, 'f', 2) + QStringLiteral(" cuft/m"));
    // 12 litres at 200 to 50 bar (taken as bar); twins count twice.
    EXPECT_EQ(CalculateMixSAC(tank(12, 232, tpSizeLiter | tpFillBar), 200, 50, mix, kC),
              QStringLiteral("= 18.0 lpm"));
    EXPECT_EQ(CalculateMixSAC(tank(12, 232, tpSizeLiter | tpFillBar, true), 200, 50, mix, kC),
              QStringLiteral("= 36.0 lpm"));
    // No pressure drop, a rise in pressure and zero average depth each give an empty text.
    EXPECT_EQ(CalculateMixSAC(tank(12, 232, tpSizeLiter), 50, 50, mix, kC), QString());
    EXPECT_EQ(CalculateMixSAC(tank(12, 232, tpSizeLiter), 50, 60, mix, kC), QString());
    mix.AvDepthATA = 0;
    EXPECT_EQ(CalculateMixSAC(tank(12, 232, tpSizeLiter), 200, 50, mix, kC), QString());
}

TEST(GasConsumption, TankNamesAndNumbers)
{
    using namespace GasConsumption;
    std::vector<TTankSize> tanks;
    for (const char *expected : {"80", "80(2)", "80(3)"}) {
        // Each repeat of a taken name gets the next number in brackets.
        const QString name = uniqueTankName(QStringLiteral("80"), false, tanks);
        EXPECT_EQ(name, QString::fromLatin1(expected));
        tanks.push_back(tank(80, 3000, 0));
        tanks.back().Name = name;
    }
    // A doubled tank gets the x2 suffix instead.
    EXPECT_EQ(uniqueTankName(QStringLiteral("80"), true, tanks), QStringLiteral("80x2"));
    // Names are cut to 15 characters.
    EXPECT_EQ(uniqueTankName(QStringLiteral("1234567890123456789"), false, {}).size(), 15);
    // An empty result means the text is a valid number; a stray letter and a trailing decimal
    // point give different messages.
    EXPECT_EQ(checkTankNumber(QStringLiteral("11.1"), QStringLiteral("Tank Size"), u'.'), QString());
    EXPECT_EQ(checkTankNumber(QStringLiteral("11a"), QStringLiteral("Tank Size"), u'.'),
              QStringLiteral("Invalid character in - Tank Size"));
    EXPECT_EQ(checkTankNumber(QStringLiteral("11."), QStringLiteral("Fill Press"), u'.'),
              QStringLiteral("Incomplete value in  - Fill Press"));
}

TEST(GasConsumption, DiveKeysOfFileNames)
{
    using GasConsumption::diveKeys;
    // The first underscore field is read as hexadecimal for the file key and the second as decimal
    // for the dive number.
    const auto keys = diveKeys(QStringLiteral("/store/0012AB34_017_20240102.nrdive"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->file, 0x0012AB34);
    EXPECT_EQ(keys->dive, 17);
    // All ones wraps to -1 in the signed 32-bit key.
    EXPECT_EQ(diveKeys(QStringLiteral("FFFFFFFF_1_x.nrdive"))->file, -1);
    // The DemoDive prefix maps to a fixed key of its own.
    EXPECT_EQ(diveKeys(QStringLiteral("DemoDive_004_x.nrdive"))->file, std::int32_t(0xdef0d1ae));
    // Names without both fields, or with a dive field that is not a number, give no keys.
    EXPECT_FALSE(diveKeys(QStringLiteral("notes.nrdive")));
    EXPECT_FALSE(diveKeys(QStringLiteral("0012AB34_abc_x.nrdive")));
}

TEST(GasConsumption, SavingTwiceKeepsOneLiveSet)
{
    using namespace GasConsumption;
    TestHome home;
    const QString path = home.storeFile(QStringLiteral("gasmixselect.dat"));
    const DiveKeys mine{0x12, 3}, other{0x12, 4};
    GasSelection row;
    row.tank = tank(12, 232, tpSizeLiter);
    row.tank.Name = QStringLiteral("12l");
    row.startP = 200;
    row.endP = 60;
    // Another dive's set goes in first, so the file holds records for two dives.
    ASSERT_TRUE(saveSelections(path, other, {row}));
    ASSERT_TRUE(saveSelections(path, mine, {row}));
    row.endP = 50;
    // Saving the same dive again appends a new record and clears the keys of the old one, so three
    // records remain.
    ASSERT_TRUE(saveSelections(path, mine, {row}));
    std::vector<GasSelection> all;
    ASSERT_TRUE(readSelections(path, all));
    ASSERT_EQ(all.size(), 3u);
    // Each record takes 52 bytes.
    EXPECT_EQ(QFile(path).size(), 3 * 52);
    EXPECT_EQ(all[1].keys.file, 0); // superseded
    EXPECT_EQ(all[1].keys.dive, 0);
    // selectionsOf skips the cleared record and returns only the latest one for mine.
    const auto live = selectionsOf(all, mine);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].endP, 50);
    EXPECT_EQ(live[0].tank.Name, QStringLiteral("12l"));
    EXPECT_EQ(selectionsOf(all, other).size(), 1u);

    // A file that cannot be read is never written over.
    const QByteArray before = TestFiles::read(path);
    {
        // The inner block ends the UnreadableFile's lifetime before the contents are compared.
        TestFiles::UnreadableFile unreadable(path);
        QString error;
        EXPECT_FALSE(saveSelections(path, mine, {row}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(TestFiles::read(path), before);
}

TEST(GasConsumption, TankListFile)
{
    using namespace GasConsumption;
    TestHome home;
    const QString path = home.storeFile(QStringLiteral("gasmixes.dat"));
    std::vector<TTankSize> tanks{tank(80, 3000, tpSizeCuFt | tpFillPsi | tpSacCuFt)};
    tanks[0].Name = QStringLiteral("80");
    ASSERT_TRUE(writeTankList(path, tanks));
    // One tank takes 32 bytes.
    EXPECT_EQ(QFile(path).size(), 32);
    std::vector<TTankSize> back;
    ASSERT_TRUE(readTankList(path, back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(tankListLine(back[0]), QStringLiteral("80, 3000, cu.ft/min"));
    ASSERT_TRUE(writeTankList(path, {}));
    EXPECT_FALSE(QFile::exists(path)); // an empty list leaves no file
}

TEST(BookmarkEdit, TimesOfNewBookmarks)
{
    // A 60-minute dive on a 1000-pixel graph with 40 unused pixels: x 25 is the start.
    EXPECT_EQ(BookmarkEdit::newMarkSeconds(60, 25, 0, 1000, 40), 0);
    EXPECT_EQ(BookmarkEdit::newMarkSeconds(60, 10, 0, 1000, 40), 0); // left of the start
    EXPECT_EQ(BookmarkEdit::newMarkSeconds(60, 475, 0, 1000, 40), 1800);
    EXPECT_EQ(BookmarkEdit::newMarkSeconds(60, 26, 0, 1000, 40), 0);       // 3.9 s rounds down to 0
    EXPECT_EQ(BookmarkEdit::newMarkSeconds(60, 475, 900, 1900, 40), 2700); // scrolled: 1350 of 1800 pixels
    // Stepping 60 s back from 30 s stops at 0; stepping forward gives 90.
    EXPECT_EQ(BookmarkEdit::stepSeconds(30, 60, false), 0);
    EXPECT_EQ(BookmarkEdit::stepSeconds(30, 60, true), 90);
    // The time text has a leading space, which the delete caption leaves out, joining
    // minutes:seconds and text with two spaces.
    EXPECT_EQ(BookmarkEdit::timeText(205), QStringLiteral(" 03:25"));
    EXPECT_EQ(BookmarkEdit::deleteCaption(205, QStringLiteral("wreck")), QStringLiteral("03:25  wreck"));
}

QImage testPicture()
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The blue block covers (20, 20), the pixel the format test checks.
    p.fillRect(10, 10, 40, 20, QColor(0, 0, 255));
    p.fillRect(60, 30, 40, 20, QColor(255, 0, 0));
    return image;
}

TEST(GraphImage, FormatsByExtension)
{
    QTemporaryDir dir;
    const QImage image = testPicture();
    const std::pair<const char *, const char *> cases[] = {
        {"a.PNG", "png"}, {"b.jpg", "jpeg"}, {"c.Gif", "gif"}, {"d.bmp", "bmp"}};
    for (const auto &[name, format] : cases) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(GraphImage::saveByExtension(image, path, &error)) << name << error.toStdString();
        QImageReader reader(path);
        // Detecting the format from the content checks the bytes written, not the file name.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(format)) << name;
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), image.size()) << name;
        if (QByteArray(format) != "jpeg") { // lossless formats keep the colours
            EXPECT_EQ(back.pixelColor(20, 20), QColor(0, 0, 255)) << name;
        }
    }
    // Extensions outside the four, including .jpeg, and a name without one fail quietly: no error
    // text and no file.
    for (const char *name : {"e.jpeg", "f.tif", "g"}) {
        QString error;
        EXPECT_FALSE(GraphImage::saveByExtension(image, dir.filePath(QString::fromLatin1(name)), &error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
    }
}

TEST(GraphImage, NamesAndDetails)
{
    // With three underscore fields the first field is dropped; a name with two fields stays whole.
    EXPECT_EQ(GraphImage::suggestedFileName(QStringLiteral("/s/0012AB34_017_20240102.nrdive")),
              QStringLiteral("017_20240102"));
    EXPECT_EQ(GraphImage::suggestedFileName(QStringLiteral("/s/short_x.nrdive")), QStringLiteral("short_x"));
    SummaryCells cells;
    const char *texts[4][3] = {{"Date", "Start", "End"},
                               {"Runtime", "Surf int", ""},
                               {"Max", "Surf Press", "s/n"},
                               {"Model", "", "firmware"}};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 3; ++r)
            cells[c][r] = QString::fromLatin1(texts[c][r]);
    // Cells are read row by row across the four columns, skipping empty texts.
    EXPECT_EQ(GraphImage::detailsLines(cells).join(u','),
              QStringLiteral("Date,Runtime,Max,Model,Start,Surf int,Surf Press,End,s/n,firmware"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.txt"));
    ASSERT_TRUE(GraphImage::saveDetails(path, {QStringLiteral("Max: 30.2 m"), QStringLiteral("s/n: 1")}));
    EXPECT_EQ(TestFiles::read(path), QByteArray("Max: 30.2 m\r\ns/n: 1\r\n"));
}

// The printed page rendered back: the picture stands between the margins below four text lines,
// and the summary sits below it.
TEST(GraphImage, PrintedPageRenderedBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    SummaryCells cells;
    cells[0][0] = QStringLiteral("Date: 1.1.2024");
    int th = 0;
    {
        QPdfWriter writer(pdf);
        // 300 dpi on A4 with no margins makes the expected layout computable from the page width
        // alone.
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(9);
        painter.setFont(font);
        // Measuring against the writer gives the same line height, in device pixels, that the page
        // is laid out with.
        th = QFontMetrics(font, &writer).height();
        GraphImage::printPage(painter, picture, QStringLiteral("Dive 17"), cells);
    }
    QProcess render;
    // Rendering at 30 dpi keeps the image small; -singlefile stops pdftoppm adding a page number
    // to page.png.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // Expected place at 300 dpi, scaled to the 30 dpi rendering.
    const int pageWidth300 = qRound(210 / 25.4 * 300);
    const QRect expected300 = GraphImage::printedGraphRect(pageWidth300, 300, th, picture.size());
    const double k = page.width() / double(pageWidth300);
    auto blue = [&page](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.blue() > 200 && c.red() < 60 && c.green() < 60;
    };
    const QRect e(qRound(expected300.left() * k), qRound(expected300.top() * k),
                  qRound((expected300.right() - expected300.left()) * k),
                  qRound((expected300.bottom() - expected300.top()) * k));
    EXPECT_TRUE(blue(e.center().x(), e.center().y()));
    // Probes stay 2 pixels inside the rectangle and 3 outside, clear of blended edge pixels.
    EXPECT_TRUE(blue(e.left() + 2, e.top() + 2));
    EXPECT_TRUE(blue(e.right() - 2, e.bottom() - 2));
    EXPECT_FALSE(blue(e.left() - 3, e.center().y())); // the margins stay white
    EXPECT_FALSE(blue(e.right() + 3, e.center().y()));
    EXPECT_FALSE(blue(e.center().x(), e.top() - 3));
    // Something dark (the summary text) below the picture.
    bool text = false;
    // The search covers up to six text heights below the picture, within the page.
    for (int y = e.bottom() + 1; y < e.bottom() + qRound(6 * th * k) && y < page.height(); ++y)
        for (int x = e.left(); x < e.right(); ++x)
            text = text || page.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(text);
}

} // namespace
