// Backing up and restoring a store of 10,000 dives, each against the command-line zip tools on the same
// files in the same run: "zip -qr" of the store's files and "unzip -qo" of the same archive (goal:
// ratio at most 1.5). The restore goes over the same dives, as restoring a backup usually does.
#include "DiveFileBuilder.h"
#include "SerialMap.h"
#include "StoreBackup.h"
#include "StoreRestore.h"
#include "TestHome.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <chrono>

namespace {

// Restore checks its dive count against this. With 999 dive numbers per serial, n runs over
// serials 1000 to 1010, and each (serial, number) pair occurs once: n = 999 gives serial 1001,
// dive 1.
constexpr int kDives = 10000;

using Clock = std::chrono::steady_clock;

// The members start in the order they are declared, so home must stay first: every path below is
// built from it.
struct Store
{
    TestHome home;
    QString store = home.folders().storeFolder;
    QString archive = home.path() + QStringLiteral("/backup.zip");
    QString toolArchive = home.path() + QStringLiteral("/tool.zip");
    QString toolTarget = home.path() + QStringLiteral("/unzipped");

    Store()
    {
        // A fixed seed writes the same bytes on every run, so timings compare across runs.
        QRandomGenerator random(4711);
        for (int n = 0; n < kDives; ++n) {
            // A few kilobytes of log, partly repetitive as sample rows are.
            QByteArray log(2048 + int(random.bounded(4096)), '\0');
            // Every 17th byte is random (i = 0, 17, 34, ...), and the rest cycle through 0 to 63,
            // so the logs compress only in part.
            for (qsizetype i = 0; i < log.size(); ++i)
                log[i] = char(i % 17 == 0 ? random.bounded(256) : i % 64);
            DiveFileBuilder(log)
                .serial(QString::number(1000 + n / 999))
                .diveNumber(n % 999 + 1)
                .writeTo(store);
        }
        // Runs only after every dive file has been written.
        SerialMap::RebuildSerialMap(QString());
        // Made once here. Unzip then extracts into it on each pass, overwriting the last pass.
        QDir().mkpath(toolTarget);
    }

    // Waits with no timeout. It gives true only for a normal exit with code 0, so a crash, a
    // non-zero exit or a failure to start all count as failure.
    static bool run(const QString &program, const QStringList &arguments, const QString &folder)
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(program, arguments);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
};

// Turns a sum over all iterations into a mean per iteration. Three iterations totalling 1500 ms
// give 500.
double ms(Clock::duration total, benchmark::State &state)
{
    return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
}

void BM_BackupAgainstZip(benchmark::State &state)
{
    Store s;
    Clock::duration ours{};
    Clock::duration tool{};
    for (auto _ : state) {
        // Both archives are deleted first, so each pass writes a new archive instead of updating
        // the last one.
        QFile::remove(s.archive);
        QFile::remove(s.toolArchive);
        const auto start = Clock::now();
        const StoreBackup::Result result = StoreBackup::Backup(s.archive);
        const auto backedUp = Clock::now();
        // Zip archives "." relative to the store folder, so its entries name the same files the
        // backup reads. It runs only when the backup succeeded, by short-circuit.
        if (!result.ok || !Store::run(QStringLiteral("zip"),
                                      {QStringLiteral("-qr"), s.toolArchive, QStringLiteral(".")}, s.store)) {
            state.SkipWithError("a backup failed");
            return;
        }
        ours += backedUp - start;
        // Includes starting the zip process.
        tool += Clock::now() - backedUp;
    }
    state.counters["backup_ms"] = ms(ours, state);
    state.counters["zip_ms"] = ms(tool, state);
    // 600 ms against 400 ms gives 1.5, the limit of the goal.
    state.counters["ratio"] = ms(ours, state) / ms(tool, state);
}

void BM_RestoreAgainstUnzip(benchmark::State &state)
{
    Store s;
    // One archive is made untimed, and every pass restores it.
    if (!StoreBackup::Backup(s.archive).ok) {
        state.SkipWithError("the backup failed");
        return;
    }
    Clock::duration ours{};
    Clock::duration tool{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const StoreRestore::Result result = StoreRestore::Restore(s.archive);
        const auto restored = Clock::now();
        // The restore must bring back exactly kDives dives. Unzip uses -o so it overwrites without
        // asking.
        if (!result.ok || result.dives() != kDives ||
            !Store::run(QStringLiteral("unzip"),
                        {QStringLiteral("-qo"), s.archive, QStringLiteral("-d"), s.toolTarget}, s.store)) {
            state.SkipWithError("a restore failed");
            return;
        }
        ours += restored - start;
        tool += Clock::now() - restored;
    }
    state.counters["restore_ms"] = ms(ours, state);
    state.counters["unzip_ms"] = ms(tool, state);
    state.counters["ratio"] = ms(ours, state) / ms(tool, state);
}

// Restoring an archive of many small entries, at 4,000 and at 16,000 entries: the time per entry must
// not grow with their number (goal: ratio of the times per entry at most 1.5).
double restoreMsPerEntry(int entries)
{
    // Times only the restore. Writing, backing up and deleting come before the clock starts, and
    // any failure gives -1.
    TestHome home;
    const QString store = home.folders().storeFolder;
    const QString archive = home.path() + QStringLiteral("/many.zip");
    for (int n = 0; n < entries; ++n) {
        // Entry 42 becomes "00000042_001_01-Jan-2020.txt".
        QFile note(store + QStringLiteral("%1_001_01-Jan-2020.txt").arg(n, 8, 10, QLatin1Char('0')));
        if (!note.open(QIODevice::WriteOnly) || note.write(QByteArray::number(n)) <= 0)
            return -1;
    }
    if (!StoreBackup::Backup(archive).ok)
        return -1;
    // Deleting the notes makes the restore write every entry again, which the size check below
    // relies on.
    for (const QString &name : QDir(store).entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::remove(store + name);
    const auto start = Clock::now();
    const StoreRestore::Result result = StoreRestore::Restore(archive);
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // 2000 ms over 4000 entries gives 0.5 ms per entry.
    return result.ok && result.restored.size() == entries ? total / entries : -1;
}

void BM_RestoreTimePerEntry(benchmark::State &state)
{
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        small = restoreMsPerEntry(4000);
        large = restoreMsPerEntry(16000);
        // restoreMsPerEntry signals failure with -1, so any value at or below zero ends the run.
        if (small <= 0 || large <= 0) {
            state.SkipWithError("a restore failed");
            return;
        }
    }
    state.counters["us_per_entry_4000"] = small * 1000;
    state.counters["us_per_entry_16000"] = large * 1000;
    // 0.6 µs against 0.5 µs per entry gives 1.2.
    state.counters["ratio"] = large / small;
}

} // namespace

BENCHMARK(BM_BackupAgainstZip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreAgainstUnzip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreTimePerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
