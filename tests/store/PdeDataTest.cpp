/*
 * Exercises PdeData, which keeps one INI section per dive, named by the dive's key and holding a
 * numeric state and a day-number date. Keys come from dive file names or from a record's serial
 * and dive number. The tests check four things: which calls may create a section, that reading
 * lists only complete sections, that other sections and odd values are written back unchanged, and
 * that a file which cannot be read is never rewritten. TestHome gives each test its own empty
 * folder, so every test starts without the file.
 */
#include "PdeData.h"

#include "AtomicFile.h"
#include "DayNumber.h"
#include "IniFile.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Replaces the whole PDE file with raw text. ASSERT_TRUE in a void helper only returns from the
// helper, so the calling test goes on even when the write fails.
void writeIni(const QByteArray &text)
{
    ASSERT_TRUE(AtomicFile::write(PdeData::filePath(), text));
}

} // namespace

TEST(PdeData, StateNames)
{
    // The index into this table is the state number. Only 0 to 5 have their own names; any other
    // number, such as 17, gets the name of 0.
    const char *names[] = {"Unknown",   "Survey req'd",  "Ready to send",
                           "Completed", "Network error", "Do not submit"};
    for (int state = 0; state <= 5; ++state)
        EXPECT_EQ(PdeData::submitStateName(state), QLatin1String(names[state]));
    EXPECT_EQ(PdeData::submitStateName(17), QStringLiteral("Unknown"));
}

TEST(PdeData, DiveKeys)
{
    struct Case
    {
        const char *name;
        const char *key;
    };
    // The key ends at the first underscore found from the tenth character on. That skips the
    // underscore after the serial, so "00012345_001_..." keeps both serial and dive number, with
    // its underscores at index 8 and 12.
    const Case cases[] = {
        {"00012345_001_05-Jan-2015.nrdive", "00012345_001"},
        {"00012345_001_05-Jan-2015", "00012345_001"},
        {"1234567890123_7_x", "1234567890123"}, // the first "_" at or after the 10th character
        {"12345678_0015", ""},                  // no "_" after the 9th character
        {"short", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PdeData::diveKeyFromFileName(QString::fromLatin1(c.name)), QLatin1String(c.key)) << c.name;

    // A record's key pads the serial to eight digits and the dive number to three, so 4711 and 9
    // give 00004711_009. Longer values, such as a nine-digit serial or dive 1234, are kept whole.
    TDiveData info;
    info.DC_sn = "4711";
    info.DiveNumber = 9;
    EXPECT_EQ(PdeData::diveKeyFromRecord(info), QStringLiteral("00004711_009"));
    info.DC_sn = "123456789";
    info.DiveNumber = 1234;
    EXPECT_EQ(PdeData::diveKeyFromRecord(info), QStringLiteral("123456789_1234"));
}

TEST(PdeData, OnlySurveyAndDoNotSubmitCreateASection)
{
    TestHome home;
    const QString key = QStringLiteral("00012345_001");
    // A key with no section only gets one for the survey-start or do-not-submit state. A
    // completion state on an unknown key is refused and nothing is written.
    EXPECT_FALSE(PdeData::SetDiveState(key, ssSubmitComplete));
    EXPECT_TRUE(PdeData::EraseDive(key)); // nothing to erase: no file is made
    EXPECT_FALSE(QFile::exists(PdeData::filePath()));

    // Creating the section also stores today's day number as its date, which ReadAllStates later
    // returns as text.
    ASSERT_TRUE(PdeData::SetDiveState(key, ssSurveyStart));
    const IniFile ini(PdeData::filePath());
    EXPECT_EQ(ini.readString(key, QStringLiteral("state")), QStringLiteral("1"));
    EXPECT_EQ(ini.readInteger(key, QStringLiteral("date"), -1), DayNumber::today());

    // An existing section takes any state.
    ASSERT_TRUE(PdeData::SetDiveState(key, ssSubmitComplete));
    ASSERT_TRUE(PdeData::SetDiveState(QStringLiteral("00012345_002"), ssDoNotSubmit));
    // ReadAllStates returns three parallel lists in file order (keys, states and dates), one entry
    // per listed section.
    const PdeData::DiveStates all = PdeData::ReadAllStates();
    EXPECT_EQ(all.keys, QStringList({key, QStringLiteral("00012345_002")}));
    EXPECT_EQ(all.states, QList<int>({ssSubmitComplete, ssDoNotSubmit}));
    EXPECT_EQ(all.dates, QStringList(2, QString::number(DayNumber::today())));

    // An empty key, or one holding a closing bracket, cannot be a section name, so both are
    // refused.
    EXPECT_FALSE(PdeData::SetDiveState(QString(), ssSurveyStart));
    EXPECT_FALSE(PdeData::SetDiveState(QStringLiteral("a]b"), ssSurveyStart));
}

TEST(PdeData, ListsOnlySectionsWithStateAndDate)
{
    TestHome home;
    // The Details section and the section lacking a date are left out of the listing. The third
    // section shows that the order of state and date inside a section does not matter.
    writeIni("[Details]\r\nName=A^B^^^^\r\n"
             "[00000001_001]\r\nstate=2\r\ndate=42000\r\n"
             "[00000001_002]\r\nstate=1\r\n"
             "[00000001_003]\r\ndate=42001\r\nstate=3\r\n");
    const PdeData::DiveStates all = PdeData::ReadAllStates();
    EXPECT_EQ(all.keys, QStringList({QStringLiteral("00000001_001"), QStringLiteral("00000001_003")}));
    EXPECT_EQ(all.dates, QStringList({QStringLiteral("42000"), QStringLiteral("42001")}));
    EXPECT_EQ(all.states, QList<int>({ssSurveyDone, ssSubmitComplete}));

    // Marking imported files: only dives without a full section get "do not submit".
    ASSERT_TRUE(PdeData::RegisterDives(
        {QStringLiteral("00000001_001_a.nrdive"), QStringLiteral("00000001_002_a.nrdive"),
         QStringLiteral("00000001_004_a.nrdive"), QStringLiteral("00000001_004_b.nrdive"),
         QStringLiteral("nokey.nrdive")},
        ssDoNotSubmit));
    const IniFile ini(PdeData::filePath());
    EXPECT_EQ(ini.readString(QStringLiteral("00000001_001"), QStringLiteral("state")), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("00000001_002"), QStringLiteral("state")), QStringLiteral("5"));
    EXPECT_EQ(ini.readString(QStringLiteral("00000001_004"), QStringLiteral("state")), QStringLiteral("5"));
    EXPECT_EQ(ini.sections().size(), 5);

    // Erasing removes just that section; the Details section and the other dives stay.
    ASSERT_TRUE(PdeData::EraseDive(QStringLiteral("00000001_003")));
    EXPECT_FALSE(IniFile(PdeData::filePath()).sectionExists(QStringLiteral("00000001_003")));
    EXPECT_TRUE(IniFile(PdeData::filePath()).sectionExists(QStringLiteral("Details")));
}

TEST(PdeData, StatesOutsideTheEnumerationStayTheNumbersTheyAre)
{
    TestHome home;
    // State numbers outside 0 to 5, down to the smallest int, are read exactly and named Unknown.
    writeIni("[00000001_001]\r\nstate=9\r\ndate=42000\r\n"
             "[00000001_002]\r\nstate=-2147483648\r\ndate=42001\r\n"
             "[00000001_003]\r\nstate=1\r\ndate=42002\r\n");
    const PdeData::DiveStates all = PdeData::ReadAllStates();
    EXPECT_EQ(all.states, QList<int>({9, std::numeric_limits<int>::min(), ssSurveyStart}));
    EXPECT_EQ(PdeData::submitStateName(all.states[0]), QStringLiteral("Unknown"));
    EXPECT_EQ(PdeData::submitStateName(all.states[1]), QStringLiteral("Unknown"));

    // Changing another dive writes the file anew; the odd values go back as they were.
    ASSERT_TRUE(PdeData::SetDiveState(QStringLiteral("00000001_003"), ssSurveyDone));
    const IniFile ini(PdeData::filePath());
    EXPECT_EQ(ini.readString(QStringLiteral("00000001_001"), QStringLiteral("state")), QStringLiteral("9"));
    EXPECT_EQ(ini.readString(QStringLiteral("00000001_002"), QStringLiteral("state")),
              QStringLiteral("-2147483648"));
}

TEST(PdeData, AFileThatCannotBeReadIsNeverWritten)
{
    TestHome home;
    // The closing byte-for-byte comparison shows that none of the failing calls below touched the
    // file.
    const QByteArray text = "[00000001_001]\r\nstate=2\r\ndate=42000\r\n[Details]\r\nproxyIP=h\r\n";
    writeIni(text);
    const QString path = PdeData::filePath();
    // std::optional lets the test end the unreadable condition with reset() before reading the
    // file back. While it lasts, every reading and changing call fails with an error text.
    std::optional<TestFiles::UnreadableFile> unreadable(std::in_place, path);
    QString error;
    EXPECT_FALSE(PdeData::ReadAllStates().error.isEmpty());
    EXPECT_FALSE(PdeData::SetDiveState(QStringLiteral("00000001_002"), ssSurveyStart, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(PdeData::RegisterDives({QStringLiteral("00000001_005_a.nrdive")}, ssSurveyStart, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(PdeData::EraseDive(QStringLiteral("00000001_001"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(PdeData::WriteProxy(QStringLiteral("p"), QStringLiteral("1"), &error));
    EXPECT_FALSE(error.isEmpty());
    unreadable.reset();
    EXPECT_EQ(TestFiles::read(path), text);
}

TEST(PdeData, ProxyPairAndHomepage)
{
    TestHome home;
    QString host = QStringLiteral("keep-host");
    QString port = QStringLiteral("keep-port");
    // ReadProxy returns true only when both host and port are stored. It fills in whatever it
    // finds and leaves the other argument untouched, so a missing file keeps both values and a
    // file with only proxyIP changes only the host.
    EXPECT_FALSE(PdeData::ReadProxy(host, port));
    EXPECT_EQ(host, QStringLiteral("keep-host"));

    writeIni("[Details]\r\nproxyIP=10.0.0.1\r\n");
    EXPECT_FALSE(PdeData::ReadProxy(host, port));
    EXPECT_EQ(host, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(port, QStringLiteral("keep-port"));

    ASSERT_TRUE(PdeData::WriteProxy(QStringLiteral("proxy.example"), QStringLiteral("8080")));
    EXPECT_TRUE(PdeData::ReadProxy(host, port));
    EXPECT_EQ(host, QStringLiteral("proxy.example"));
    EXPECT_EQ(port, QStringLiteral("8080"));

    // Without a PDE_homepage value a built-in address is returned; a stored value replaces it
    // exactly.
    EXPECT_TRUE(PdeData::PdeHomepage().endsWith(QLatin1String("/research/projects/pde/index.asp")));
    writeIni("[Details]\r\nPDE_homepage=https://pde.example/\r\n");
    EXPECT_EQ(PdeData::PdeHomepage(), QStringLiteral("https://pde.example/"));
}

TEST(PdeData, FindsADiveFileByKey)
{
    TestHome home;
    // Two dive files and a text file share key 001. FindDiveFile returns the bare name of the
    // .nrdive file only.
    for (const char *name : {"00000001_002_b.nrdive", "00000001_001_a.nrdive", "00000001_001_a.txt"})
        ASSERT_TRUE(AtomicFile::write(home.storeFile(QString::fromLatin1(name)), "x"));
    EXPECT_EQ(PdeData::FindDiveFile(QStringLiteral("00000001_001")), QStringLiteral("00000001_001_a.nrdive"));
    EXPECT_EQ(PdeData::FindDiveFile(QStringLiteral("00000001_003")), QString());
    EXPECT_EQ(PdeData::FindDiveFile(QStringLiteral("*")), QString()); // a key is text, not a pattern
    // A key with a path part, or an empty key, finds nothing either.
    EXPECT_EQ(PdeData::FindDiveFile(QStringLiteral("../00000001")), QString());
    EXPECT_EQ(PdeData::FindDiveFile(QString()), QString());
}
