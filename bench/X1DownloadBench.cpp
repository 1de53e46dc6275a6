// Downloading 20 dives from the X1 simulator paced at 38400 baud, against the wire bound: every byte
// on the wire (both ways) at 10 bits a byte, plus the fixed pauses the session makes. The counters
// give the wall time, the bound and their ratio; the goal is a ratio within 1.05.
#include "TX1LiveThread.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"
#include "X1Simulator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

namespace {

constexpr int kDives = 20;

X1FlashImage twentyDives(int samples)
{
    X1FlashImageBuilder builder;
    for (int n = 1; n <= kDives; ++n)
        builder.addDive(X1FlashImageBuilder::exampleLog(n, samples));
    builder.bookmarks(QByteArray("\x08\xDC\xB3\x3E", 4));
    builder.calibration(true, QByteArray(504, 'c'));
    builder.configuration();
    return builder.build();
}

void BM_X1DownloadAt38400(benchmark::State &state)
{
    const int samples = int(state.range(0));
    const X1FlashImage image = twentyDives(samples);
    double wall = 0, bound = 0, pauses = 0, wireBytes = 0, afterHandshake = 0;
    for (auto _ : state) {
        TestHome home;
        X1SimConfig config;
        config.pace = true;
        config.beaconIntervalMs = 100; // the wait for the next start sequence is the device's, not ours
        X1Simulator sim(image, config);
        QString error;
        if (!sim.start(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        TX1LiveThread thread;
        thread.setPort(sim.slavePath().toLocal8Bit());
        thread.setSaveIdentity(false);
        QElapsedTimer timer;
        std::atomic<qint64> connectedAt{-1};
        QObject context;
        QObject::connect(
            &thread, &TX1LiveThread::transferMessage, &context,
            [&](const QString &line, SessionState) {
                if (line == QLatin1String("X1 sent startup message."))
                    connectedAt = timer.nsecsElapsed();
            },
            Qt::DirectConnection);
        const qint64 sentBefore = sim.bytesSent();
        const qint64 receivedBefore = sim.bytesReceived();
        timer.start();
        thread.start();
        thread.wait();
        const qint64 elapsed = timer.nsecsElapsed();
        QThread::msleep(20); // the close request reaches the simulator
        if (thread.NewDives().size() != kDives) {
            state.SkipWithError("not every dive was downloaded");
            return;
        }
        // Start sequences sent before the thread opened the port never reached it.
        const qint64 bytes = sim.bytesSent() - sentBefore + sim.bytesReceived() - receivedBefore;
        wall = double(elapsed) / 1e9;
        pauses = double(thread.PausedMs()) / 1e3;
        wireBytes = double(bytes);
        bound = wireBytes * 10 / 38400 + pauses;
        afterHandshake = double(elapsed - connectedAt) / 1e9;
        state.SetIterationTime(wall);
    }
    state.counters["wall_s"] = wall;
    state.counters["bound_s"] = bound;
    state.counters["ratio"] = bound > 0 ? wall / bound : 0;
    state.counters["pauses_s"] = pauses;
    state.counters["wire_bytes"] = wireBytes;
    state.counters["after_handshake_s"] = afterHandshake;
}

// 120 samples of 5 s: ten-minute dives of 18-, 22- and 6-byte samples, 3 to 7 data pages each.
BENCHMARK(BM_X1DownloadAt38400)->Arg(120)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
