/*
 * Runs many CLI processes at the same moment against one test home and checks that the store lock
 * loses no write. Forty renames must each leave their own alias in the serial map. Forty bookmark
 * additions, plus one bookmark written before them, must all survive. A transfer must be refused
 * while this process holds the transfer session lock on the store folder. runAllAtOnce starts
 * every process before it waits on any of them, so the runs really overlap and compete for the
 * lock.
 */
#include "CliRunner.h"

#include "Bookmarks.h"
#include "IniFile.h"
#include "SerialMap.h"
#include "StoreLock.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Starts every run at once and waits for all of them; the exit codes in order.
std::vector<int> runAllAtOnce(const std::vector<QStringList> &runs)
{
    // QProcess is a QObject and can be neither copied nor moved, so the vector holds owning
    // pointers, and each process keeps one address for its whole life.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList &arguments : runs) {
        processes.push_back(std::make_unique<QProcess>());
        // start returns without waiting for the process, so all runs are launched before the first
        // wait below.
        processes.back()->start(cliPath(), arguments);
    }
    std::vector<int> codes;
    for (const auto &process : processes) {
        // The waits are made one after another with two minutes each, but every process has been
        // running since launch, so the later waits usually return at once.
        const bool finished = process->waitForFinished(120000);
        // A timeout or an abnormal exit is recorded as -1, which fails any check that expects exit
        // code 0.
        codes.push_back(finished && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1);
    }
    return codes;
}

// Used by both parallel tests; the bookmark test expects kRuns + 1 entries because of its one
// earlier bookmark.
constexpr int kRuns = 40;

QString diveName(int n)
{
    // Pads the number to three digits with zeros, so n = 7 gives "00012345_007_05-Jan-2015".
    return QStringLiteral("00012345_%1_05-Jan-2015").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

TEST(StoreLockCli, ParallelRenamesKeepEveryAlias)
{
    TestHome home;
    std::vector<QStringList> runs;
    for (int n = 1; n <= kRuns; ++n) {
        // Every dive file exists before any process starts, so a failed rename can only come from
        // the concurrent runs, not from a missing file.
        ASSERT_TRUE(TestFiles::write(home.storeFile(diveName(n) + QStringLiteral(".nrdive")), "dive"));
        runs.push_back({QStringLiteral("rename"), diveName(n), QStringLiteral("Dive %1").arg(n)});
    }
    for (const int code : runAllAtOnce(runs))
        EXPECT_EQ(code, 0);
    // The map is read once, after every run has ended. If a run rewrote the map from an old copy,
    // another run's alias would go missing and one of the checks below would fail.
    const IniFile map(SerialMap::filePath());
    for (int n = 1; n <= kRuns; ++n)
        EXPECT_EQ(map.readString(QLatin1String(SerialMap::kAliasSection), diveName(n)),
                  QStringLiteral("Dive %1").arg(n));
}

TEST(StoreLockCli, ParallelBookmarksAreAllKept)
{
    TestHome home;
    // This bookmark exists before the runs start. A run that rewrote the bookmark file from an old
    // copy would drop it, so the count below would fall short of kRuns + 1.
    ASSERT_TRUE(AddBookmark(1, 0, diveName(1), QStringLiteral("there before")));
    std::vector<QStringList> runs;
    // n % 4 + 1 spreads the marks over dives 1 to 4 (n = 1 gives dive 2, n = 4 gives dive 1), and
    // 100 + n gives each mark its own time.
    for (int n = 1; n <= kRuns; ++n)
        runs.push_back({QStringLiteral("bookmarks"), QStringLiteral("add"), diveName(n % 4 + 1),
                        QString::number(100 + n), QStringLiteral("0"), QStringLiteral("mark %1").arg(n)});
    for (const int code : runAllAtOnce(runs))
        EXPECT_EQ(code, 0);
    QList<TBookMark> marks;
    ASSERT_TRUE(ReadBookmarkFile(BookmarkFilePath(), marks));
    // An exact count fails on a duplicated entry as well as on a lost one; the comment checks then
    // show that each run's own mark is present.
    ASSERT_EQ(marks.size(), kRuns + 1);
    QStringList comments;
    for (const TBookMark &mark : marks)
        comments << mark.Comment;
    for (int n = 1; n <= kRuns; ++n)
        EXPECT_TRUE(comments.contains(QStringLiteral("mark %1").arg(n)));
}

TEST(StoreLockCli, ASecondTransferIntoTheStoreIsRefused)
{
    TestHome home;
    // The lock is held by this test process until the test ends, so the CLI process must find the
    // store folder already taken.
    const SessionLock running = SessionLock::transfer(home.folders().storeFolder);
    ASSERT_TRUE(running.locked());
    const CliResult second = runCli(
        {QStringLiteral("transfer"), QStringLiteral("dr5"), QStringLiteral("--volume=") + home.path()});
    // Exit code 3 is the one the refused transfer must give; its message must name the reason on
    // standard error.
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_TRUE(second.err.contains("Another transfer into")) << second.err.toStdString();
}
