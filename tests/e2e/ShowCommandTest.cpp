/*
 * Runs the show command on dives written into a fresh store and checks its --json fields, its
 * readable text, and its exit codes for refused files and bad usage. showJson uses EXPECT rather
 * than ASSERT because gtest's ASSERT macros only work in functions returning void. On a parse
 * failure it returns an empty object, so the later checks fail on their own.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "TdcLogBuilder.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include "AtomicFile.h"
#include "DayNumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject showJson(const QString &path)
{
    const CliResult run = runCli({QStringLiteral("show"), path, QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.constData();
    return doc.object();
}

TEST(ShowCommand, JsonOfAnX1Dive)
{
    TestHome home;
    const QDateTime start(QDate(2024, 5, 1), QTime(8, 15), Qt::UTC);
    const QString path = X1LogBuilder()
                             .version(3)
                             .sensorFlag()
                             .gasKind(2)
                             .start(start)
                             .diveNumber(12)
                             .gasTable({{.n2 = 79, .tableIndex = 0}, {.n2 = 50, .tableIndex = 21}})
                             .sample({.depthCm = 1000, .temp = 201, .sensor = {0x17, 100, 101, 102}})
                             .sample({.depthCm = 2000, .gasSlot = 21, .sensor = {0x17, 120, 121, 122}})
                             .diveFile()
                             .description("Blue hole")
                             .writeTo(home.folders().storeFolder);
    const QJsonObject dive = showJson(path);
    EXPECT_EQ(dive[QStringLiteral("loadError")].toInt(), 0);
    EXPECT_EQ(dive[QStringLiteral("firmware")].toString(), QStringLiteral("2.13-X1"));
    EXPECT_EQ(dive[QStringLiteral("samplePeriodx4")].toInt(), 4);
    EXPECT_DOUBLE_EQ(dive[QStringLiteral("baseUnits")].toDouble(), 10.337);
    EXPECT_TRUE(dive[QStringLiteral("isX1")].toBool());
    EXPECT_FALSE(dive[QStringLiteral("isTDC")].toBool());

    const QJsonObject header = dive[QStringLiteral("header")].toObject();
    EXPECT_EQ(header.size(), 27);
    EXPECT_EQ(header[QStringLiteral("Description")].toString(), QStringLiteral("Blue hole"));
    EXPECT_EQ(header[QStringLiteral("DiveNumber")].toInt(), 12);
    EXPECT_EQ(header[QStringLiteral("SegCount")].toInt(), 4);
    EXPECT_EQ(header[QStringLiteral("DC_sn")].toString(), QStringLiteral("4711"));
    EXPECT_EQ(header[QStringLiteral("DC_Model")].toInt(), -1);
    // DiveStartTime is a fractional day number, so it is compared with a tolerance rather than
    // exactly.
    EXPECT_NEAR(header[QStringLiteral("DiveStartTime")].toDouble(), DayNumber::fromDateTime(start), 1e-9);
    // The deeper sample's 2000 cm gives 20.
    EXPECT_DOUBLE_EQ(header[QStringLiteral("MaxDepth")].toDouble(), 20);

    // Two samples give four segments: a surface bracket at each end around them. This is also why
    // po2 has all-zero rows first and last.
    const QJsonArray segments = dive[QStringLiteral("segments")].toArray();
    ASSERT_EQ(segments.size(), 4);
    const QJsonObject bracket = segments[0].toObject();
    EXPECT_EQ(bracket.size(), 23);
    EXPECT_DOUBLE_EQ(bracket[QStringLiteral("FO2")].toDouble(), 0.209);
    // Segment 2 is the second sample. Gas slot 21 selects the table entry with 50 % nitrogen,
    // hence FO2 0.5, while the bracket keeps the air value 0.209.
    const QJsonObject second = segments[2].toObject();
    EXPECT_DOUBLE_EQ(second[QStringLiteral("Depth")].toDouble(), 20);
    EXPECT_DOUBLE_EQ(second[QStringLiteral("FO2")].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(second[QStringLiteral("SP")].toDouble(), -1);
    EXPECT_EQ(second[QStringLiteral("CircuitType")].toInt(), 0);

    // The sensor rows appear in sample order between the zero rows of the two brackets.
    EXPECT_EQ(dive[QStringLiteral("po2")].toArray(),
              (QJsonArray{QJsonArray{0, 0, 0, 0}, QJsonArray{0x17, 100, 101, 102},
                          QJsonArray{0x17, 120, 121, 122}, QJsonArray{0, 0, 0, 0}}));
    EXPECT_EQ(dive[QStringLiteral("bailswap")].toArray(), (QJsonArray{QJsonArray{1, 1}}));
}

TEST(ShowCommand, JsonOfATdcDive)
{
    TestHome home;
    const QString path = TdcLogBuilder()
                             .gas({.n2 = 79, .gasSet = 1})
                             .sample({.depthCm = 0})
                             .sample({.depthCm = 1500})
                             .sample({.depthCm = 1400})
                             .diveFile()
                             .writeTo(home.folders().storeFolder);
    const QJsonObject dive = showJson(path);
    EXPECT_TRUE(dive[QStringLiteral("isTDC")].toBool());
    EXPECT_EQ(dive[QStringLiteral("firmware")].toString(), QStringLiteral("1.12"));
    EXPECT_EQ(dive[QStringLiteral("header")].toObject()[QStringLiteral("DC_sn")].toString(),
              QStringLiteral("1803-0022: TDC-3"));
    // isNull is true only for an explicit JSON null. These keys must therefore be present with
    // null; a missing key would read as undefined.
    EXPECT_TRUE(dive[QStringLiteral("po2")].isNull());
    EXPECT_TRUE(dive[QStringLiteral("bailswap")].isNull());
    EXPECT_EQ(dive[QStringLiteral("segments")].toArray().size(), 4);
}

TEST(ShowCommand, ReadableSummary)
{
    TestHome home;
    const QString path = X1LogBuilder()
                             .gas({.n2 = 68})
                             .sample({.depthCm = 1234, .temp = 187})
                             .sample({.depthCm = 2340, .temp = 180})
                             .diveFile()
                             .writeTo(home.folders().storeFolder);
    const CliResult run = runCli({QStringLiteral("show"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.contains(QStringLiteral("4711"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ZHL-GF")));
    // 2340 cm prints as 23.4, and the 68 % nitrogen mix as 32 Nitrox, the remaining 32 %.
    EXPECT_TRUE(text.contains(QStringLiteral("23.4")));
    EXPECT_TRUE(text.contains(QStringLiteral("32 Nitrox")));
    EXPECT_TRUE(text.contains(QStringLiteral("0:01")));
}

TEST(ShowCommand, RefusedFilesAndUsage)
{
    TestHome home;
    struct Case
    {
        const char *name;
        QString path;
        QByteArray text;
    };
    const QString image = home.storeFile(QStringLiteral("00004711_001_01-Jan-2024.nrdive"));
    // A dive-named file holding 256 zero bytes and then 400 bytes of 0x01, which show refuses as a
    // defective log format.
    ASSERT_TRUE(AtomicFile::write(image, QByteArray(256, '\0') + QByteArray(400, '\x01')));
    // A TdcLogBuilder log with a single empty sample, refused as too short.
    const QString tooShort = TdcLogBuilder().sample({}).diveFile().writeTo(home.folders().storeFolder);
    const Case cases[] = {
        {"decoded image", image,
         "Cannot access a dive data file from the drive.|The data log format is defective."},
        {"TDC-3 with too few records", tooShort,
         "Cannot access a dive data file from the drive.|The dive log does not have enough saved data points "
         "(too short)."},
    };
    // The expected stderr text joins the title and the reason with '|'. Nothing may reach stdout,
    // even with --json.
    for (const Case &c : cases) {
        const CliResult run = runCli({QStringLiteral("show"), c.path, QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, 3) << c.name;
        EXPECT_TRUE(run.err.contains(c.text)) << c.name << ": " << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
    }
    // No path is a usage error (1). A path that does not exist gives 2, unlike the 3 of a file
    // that exists but cannot be decoded.
    EXPECT_EQ(runCli({QStringLiteral("show")}).exitCode, 1);
    EXPECT_EQ(runCli({QStringLiteral("show"), home.storeFile(QStringLiteral("missing.nrdive"))}).exitCode, 2);
}

} // namespace
