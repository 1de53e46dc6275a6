// Downloading a full DR5/VUR volume (dives filling the 3798-page data ring) against its bound: copying
// the two data files from the volume into the dive folder, measured in the same run, plus the fixed
// pauses the session makes. The counters give the wall time, the bound and their ratio; the goal is
// a ratio within 1.05.
#include "AtomicFile.h"
#include "Dr5VolumeBuilder.h"
#include "TDR5Thread.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

constexpr int kDataPages = 3798;
constexpr int kPagesPerDive = 99;

// Dives of the three sample kinds, each about 99 pages long, until the data ring is full.
Dr5VolumeImage fullVolume(int &dives)
{
    Dr5VolumeBuilder builder;
    dives = kDataPages / kPagesPerDive;
    for (int n = 1; n <= dives; ++n) {
        const int size = n % 3 == 1 ? 22 : n % 3 == 2 ? 6 : 18;
        builder.addDive(X1FlashImageBuilder::exampleLog(n, (kPagesPerDive * 512 - 600) / size));
    }
    builder.bookmarks(QByteArray("\x08\xDC\xB3\x3E", 4));
    builder.calibration(true, QByteArray(504, 'c'));
    builder.configuration();
    return builder.build();
}

// What the session's copy of the two files costs on this machine: read whole, replaced atomically.
double copySeconds(const QString &volume, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &name : {QStringLiteral("device.data"), QStringLiteral("flash.data")}) {
        QByteArray bytes;
        if (!AtomicFile::read(volume + QStringLiteral("/.system/data/") + name, bytes) ||
            !AtomicFile::write(target + u'/' + name, bytes))
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Dr5FullVolume(benchmark::State &state)
{
    int dives = 0;
    const Dr5VolumeImage image = fullVolume(dives);
    double wall = 0, bound = 0, pauses = 0, copy = 0, pages = 0;
    for (auto _ : state) {
        TestHome home;
        QTemporaryDir volume;
        QTemporaryDir scratch;
        QString error;
        if (!image.write(volume.path(), Dr5KeySet::defaults(), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        copy = copySeconds(volume.path(), scratch.path());
        TDR5Thread thread;
        thread.setVolumeRoot(volume.path());
        thread.setSaveIdentity(false);
        qint64 bytes = 0;
        QObject context;
        QObject::connect(
            &thread, &TDR5Thread::transferProgress, &context, [&](int, int done) { bytes += done; },
            Qt::DirectConnection);
        QElapsedTimer timer;
        timer.start();
        thread.start();
        thread.wait();
        const qint64 elapsed = timer.nsecsElapsed();
        if (thread.NewDives().size() != dives || copy < 0) {
            state.SkipWithError("not every dive was downloaded");
            return;
        }
        wall = double(elapsed) / 1e9;
        pauses = double(thread.PausedMs()) / 1e3;
        bound = copy + pauses;
        pages = double(bytes) / 512;
        state.SetIterationTime(wall);
    }
    state.counters["wall_s"] = wall;
    state.counters["bound_s"] = bound;
    state.counters["ratio"] = bound > 0 ? wall / bound : 0;
    state.counters["pauses_s"] = pauses;
    state.counters["copy_s"] = copy;
    state.counters["pages_read"] = pages;
    state.counters["dives"] = dives;
}

// One run takes about 80 s: the session pauses 20 ms before every page of the dive loop.
BENCHMARK(BM_Dr5FullVolume)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
