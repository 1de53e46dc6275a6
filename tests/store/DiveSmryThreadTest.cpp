/*
 * Drives SummaryCache's background build under a real QCoreApplication. Store files are touched
 * into a TestHome, and startBuild runs a caller-supplied build function per file. Its finish
 * callback arrives through the event loop, which processUntil pumps. Tests check that the callback
 * runs once on the window's thread and the file is saved, and that an injected AtomicFile write
 * fault keeps the old file and reports the error. They also check that stopBuild ends a slow build
 * quickly without saving or calling back, that waitForBuild keeps its limit, and how state() ranks
 * Building, Stale and Current.
 */
#include "DiveSmryThread.h"

#include "AtomicFile.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>

#include <gtest/gtest.h>

namespace {

DiveSummaryRecord recordNamed(const QString &name)
{
    DiveSummaryRecord r;
    r.Name = name;
    return r;
}

// The builder reports to a window through the event loop, so the tests run one.
struct App
{
    // QCoreApplication keeps references to argc and argv. As members declared before app, they are
    // built first and destroyed last.
    int argc = 1;
    char name[8] = "test";
    char *argv[1] = {name};
    QCoreApplication app{argc, argv};
};

// Pumps events in 20 ms slices until done() holds or the timeout passes. It then asks done() once
// more, so a finish right at the deadline still counts.
bool processUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(DiveSmryThread, BuildsSavesAndTellsTheWindowOnItsThread)
{
    App app;
    TestHome home;
    SummaryCache cache(home.folders().storeFolder);
    for (const char *name : {"00012345_001_a.nrdive", "00012345_002_a.nrdive", "00012345_003_a.nrdive"})
        ASSERT_TRUE(TestFiles::touch(home.storeFile(QString::fromLatin1(name))));
    // Returning nullopt for the _002_ file leaves two records from three files.
    auto build = [](const QString &name) -> std::optional<DiveSummaryRecord> {
        if (name.contains(QLatin1String("_002_")))
            return std::nullopt;
        return recordNamed(name);
    };
    QObject window;
    int told = 0;
    bool onWindowThread = false;
    ASSERT_TRUE(cache.startBuild(
        &window,
        [&] {
            ++told;
            onWindowThread = QThread::currentThread() == window.thread();
        },
        build));
    ASSERT_TRUE(processUntil([&] { return told > 0 && !cache.building(); }));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(onWindowThread);
    // 768 bytes here and 384 for the single old record in the stop test fit 384 bytes a record.
    EXPECT_EQ(QFile(cache.records().filePath()).size(), 768);
    EXPECT_EQ(cache.records().count(), 2);
}

// A cache file that cannot be written keeps the old one and is told to the window.
TEST(DiveSmryThread, ACacheThatCannotBeSavedIsTold)
{
    App app;
    TestHome home;
    SummaryCache cache(home.folders().storeFolder);
    const QString file = cache.records().filePath();
    cache.records().addRecord(recordNamed(QStringLiteral("old")));
    ASSERT_TRUE(cache.records().save());
    const QByteArray before = TestFiles::read(file);
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00012345_001_a.nrdive"))));
    // Fails every write to the cache file. The hook is cleared before the asserts, so a failing
    // assert cannot leave it set for later tests.
    AtomicFile::setWriteFaultForTesting([file](const QString &path) { return path == file; });
    QObject window;
    bool built = false;
    QString told;
    ASSERT_TRUE(cache.startBuild(
        &window, [&] { built = true; }, [](const QString &name) { return recordNamed(name); },
        [&](const QString &error) { told = error; }));
    const bool ended = processUntil([&] { return built && !cache.building(); });
    AtomicFile::setWriteFaultForTesting({});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(told.startsWith(file + QStringLiteral(" cannot be written: "))) << told.toStdString();
    EXPECT_EQ(TestFiles::read(file), before);
}

TEST(DiveSmryThread, StopsPromptlyAndKeepsTheOldFile)
{
    App app;
    TestHome home;
    SummaryCache cache(home.folders().storeFolder);
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(TestFiles::touch(
            home.storeFile(QStringLiteral("00012345_%1_a.nrdive").arg(i, 3, 10, QChar(u'0')))));
    cache.records().addRecord(recordNamed(QStringLiteral("old")));
    ASSERT_TRUE(cache.records().save());

    // Each dive takes long to load; the first one signals that the builder is at work.
    QSemaphore started;
    auto slowBuild = [&](const QString &name) -> std::optional<DiveSummaryRecord> {
        // Releases on every call; tryAcquire below needs only the first.
        started.release();
        QThread::msleep(100);
        return recordNamed(name);
    };
    QObject window;
    bool told = false;
    ASSERT_TRUE(cache.startBuild(
        &window, [&] { told = true; }, slowBuild));
    EXPECT_TRUE(cache.building());
    EXPECT_FALSE(cache.startBuild(
        &window, [&] { told = true; }, slowBuild)); // one builder at a time
    ASSERT_TRUE(started.tryAcquire(1, 5000));

    // Fifty files at 100 ms each would take about five seconds, so finishing within two shows that
    // stopBuild does not wait for the rest.
    QElapsedTimer timer;
    timer.start();
    cache.stopBuild();
    EXPECT_FALSE(cache.building());
    EXPECT_LT(timer.elapsed(), 2000);
    // Delivers anything still queued, so a finish callback posted by the stopped build would set
    // told here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
    // Only the old record remains in the file.
    EXPECT_EQ(QFile(cache.records().filePath()).size(), 384);
}

TEST(DiveSmryThread, WaitEndsWithTheBuildOrAtItsLimit)
{
    App app;
    TestHome home;
    SummaryCache cache(home.folders().storeFolder);
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00012345_001_a.nrdive"))));
    EXPECT_TRUE(cache.waitForBuild(0)); // nothing running

    QSemaphore release;
    auto heldBuild = [&](const QString &name) -> std::optional<DiveSummaryRecord> {
        release.acquire();
        return recordNamed(name);
    };
    // No window and no callback are given; only waitForBuild shows the end.
    ASSERT_TRUE(cache.startBuild(nullptr, {}, heldBuild));
    // heldBuild blocks until release, so the 50 ms limit passes with the build still running.
    EXPECT_FALSE(cache.waitForBuild(50));
    EXPECT_TRUE(cache.building());
    release.release();
    EXPECT_TRUE(cache.waitForBuild(10000));
    EXPECT_EQ(cache.records().count(), 1);
}

// Building outranks a stale mark; a finished build makes the table current; the mark outlives the run.
TEST(SummaryCache, StateFollowsTheBuildTheMarkAndTheFile)
{
    App app;
    TestHome home;
    ASSERT_TRUE(TestFiles::touch(home.storeFile(QStringLiteral("00012345_001_a.nrdive"))));
    SummaryCache cache(home.folders().storeFolder);
    int outdated = 0;
    QObject::connect(&cache, &SummaryCache::staleMarked, &cache, [&] { ++outdated; });
    EXPECT_EQ(cache.state(), SummaryCache::State::Missing);

    QSemaphore release;
    ASSERT_TRUE(cache.startBuild(nullptr, {}, [&](const QString &name) {
        release.acquire();
        return std::optional(recordNamed(name));
    }));
    // Marking stale during a build emits staleMarked, yet state() still reports Building.
    cache.markStale();
    EXPECT_EQ(outdated, 1);
    EXPECT_EQ(cache.state(), SummaryCache::State::Building);
    release.release();
    // The wait needs stale() to turn false, so the finished build clears a mark set while it ran.
    ASSERT_TRUE(processUntil([&] { return !cache.building() && !cache.stale(); }));
    EXPECT_EQ(cache.state(), SummaryCache::State::Current);

    cache.markStale();
    EXPECT_EQ(cache.state(), SummaryCache::State::Stale);
    Settings settings = Settings::openForWriting();
    // saveStaleMark stores the cache's own mark, while storeStaleMark stores the value it is
    // given.
    cache.saveStaleMark(settings);
    EXPECT_TRUE(SummaryCache::staleMarkStored(settings));
    SummaryCache::storeStaleMark(settings, false);
    EXPECT_FALSE(SummaryCache::staleMarkStored(settings));
}
