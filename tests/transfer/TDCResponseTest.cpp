/*
 * Tests how TDCResponse splits a downloaded answer body into LOG, CFG and PO2 records and writes
 * them as sealed files into a store folder, returning report lines. Answers are built with
 * TdcContainerBuilder and TdcLogBuilder, passed through splitAndWrite into a fresh TestHome, then
 * checked by their report lines, by the files present and by the bytes after unsealing. A table of
 * malformed answers expects each one to be rejected with its own reason line, leaving every file
 * under the home unchanged. Other cases cover a dive in the wrong format, an answer without dives
 * and a write that fails partway.
 */
#include "TDCResponse.h"
#include "DiveLoader.h"
#include "DiveStream.h"
#include "StoreFiles.h"
#include "TdcContainerBuilder.h"
#include "TdcLogBuilder.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Locale handed to split; the expected file names below carry English month abbreviations.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QString kUnit = QStringLiteral("1803-0022");

// Builds a format 4 dive log with six samples at depths from 0 to 500 cm in steps of 100.
// zoneQuarters is the zone offset in quarter hours, so the default of 4 is one hour ahead and 16
// is four hours.
QByteArray diveLog(int number, const QDateTime &start = QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC),
                   int zoneQuarters = 4)
{
    TdcLogBuilder log =
        TdcLogBuilder().version(4).diveNumber(number).timeZoneQuarters(zoneQuarters).start(start);
    for (int i = 0; i < 6; ++i)
        log.sample({.temp = 200, .depthCm = 100 * i});
    return log.build();
}

// Splits body with the fixed locale, writes every record into store and returns the report lines
// in order.
QStringList splitAndWrite(const QByteArray &body, const QString &store)
{
    return TDCResponse::write(TDCResponse::split(body, kEnglish), store);
}

// Every file below the test's home, relative to it.
QStringList filesUnder(const QString &root)
{
    // Hidden files are included so that a stray dot file from a bad record still shows up.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    // Sorted so that lists taken before and after compare equal whatever order the directory
    // iterator yields.
    files.sort();
    return files;
}

TEST(TDCResponse, SplitsDivesConfigurationAndPO2IntoSealedStoreFiles)
{
    TestHome home;
    const QString store = home.folders().storeFolder;
    const QByteArray first = diveLog(7);
    // 22:30 on the 12th in UTC, four hours ahead it is already the 13th.
    const QByteArray second = diveLog(8, QDateTime(QDate(2024, 3, 13), QTime(2, 30), Qt::UTC), 16);
    const QByteArray config = TdcContainerBuilder::configPayload(40);
    const QByteArray body = TdcContainerBuilder()
                                .log(kUnit, {{7, first}, {8, second}})
                                .cfg(kUnit, config)
                                .po2(QStringLiteral("1803-0031"))
                                .build();

    // The serial loses its dash in file names. The second dive's name carries the day after its
    // UTC start because its local time is four hours ahead.
    const QStringList lines = splitAndWrite(body, store);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Imported dive: 1803-0022_007"),
                                  QStringLiteral("Imported dive: 1803-0022_008"),
                                  QStringLiteral("Imported Config data: 1803-0022"),
                                  QStringLiteral("Imported PO2 data: 1803-0031")}));
    // The PO2 record is reported but leaves no file in the store.
    EXPECT_EQ(
        StoreFiles::withSuffix(store, QString()),
        QStringList({QStringLiteral("18030022.nrconfig"), QStringLiteral("18030022_007_12-Mar-2024.nrdive"),
                     QStringLiteral("18030022_008_13-Mar-2024.nrdive")}));

    QByteArray stored = TestFiles::read(store + QStringLiteral("18030022_008_13-Mar-2024.nrdive"));
    EXPECT_EQ(diveFileForm(stored), DiveFileForm::Sealed);
    UnsealDiveStream(stored);
    // After unsealing, a stored dive is 256 zero bytes followed by the original log, unchanged.
    EXPECT_EQ(stored, QByteArray(256, '\0') + second);
    QByteArray storedConfig = TestFiles::read(store + QStringLiteral("18030022.nrconfig"));
    EXPECT_EQ(diveFileForm(storedConfig), DiveFileForm::Sealed);
    UnsealDiveStream(storedConfig);
    // A configuration is stored without that 256-byte lead.
    EXPECT_EQ(storedConfig, config);

    // The stored dive is one the loader reads.
    DiveLoadResult loaded;
    ASSERT_TRUE(LoadDiveRecord(store + QStringLiteral("18030022_007_12-Mar-2024.nrdive"), loaded));
    EXPECT_EQ(loaded.dive.Info.DiveNumber, 7);
}

TEST(TDCResponse, ADiveNotInFormatFourEndsItsRecordButNotTheAnswer)
{
    TestHome home;
    const QString store = home.folders().storeFolder;
    QByteArray oldFormat = diveLog(2);
    // The first byte carries the log version, so 3 makes this dive fail the format 4 check.
    oldFormat[0] = 3;
    const QByteArray body = TdcContainerBuilder()
                                .log(kUnit, {{1, diveLog(1)}, {2, oldFormat}, {3, diveLog(3)}})
                                .log(QStringLiteral("1803-0031"), {{1, diveLog(1)}})
                                .build();
    // Dive 3, which follows the bad dive, is dropped with it and no line reports either. The next
    // unit's record is still imported.
    EXPECT_EQ(splitAndWrite(body, store), QStringList({QStringLiteral("Imported dive: 1803-0022_001"),
                                                       QStringLiteral("Imported dive: 1803-0031_001")}));
    EXPECT_EQ(StoreFiles::diveNames(store).size(), 2);
}

TEST(TDCResponse, AnAnswerWithoutDivesSaysSo)
{
    TestHome home;
    const QString store = home.folders().storeFolder;
    QByteArray wrongMark = TdcContainerBuilder::configPayload();
    // A zero first byte spoils the configuration's mark, so this CFG record is dropped without a
    // line.
    wrongMark[0] = 0;
    const QByteArray body = TdcContainerBuilder()
                                .cfg(kUnit, TdcContainerBuilder::configPayload())
                                .cfg(QStringLiteral("1803-0031"), wrongMark)
                                .record("XYZ whatever")
                                .po2(kUnit)
                                .build();
    // The unknown XYZ record is skipped silently. With no dive imported, a closing line says there
    // were no new dives.
    EXPECT_EQ(splitAndWrite(body, store),
              QStringList({QStringLiteral("Imported Config data: 1803-0022"),
                           QStringLiteral("Imported PO2 data: 1803-0022"),
                           QStringLiteral("No new dives.  Upload more from TDC-3")}));
    // Only the well-formed configuration produced a file.
    EXPECT_EQ(StoreFiles::withSuffix(store, QString()), QStringList({QStringLiteral("18030022.nrconfig")}));
}

QByteArray logRecord(const QString &serial, const QByteArray &index, const QByteArray &data)
{
    // Builds a LOG record by hand: a head whose length field is the index size, four zero bytes,
    // the index, then the dive data. Cases use it to set index fields that the builder would
    // otherwise compute.
    return TdcContainerBuilder::head("LOG", serial, std::uint32_t(index.size())) + QByteArray(4, '\0') +
           index + data;
}

// Builds a twelve-byte index entry of dive number, offset into the data area and length, each
// written little-endian; a negative number goes in as its two's complement.
QByteArray entry(std::int32_t number, std::uint32_t offset, std::uint32_t length)
{
    QByteArray bytes;
    for (std::uint32_t v : {std::uint32_t(number), offset, length})
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    return bytes;
}

TEST(TDCResponse, HostileAnswersWriteNothingAndSayWhy)
{
    const QByteArray dive = diveLog(1);
    const std::uint32_t size = std::uint32_t(dive.size());
    const QByteArray good = logRecord(kUnit, entry(1, 0, size), dive);
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *line;
    };
    // Each case gives the flaw, an answer carrying it and the one reason line expected. The
    // "second dive number bad" case shows that a single bad entry drops the whole LOG record,
    // including the good dive before it.
    const std::vector<Case> cases = {
        {"serial climbing out of the store",
         TdcContainerBuilder().log(QStringLiteral("../../x/"), {{1, dive}}).build(),
         "Skipped record 1: its serial number is not valid."},
        {"serial with a slash", TdcContainerBuilder().log(QStringLiteral("1803/0022"), {{1, dive}}).build(),
         "Skipped record 1: its serial number is not valid."},
        {"serial with letters",
         TdcContainerBuilder().cfg(QStringLiteral("18a3-0022"), TdcContainerBuilder::configPayload()).build(),
         "Skipped record 1: its serial number is not valid."},
        {"record count beyond the body", QByteArray("\xFF\xFF\xFF\x7F", 4) + good,
         "Skipped the answer: it claims more records than it can hold."},
        {"body too short for a count", QByteArray("\x01", 1),
         "Skipped the answer: it is too short to hold its record count."},
        {"record length beyond the body", TdcContainerBuilder().record(good).lastLength(size + 1000).build(),
         "Skipped record 1 and those after it: they run past the answer."},
        {"record shorter than its head", TdcContainerBuilder().record("LOG1803-0022").build(),
         "Skipped record 1: it is shorter than its head."},
        {"index beyond the record",
         TdcContainerBuilder().record(logRecord(kUnit, entry(1, 0, size), dive).left(30)).build(),
         "Skipped LOG record of 1803-0022: its dive index runs past the record."},
        {"dive length beyond the record",
         TdcContainerBuilder().record(logRecord(kUnit, entry(1, 0, size + 1), dive)).build(),
         "Skipped LOG record of 1803-0022: a dive runs past the record."},
        {"dive offset before the data area",
         TdcContainerBuilder()
             .record(logRecord(kUnit, entry(1, 100, size) + entry(2, 0, size), dive))
             .build(),
         "Skipped LOG record of 1803-0022: a dive runs past the record."},
        {"dive offset wrapping around",
         TdcContainerBuilder()
             .record(logRecord(kUnit, entry(1, 0, size) + entry(2, 0xFFFFFFF0, 8), dive))
             .build(),
         "Skipped LOG record of 1803-0022: a dive runs past the record."},
        {"dive number zero", TdcContainerBuilder().record(logRecord(kUnit, entry(0, 0, size), dive)).build(),
         "Skipped LOG record of 1803-0022: a dive number is not positive."},
        {"dive number negative",
         TdcContainerBuilder().record(logRecord(kUnit, entry(-4, 0, size), dive)).build(),
         "Skipped LOG record of 1803-0022: a dive number is not positive."},
        {"second dive number bad", TdcContainerBuilder().log(kUnit, {{1, dive}, {-1, dive}}).build(),
         "Skipped LOG record of 1803-0022: a dive number is not positive."},
        {"dive too short to date", TdcContainerBuilder().log(kUnit, {{1, dive.left(12)}}).build(),
         "Skipped LOG record of 1803-0022: a dive is too short."},
        {"dive ending in the sealed mark",
         TdcContainerBuilder().log(kUnit, {{1, dive + QByteArray("\xB5\xAE\xE7\x61", 4)}}).build(),
         "Skipped LOG record of 1803-0022: a dive cannot be sealed."},
        {"configuration ending in the server-keyed mark",
         TdcContainerBuilder()
             .cfg(kUnit, TdcContainerBuilder::configPayload() + QByteArray("\xC1\x89\xFE\x24", 4))
             .build(),
         "Skipped CFG record of 1803-0022: it cannot be sealed."},
        {"configuration beyond the record",
         TdcContainerBuilder()
             .record(TdcContainerBuilder::head("CFG", kUnit, 5000) + TdcContainerBuilder::configPayload())
             .build(),
         "Skipped CFG record of 1803-0022: it runs past the record."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so files from one case cannot hide another's.
        TestHome home;
        const QStringList before = filesUnder(home.path());
        const QStringList lines = splitAndWrite(c.body, home.folders().storeFolder);
        // Every rejected answer yields exactly its reason line, then the closing no-new-dives
        // line.
        EXPECT_EQ(lines, QStringList({QString::fromLatin1(c.line),
                                      QStringLiteral("No new dives.  Upload more from TDC-3")}));
        // The whole home is compared, not just the store, so no partial file, folder or escaped
        // path may appear anywhere.
        EXPECT_EQ(filesUnder(home.path()), before);
    }
}

TEST(TDCResponse, AFileThatCannotBeWrittenIsReportedAndTheRestGoOn)
{
    TestHome home;
    const QString store = home.folders().storeFolder;
    // A folder where the first dive's file would go stops that one write.
    QDir().mkpath(store + QStringLiteral("18030022_001_12-Mar-2024.nrdive"));
    const QByteArray body = TdcContainerBuilder().log(kUnit, {{1, diveLog(1)}, {2, diveLog(2)}}).build();
    const QStringList lines = splitAndWrite(body, store);
    // The failed write becomes an Error line in the first dive's place, and the second dive is
    // still imported.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QLatin1String("Error: "))) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("Imported dive: 1803-0022_002"));
}

} // namespace
