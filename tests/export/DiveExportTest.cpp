/*
 * Tests ExportDives on dive files that diveFile builds into one temporary folder, with the output
 * written into a second one. ExportFixture::request fills in an ExportRequest with a fixed
 * generator and a UK English locale, and written() lists the output folder by name. The cases
 * cover several things: a CSV and a text file per dive plus one UDDF document over all dives, how
 * filters and chosen names or aliases set the file names, skipping an unreadable dive, and
 * validating a UDDF 3.2 document with tank data against its schema using xmllint. They also cover
 * stopping through the progress callback and reporting a file that cannot be written while the
 * rest are still written.
 */
#include "DiveExport.h"
#include "DiveFileBuilder.h"
#include "GasConsumption.h"
#include "TestFiles.h"
#include "X1LogBuilder.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A dive on air and 32 % nitrox, 10 s samples, with notes that need escaping.
DiveFileBuilder diveFile(int number, int periodIndex = 5)
{
    // Twelve samples from 3 m to 14 m in 1 m steps (300 + 100 × i cm), with the temperature
    // falling by one per sample. Samples 9 to 11 carry a 3 m stop, and the first six use gas slot
    // 0 while the last six use slot 1.
    std::vector<X1Sample> samples;
    for (int i = 0; i < 12; ++i)
        samples.push_back({.depthCm = 300 + 100 * i,
                           .temp = 180 - i,
                           .firstStopCm = i > 8 ? 300 : 0,
                           .stopTime = i > 8 ? 2 : 0,
                           .gasSlot = i < 6 ? 0 : 1});
    return X1LogBuilder()
        .diveNumber(number)
        .periodIndex(periodIndex)
        .gasTable({{.n2 = 79}, {.n2 = 68, .tableIndex = 1}})
        .samples(samples)
        .diveFile()
        .diveNumber(number)
        .description("\"a<b & c\",second");
}

struct ExportFixture : ::testing::Test
{
    QTemporaryDir store;
    QTemporaryDir out;
    // The trailing slash lets file names be appended directly, as the refused-dive test does.
    QString storeFolder() const { return store.path() + u'/'; }

    ExportRequest request(const QStringList &files, int filter,
                          const QString &chosen = QStringLiteral("typed"))
    {
        ExportRequest r;
        r.files = files;
        r.filter = filter;
        r.chosenFile = out.path() + u'/' + chosen;
        r.generator = {QStringLiteral("Nereon divelog manager"), QStringLiteral("2.31")};
        r.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        return r;
    }
    // Hidden files are listed too, so a name starting with "." would show; the list is sorted by
    // name.
    QStringList written() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

} // namespace

TEST_F(ExportFixture, AllTypesForTwoDivesWritesFiveFiles)
{
    const QStringList files{diveFile(3).writeTo(storeFolder()), diveFile(4).writeTo(storeFolder())};
    const ExportOutcome outcome = ExportDives(request(files, efAllTypes));
    EXPECT_TRUE(outcome.failedDives.isEmpty());
    EXPECT_TRUE(outcome.writeErrors.isEmpty());
    // Per-dive CSV and text files, plus one UDDF named from the first dive to the last.
    EXPECT_EQ(written(),
              QStringList({QStringLiteral("003_12-Mar-2024.csv"), QStringLiteral("003_12-Mar-2024.txt"),
                           QStringLiteral("003_12-Mar-2024_to_004_12-Mar-2024.uddf"),
                           QStringLiteral("004_12-Mar-2024.csv"), QStringLiteral("004_12-Mar-2024.txt")}));
    const QByteArray uddf =
        TestFiles::read(out.path() + QStringLiteral("/003_12-Mar-2024_to_004_12-Mar-2024.uddf"));
    EXPECT_EQ(uddf.count("<dive id="), 2);
    // Both dives use both gases, yet each mix is defined only once.
    EXPECT_EQ(uddf.count("<mix id=\"id_air\">"), 1);
    EXPECT_EQ(uddf.count("<mix id=\"id_ntrx32\">"), 1);
    EXPECT_TRUE(uddf.contains("<para>a&lt;b &amp; c</para>\r\n"));
    EXPECT_TRUE(uddf.contains("<name>Nereon divelog manager</name>"));
    const QByteArray csv = TestFiles::read(out.path() + QStringLiteral("/003_12-Mar-2024.csv"));
    EXPECT_EQ(csv.count("\r\n"), 15); // header, 12 samples, 2 brackets
    // The first sample is at 10 s and 3.0 m.
    EXPECT_TRUE(csv.contains("\r\n3.0,0:00:10,"));
    const QByteArray txt = TestFiles::read(out.path() + QStringLiteral("/003_12-Mar-2024.txt"));
    EXPECT_TRUE(txt.startsWith("s/n: 4711\r\nDive: 003\r\n"));
}

TEST_F(ExportFixture, FiltersAndSingleDiveNames)
{
    const QString file = diveFile(3).writeTo(storeFolder());
    struct Case
    {
        int filter;
        QString chosen, alias;
        QStringList files;
    } cases[] = {
        {efUddf30, QStringLiteral("mine.uddf.bak"), QString(), {QStringLiteral("mine.uddf")}},
        {efCsv, QStringLiteral("typed"), QString(), {QStringLiteral("typed.csv")}},
        {efText, QStringLiteral("typed"), QStringLiteral("Reef"), {QStringLiteral("Reef.txt")}},
        // An alias names a file in the chosen folder, never another folder.
        {efCsv, QStringLiteral("typed"), QStringLiteral("../up"), {QStringLiteral(".._up.csv")}},
        {efUddf32, QStringLiteral("v32"), QString(), {QStringLiteral("v32.uddf")}},
    };
    for (const Case &c : cases) {
        // The output folder is emptied between cases, so each case sees only its own files.
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
        ExportRequest r = request({file}, c.filter, c.chosen);
        r.alias = c.alias;
        ExportDives(r);
        EXPECT_EQ(written(), c.files) << c.filter;
    }
}

TEST_F(ExportFixture, RefusedDiveWritesNothingForIt)
{
    // 300 bytes of 'x' under a valid dive name; the export must list it in failedDives.
    const QString bad = storeFolder() + QStringLiteral("00004711_002_11-Mar-2024.nrdive");
    ASSERT_TRUE(TestFiles::write(bad, QByteArray(300, 'x')));
    const QStringList files{diveFile(1).writeTo(storeFolder()), bad, diveFile(3).writeTo(storeFolder())};
    const ExportOutcome outcome = ExportDives(request(files, efAllTypes));
    EXPECT_EQ(outcome.failedDives, QStringList{bad});
    // Dives 1 and 3 give four per-dive files and one UDDF, five in all.
    EXPECT_EQ(written().size(), 5);
    EXPECT_FALSE(written().contains(QStringLiteral("002_11-Mar-2024.csv")));
    const QByteArray uddf =
        TestFiles::read(out.path() + QStringLiteral("/001_12-Mar-2024_to_003_12-Mar-2024.uddf"));
    EXPECT_EQ(uddf.count("<dive id="), 2);
}

TEST_F(ExportFixture, Uddf32DocumentValidatesAgainstTheSchema)
{
    // Dive 4 is built with period index 0; the divetime check below relies on it.
    QStringList files{diveFile(3).writeTo(storeFolder()), diveFile(4, 0).writeTo(storeFolder())};
    // Dive 3's gas panel was filled in: 80 cu ft at 3000 psi on air, a 12 litre tank on the nitrox.
    GasConsumption::GasSelection air;
    // 80 cu ft filled to 3000 psi; the expected tankvolume is in cubic metres (0.010955 = 10.955
    // litres) and the pressure in pascals (206.785 bar = 20678532 Pa).
    air.tank = {QStringLiteral("80"), 80, false, 3000,
                GasConsumption::tpSizeCuFt | GasConsumption::tpFillPsi | GasConsumption::tpSacLiter};
    air.startP = 3000;
    air.endP = 1500;
    GasConsumption::GasSelection nitrox;
    nitrox.tank = {QStringLiteral("12"), 12, false, 200,
                   GasConsumption::tpSizeLiter | GasConsumption::tpFillBar | GasConsumption::tpSacLiter};
    // Row 1 ties this tank to the second gas, the nitrox; its end pressure of 120 bar appears as
    // 12000000 Pa.
    nitrox.row = 1;
    nitrox.startP = 200;
    nitrox.endP = 120;
    ExportRequest r = request(files, efUddf32);
    r.gasSelectionFile = out.path() + QStringLiteral("/gasmixselect.dat");
    ASSERT_TRUE(GasConsumption::saveSelections(r.gasSelectionFile, *GasConsumption::diveKeys(files[0]),
                                               {air, nitrox}));
    // "<" and "&" in the generator name must be escaped for the document to validate.
    r.generator.name = QStringLiteral("Nereon <divelog> & manager");
    const ExportOutcome outcome = ExportDives(r);
    EXPECT_TRUE(outcome.writeErrors.isEmpty()) << outcome.writeErrors.join(u'\n').toStdString();
    ASSERT_EQ(outcome.written.size(), 1);
    const QByteArray doc = TestFiles::read(outcome.written.first());
    EXPECT_TRUE(doc.contains("<uddf xmlns=\"http://www.streit.cc/uddf/3.2/\" version=\"3.2.3\">"));
    EXPECT_TRUE(doc.contains("<mix id=\"id_ntrx32\">"));
    EXPECT_TRUE(doc.contains("<divetime>0.25</divetime>")); // quarter-second samples keep their times
    EXPECT_TRUE(doc.contains("<para>a&lt;b &amp; c</para>"));
    EXPECT_EQ(doc.count("<tankdata>"), 2);
    // 80 cu ft at 3000 psi is 80 x 28.3168 / (3000 / 14.5078) litres of water, filled to 206.8 bar.
    EXPECT_TRUE(doc.contains("<link ref=\"id_air\"/>\n\t\t\t\t\t<tankvolume>0.010955</tankvolume>\n"
                             "\t\t\t\t\t<tankpressurebegin>20678532</tankpressurebegin>"))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains("<link ref=\"id_ntrx32\"/>"));
    EXPECT_TRUE(doc.contains("<tankpressureend>12000000</tankpressureend>"));

    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              QStringLiteral(NRDLM_UDDF32_XSD), outcome.written.first()});
    // A timeout or a missing xmllint fails here with this message.
    ASSERT_TRUE(xmllint.waitForFinished(60000)) << "xmllint (libxml2-utils) is needed";
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

// Stopped after two of four dives: their files stay, the document of all four is not written.
TEST_F(ExportFixture, StoppedExportKeepsTheFilesWrittenBefore)
{
    QStringList files;
    for (int n = 1; n <= 4; ++n)
        files << diveFile(n).writeTo(storeFolder());
    ExportRequest r = request(files, efAllTypes);
    QList<int> reported;
    // Returning false once done reaches 2 stops the export, so the callback is called with 0, 1
    // and 2.
    r.progress = [&](int done) {
        reported << done;
        return done < 2;
    };
    const ExportOutcome outcome = ExportDives(r);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(reported, QList<int>({0, 1, 2}));
    EXPECT_EQ(written(),
              QStringList({QStringLiteral("001_12-Mar-2024.csv"), QStringLiteral("001_12-Mar-2024.txt"),
                           QStringLiteral("002_12-Mar-2024.csv"), QStringLiteral("002_12-Mar-2024.txt")}));
    // Only the four per-dive files are recorded; the UDDF over all four dives is never written.
    EXPECT_EQ(outcome.written.size(), 4);
}

// A file that cannot be written is reported with its reason; the others are written all the same.
TEST_F(ExportFixture, UnwritableFileIsReportedAndTheRestWritten)
{
    const QStringList files{diveFile(1).writeTo(storeFolder()), diveFile(2).writeTo(storeFolder())};
    // A folder with the CSV's name makes that one file impossible to write.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("001_12-Mar-2024.csv")));
    const ExportOutcome outcome = ExportDives(request(files, efAllTypes));
    ASSERT_EQ(outcome.writeErrors.size(), 1);
    EXPECT_TRUE(outcome.writeErrors.first().startsWith(
        out.path() + QStringLiteral("/001_12-Mar-2024.csv cannot be written: ")))
        << outcome.writeErrors.first().toStdString();
    // The order is each dive's remaining files, then the UDDF last.
    EXPECT_EQ(outcome.written,
              QStringList({out.path() + QStringLiteral("/001_12-Mar-2024.txt"),
                           out.path() + QStringLiteral("/002_12-Mar-2024.csv"),
                           out.path() + QStringLiteral("/002_12-Mar-2024.txt"),
                           out.path() + QStringLiteral("/001_12-Mar-2024_to_002_12-Mar-2024.uddf")}));
}
