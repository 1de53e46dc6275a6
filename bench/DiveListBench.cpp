#include "AtomicFile.h"
#include "DetailsTable.h"
#include "DiveFileName.h"
#include "DiveList.h"
#include "Folders.h"
#include "PdeData.h"
#include "SummaryCacheFile.h"
#include "TestHome.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDives = 10000;

// Ten devices, dives spread over the years, written in an order unrelated to their dates.
QString diveName(int i)
{
    const int device = i % 10;
    const QDate date = QDate(2005, 1, 1).addDays((i * 7919) % 6000);
    return diveFileName(QString::number(10000000 + device), i / 10 + 1, date, QLocale::c());
}

// Listing a store of 10,000 dive files by date, as the Dive logs tab does each time it shows.
void BM_ListStoreSortedByDate(benchmark::State &state)
{
    TestHome store;
    const QString folder = Folders::current().storeFolder;
    for (int i = 0; i < kDives; ++i)
        QFile(folder + diveName(i)).open(QIODevice::WriteOnly);
    for (auto _ : state) {
        const DiveList::Listing listing = DiveList::listStore(folder, {true, false}, QLocale::c());
        benchmark::DoNotOptimize(listing.displayTexts.size());
    }
    state.SetItemsProcessed(state.iterations() * kDives);
}

DiveSummaryRecord synthesized(int i)
{
    DiveSummaryRecord r;
    r.Name = diveName(i).chopped(7);
    r.DC_sn = QByteArray::number(10000000 + i % 10);
    r.DiveNumber = i / 10 + 1;
    r.DiveDate = 38000 + (i * 7919) % 6000 + 0.4;
    r.DiveLength = 0.04;
    r.MaxDepth = float(20 + i % 60);
    r.DecoModel = 4;
    r.ModelParams = 85 * 65536 + 30;
    r.FO2 = 0.21f;
    r.FN2 = 0.79f;
    r.Elevation = 1013;
    r.WaterTemp = 12.5f;
    r.Notes = "Reef, drift to the north wall, 20 m vis";
    return r;
}

// Opening the details table: divesmry.dat of 10,000 records read and every row's texts made.
void BM_OpenDetailsTable(benchmark::State &state)
{
    TestHome store;
    SummaryRecords cache(store.folders().storeFolder);
    QByteArray file;
    for (int i = 0; i < kDives; ++i)
        file += synthesized(i).encode();
    for (auto _ : state) {
        placeSummaryCacheFile(state, cache, file);
        cache.load();
        const QList<DetailsTable::Row> rows = DetailsTable::cacheRows(cache, QLocale::c());
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kDives);
    cache.reset();
}

// A click on a column header: 10,000 rows sorted by date.
void BM_SortDetailsByDate(benchmark::State &state)
{
    QList<DiveSummaryRecord> records;
    for (int i = 0; i < kDives; ++i)
        records.append(synthesized(i));
    const QList<DetailsTable::Row> rows = DetailsTable::rowsOf(records, QLocale::c());
    bool ascending = false;
    for (auto _ : state) {
        QList<DetailsTable::Row> copy = rows;
        ascending = !ascending;
        DetailsTable::sortRows(copy, DetailsTable::colDate, ascending);
        benchmark::DoNotOptimize(copy.size());
    }
}

// The one-time PDE sweep of a store of 10,000 dives, a tenth of them registered already: every other
// dive gets "survey required" (goal: under 200 ms).
void BM_FirstPdeSweep(benchmark::State &state)
{
    TestHome store;
    QStringList names;
    QByteArray registered;
    for (int i = 0; i < kDives; ++i) {
        names.append(diveName(i));
        if (i % 10 == 0)
            registered += "[" + PdeData::diveKeyFromFileName(names.last()).toLatin1() +
                          "]\r\nstate=5\r\ndate=45000\r\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        AtomicFile::write(PdeData::filePath(), registered);
        state.ResumeTiming();
        if (!PdeData::RegisterDives(names, ssSurveyStart))
            state.SkipWithError("the sweep failed");
    }
    state.SetItemsProcessed(state.iterations() * kDives);
}

} // namespace

BENCHMARK(BM_ListStoreSortedByDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDetailsTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDetailsByDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPdeSweep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
