/*
 * Tests building a summary record from a decoded dive, taking the dive number from a dive name,
 * and the SummaryRecords cache. The cache keeps one record per dive name in memory and in a file
 * in the store folder. Dives are put together in memory as samples between two surface brackets,
 * so the summary rules can be checked without dive files: which samples count, rounding, model
 * packing and flattening of notes. Each cache test starts from a fresh TestHome. It checks what
 * add, save, load, rebuild, clear and reset leave on disk, including merging with records another
 * run wrote and leaving an unreadable file alone.
 */
#include "SummaryRecords.h"

#include "AtomicFile.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One sample's values. Only depth must be given; the rest default to air on open circuit.
struct Sample
{
    float depth;
    float firstStop = 0;
    std::int32_t tts = 0;
    float fo2 = 0.21f;
    float fhe = 0;
    TCircuit circuit = ctOpen;
    // The summary shows a tenth of this value: a sample temperature of 150 gives a WaterTemp of
    // 15.0 below.
    float temp = 200;
};

// A decoded dive: the surface brackets around the given samples.
TSWDive makeDive(const std::vector<Sample> &samples)
{
    TSWDive dive;
    // A bracket opens and another closes the dive, and SegCount counts both, so n samples give n +
    // 2 segments.
    dive.Segment.push_back(surfaceBracket());
    for (const Sample &s : samples) {
        TDiveSeg seg;
        seg.Depth = s.depth;
        seg.FirstStopDepth = s.firstStop;
        seg.TTS = s.tts;
        seg.FO2 = s.fo2;
        seg.FHe = s.fhe;
        // FN2 is derived so the three fractions add up to 1: FO2 0.18 and FHe 0.45 give 0.37.
        seg.FN2 = 1 - s.fo2 - s.fhe;
        seg.CircuitType = s.circuit;
        seg.WaterTemp = s.temp;
        dive.Segment.push_back(seg);
    }
    dive.Segment.push_back(surfaceBracket());
    dive.Info.SegCount = std::int32_t(dive.Segment.size());
    dive.Info.DC_sn = "12345";
    dive.Info.DiveStartTime = 42009.5;
    // The end lies 0.05 day numbers after the start.
    dive.Info.DiveEndTime = 42009.55;
    return dive;
}

void setDescription(TSWDive &dive, const QByteArray &text)
{
    // The fill clears text left by an earlier call. At most 255 bytes are then copied in, however
    // long the text.
    dive.Info.Description.fill('\0');
    std::memcpy(dive.Info.Description.data(), text.constData(), size_t(qMin<qsizetype>(text.size(), 255)));
}

DiveSummaryRecord recordNamed(const QString &name)
{
    DiveSummaryRecord r;
    r.Name = name;
    // The dive number is derived from the name with the same function the tests of that function
    // use.
    r.DiveNumber = SummaryDiveNumber(name);
    return r;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing file gives an empty array, so the size checks fail rather than the read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts from no cache at all.
class SummaryCacheTest : public ::testing::Test
{
protected:
    TestHome m_home;
    // Members are built in declaration order, so m_home, and with it its store folder, exists
    // before the cache is constructed.
    SummaryRecords m_cache{m_home.folders().storeFolder};
};

} // namespace

TEST(MakeSummaryRecord, StartLaterThanEndKeepsTheEndAndAPositiveLength)
{
    TSWDive dive = makeDive({{10}});
    // The start lies after the end. The record takes the end as its date and the length as the
    // positive difference, 42010.75 - 42010.5 = 0.25.
    dive.Info.DiveStartTime = 42010.75;
    dive.Info.DiveEndTime = 42010.5;
    const DiveSummaryRecord r = MakeSummaryRecord(QStringLiteral("00012345_007_05-Jan-2015"), dive);
    EXPECT_EQ(r.DiveDate, 42010.5);
    EXPECT_EQ(r.DiveLength, 0.25);
    EXPECT_EQ(r.DiveNumber, 7);
    EXPECT_EQ(r.DC_sn, QByteArray("12345"));
    EXPECT_EQ(r.InUse, 1);
}

TEST(MakeSummaryRecord, DeepestSampleIgnoresTheLastRealSampleAndTheBrackets)
{
    // Samples 1..n; only 1..SegCount-3 count, so the 50 m sample just before the closing bracket is out.
    TSWDive dive = makeDive({{12, 3.5, 4, 0.32f},
                             {30, 9.4, 20, 0.18f, 0.45f, ctClosed, 150},
                             {30, 12.5, 31, 0.5f},
                             {50, 40, 99, 0.1f}});
    // The record's MaxDepth below matches this Info value.
    dive.Info.MaxDepth = 50;
    const DiveSummaryRecord r = MakeSummaryRecord(QStringLiteral("00012345_007_x"), dive);
    // The first strictly greater depth wins: sample 2, not its twin 3.
    EXPECT_FLOAT_EQ(r.FO2, 0.18f);
    EXPECT_FLOAT_EQ(r.FHe, 0.45f);
    EXPECT_FLOAT_EQ(r.FN2, 1 - 0.18f - 0.45f);
    EXPECT_EQ(r.CircuitType, ctClosed);
    // Sample 2, the deepest one that counts, has temperature 150, which gives 15.0.
    EXPECT_FLOAT_EQ(r.WaterTemp, 15.0f);
    EXPECT_EQ(r.MaxDepth, 50.0f);
    // Rounded first, half to even: 3.5 -> 4, 9.4 -> 9, 12.5 -> 12.
    EXPECT_EQ(r.FirstStopDepth, 12.0f);
    // TTS is the largest among the counted samples, 4, 20 and 31. Sample 4's 99 is left out, like
    // its 40 m stop.
    EXPECT_EQ(r.TTS, 31);
}

TEST(MakeSummaryRecord, NoSampleAboveTheSurfaceUsesSegmentZero)
{
    // Every sample is at 0 m, so no sample is deeper than the surface. The gas therefore comes
    // from segment 0, the opening bracket. A dive with no segments at all gives FO2 0.
    const DiveSummaryRecord r = MakeSummaryRecord(QStringLiteral("n"), makeDive({{0}, {0}, {0}}));
    const TDiveSeg bracket = surfaceBracket();
    EXPECT_EQ(r.FO2, bracket.FO2);
    EXPECT_EQ(r.FN2, bracket.FN2);
    TSWDive empty;
    EXPECT_EQ(MakeSummaryRecord(QStringLiteral("n"), empty).FO2, 0.0f); // no samples at all
}

TEST(MakeSummaryRecord, ModelParametersArePackedByModel)
{
    struct Case
    {
        std::int32_t model;
        std::int32_t expected;
    };
    // Model 5 packs GFHi above VPMConserve, giving 85 * 65536 + 2. Model 4 packs GFHi above GFLo,
    // giving 85 * 65536 + 30. Models 3 and 0 keep VPMConserve alone, giving 2.
    for (const Case &c : {Case{5, 85 * 65536 + 2}, Case{4, 85 * 65536 + 30}, Case{3, 2}, Case{0, 2}}) {
        TSWDive dive = makeDive({{10}});
        dive.Info.DecoModel = c.model;
        dive.Info.GFLo = 30;
        dive.Info.GFHi = 85;
        dive.Info.VPMConserve = 2;
        EXPECT_EQ(MakeSummaryRecord(QStringLiteral("n"), dive).ModelParams, c.expected) << c.model;
    }
}

TEST(MakeSummaryRecord, NotesOfSeveralLinesGoOnOneLine)
{
    struct Case
    {
        QByteArray description;
        QByteArray notes;
    };
    // The description is split like a CSV line. Commas end lines and each line gets two trailing
    // spaces. Quotes around a field are dropped and a doubled quote inside them becomes one quote.
    // A tab becomes a space. An empty description gives empty notes.
    const Case cases[] = {
        {"first,\"second line\",third", "first  second line  third  "},
        {"\"tab\there\"", "tab here  "},
        {"\"say \"\"hi\"\"\"", "say \"hi\"  "},
        {"", ""},
    };
    for (const Case &c : cases) {
        TSWDive dive = makeDive({{10}});
        setDescription(dive, c.description);
        EXPECT_EQ(MakeSummaryRecord(QStringLiteral("n"), dive).Notes, c.notes) << c.description.constData();
    }
}

TEST(MakeSummaryRecord, NotesAreCutAt254)
{
    TSWDive dive = makeDive({{10}});
    // 255 characters plus two spaces for the line end make 257, which is cut to 254.
    setDescription(dive, QByteArray(255, 'a'));
    // 255 characters and the line end: cut to 254.
    EXPECT_EQ(MakeSummaryRecord(QStringLiteral("n"), dive).Notes, QByteArray(254, 'a'));

    setDescription(dive, QByteArray());
    // The legacy text's CRLF line ends turn into two spaces each, and the whole text is then cut
    // to 254.
    const QByteArray legacy = "line one\r\nline two\r\n" + QByteArray(300, 'b');
    const DiveSummaryRecord r = MakeSummaryRecord(QStringLiteral("n"), dive, legacy);
    EXPECT_EQ(r.Notes, ("line one  line two  " + QByteArray(300, 'b')).left(254));
    // The 254 note bytes fill the notes field except for its last two bytes, which stay zero.
    EXPECT_EQ(r.encode().mid(128, 256), r.Notes + QByteArray(2, '\0'));
}

TEST(MakeSummaryRecord, LegacyNotesOnlyWhenTheDescriptionIsEmpty)
{
    TSWDive dive = makeDive({{10}});
    setDescription(dive, "kept");
    // A non-empty description wins and the legacy text is ignored. The single line "kept" gets its
    // two trailing spaces.
    EXPECT_EQ(MakeSummaryRecord(QStringLiteral("n"), dive, QByteArray("ignored")).Notes,
              QByteArray("kept  "));
}

TEST(SummaryDiveNumber, TakenFromTheName)
{
    // The number comes from the digits after the first underscore and is not limited to three of
    // them. A name without that part gives 0.
    EXPECT_EQ(SummaryDiveNumber(QStringLiteral("00012345_042_05-Jan-2015")), 42);
    EXPECT_EQ(SummaryDiveNumber(QStringLiteral("00012345_1234")), 1234);
    EXPECT_EQ(SummaryDiveNumber(QStringLiteral("my own dive")), 0);
}

TEST_F(SummaryCacheTest, AddFindAndNoDoubles)
{
    // No cache file exists yet, so load fails.
    EXPECT_FALSE(m_cache.load());
    int builds = 0;
    auto build = [&](const QString &name) -> std::optional<DiveSummaryRecord> {
        ++builds;
        return recordNamed(name);
    };
    m_cache.add(QStringLiteral("00012345_001_a"), build);
    m_cache.add(QStringLiteral("00012345_002_a"), build);
    // A name already cached is not built again, so the builder runs only twice.
    m_cache.add(QStringLiteral("00012345_001_a"), build);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(m_cache.count(), 2);
    EXPECT_TRUE(m_cache.load());
    ASSERT_TRUE(m_cache.find(QStringLiteral("00012345_002_a")));
    EXPECT_EQ(m_cache.find(QStringLiteral("00012345_002_a"))->DiveNumber, 2);
    EXPECT_FALSE(m_cache.find(QStringLiteral("00012345_003_a")));
    // at indexes records in the order they were added. An index past the end or below zero gives
    // nothing.
    EXPECT_EQ(m_cache.at(1)->Name, QStringLiteral("00012345_002_a"));
    EXPECT_FALSE(m_cache.at(2));
    EXPECT_FALSE(m_cache.at(-1));
}

TEST_F(SummaryCacheTest, ThreeDivesOneRefusedGive768Bytes)
{
    // Of these five files, SummaryDiveNames returns only the three serial-named dives, without
    // their extension. The demo dive and the text file are not listed.
    for (const char *name : {"00012345_001_a.nrdive", "00012345_002_a.nrdive", "00012345_003_a.nrdive",
                             "DemoDive_001_a.nrdive", "notes.txt"})
        ASSERT_TRUE(TestFiles::write(m_home.storeFile(QString::fromLatin1(name)), "x"));
    QStringList seen;
    auto build = [&](const QString &name) -> std::optional<DiveSummaryRecord> {
        seen.append(name);
        if (name.contains(QLatin1String("_002_")))
            return std::nullopt;
        return recordNamed(name);
    };
    const QStringList names = SummaryDiveNames(m_home.folders().storeFolder);
    EXPECT_EQ(names, QStringList({QStringLiteral("00012345_001_a"), QStringLiteral("00012345_002_a"),
                                  QStringLiteral("00012345_003_a")}));
    // The stop callback never asks to stop. The builder is called for each name in order, and the
    // refused dive 002 leaves no record, so two records of 384 bytes make 768.
    ASSERT_TRUE(m_cache.rebuild(names, build, [] { return false; }));
    EXPECT_EQ(seen, names);
    ASSERT_TRUE(m_cache.save());
    const QByteArray file = fileBytes(m_cache.filePath());
    ASSERT_EQ(file.size(), 768);
    // The second record in the file, at offset 384, is dive 003.
    EXPECT_EQ(DiveSummaryRecord::decode(file.mid(384)).Name, QStringLiteral("00012345_003_a"));
    EXPECT_TRUE(m_cache.fileExists());

    // A fresh process reads the same records back from the file.
    m_cache.reset();
    EXPECT_FALSE(m_cache.fileExists());
    ASSERT_TRUE(AtomicFile::write(m_cache.filePath(), file));
    EXPECT_TRUE(m_cache.load());
    EXPECT_EQ(m_cache.count(), 2);
    EXPECT_EQ(m_cache.at(0)->Name, QStringLiteral("00012345_001_a"));
}

TEST_F(SummaryCacheTest, EmptyCacheLeavesNoFileAndStoppingSavesNothing)
{
    m_cache.addRecord(recordNamed(QStringLiteral("00012345_001_a")));
    ASSERT_TRUE(m_cache.save());
    ASSERT_TRUE(QFile::exists(m_cache.filePath()));

    // Asked to stop: the cache is left incomplete and the file keeps the last full build.
    int calls = 0;
    // The stop callback returns true on its second call, so rebuild returns false. The file keeps
    // the single 384-byte record of the earlier save.
    EXPECT_FALSE(m_cache.rebuild(
        {QStringLiteral("a"), QStringLiteral("b")},
        [](const QString &n) { return std::optional(recordNamed(n)); }, [&] { return ++calls > 1; }));
    EXPECT_EQ(fileBytes(m_cache.filePath()).size(), 384);

    // After clear, saving with no records removes the file instead of writing an empty one.
    m_cache.clear();
    ASSERT_TRUE(m_cache.save());
    EXPECT_FALSE(QFile::exists(m_cache.filePath()));
    EXPECT_TRUE(m_cache.load()); // still in memory, just empty
}

TEST_F(SummaryCacheTest, SavingKeepsTheRecordsAnotherRunCachedMeanwhile)
{
    for (const char *name : {"00012345_001_a", "00012345_002_b"})
        ASSERT_TRUE(TestFiles::write(m_home.storeFile(QLatin1String(name) + QStringLiteral(".nrdive")), "x"));
    // Memory holds dive a. The file, written meanwhile, holds dive b and dive 003, which has no
    // .nrdive file. Save writes a then b, drops 003, and the in-memory cache now counts b as well.
    m_cache.addRecord(recordNamed(QStringLiteral("00012345_001_a")));
    // Another run cached dive b, and a dive that has been deleted since.
    const QByteArray theirs = recordNamed(QStringLiteral("00012345_002_b")).encode();
    ASSERT_TRUE(AtomicFile::write(m_cache.filePath(),
                                  theirs + recordNamed(QStringLiteral("00012345_003_gone")).encode()));
    ASSERT_TRUE(m_cache.save());
    EXPECT_EQ(fileBytes(m_cache.filePath()), recordNamed(QStringLiteral("00012345_001_a")).encode() + theirs);
    EXPECT_EQ(m_cache.count(), 2);
}

TEST_F(SummaryCacheTest, TruncatedFileReadsItsWholeRecords)
{
    QByteArray data =
        recordNamed(QStringLiteral("one")).encode() + recordNamed(QStringLiteral("two")).encode();
    // Cutting 10 bytes leaves the second record incomplete, so only the first is loaded.
    data.chop(10);
    ASSERT_TRUE(AtomicFile::write(m_cache.filePath(), data));
    ASSERT_TRUE(m_cache.load());
    EXPECT_EQ(m_cache.count(), 1);
}

TEST_F(SummaryCacheTest, TheLoaderRefusingEverythingBuildsNoRecord)
{
    // The file-level builder goes through the loader; an unreadable dive has no summary.
    ASSERT_TRUE(TestFiles::write(m_home.storeFile(QStringLiteral("00012345_001_a.nrdive")), "x"));
    // A dive file whose bytes do not load gives no summary, and neither does a name with no file.
    EXPECT_FALSE(BuildSummary(m_home.folders().storeFolder, QStringLiteral("00012345_001_a")));
    EXPECT_FALSE(BuildSummary(m_home.folders().storeFolder, QStringLiteral("missing")));
}

TEST_F(SummaryCacheTest, ACacheFileThatCannotBeReadIsNotBuiltOver)
{
    const QByteArray data = recordNamed(QStringLiteral("one")).encode();
    ASSERT_TRUE(AtomicFile::write(m_cache.filePath(), data));
    ASSERT_TRUE(TestFiles::write(m_home.storeFile(QStringLiteral("00012345_001_a.nrdive")), "x"));
    {
        // While the file cannot be read, load and loadOrBuild both fail with that error. Neither
        // writes a new file over it, so its bytes stay as written.
        TestFiles::UnreadableFile unreadable(m_cache.filePath());
        QString error;
        EXPECT_FALSE(m_cache.load(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
        error.clear();
        EXPECT_FALSE(m_cache.loadOrBuild(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    }
    EXPECT_EQ(fileBytes(m_cache.filePath()), data);

    // A missing file is built from the store's dives (none readable here) and leaves no file.
    ASSERT_TRUE(QFile::remove(m_cache.filePath()));
    QString error;
    EXPECT_TRUE(m_cache.loadOrBuild(&error)) << error.toStdString();
    EXPECT_EQ(m_cache.count(), 0);
    EXPECT_FALSE(QFile::exists(m_cache.filePath()));
}

TEST_F(SummaryCacheTest, TwoStoreFoldersKeepTheirRecordsApart)
{
    QTemporaryDir otherStore;
    ASSERT_TRUE(otherStore.isValid());
    // A second cache on a folder of its own, given with a trailing slash like the other store
    // folder paths.
    SummaryRecords other(otherStore.path() + u'/');
    const DiveSummaryRecord mine = recordNamed(QStringLiteral("00012345_001_a"));
    const DiveSummaryRecord theirs = recordNamed(QStringLiteral("00012345_002_b"));
    m_cache.addRecord(mine);
    ASSERT_TRUE(m_cache.save());

    EXPECT_FALSE(other.load()); // its folder has no file yet
    EXPECT_EQ(other.count(), 0);
    EXPECT_FALSE(other.find(mine.Name));
    other.addRecord(theirs);
    ASSERT_TRUE(other.save());
    EXPECT_EQ(fileBytes(other.filePath()), theirs.encode());
    EXPECT_EQ(fileBytes(m_cache.filePath()), mine.encode());
    EXPECT_FALSE(m_cache.find(theirs.Name));

    // Resetting one cache removes only its own file; the other cache keeps its file and its
    // record.
    other.reset();
    EXPECT_FALSE(other.fileExists());
    EXPECT_TRUE(m_cache.fileExists());
    EXPECT_EQ(m_cache.count(), 1);
}
