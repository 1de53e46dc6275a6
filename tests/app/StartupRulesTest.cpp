/*
 * Checks the startup helpers against fixed inputs and expected results. The inputs cover reading
 * and writing the stored window position and judging which stored coordinates still place a window
 * on screen. They also cover version texts and numbers, picking the serial port and the volume
 * from command-line arguments, the folders searched for old installers, the version-check
 * schedule, default custom colours, the driver folder, and mail and web link texts. Each
 * parameterised suite pairs an input with its expected result, and its PrintTo overload makes a
 * failing case show up in the test output under its input.
 */
#include "StartupRules.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace StartupRules;

namespace {

// One stored position text and the FormPos it must parse to.
struct FormPosCase
{
    const char *text;
    FormPos expected;
};

// Found by gtest through argument lookup, so a failing case prints its input text.
void PrintTo(const FormPosCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class FormPosParsing : public testing::TestWithParam<FormPosCase>
{};

TEST_P(FormPosParsing, GivesStateAndFourNumbers)
{
    const FormPos pos = parseFormPos(QString::fromLatin1(GetParam().text));
    const FormPos &e = GetParam().expected;
    EXPECT_EQ(pos.state, e.state);
    EXPECT_EQ(pos.left, e.left);
    EXPECT_EQ(pos.top, e.top);
    EXPECT_EQ(pos.width, e.width);
    EXPECT_EQ(pos.height, e.height);
}

// The cases show that spaces after commas are allowed and that negative or large values pass
// unchanged. A non-number among the coordinates, or fewer than five fields, resets all four
// coordinates to 20, 20, 400, 400 but keeps a state that parsed. An unreadable state becomes 0
// without touching the coordinates.
INSTANTIATE_TEST_SUITE_P(Cases, FormPosParsing,
                         testing::Values(FormPosCase{"2,100,100,800,600", {2, 100, 100, 800, 600}},
                                         FormPosCase{"0,-5,3000,519,446", {0, -5, 3000, 519, 446}},
                                         FormPosCase{"1, 7, 8, 9, 10", {1, 7, 8, 9, 10}},
                                         FormPosCase{"0,abc,100,800,600", {0, 20, 20, 400, 400}},
                                         FormPosCase{"2,100,100,800", {2, 20, 20, 400, 400}},
                                         FormPosCase{"2", {2, 20, 20, 400, 400}},
                                         FormPosCase{"", {0, 20, 20, 400, 400}},
                                         FormPosCase{"x,30,40,50,60", {0, 30, 40, 50, 60}}));

TEST(FormPos, TextRoundTrips)
{
    // The negative top checks that the sign survives writing and reading back.
    const FormPos pos{2, 100, -4, 800, 600};
    EXPECT_EQ(formPosText(pos), QStringLiteral("2,100,-4,800,600"));
    const FormPos back = parseFormPos(formPosText(pos));
    EXPECT_EQ(back.state, 2);
    EXPECT_EQ(back.top, -4);
}

// Stored left and top, and what placement must give for each; nullopt means that coordinate is not
// used.
struct PlacementCase
{
    int left, top;
    std::optional<int> expectedLeft, expectedTop;
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.left << ',' << c.top;
}

class FormPosPlacement : public testing::TestWithParam<PlacementCase>
{};

TEST_P(FormPosPlacement, OnlyPositionsThatKeepTheWindowOnScreen)
{
    const PlacementCase &c = GetParam();
    // The window is 519x446 on a 1024x768 screen. 504 + 519 = 1023 and 321 + 446 = 767 are
    // accepted, while one more in each reaches the screen edge and is refused.
    const Placement p = placement(FormPos{0, c.left, c.top, 800, 600}, QSize(519, 446), QSize(1024, 768));
    EXPECT_EQ(p.left, c.expectedLeft);
    EXPECT_EQ(p.top, c.expectedTop);
}

// Each coordinate is judged on its own: -5 drops only left and 3000 only top. A position of 0 is
// refused while 20 is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormPosPlacement,
    testing::Values(PlacementCase{100, 100, 100, 100}, PlacementCase{-5, 100, std::nullopt, 100},
                    PlacementCase{100, 3000, 100, std::nullopt},
                    PlacementCase{0, 0, std::nullopt, std::nullopt}, PlacementCase{504, 321, 504, 321},
                    PlacementCase{505, 322, std::nullopt, std::nullopt}, PlacementCase{20, 20, 20, 20}));

TEST(VersionText, ThreeCharactersGetTwoDecimals)
{
    // A three-character version gets a 0 after its separator, whether point or comma. Longer or
    // shorter texts pass unchanged.
    EXPECT_EQ(versionText(QStringLiteral("2.3")), QStringLiteral("2.03"));
    EXPECT_EQ(versionText(QStringLiteral("1.9")), QStringLiteral("1.09"));
    EXPECT_EQ(versionText(QStringLiteral("2,3")), QStringLiteral("2,03"));
    EXPECT_EQ(versionText(QStringLiteral("2.31")), QStringLiteral("2.31"));
    EXPECT_EQ(versionText(QStringLiteral("2")), QStringLiteral("2"));
}

struct ComPortCase
{
    QStringList arguments;
    const char *expected;
};

void PrintTo(const ComPortCase &c, std::ostream *os)
{
    *os << c.arguments.join(u' ').toStdString();
}

class ComPortSelection : public testing::TestWithParam<ComPortCase>
{};

TEST_P(ComPortSelection, LowestSwitchOrExplicitPort)
{
    // fromLatin1 turns the expected port into a QString for comparison.
    EXPECT_EQ(comPort(GetParam().arguments), QString::fromLatin1(GetParam().expected));
}

// With no usable switch the port is "USB". Among -COMn or /COMn switches in any case, the lowest n
// from 1 to 16 wins. An n of 0 or 17, a switch without a dash or slash, or trailing characters do
// not count. A non-empty --port= value wins over every COM switch.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortSelection,
    testing::Values(
        ComPortCase{{}, "USB"}, ComPortCase{{QStringLiteral("-COM3"), QStringLiteral("-COM7")}, "COM3"},
        ComPortCase{{QStringLiteral("/COM7"), QStringLiteral("-com3")}, "COM3"},
        ComPortCase{{QStringLiteral("dive.nrdive"), QStringLiteral("-COM16")}, "COM16"},
        ComPortCase{{QStringLiteral("-COM17")}, "USB"}, ComPortCase{{QStringLiteral("-COM0")}, "USB"},
        ComPortCase{{QStringLiteral("COM3")}, "USB"}, ComPortCase{{QStringLiteral("-COM3x")}, "USB"},
        ComPortCase{{QStringLiteral("-COM2"), QStringLiteral("--port=/dev/pts/4")}, "/dev/pts/4"},
        ComPortCase{{QStringLiteral("--port=")}, "USB"}));

TEST(VolumeSwitch, LastNamedVolumeOrNone)
{
    // Only --volume= arguments count, the last one wins, and spaces in its value are kept.
    EXPECT_EQ(volumeSwitch({}), QString());
    EXPECT_EQ(volumeSwitch({QStringLiteral("dive.nrdive"), QStringLiteral("-COM3")}), QString());
    EXPECT_EQ(volumeSwitch({QStringLiteral("--volume=/media/a"), QStringLiteral("--volume=/media/b c")}),
              QStringLiteral("/media/b c"));
}

TEST(OldInstallers, NumbersBelowTheRunningVersion)
{
    // From 2.25 the numbers run from 220 up to 224, stopping below the running 225, and a comma
    // works like a point. A version at 220, one with a letter, or an empty one gives none. 2.31
    // gives 220 to 230, eleven numbers.
    EXPECT_EQ(oldInstallerNumbers(QStringLiteral("2.25")), (QList<int>{220, 221, 222, 223, 224}));
    EXPECT_EQ(oldInstallerNumbers(QStringLiteral("2,25")), (QList<int>{220, 221, 222, 223, 224}));
    EXPECT_TRUE(oldInstallerNumbers(QStringLiteral("2.20")).isEmpty());
    EXPECT_TRUE(oldInstallerNumbers(QStringLiteral("2.1b")).isEmpty());
    EXPECT_TRUE(oldInstallerNumbers(QString()).isEmpty());
    EXPECT_EQ(oldInstallerNumbers(QStringLiteral("2.31")).size(), 11);
}

TEST(OldInstallers, FoldersAreCurrentDataRootParentAndDownloads)
{
    // The current folder gains a trailing slash, the data root gives its parent, and the downloads
    // folder is used as given.
    EXPECT_EQ(oldInstallerFolders(QStringLiteral("/work"), QStringLiteral("/home/u/.local/share/Nereon/"),
                                  QStringLiteral("/home/u/Downloads/")),
              (QStringList{QStringLiteral("/work/"), QStringLiteral("/home/u/.local/share/"),
                           QStringLiteral("/home/u/Downloads/")}));
    // A data root that fell back to the program folder has no parent to search.
    EXPECT_EQ(oldInstallerFolders(QStringLiteral("/opt/nrdlm/"), QStringLiteral("/opt/nrdlm/"),
                                  QStringLiteral("/opt/nrdlm/")),
              (QStringList{QStringLiteral("/opt/nrdlm/")}));
}

TEST(VersionCheck, FirstStartSchedulesWithoutChecking)
{
    // With no stored day, the first check is scheduled 61 days after today and nothing runs now.
    const VersionCheckPlan plan = planVersionCheck(std::nullopt, 45000);
    EXPECT_EQ(plan.nextCheckDay, 45061);
    EXPECT_FALSE(plan.checkNow);
}

TEST(VersionCheck, DueDayChecksAndSchedulesSixtyDaysOn)
{
    // A stored day equal to today or earlier is due: check now and schedule the next one 60 days
    // on. A later stored day leaves the schedule alone.
    for (const int stored : {45000, 44000}) {
        const VersionCheckPlan plan = planVersionCheck(stored, 45000);
        EXPECT_EQ(plan.nextCheckDay, 45060);
        EXPECT_TRUE(plan.checkNow);
    }
    const VersionCheckPlan early = planVersionCheck(45001, 45000);
    EXPECT_FALSE(early.nextCheckDay.has_value());
    EXPECT_FALSE(early.checkNow);
}

TEST(CustomColors, SixteenWhiteEntries)
{
    const QStringList colors = defaultCustomColors();
    ASSERT_EQ(colors.size(), 16);
    // The entries are named by letter, first A and last P, each set to white.
    EXPECT_EQ(colors.first(), QStringLiteral("ColorA=FFFFFF"));
    EXPECT_EQ(colors.last(), QStringLiteral("ColorP=FFFFFF"));
}

TEST(DriverFolder, BelowTheBaseOrNone)
{
    // A base with or without a trailing slash gives the same folder; an empty base gives none.
    EXPECT_EQ(usbDriverFolder(QStringLiteral("/d")), QStringLiteral("/d/X1_USB_Driver/"));
    EXPECT_EQ(usbDriverFolder(QStringLiteral("/d/")), QStringLiteral("/d/X1_USB_Driver/"));
    EXPECT_TRUE(usbDriverFolder(QString()).isEmpty());
}

TEST(Links, MailSubjectDependsOnTheAddressee)
{
    // The flag picks the subject line, and spaces in it are percent-encoded.
    EXPECT_EQ(mailAddress(QStringLiteral("info@hw.example.com"), true),
              QStringLiteral("mailto:info@hw.example.com?subject=Dive%20computer%20question"));
    EXPECT_EQ(mailAddress(QStringLiteral("support@tidewell.example.com"), false),
              QStringLiteral("mailto:support@tidewell.example.com?subject=Divelog%20program%20question"));
}

TEST(Links, WebCaptionsWithoutSchemeOpenOverHttps)
{
    EXPECT_EQ(webAddress(QStringLiteral("www.tdc.example.com")),
              QStringLiteral("https://www.tdc.example.com"));
    EXPECT_EQ(webAddress(QStringLiteral("http://a.example.com/x")), QStringLiteral("http://a.example.com/x"));
}

} // namespace
