/*
 * Checks that every part of the program that scans the dive store accepts the same files. These
 * parts are the store listing, the dive list, the summary cache, dive lookup, the conversion
 * fingerprint and the serial map. `makeStore` fills a temporary home with names that differ from a
 * real dive file in only one way: suffix case, a leading dot, an extra suffix, or a folder in
 * place of a file. Each component's result is compared with the entries marked as listed. A second
 * test applies the same rule to calibration files.
 */
#include "StoreFiles.h"

#include "ConversionPass.h"
#include "DiveList.h"
#include "DiveSummary.h"
#include "IniFile.h"
#include "PO2Calibration.h"
#include "PdeData.h"
#include "SerialMap.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One store entry: `listed` says whether scans must accept it, and `folder` makes it a directory
// instead of a one-byte file.
struct Entry
{
    const char *name;
    bool listed;
    bool folder = false;
};

// Only what the program itself writes counts as a dive file: the exact suffix, no hidden files.
const Entry kEntries[] = {
    {"00000001_001_05-Jan-2015.nrdive", true},        {"00000001_002_06-Jan-2015.NRDIVE", false},
    {"00000001_003_07-Jan-2015.Nrdive", false},       {".00000001_004_08-Jan-2015.nrdive", false},
    {"00000001_005_09-Jan-2015.nrdive.txt", false},   {"00000001_006_10-Jan-2015.nrdivex", false},
    {"00000002_007_11-Jan-2015.nrdive", true},        {".nrdive", false},
    {"00000001_008_12-Jan-2015.nrdive", false, true}, {"00000003_DemoDive_01-Jan-2015.nrdive", true},
};

void makeStore(const TestHome &home)
{
    for (const Entry &e : kEntries) {
        const QString path = home.storeFile(QString::fromLatin1(e.name));
        // A directory carrying the exact dive suffix must still be left out, so it is created with
        // `mkpath` rather than written.
        ASSERT_TRUE(e.folder ? QDir().mkpath(path) : TestFiles::write(path, "x"));
    }
}

} // namespace

TEST(StoreFiles, EveryListingOfTheStoreSeesTheSameDiveFiles)
{
    TestHome home;
    makeStore(home);
    const QString folder = home.folders().storeFolder;
    QStringList expected;
    for (const Entry &e : kEntries) {
        if (e.listed)
            expected << QString::fromLatin1(e.name);
    }
    // `diveFiles` is compared without re-sorting, so it is expected to return names in sorted
    // order.
    expected.sort();
    EXPECT_EQ(StoreFiles::diveFiles(folder), expected);
    QStringList names = expected;
    for (QString &name : names)
        name.chop(7);
    EXPECT_EQ(StoreFiles::diveNames(folder), names);

    // Demonstration dives aside, the dive list and the summary cache take exactly these.
    const QStringList real = {names[0], names[1]};
    QStringList listed = DiveList::listStore(folder, {false, false}, QLocale::c()).MasterFileList;
    listed.sort();
    EXPECT_EQ(listed, real);
    EXPECT_EQ(SummaryDiveNames(folder), real);

    // Dive lookups find only listed files.
    EXPECT_EQ(PdeData::FindDiveFile(QStringLiteral("00000001_001")), expected[0]);
    // Each key is the stem of an unlisted entry: upper or mixed case suffix, hidden file, trailing
    // extra suffix, or folder.
    for (const char *key : {"00000001_002", "00000001_003", "00000001_004", "00000001_005", "00000001_008"})
        EXPECT_EQ(PdeData::FindDiveFile(QLatin1String(key)), QString()) << key;

    // The conversion weighs the same files (one byte each): sum 3 × count 3.
    EXPECT_EQ(ConversionPass::storeFingerprint(folder), 9u);

    // The serial map learns the devices of listed files only.
    ASSERT_TRUE(SerialMap::RebuildSerialMap(QString()));
    // One device entry per listed serial, the demonstration dive's included, and none from the
    // rejected names.
    EXPECT_EQ(IniFile(SerialMap::filePath()).sectionValues(QStringLiteral("DEVICE_SN_MAP")),
              QStringList({QStringLiteral("a=00000001"), QStringLiteral("b=00000002"),
                           QStringLiteral("c=00000003")}));
}

TEST(StoreFiles, CalibrationFilesFollowTheSameRule)
{
    TestHome home;
    for (const char *name :
         {"00004711_44000_o.CALIB", ".00004711_44001_o.calib", "00004711_44002_o.calib.bak"})
        ASSERT_TRUE(TestFiles::write(home.storeFile(QLatin1String(name)), "x"));
    // Upper-case, hidden and backup-suffixed calibration files all fail the exact-suffix rule, so
    // nothing is found.
    EXPECT_TRUE(StoreFiles::withSuffix(home.folders().storeFolder, QStringLiteral(".calib")).isEmpty());
    EXPECT_FALSE(PO2Calibration::NewestCalibrationFiles());

    // Once one well-formed calibration file exists, it alone is returned, with its full store
    // path.
    ASSERT_TRUE(TestFiles::write(home.storeFile(QStringLiteral("00004711_44003_o.calib")), "x"));
    QStringList files;
    EXPECT_TRUE(PO2Calibration::NewestCalibrationFiles(&files));
    EXPECT_EQ(files, QStringList(home.storeFile(QStringLiteral("00004711_44003_o.calib"))));
}
