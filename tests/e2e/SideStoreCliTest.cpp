/*
 * Exercises the CLI commands that read and write the store's side files: bookmarks, PDE states,
 * calibration files, and the dive summary with its details. It also covers side files that cannot
 * be read. Each test starts with a fresh TestHome. Files whose exact bytes matter are written
 * directly with AtomicFile, and runCli output is compared line by line.
 */
#include "CliRunner.h"

#include "AtomicFile.h"
#include "DayNumber.h"
#include "DiveSummaryRecord.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

TEST(SideStoreCli, BookmarksAddListRemove)
{
    TestHome home;
    // An empty store lists nothing at all, not even a heading.
    EXPECT_EQ(runCli({QStringLiteral("bookmarks")}).out, QByteArray());
    const QString dive = home.storeFile(QStringLiteral("00012345_007_05-Jan-2015.nrdive"));
    ASSERT_EQ(runCli({QStringLiteral("bookmarks"), QStringLiteral("add"), dive, QStringLiteral("90"),
                      QStringLiteral("2"), QStringLiteral("Turtle")})
                  .exitCode,
              0);
    ASSERT_EQ(runCli({QStringLiteral("bookmarks"), QStringLiteral("add"), dive, QStringLiteral("300"),
                      QStringLiteral("0"), QStringLiteral("Safety stop done")})
                  .exitCode,
              0);
    EXPECT_EQ(QFile(home.storeFile(QStringLiteral("Bookmarks.dat"))).size(), 136);

    const CliResult listed = runCli({QStringLiteral("bookmarks"), QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, 0);
    // Rows come out in the order they were added. Each holds the dive name without folder or
    // extension, then the two numbers and the text, tab-separated.
    EXPECT_EQ(lines(listed.out),
              QStringList({QStringLiteral("00012345_007_05-Jan-2015\t90\t2\tTurtle"),
                           QStringLiteral("00012345_007_05-Jan-2015\t300\t0\tSafety stop done")}));

    // Asking for 91, where no bookmark was added, exits with 3. The count of one after removing 90
    // shows the 300 entry was untouched.
    EXPECT_EQ(runCli({QStringLiteral("bookmarks"), QStringLiteral("remove"),
                      QStringLiteral("00012345_007_05-Jan-2015"), QStringLiteral("91")})
                  .exitCode,
              3);
    ASSERT_EQ(
        runCli({QStringLiteral("bookmarks"), QStringLiteral("remove"), dive, QStringLiteral("90")}).exitCode,
        0);
    EXPECT_EQ(lines(runCli({QStringLiteral("bookmarks")}).out).size(), 1);
    ASSERT_EQ(
        runCli({QStringLiteral("bookmarks"), QStringLiteral("remove"), dive, QStringLiteral("300")}).exitCode,
        0);
    // Removing the last bookmark deletes Bookmarks.dat instead of leaving an empty file.
    EXPECT_FALSE(QFile::exists(home.storeFile(QStringLiteral("Bookmarks.dat"))));

    // A non-numeric time and a second number of 4 are usage errors (exit 1), while 2 and 0 were
    // accepted above.
    EXPECT_EQ(runCli({QStringLiteral("bookmarks"), QStringLiteral("add"), dive, QStringLiteral("x"),
                      QStringLiteral("0"), QStringLiteral("c")})
                  .exitCode,
              1);
    EXPECT_EQ(runCli({QStringLiteral("bookmarks"), QStringLiteral("add"), dive, QStringLiteral("5"),
                      QStringLiteral("4"), QStringLiteral("c")})
                  .exitCode,
              1);
}

TEST(SideStoreCli, PdeSetAndList)
{
    TestHome home;
    // State 3 on a dive with no entry is refused with exit 3 and creates no PDE_data.ini. After
    // state 1 is set, the same state 3 is accepted.
    const CliResult refused = runCli(
        {QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("00012345_001"), QStringLiteral("3")});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.err.contains("not registered"));
    EXPECT_FALSE(QFile::exists(home.storeFile(QStringLiteral("PDE_data.ini"))));

    ASSERT_EQ(runCli({QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("00012345_001"),
                      QStringLiteral("1")})
                  .exitCode,
              0);
    ASSERT_EQ(runCli({QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("00012345_001"),
                      QStringLiteral("3")})
                  .exitCode,
              0);
    ASSERT_EQ(runCli({QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("00012345_002"),
                      QStringLiteral("5")})
                  .exitCode,
              0);
    const QString today = QString::number(DayNumber::today());
    const CliResult listed = runCli({QStringLiteral("pde"), QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, 0);
    // Each state is listed with its number, its name and today's day number.
    EXPECT_EQ(lines(listed.out), QStringList({QStringLiteral("00012345_001\t3\tCompleted\t") + today,
                                              QStringLiteral("00012345_002\t5\tDo not submit\t") + today}));

    // State 6 and the section-like name [Details] are both rejected as usage errors.
    EXPECT_EQ(runCli({QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("00012345_001"),
                      QStringLiteral("6")})
                  .exitCode,
              1);
    EXPECT_EQ(runCli({QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("[Details]"),
                      QStringLiteral("1")})
                  .exitCode,
              1);
}

TEST(SideStoreCli, CalibrationRows)
{
    TestHome home;
    // A 511-byte calibration image filled with 0xFF. Only the patched fields differ, each written
    // little-endian.
    QByteArray file(511, char(0xFF));
    auto put16 = [&](int offset, quint16 v) {
        v = qToLittleEndian(v);
        std::memcpy(file.data() + offset, &v, 2);
    };
    const quint32 time = qToLittleEndian(quint32(86400 + 3661)); // 2 Jan 2000, 01:01:01
    std::memcpy(file.data(), &time, 4);
    for (int c = 0; c < 3; ++c) {
        put16(4 + 2 * c, 0);
        put16(12 + 2 * c, 1000);
    }
    put16(10, 0);
    put16(18, 0);
    put16(20, 1013);
    file[22] = char(98);
    file[23] = char(0x80);
    put16(504, 27314);
    const qint32 serial = qToLittleEndian(qint32(4711));
    // The serial fills the last four bytes, 507 to 510, and comes out as the device number 4711 in
    // the first field.
    std::memcpy(file.data() + 507, &serial, 4);
    ASSERT_TRUE(AtomicFile::write(home.storeFile(QStringLiteral("00004711_44000_o.calib")), file));

    const CliResult both = runCli({QStringLiteral("calibrations")});
    ASSERT_EQ(both.exitCode, 0);
    const QStringList rows = lines(both.out);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Device #\tDate\t")));
    const QStringList fields = rows[1].split(u'\t');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0], QStringLiteral("4711"));
    // Of the 86400 + 3661 seconds, the 3661 give the 01:01:01 that this field must end with.
    EXPECT_TRUE(fields[1].endsWith(QStringLiteral(" 00,  01:01:01"))) << fields[1].toStdString();
    EXPECT_EQ(fields[2], QStringLiteral("OK"));
    // The 1013 written at offset 20 prints as "1013 mb", and byte 22's value 98 prints as the next
    // field.
    EXPECT_EQ(fields[3], QStringLiteral("1013 mb"));
    EXPECT_EQ(fields[4], QStringLiteral("98"));
    EXPECT_TRUE(fields[5].contains(QStringLiteral("180")));
    EXPECT_EQ(fields[6], QStringLiteral("not tested"));

    // --failed leaves only the heading, and --good keeps the heading and this row; an unknown
    // filter exits with 1.
    EXPECT_EQ(lines(runCli({QStringLiteral("calibrations"), QStringLiteral("--failed")}).out).size(), 1);
    EXPECT_EQ(lines(runCli({QStringLiteral("calibrations"), QStringLiteral("--good")}).out).size(), 2);
    EXPECT_EQ(runCli({QStringLiteral("calibrations"), QStringLiteral("--bad")}).exitCode, 1);
}

TEST(SideStoreCli, SummaryOfAStoreWithoutReadableDives)
{
    TestHome home;
    // A dive file holding "junk" cannot be read, so summary prints its heading only and writes no
    // divesmry.dat.
    ASSERT_TRUE(AtomicFile::write(home.storeFile(QStringLiteral("00012345_001_05-Jan-2015.nrdive")), "junk"));
    const CliResult run = runCli({QStringLiteral("summary")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(lines(run.out).size(), 1); // the heading only
    EXPECT_FALSE(QFile::exists(home.storeFile(QStringLiteral("divesmry.dat"))));
}

TEST(SideStoreCli, SummaryAndDetailsPrintTheSameFiguresAlike)
{
    TestHome home;
    DiveSummaryRecord r;
    r.Name = QStringLiteral("00004711_003_12-Mar-2024");
    r.DC_sn = "4711";
    r.DiveNumber = 3;
    // 10:15:29.6 and 45 min 29.6 s: a rounding and a cutting printer part at the half second.
    r.DiveDate = 45363 + (10 * 3600 + 15 * 60 + 29.6) / 86400;
    r.DiveLength = (45 * 60 + 29.6) / 86400;
    r.DecoModel = 4;
    r.FirstStopDepth = 9;
    r.Elevation = 990;
    ASSERT_TRUE(AtomicFile::write(home.storeFile(QStringLiteral("divesmry.dat")), r.encode()));

    const CliResult summary = runCli({QStringLiteral("summary")});
    const CliResult details = runCli({QStringLiteral("details")});
    ASSERT_EQ(summary.exitCode, 0);
    ASSERT_EQ(details.exitCode, 0);
    const QStringList s = lines(summary.out).value(1).split(u'\t');
    const QStringList d = lines(details.out).value(1).split(u'\t');
    ASSERT_EQ(s.size(), 19);
    ASSERT_GE(d.size(), 18);
    // summary and details both read the same divesmry.dat, and the compared columns must match.
    // The dive time must show 29, not 30, for its 29.6 s.
    EXPECT_EQ(s[3], d[3]);   // start time
    EXPECT_EQ(s[5], d[5]);   // dive time
    EXPECT_EQ(s[13], d[13]); // first stop
    EXPECT_EQ(s[15], d[15]); // mb
    EXPECT_EQ(s[5], QStringLiteral("00:45:29"));
}

TEST(SideStoreCli, StoreFilesThatCannotBeReadAreReportedAndKept)
{
    TestHome home;
    ASSERT_TRUE(AtomicFile::write(home.storeFile(QStringLiteral("00012345_001_05-Jan-2015.nrdive")), "x"));
    const char *const names[] = {"PDE_data.ini", "Bookmarks.dat", "sn_map.ini", "divesmry.dat"};
    // Each side file is replaced by a folder of the same name, so it exists but cannot be read as
    // a file.
    for (const char *name : names)
        ASSERT_TRUE(QDir().mkpath(home.storeFile(QLatin1String(name))));
    const QList<QStringList> commands = {
        {QStringLiteral("pde"), QStringLiteral("list")},
        {QStringLiteral("pde"), QStringLiteral("set"), QStringLiteral("00012345_001"), QStringLiteral("1")},
        {QStringLiteral("bookmarks"), QStringLiteral("list")},
        {QStringLiteral("bookmarks"), QStringLiteral("add"), QStringLiteral("00012345_001_05-Jan-2015"),
         QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("x")},
        {QStringLiteral("rename"), QStringLiteral("00012345_001_05-Jan-2015"), QStringLiteral("Reef")},
        {QStringLiteral("summary")},
        {QStringLiteral("details")},
        {QStringLiteral("list")},
    };
    // Every command must exit with 2 and say "cannot be read". The loop after it checks that none
    // of the folders were removed or replaced.
    for (const QStringList &command : commands) {
        const CliResult run = runCli(command);
        EXPECT_EQ(run.exitCode, 2) << command.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains("cannot be read")) << run.err.constData();
    }
    for (const char *name : names)
        EXPECT_TRUE(QFileInfo(home.storeFile(QLatin1String(name))).isDir()) << name;
}

TEST(SideStoreCli, PdeStatesOutsideTheKnownOnesListAsUnknown)
{
    TestHome home;
    ASSERT_TRUE(AtomicFile::write(home.storeFile(QStringLiteral("PDE_data.ini")),
                                  "[00012345_001]\r\nstate=9\r\ndate=42000\r\n"));
    const CliResult listed = runCli({QStringLiteral("pde"), QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, 0);
    // State 9 keeps its number while its name reads Unknown, and the date 42000 is listed as
    // written.
    EXPECT_EQ(lines(listed.out), QStringList(QStringLiteral("00012345_001\t9\tUnknown\t42000")));
}
