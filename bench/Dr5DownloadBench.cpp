// Downloading a full DR5/VUR volume (dives filling the 3798-page data ring) against its bound, the
// work no download can leave out, measured in the same run: copying the two data files from the
// volume into the dive folder, descrambling every page of the flash image, and sealing, saving and
// decoding every dive. The counters give the wall time, the bound and their ratio; the goal is a
// ratio within 1.5 and a wall time under one second.
#include "AtomicFile.h"
#include "DiveLoader.h"
#include "DiveStream.h"
#include "Dr5Descramble.h"
#include "Dr5VolumeBuilder.h"
#include "TDR5Thread.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdint>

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

// What decoding the copy and keeping the dives costs: every page of the flash image descrambled, and
// every dive the session saved (its payload) sealed, saved and decoded again. -1 when a step fails.
double keepSeconds(const QString &flashFile, const QString &store, const QString &target)
{
    QByteArray flash;
    QList<QByteArray> payloads;
    QStringList names;
    for (const QString &name : QDir(store).entryList({QStringLiteral("*.nrdive")}, QDir::Files)) {
        QByteArray bytes;
        if (!AtomicFile::read(store + name, bytes))
            return -1;
        UnsealDiveStream(bytes);
        payloads.append(bytes);
        names.append(name);
    }
    if (!AtomicFile::read(flashFile, flash))
        return -1;
    QElapsedTimer timer;
    timer.start();
    auto *bytes = reinterpret_cast<std::uint8_t *>(flash.data());
    for (int page = 0; (page + 1) * Dr5Descramble::kPageSize <= flash.size(); ++page)
        Dr5Descramble::page(bytes + page * Dr5Descramble::kPageSize, page, Dr5KeySet::defaults());
    for (qsizetype n = 0; n < payloads.size(); ++n) {
        QByteArray sealed = payloads[n];
        DiveLoadResult loaded;
        if (!SealDiveStream(sealed) || !AtomicFile::write(target + u'/' + names[n], sealed) ||
            !LoadDiveRecord(target + u'/' + names[n], loaded))
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Dr5FullVolume(benchmark::State &state)
{
    int dives = 0;
    const Dr5VolumeImage image = fullVolume(dives);
    double wall = 0, bound = 0, pauses = 0, copy = 0, keep = 0, pages = 0;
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
        keep = keepSeconds(scratch.path() + QStringLiteral("/flash.data"), home.storeFile(QString()),
                           scratch.path());
        if (thread.NewDives().size() != dives || copy < 0 || keep < 0) {
            state.SkipWithError("not every dive was downloaded");
            return;
        }
        wall = double(elapsed) / 1e9;
        pauses = double(thread.PausedMs()) / 1e3;
        bound = copy + keep + pauses;
        pages = double(bytes) / 512;
        state.SetIterationTime(wall);
    }
    state.counters["wall_s"] = wall;
    state.counters["bound_s"] = bound;
    state.counters["ratio"] = bound > 0 ? wall / bound : 0;
    state.counters["pauses_s"] = pauses;
    state.counters["copy_s"] = copy;
    state.counters["keep_s"] = keep;
    state.counters["pages_read"] = pages;
    state.counters["dives"] = dives;
}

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
