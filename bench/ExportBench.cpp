// "Export data" with "All types" for 1,000 dives, against loading the same files twice in the same
// run: the export loads every dive once for the gas definitions and once for the profile and the text
// files. The export also writes some 290 MB in 2,001 files, each replaced atomically, which costs far
// more than the loads; so the bound that counts is the two loads plus writing the same bytes into the
// same number of files the same way, and everything beyond it is the writers' own cost
// (ratio_to_bound, goal at most 1.5).
#include "AtomicFile.h"
#include "DiveExport.h"
#include "DiveFileBuilder.h"
#include "DiveLoader.h"
#include "X1LogBuilder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int kDives = 1000;

// Fifty minutes at 2 s: down to a wavy bottom on trimix, up on nitrox with stops.
DiveFileBuilder dive(int number)
{
    X1LogBuilder b = X1LogBuilder().diveNumber(number % 999 + 1).periodIndex(3).decoModel(4);
    b.gasTable({{.n2 = 44, .he = 35, .tableIndex = 0}, {.n2 = 50, .tableIndex = 1}});
    constexpr int samples = 1500;
    for (int i = 0; i < samples; ++i) {
        const double f = double(i) / samples;
        const int depth = f < 0.05
                              ? int(4000 * f / 0.05)
                              : (f < 0.6 ? 4000 + int(300 * std::sin(f * 90)) : int(4000 * (1 - f) / 0.4));
        const bool deco = f > 0.7;
        b.sample({.depthCm = depth,
                  .temp = 240 - int(60 * f),
                  .firstStopCm = deco ? 300 * (1 + int((1 - f) * 10)) : 0,
                  .minutes = deco ? int((1 - f) * 60) : 99,
                  .stopTime = deco ? 1 + (i / 60) % 4 : 0,
                  .gasSlot = f < 0.75 ? 0 : 1});
    }
    return b.diveFile().serial(QString::number(1000 + number / 999)).diveNumber(number % 999 + 1);
}

void BM_ExportAllTypesAgainstTwoLoads(benchmark::State &state)
{
    QTemporaryDir store;
    QTemporaryDir out;
    QStringList files;
    for (int n = 0; n < kDives; ++n)
        files << dive(n).writeTo(store.path() + u'/');
    ExportRequest request;
    request.files = files;
    request.chosenFile = out.path() + QStringLiteral("/dives");
    request.generator = {QStringLiteral("Nereon divelog manager"), QStringLiteral("2.31")};

    // The bytes of one export, to be written again as the bound's share of the work.
    std::vector<std::pair<QString, QByteArray>> written;
    for (const QString &path : ExportDives(request).written) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("an exported file cannot be read back");
            return;
        }
        written.emplace_back(QFileInfo(path).fileName(), file.readAll());
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration exporting{};
    Clock::duration loading{};
    Clock::duration writing{};
    std::clock_t exportCpu = 0;
    std::clock_t loadCpu = 0;
    // Every pass writes into folders of its own, kept to the end: a file system that allocates new
    // files around those deleted in the last minutes would make whichever side comes later pay for it.
    QTemporaryDir passes;
    int pass = 0;
    for (auto _ : state) {
        const QString exportFolder = passes.path() + QStringLiteral("/export%1").arg(pass);
        const QString boundFolder = passes.path() + QStringLiteral("/bound%1").arg(pass++);
        QDir().mkpath(exportFolder);
        QDir().mkpath(boundFolder);
        request.chosenFile = exportFolder + QStringLiteral("/dives");
        // Export and loads take turns, so a busier spell of the shared machine weighs on both.
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        const ExportOutcome outcome = ExportDives(request);
        const auto exported = Clock::now();
        const std::clock_t cpuExported = std::clock();
        if (outcome.written.size() != 2 * kDives + 1) {
            state.SkipWithError("the export did not write every file");
            return;
        }
        for (int load = 0; load < 2; ++load) {
            for (const QString &file : files) {
                DiveLoadResult result;
                LoadDiveRecord(file, result);
                benchmark::DoNotOptimize(result.dive.Segment.data());
            }
        }
        const auto loaded = Clock::now();
        for (const auto &[name, bytes] : written)
            AtomicFile::write(boundFolder + u'/' + name, bytes);
        exporting += exported - start;
        loading += loaded - exported;
        writing += Clock::now() - loaded;
        exportCpu += cpuExported - cpuStart;
        loadCpu += std::clock() - cpuExported; // with the writing
    }
    const auto ms = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
    };
    state.counters["export_ms"] = ms(exporting);
    state.counters["load_twice_ms"] = ms(loading);
    state.counters["write_ms"] = ms(writing);
    state.counters["ratio"] = ms(exporting) / ms(loading);
    state.counters["ratio_to_bound"] = ms(exporting) / (ms(loading) + ms(writing));
    // Processor time alone, against the loads and the writing.
    state.counters["cpu_ratio_to_bound"] = double(exportCpu) / double(std::max<std::clock_t>(1, loadCpu));
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(out.path()).entryInfoList(QDir::Files))
        bytes += file.size();
    state.counters["MB_written"] = bytes / 1e6;
}

} // namespace

BENCHMARK(BM_ExportAllTypesAgainstTwoLoads)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
