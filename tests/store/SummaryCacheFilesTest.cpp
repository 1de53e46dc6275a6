#include "DiveSmryThread.h"
#include "SummaryRecords.h"

#include "AtomicFile.h"
#include "DayNumber.h"
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "TdcLogBuilder.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QFile>

#include <gtest/gtest.h>

// The summary cache built by the real builder thread from dive files the device-log builders make:
// every figure is checked against what went into the logs, not against what the loader returned.
namespace {

const LogGas kAir{.n2 = 79, .tableIndex = 0};
const LogGas kNitrox32{.n2 = 68, .tableIndex = 1};
const LogGas kTrimix2135{.n2 = 44, .he = 35, .tableIndex = 2};
const LogGas kTdcAir{.n2 = 79, .gasSet = 1, .tableIndex = 0};

const QDateTime kX1Start(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC);
const QDateTime kTdcStart(QDate(2024, 3, 14), QTime(10, 0), Qt::UTC);
const QDateTime kTdcEnd = kTdcStart.addSecs(-40 * 60); // the device's clock was set back during the dive

// An open-circuit trimix dive, ZHL-GF 30/85, notes of three lines. The deepest sample comes twice;
// the last sample (deeper stop, longer TTS) lies outside the samples the summary looks at.
X1LogBuilder x1Dive()
{
    return X1LogBuilder()
        .identity("4711-2.13")
        .diveNumber(3)
        .start(kX1Start)
        .durationSeconds(45 * 60 + 30)
        .surfacePressure(990)
        .decoModel(4)
        .gradientFactors(30, 85)
        .cns(5, 17)
        .gasTable({kAir, kNitrox32, kTrimix2135})
        .sample({.depthCm = 500, .temp = 220, .minutes = 99, .gasSlot = 1})
        .sample(
            {.depthCm = 3000, .temp = 180, .firstStopCm = 900, .minutes = 12, .stopTime = 2, .gasSlot = 2})
        .sample({.depthCm = 3000, .temp = 170, .firstStopCm = 1200, .minutes = 20, .stopTime = 1})
        .sample({.depthCm = 600, .temp = 190, .firstStopCm = 300, .minutes = 5, .stopTime = 1, .gasSlot = 1})
        .sample({.depthCm = 300, .temp = 200, .firstStopCm = 1500, .minutes = 40, .stopTime = 1});
}

// VPM-B + GFS, air, the end time earlier than the start; the first record only sets the scene.
TdcLogBuilder tdcDive()
{
    return TdcLogBuilder()
        .serial(QStringLiteral("1803-0022"))
        .diveNumber(5)
        .start(kTdcStart)
        .end(kTdcEnd)
        .surfacePressure(1005)
        .decoModel(5)
        .vpmConservatism(2)
        .surfacingGradientFactor(90)
        .cns(10, 25)
        .gas(kTdcAir)
        .sample({.temp = 210, .depthCm = 0, .stopOrNdl = TdcSample::ndl(99), .gasIndex = 0})
        .sample(
            {.temp = 200, .depthCm = 1200, .stopDepthCm = 300, .tts = 3, .stopOrNdl = TdcSample::stopTime(1)})
        .sample({.temp = 190, .depthCm = 2250, .stopDepthCm = 600, .tts = 8})
        .sample({.depthCm = 900, .stopDepthCm = 300, .tts = 2})
        .sample({.depthCm = 100, .stopDepthCm = 1500, .tts = 30});
}

// The header promises one sample more than the log holds: the loader refuses it.
X1LogBuilder defectiveDive()
{
    X1LogBuilder builder = X1LogBuilder().identity("4711-2.13").diveNumber(4).gas(kAir);
    for (int i = 0; i < 20; ++i)
        builder.sample({.depthCm = 100 * i});
    return builder.storedSampleCount(21);
}

QString baseName(const DiveFileBuilder &file)
{
    return file.fileName().chopped(qsizetype(qstrlen(kDiveFileExtension)));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray legacyNotes()
{
    return "Line one\r\nLine two\r\nLine three:\t" + QByteArray(300, 'x');
}

class SummaryCacheFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString store = m_home.folders().storeFolder;
        const DiveFileBuilder x1 = x1Dive().diveFile().description("Reef,\"Good vis\",Current");
        const DiveFileBuilder tdc = tdcDive().diveFile();
        const DiveFileBuilder defective = defectiveDive().diveFile();
        ASSERT_FALSE(x1.writeTo(store).isEmpty());
        ASSERT_FALSE(tdc.writeTo(store).isEmpty());
        ASSERT_FALSE(defective.writeTo(store).isEmpty());
        // A readable demonstration dive is never summarised.
        ASSERT_TRUE(AtomicFile::write(store + QStringLiteral("DemoDive_001.nrdive"), x1.bytes()));
        ASSERT_TRUE(AtomicFile::write(store + baseName(tdc) + QStringLiteral(".txt"), legacyNotes()));
        m_x1Name = baseName(x1);
        m_tdcName = baseName(tdc);
        m_defectiveName = baseName(defective);
    }
    // The build the details button starts, run to its end.
    void buildThroughTheThread()
    {
        TDiveSmryThread builder(m_cache, m_cache.fileBuilder());
        int built = 0;
        QObject::connect(
            &builder, &TDiveSmryThread::summaryBuilt, &builder, [&] { ++built; }, Qt::DirectConnection);
        builder.startBuild();
        ASSERT_TRUE(builder.wait(QDeadlineTimer(60000)));
        EXPECT_FALSE(builder.building());
        EXPECT_EQ(built, 1);
    }

    TestHome m_home;
    SummaryRecords m_cache{m_home.folders().storeFolder};
    QString m_x1Name;
    QString m_tdcName;
    QString m_defectiveName;
};

void expectX1Figures(const DiveSummaryRecord &r)
{
    EXPECT_EQ(r.InUse, 1);
    EXPECT_EQ(r.Name, QStringLiteral("00004711_003_12-Mar-2024"));
    EXPECT_EQ(r.DC_sn, QByteArray("4711"));
    EXPECT_EQ(r.DiveNumber, 3);
    EXPECT_NEAR(r.DiveDate, DayNumber::fromDateTime(kX1Start), 1e-9);
    EXPECT_NEAR(r.DiveLength * 86400, 45 * 60 + 30, 1e-4);
    // The first of the two 30 m samples: trimix 21/35, 18.0 degrees.
    EXPECT_FLOAT_EQ(r.FO2, 0.21f);
    EXPECT_FLOAT_EQ(r.FHe, 0.35f);
    EXPECT_FLOAT_EQ(r.FN2, 0.44f);
    EXPECT_EQ(r.CircuitType, 0);
    EXPECT_FLOAT_EQ(r.WaterTemp, 18.0f);
    EXPECT_FLOAT_EQ(r.MaxDepth, 30.0f);
    EXPECT_FLOAT_EQ(r.FirstStopDepth, 12.0f);
    EXPECT_EQ(r.TTS, 20);
    EXPECT_EQ(r.DecoModel, 4);
    EXPECT_EQ(r.ModelParams, 85 * 65536 + 30);
    EXPECT_FLOAT_EQ(r.Elevation, 990.0f);
    EXPECT_EQ(r.CNSStart, 5);
    EXPECT_EQ(r.CNSEnd, 17);
    EXPECT_EQ(r.Notes, QByteArray("Reef  Good vis  Current  "));
}

void expectTdcFigures(const DiveSummaryRecord &r)
{
    EXPECT_EQ(r.Name, QStringLiteral("18030022_005_14-Mar-2024"));
    EXPECT_EQ(r.DC_sn, QByteArray("1803-0022: TDC-3"));
    EXPECT_EQ(r.DiveNumber, 5);
    // Start later than end: the end is the date and the length is positive.
    EXPECT_NEAR(r.DiveDate, DayNumber::fromDateTime(kTdcEnd), 1e-9);
    EXPECT_NEAR(r.DiveLength * 86400, 40 * 60, 1e-4);
    EXPECT_FLOAT_EQ(r.FO2, 0.21f);
    EXPECT_FLOAT_EQ(r.FHe, 0.0f);
    EXPECT_FLOAT_EQ(r.FN2, 0.79f);
    EXPECT_FLOAT_EQ(r.WaterTemp, 19.0f);
    EXPECT_FLOAT_EQ(r.MaxDepth, 22.5f);
    EXPECT_FLOAT_EQ(r.FirstStopDepth, 6.0f);
    EXPECT_EQ(r.TTS, 8);
    EXPECT_EQ(r.DecoModel, 5);
    EXPECT_EQ(r.ModelParams, 90 * 65536 + 2);
    EXPECT_FLOAT_EQ(r.Elevation, 1005.0f);
    EXPECT_EQ(r.CNSStart, 10);
    EXPECT_EQ(r.CNSEnd, 25);
    // No description: the notes file, on one line, cut at 254.
    const QByteArray expected = ("Line one  Line two  Line three: " + QByteArray(300, 'x')).left(254);
    EXPECT_EQ(r.Notes, expected);
}

} // namespace

TEST_F(SummaryCacheFilesTest, BuilderThreadSummarisesRealDiveFiles)
{
    buildThroughTheThread();
    const QByteArray file = fileBytes(m_cache.filePath());
    ASSERT_EQ(file.size(), 768);
    // The store's file order: the X1 dive, then the TDC-3 dive; the defective one is left out.
    {
        SCOPED_TRACE("X1 record");
        expectX1Figures(DiveSummaryRecord::decode(QByteArrayView(file).first(384)));
    }
    {
        SCOPED_TRACE("TDC-3 record");
        expectTdcFigures(DiveSummaryRecord::decode(QByteArrayView(file).sliced(384)));
    }
    // The notes field ends with its terminator and zeros.
    EXPECT_EQ(file.mid(384 + 128 + 254, 2), QByteArray(2, '\0'));

    EXPECT_EQ(m_cache.count(), 2);
    ASSERT_TRUE(m_cache.find(m_tdcName));
    EXPECT_EQ(m_cache.find(m_tdcName)->DiveNumber, 5);
    EXPECT_FALSE(m_cache.find(m_defectiveName));
    EXPECT_FALSE(m_cache.find(QStringLiteral("DemoDive_001")));
}

TEST_F(SummaryCacheFilesTest, ReloadedCacheHoldsTheSameRecords)
{
    buildThroughTheThread();
    const std::optional<DiveSummaryRecord> x1 = m_cache.find(m_x1Name);
    const std::optional<DiveSummaryRecord> tdc = m_cache.find(m_tdcName);
    ASSERT_TRUE(x1 && tdc);

    // As at the next start of the program: the cache comes from the file alone.
    const QByteArray file = fileBytes(m_cache.filePath());
    m_cache.reset();
    ASSERT_TRUE(AtomicFile::write(m_cache.filePath(), file));
    ASSERT_TRUE(m_cache.load());
    ASSERT_EQ(m_cache.count(), 2);
    EXPECT_EQ(*m_cache.at(0), *x1);
    EXPECT_EQ(*m_cache.at(1), *tdc);
}

TEST_F(SummaryCacheFilesTest, OneDiveAtATime)
{
    // What the transfer does after storing a dive: one record, built from the file.
    m_cache.clear();
    m_cache.add(m_defectiveName);
    EXPECT_EQ(m_cache.count(), 0);
    m_cache.add(m_tdcName);
    m_cache.add(m_tdcName);
    ASSERT_EQ(m_cache.count(), 1);
    expectTdcFigures(*m_cache.at(0));

    const std::optional<DiveSummaryRecord> x1 = BuildSummary(m_home.folders().storeFolder, m_x1Name);
    ASSERT_TRUE(x1);
    expectX1Figures(*x1);
    EXPECT_FALSE(BuildSummary(m_home.folders().storeFolder, m_defectiveName));
}
