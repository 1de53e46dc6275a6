/*
 * Tests storing and reading PO2 sensor calibration pages. A save writes a 507-byte device page
 * plus the serial to a file named by serial, day number and outcome. Loading collects all valid
 * files into items that are deduplicated and sorted. NewestCalibrationFiles chooses one file per
 * device and outcome by modification time. The rows helper formats items and millivolt readings
 * for display, filtered by outcome. Pages are built here byte by byte in the layout a device
 * sends: 24-byte records from offset 0, the check id at 504 and the record count at 506.
 */
#include "PO2Calibration.h"
#include "PO2CalibrationRows.h"

#include "AtomicFile.h"
#include "DayNumber.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace PO2Calibration;

namespace {

// Layout 1's page numbers: the tests save successful pages from 4004 as _o files and failed ones
// from 4005 as _f files.
const PageNumbers kLayout1{4004, 4005};

struct Record
{
    // Each record sits at 24 * index. The time is at 0, three air readings at 4, three high
    // readings at 12, pressure at 20, an O2 byte at 22 and an outcome byte at 23. Bytes 10-11 and
    // 18-19 keep their 0xFF.
    quint32 time;
    std::array<quint16, 3> air;
    std::array<quint16, 3> hi;
    quint16 pressure = 1013;
    quint8 o2 = 98;
    bool ok = true;
};

template<typename T> void put(QByteArray &b, int offset, T value)
{
    // The value is converted to little-endian before the raw copy, so the page bytes are the same
    // on any host.
    value = qToLittleEndian(value);
    std::memcpy(b.data() + offset, &value, sizeof(T));
}

// A calibration page as a device delivers it: unused slots all 0xFF.
QByteArray page(const std::vector<Record> &records, quint16 checkId = kCheckId)
{
    QByteArray b(507, char(0xFF));
    for (size_t i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        const int o = int(i) * 24;
        put<quint32>(b, o, r.time);
        for (int c = 0; c < 3; ++c) {
            put<quint16>(b, o + 4 + 2 * c, r.air[size_t(c)]);
            put<quint16>(b, o + 12 + 2 * c, r.hi[size_t(c)]);
        }
        put<quint16>(b, o + 20, r.pressure);
        b[o + 22] = char(r.o2);
        b[o + 23] = char(r.ok ? 0x80 : 0x00);
    }
    put<quint16>(b, 504, checkId);
    // The record count is a single byte at 506.
    b[506] = char(records.size());
    return b;
}

QStringList calibFiles(const TestHome &home)
{
    return QDir(home.folders().storeFolder).entryList({QStringLiteral("*.calib")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(PO2CalibrationRows, MillivoltFormula)
{
    struct Case
    {
        quint16 reading;
        quint16 tenths;
        const char *text;
    };
    const Case cases[] = {
        {1000, 1809, "  180.9  "}, // (929000 >> 9) - 10 + 5
        {0, 5, "   ---   "},       // 5 is not above 5
        {1, 6, "  0.6  "},
        {100, 185, "  18.5  "},
        {65535, 52724, "  5272.4  "}, // 118910 - 655 + 5, kept to 16 bits
    };
    // A reading shows its tenths of a millivolt with one decimal, padded by two spaces on each
    // side. Values of 5 or less show dashes.
    for (const Case &c : cases) {
        EXPECT_EQ(PO2CalibrationRows::millivoltsX10(c.reading), c.tenths) << c.reading;
        EXPECT_EQ(PO2CalibrationRows::readingText(c.reading, QLocale::c()), QLatin1String(c.text))
            << c.reading;
    }
    EXPECT_EQ(PO2CalibrationRows::readingText(1000, QLocale(QLocale::German)), QStringLiteral("  180,9  "));
    EXPECT_EQ(PO2CalibrationRows::readingsText({1000, 0, 100}, QLocale::c()),
              QStringLiteral("  180.9     ---     18.5  "));
    // Three zero readings are reported as not tested rather than as three dashes.
    EXPECT_EQ(PO2CalibrationRows::readingsText({0, 0, 0}, QLocale::c()), QStringLiteral("not tested"));
}

TEST(PO2Calibration, TwoSavesOnADayLeaveOneFileOfEachKind)
{
    TestHome home;
    const QByteArray ok1 = page({{1000, {1, 2, 3}, {4, 5, 6}}});
    const QByteArray ok2 = page({{1000, {1, 2, 3}, {4, 5, 6}}, {2000, {1, 2, 3}, {4, 5, 6}}});
    const QByteArray fail = page({{1500, {1, 2, 3}, {0, 0, 0}, 1013, 98, false}});
    // Saving the same outcome again on the same day replaces that day's file, so four saves leave
    // one _o and one _f file.
    ASSERT_TRUE(SaveCalibration(QStringLiteral("4711"), ok1, 4004, kLayout1));
    ASSERT_TRUE(SaveCalibration(QStringLiteral("4711"), fail, 4005, kLayout1));
    ASSERT_TRUE(SaveCalibration(QStringLiteral("4711"), ok2, 4004, kLayout1));
    ASSERT_TRUE(SaveCalibration(QStringLiteral("4711"), fail, 4005, kLayout1));
    // Page 3514 is neither of the layout's pages, so nothing is saved.
    EXPECT_FALSE(SaveCalibration(QStringLiteral("4711"), fail, 3514, kLayout1)); // not a page of this layout

    const QString day = QString::number(DayNumber::today());
    EXPECT_EQ(calibFiles(home),
              QStringList({QStringLiteral("00004711_") + day + QStringLiteral("_f.calib"),
                           QStringLiteral("00004711_") + day + QStringLiteral("_o.calib")}));
    QFile okFile(home.storeFile(QStringLiteral("00004711_") + day + QStringLiteral("_o.calib")));
    ASSERT_TRUE(okFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = okFile.readAll();
    // The file is the 507-byte page followed by the serial as a 4-byte little-endian number.
    ASSERT_EQ(bytes.size(), 511);
    EXPECT_EQ(bytes.left(507), ok2);
    EXPECT_EQ(bytes.mid(507), QByteArray("\x67\x12\x00\x00", 4)); // 4711

    // Layout 3 puts the successful page where layout 1 keeps the failed one.
    ASSERT_TRUE(SaveCalibration(QStringLiteral("99"), ok1, 4005, PageNumbers{4005, 4006}));
    EXPECT_TRUE(
        QFile::exists(home.storeFile(QStringLiteral("00000099_") + day + QStringLiteral("_o.calib"))));
}

TEST(PO2Calibration, SerialMustBeANumber)
{
    TestHome home;
    QString error;
    // Letters, path parts, a sign and a number too long for the field are all refused, and none of
    // them writes a file.
    for (const char *serial : {"12AB", "../../x", "-5", "99999999999"}) {
        EXPECT_FALSE(SaveCalibration(QString::fromLatin1(serial), page({}), 4004, kLayout1, &error))
            << serial;
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(calibFiles(home).isEmpty());
    // A page shorter than 507 bytes is refused too.
    EXPECT_FALSE(SaveCalibration(QStringLiteral("1"), page({}).left(100), 4004, kLayout1));
}

TEST(PO2Calibration, LoadDropsDuplicatesAndSorts)
{
    TestHome home;
    auto write = [&](const char *name, const QByteArray &pageBytes, qint32 serial) {
        QByteArray data = pageBytes;
        // The data is laid out like a saved file: page, then the serial at 507.
        data.resize(511);
        put<qint32>(data, 507, serial);
        ASSERT_TRUE(AtomicFile::write(home.storeFile(QString::fromLatin1(name)), data));
    };
    const Record a{3000, {10, 20, 30}, {40, 50, 60}};
    const Record b{1000, {1, 2, 3}, {4, 5, 6}};
    const Record c{2000, {1, 2, 3}, {4, 5, 6}, 990, 100, false};
    write("00000002_44000_o.calib", page({a, b}), 2);
    // Device 2's records a and b appear in two files but load once each.
    write("00000002_44100_o.calib", page({b, a}), 2); // the same records restored again
    write("00000002_44100_f.calib", page({c}), 2);
    write("00000001_44100_o.calib", page({a}), 1);
    // The wrong check id makes this file's page invalid, so it yields no items.
    write("00000003_44100_o.calib", page({b}, 0x1234), 3); // not a valid page
    // Five bytes are too short for a page, so this file is skipped as well.
    ASSERT_TRUE(AtomicFile::write(home.storeFile(QStringLiteral("00000004_44100_o.calib")), "short"));

    const QList<Item> items = LoadCalibrations();
    // Four items: device 1's record a, then device 2's b, c and a, sorted by serial and then by
    // time.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].Serial, 1);
    EXPECT_EQ(items[1].Serial, 2);
    EXPECT_EQ(items[1].Time, 1000u);
    EXPECT_EQ(items[2].Time, 2000u);
    EXPECT_FALSE(items[2].succeeded());
    EXPECT_EQ(items[3].Time, 3000u);
    EXPECT_EQ(items[3].Air, (std::array<std::uint16_t, 3>{10, 20, 30}));
    EXPECT_EQ(items[3].Hi, (std::array<std::uint16_t, 3>{40, 50, 60}));

    const QLocale locale = QLocale::c();
    const auto both = PO2CalibrationRows::rows(items, PO2CalibrationRows::cfBoth, locale);
    ASSERT_EQ(both.size(), 4);
    // Rows put the highest serial first and the newest time first within it.
    EXPECT_EQ(both[0].texts[0], QStringLiteral("2")); // highest serial, newest first
    // Times count seconds: 3000 shows as 00:50:00 and 2000 as 00:33:20 on the same date.
    EXPECT_EQ(both[0].texts[1], QStringLiteral("01 Jan 00,  00:50:00"));
    EXPECT_EQ(both[3].texts[0], QStringLiteral("1"));
    // The columns are serial, time, outcome, pressure in mb, the O2 byte, then the high readings
    // before the air readings.
    EXPECT_EQ(both[1].texts,
              QStringList({QStringLiteral("2"), QStringLiteral("01 Jan 00,  00:33:20"),
                           QStringLiteral("FAIL"), QStringLiteral("990 mb"), QStringLiteral("100"),
                           PO2CalibrationRows::readingsText({4, 5, 6}, locale),
                           PO2CalibrationRows::readingsText({1, 2, 3}, locale)}));
    EXPECT_FALSE(both[1].ok);
    // cfGood keeps the three succeeded items.
    EXPECT_EQ(PO2CalibrationRows::rows(items, PO2CalibrationRows::cfGood, locale).size(), 3);
    const auto failed = PO2CalibrationRows::rows(items, PO2CalibrationRows::cfFailed, locale);
    ASSERT_EQ(failed.size(), 1); // device 1 has no failed calibrations and contributes nothing
    EXPECT_EQ(failed[0].texts[2], QStringLiteral("FAIL"));
}

TEST(PO2Calibration, NewestFilesPerDeviceAndKind)
{
    TestHome home;
    QStringList files;
    // With no calibration files there is nothing to return, and the list stays empty.
    EXPECT_FALSE(NewestCalibrationFiles(&files));
    EXPECT_TRUE(files.isEmpty());

    auto write = [&](const char *name, int ageSeconds) {
        const QString path = home.storeFile(QString::fromLatin1(name));
        ASSERT_TRUE(AtomicFile::write(path, page({})));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Backdating the modification time gives each file a known age, since that time, not the
        // day in the name, decides which file is newest.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                  QFileDevice::FileModificationTime));
    };
    write("00000002_44000_o.calib", 100);
    write("00000002_44001_o.calib", 500); // later day, yet older on disk: the file time decides
    write("00000002_44000_f.calib", 50);
    write("00000001_44002_o.calib", 10);
    // The day part must be five characters long, so this file is ignored even though it is the
    // youngest.
    write("00000001_4400_o.calib", 1); // not five characters
    ASSERT_TRUE(NewestCalibrationFiles(&files));
    const QString store = home.folders().storeFolder;
    // One path per device and outcome, sorted by name. For device 2's _o files the 100-second-old
    // one wins over the later day.
    EXPECT_EQ(files, QStringList({store + QStringLiteral("00000001_44002_o.calib"),
                                  store + QStringLiteral("00000002_44000_f.calib"),
                                  store + QStringLiteral("00000002_44000_o.calib")}));
    // The list argument may be left out, and the call still reports that files exist.
    EXPECT_TRUE(NewestCalibrationFiles());
}
