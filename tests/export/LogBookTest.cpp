/*
 * Checks the printed log book: layoutLogBookPage places the texts, ruled lines and pictogram of
 * one dive on a page image, and PrintLogBookPdf writes one page per dive file into a PDF. Layout
 * tests draw onto the page-sized QImage from page() and search the resulting texts with
 * textStarting and texts. The PDF tests write dive files with X1LogBuilder into a temporary folder
 * through shortDives. They then count pages in the bytes, or render them with the external
 * pdftoppm tool and compare the ink of the note lines.
 */
#include "LogBook.h"
#include "DiveFileBuilder.h"
#include "DiveTableBuilder.h"
#include "LogBookPage.h"
#include "TestFiles.h"
#include "X1LogBuilder.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);

// A page-sized image at 300 dpi stands in for the printer.
QImage page()
{
    // 2480 by 3508 pixels is A4, 210 by 297 mm, at 300 dpi, and 11811 dots per metre is 300 dpi
    // divided by 0.0254 m per inch.
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

// Returns the first text that starts with start, or null; the pointer points into layout and is
// valid only while layout lives.
const LogBookText *textStarting(const LogBookLayout &layout, const QString &start)
{
    for (const LogBookText &t : layout.texts)
        if (t.text.startsWith(start))
            return &t;
    return nullptr;
}

// Dives 1 to count, short and alike, written into folder.
QStringList shortDives(const QString &folder, int count)
{
    QStringList files;
    // Each dive gets one gas with n2 79 and three samples at 900, 2000 and 500 cm, and its number
    // is set both in the log and in the dive file.
    for (int n = 1; n <= count; ++n)
        files << X1LogBuilder()
                     .diveNumber(n)
                     .gasTable({{.n2 = 79}})
                     .samples({{.depthCm = 900}, {.depthCm = 2000}, {.depthCm = 500}})
                     .diveFile()
                     .diveNumber(n)
                     .writeTo(folder);
    // The paths come back in dive order, which the progress and page checks rely on.
    return files;
}

std::vector<std::string> texts(const LogBookLayout &layout)
{
    std::vector<std::string> all;
    for (const LogBookText &t : layout.texts)
        all.push_back(t.text.toStdString());
    return all;
}

} // namespace

TEST(LogBookPage, SurfaceIntervalTexts)
{
    TSWDive dive = DiveTableBuilder().rows({{.depth = 10}}).build();
    QImage image = page();
    // 6060 minutes shows in days and hours, 90 stays in minutes and 121 shows as hours and
    // minutes, so the change to hours comes between 90 and 121 minutes.
    for (const auto &[minutes, text] :
         {std::pair{6060, "Surf int: 4d 5h"}, {90, "Surf int: 90 min"}, {121, "Surf int: 2h 1m"}}) {
        dive.Info.SurfInt = minutes;
        // The second member is the notes text; left empty here, the header's description is used.
        const LogBookLayout layout = layoutLogBookPage({&dive, {}}, image, kEnglish);
        const LogBookText *t = textStarting(layout, QStringLiteral("Surf int: "));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->text, QLatin1String(text));
        // Above the left end of the pictogram's surface line.
        EXPECT_EQ(t->at.x(), layout.pictogram.first().x());
        EXPECT_LT(t->at.y(), layout.pictogram.first().y());
    }
}

TEST(LogBookPage, FiguresAndGases)
{
    // Temperatures are in tenths, so the lowest and highest, 150 and 300, give "15.0 to 30.0"; the
    // largest tts, 9, gives the max deco figure.
    TSWDive dive = DiveTableBuilder()
                       .rows({{.depth = 5, .temp = 190},
                              {.depth = 30, .fo2 = 0.209f, .temp = 150, .tts = 4},
                              {.depth = 20, .fo2 = 0.5f, .temp = 160, .tts = 9},
                              {.depth = 6, .temp = 170},
                              {.depth = 3, .fo2 = 0.209f, .temp = 300}})
                       .build();
    dive.Info.DiveNumber = 17;
    dive.Info.DiveTime = 48;
    dive.Info.CNSStart = 4;
    dive.Info.CNSEnd = 21;
    // 30.04 m rounds to the one decimal of "Depth: 30.0 m.".
    dive.Info.MaxDepth = 30.04f;
    QImage image = page();
    const LogBookLayout layout = layoutLogBookPage({&dive, {}}, image, kEnglish);
    const std::vector<std::string> all = texts(layout);
    for (const char *expected : {"Dive #", "17", "Runtime: 48 mins.", "Depth: 30.0 m.", "Max deco: 9 mins.",
                                 "CNS: 4 to 21 %", "15.0 to 30.0 C\u00b0"})
        EXPECT_NE(std::find(all.begin(), all.end(), expected), all.end()) << expected;
    // Back to air after the nitrox: air is listed again.
    EXPECT_EQ(logBookGases(dive, kEnglish),
              QStringList({QStringLiteral("Air"), QStringLiteral("50 Nitrox"), QStringLiteral("Air")}));
    EXPECT_TRUE(textStarting(layout, QStringLiteral("17"))->bold);
    // In Fahrenheit the same range becomes 59.0 to 86.0.
    dive.Info.Temp_Imperial = 1;
    // textStarting gives null when no text matches, so EXPECT_TRUE fails on a missing line.
    EXPECT_TRUE(
        textStarting(layoutLogBookPage({&dive, {}}, image, kEnglish), QStringLiteral("59.0 to 86.0 F")));
}

TEST(LogBookPage, DescriptionAndNoteLines)
{
    TSWDive dive = DiveTableBuilder().rows({{.depth = 10}}).build();
    const QByteArray notes = "\"Reef, north wall\"";
    // Description is a fixed byte array, so the notes are copied into its start.
    std::copy(notes.begin(), notes.end(), dive.Info.Description.begin());
    QImage image = page();
    const LogBookLayout shortText = layoutLogBookPage({&dive, {}}, image, kEnglish);
    EXPECT_EQ(shortText.description, QString::fromLatin1(notes)); // the stored form, quotes included
    EXPECT_FALSE(shortText.wrapped);
    // The description box's height serves as the unit th for the spacings checked below.
    const int th = shortText.descriptionRect.height();
    const QLine firstNote = shortText.lines[2];
    EXPECT_EQ(firstNote.y1(), shortText.descriptionRect.top() + 4 * th); // 2 th below the line after it
    // The last note line must lie between 8 and 6 units above the bottom of the page.
    EXPECT_GE(shortText.lines.back().y1(), image.height() - 8 * th);
    EXPECT_LE(shortText.lines.back().y1(), image.height() - 6 * th);

    // The notes file wins over the header, and a long text wraps across the page.
    const QString side = QStringLiteral("word ").repeated(200).trimmed();
    // 200 words of five letters make a text far longer than one line.
    const LogBookLayout longText = layoutLogBookPage({&dive, side}, image, kEnglish);
    EXPECT_EQ(longText.description, side);
    EXPECT_TRUE(longText.wrapped);
    EXPECT_GT(longText.descriptionRect.height(), 3 * th);
    // The wrapped description takes room from the note lines, so fewer lines are ruled.
    EXPECT_LT(longText.lines.size(), shortText.lines.size());
}

TEST(LogBook, ThreeDivesThreePagesAndAFailingDiveStops)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QStringList files = shortDives(folder, 3);
    QString error;
    const QString pdf = folder + QStringLiteral("logbook.pdf");
    std::vector<int> progress;
    // The callback gets the number of dives done before each dive and returns true to go on; here
    // it records 0, 1 and 2.
    const LogBookOutcome three = PrintLogBookPdf(files, pdf, &error, [&](int done) {
        progress.push_back(done);
        return true;
    });
    EXPECT_EQ(three.printed, 3);
    EXPECT_FALSE(three.failedDive);
    EXPECT_EQ(progress, std::vector<int>({0, 1, 2}));
    const QByteArray bytes = TestFiles::read(pdf);
    // "/Type /Page" followed by a newline, carriage return or space counts page objects and leaves
    // out "/Type /Pages" of the page tree.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);

    const QString bad = folder + QStringLiteral("00004711_009_12-Mar-2024.nrdive");
    // 300 bytes of 'x' do not load as a dive; printing stops there, so only the first of the three
    // files is printed and failedDive names the bad one.
    ASSERT_TRUE(TestFiles::write(bad, QByteArray(300, 'x')));
    const LogBookOutcome stopped = PrintLogBookPdf({files[0], bad, files[2]}, pdf, &error);
    EXPECT_EQ(stopped.printed, 1);
    EXPECT_EQ(stopped.failedDive, bad);
    // Nothing printed: the file is not touched.
    const QString none = folder + QStringLiteral("none.pdf");
    // A list whose only file fails prints nothing and leaves no file at the target path.
    EXPECT_EQ(PrintLogBookPdf({bad}, none, &error).printed, 0);
    EXPECT_FALSE(QFile::exists(none));
}

namespace {

// How much ink a rendered strip of ruled lines holds: the sum of darkness over its pixels.
double ink(const QImage &image)
{
    // Each pixel adds 255 minus its grey value, so white adds 0 and black 255.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

} // namespace

TEST(LogBook, EveryPageRulesItsNoteLinesAlike)
{
    // The test needs pdftoppm on the path and is skipped without it.
    const QString renderer = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (renderer.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QStringList files = shortDives(folder, 2);
    QString error;
    const QString pdf = folder + QStringLiteral("logbook.pdf");
    ASSERT_EQ(PrintLogBookPdf(files, pdf, &error).printed, 2);
    // The lower half of an A4 page at 600 dpi holds only the note lines.
    QProcess render;
    // At 600 dpi the crop starts 600 pixels from the left and 4500 from the top and is 2000 pixels
    // square; the pages come out as page-1.pgm and page-2.pgm in the folder.
    render.start(renderer,
                 {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-x"),
                  QStringLiteral("600"), QStringLiteral("-y"), QStringLiteral("4500"), QStringLiteral("-W"),
                  QStringLiteral("2000"), QStringLiteral("-H"), QStringLiteral("2000"), pdf,
                  folder + QStringLiteral("page")});
    // The render is given up to 60 seconds.
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage first(folder + QStringLiteral("page-1.pgm"));
    const QImage second(folder + QStringLiteral("page-2.pgm"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const double inkSecond = ink(second);
    ASSERT_GT(inkSecond, 0);
    // Both crops hold the same ruling, so their ink must agree within 10 %.
    EXPECT_NEAR(ink(first) / inkSecond, 1.0, 0.1);
}
