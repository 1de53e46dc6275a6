// Writes the fuzzers' seed corpora: payloads of device logs made by the test builders, each behind the
// mode byte the loader's fuzz target reads; with --tdc-response, cloud server answers for the splitter.
#include "DiveFileBuilder.h"
#include "TdcContainerBuilder.h"
#include "TdcLogBuilder.h"
#include "X1LogBuilder.h"

#include "AtomicFile.h"

#include <QString>

#include <cstdio>

namespace {

// Returns the builder unbuilt so callers can add imperial() before build(). Each sample field
// repeats with its own period (40, 7, 3, 5, 4, 9 and 2 samples), so even a short log mixes many
// combinations.
X1LogBuilder x1(int gasKind, int version, bool sensors, int samples)
{
    X1LogBuilder b = X1LogBuilder().gasKind(gasKind).version(version).sensorFlag(sensors);
    b.gasTable(
        {{.n2 = 79, .tableIndex = 0}, {.n2 = 44, .he = 35, .tableIndex = 21}, {.n2 = 0, .tableIndex = 26}});
    // Depth rises 1 m a sample and wraps after 40; gasSlot is 21, the second gas's table index, on
    // samples 0, 9, 18 and so on, and 0 otherwise.
    for (int i = 0; i < samples; ++i)
        b.sample({.depthCm = 100 * (i % 40),
                  .temp = 200 - i,
                  .firstStopCm = (i % 7) ? 300 : 0,
                  .minutes = i % 3 ? 20 : 0x3FFF,
                  .setpoint = (i % 5) ? 0 : 130,
                  .stopTime = i % 4,
                  .gasSlot = (i % 9) ? 0 : 21,
                  .sensor = {std::uint8_t(0x17 + (i % 2) * 8), 100, 101, 102}});
    return b;
}

// Returns the builder unbuilt so callers can still set the version, drop the end record or
// override the record count; the first gas's gasSet follows gasKind.
TdcLogBuilder tdc(int gasKind, bool sensors, int samples)
{
    TdcLogBuilder b = TdcLogBuilder().gasKind(gasKind).sensors(sensors);
    b.gasTable({{.n2 = 79, .gasSet = std::uint8_t(gasKind), .tableIndex = 0},
                {.n2 = 0, .gasSet = 4, .tableIndex = 1}});
    for (int i = 0; i < samples; ++i) {
        // At the midpoint, such as sample 15 of 30, a config(2), an empty record and an erased
        // record go in between samples.
        if (i == samples / 2)
            b.config(2).emptyRecord().erasedRecord();
        b.sample({.errors = std::uint32_t(i % 3),
                  .sensor = std::array<std::uint8_t, 4>{0x07, 1, 100, std::uint8_t(i % 2 ? 0x30 : 0x38)},
                  .temp = 190,
                  .depthCm = 50 * i,
                  .stopDepthCm = (i % 6) ? 600 : 0,
                  .tts = i % 11,
                  .stopOrNdl = i % 2 ? TdcSample::stopTime(2) : TdcSample::ndl(40),
                  .setpoint = i % 4 ? 0 : 120,
                  .gasIndex = i % 2,
                  .gasSetBits = (i % 5) ? 0 : 0x80});
    }
    return b;
}

} // namespace

int writeResponseSeeds(const QString &folder)
{
    const QString unit = QStringLiteral("1803-0022");
    // One eight-sample dive in log version 4, reused under every dive number and unit below.
    const QByteArray dive = tdc(1, false, 8).version(4).build();
    struct Seed
    {
        const char *name;
        QByteArray body;
    };
    // mixed puts log, config and po2 parts for one unit alongside a log for a second unit serial,
    // all in a single answer.
    const Seed seeds[] = {
        {"log", TdcContainerBuilder().log(unit, {{1, dive}, {2, dive}}).build()},
        {"mixed", TdcContainerBuilder()
                      .log(unit, {{3, dive}})
                      .cfg(unit, TdcContainerBuilder::configPayload())
                      .po2(unit)
                      .log(QStringLiteral("1803-0031"), {{1, dive}})
                      .build()},
        {"config", TdcContainerBuilder().cfg(unit, TdcContainerBuilder::configPayload(200)).build()},
    };
    for (const Seed &seed : seeds) {
        if (!AtomicFile::write(folder + QLatin1String(seed.name), seed.body))
            return 2;
    }
    return 0;
}

int main(int argc, char **argv)
{
    // Only the exact form --tdc-response FOLDER takes this path; exit codes are 1 for usage and 2
    // for a failed write.
    if (argc == 3 && QByteArray(argv[1]) == "--tdc-response")
        return writeResponseSeeds(QString::fromLocal8Bit(argv[2]) + u'/');
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer [--tdc-response] FOLDER\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    struct Seed
    {
        const char *name;
        char mode;
        QByteArray log;
    };
    // The mode byte follows the loader target: bit 0 picks the TDC-3 name and bit 1 seals, so 2
    // and 3 are the sealed forms of X1 and TDC-3 logs.
    const Seed seeds[] = {
        {"x1-plain", 0, x1(1, 3, false, 40).build()},
        {"x1-sensors", 0, x1(1, 3, true, 40).build()},
        {"x1-bailout", 0, x1(2, 2, true, 30).build()},
        {"x1-version1", 0, x1(1, 1, true, 20).build()},
        {"x1-depth-only", 0, x1(0, 3, false, 30).build()},
        {"x1-imperial", 0, x1(1, 3, false, 10).imperial().build()},
        {"x1-sealed", 2, x1(1, 3, true, 10).build()},
        {"tdc-plain", 1, tdc(1, false, 30).build()},
        {"tdc-sensors", 1, tdc(1, true, 30).build()},
        {"tdc-bailout", 1, tdc(3, true, 30).build()},
        {"tdc-no-gas", 1, tdc(0, false, 10).build()},
        {"tdc-open-end", 1, tdc(1, false, 10).withoutEndRecord().recordCount(500).build()},
        {"tdc-sealed", 3, tdc(1, true, 10).build()},
    };
    for (const Seed &seed : seeds) {
        const QByteArray bytes =
            QByteArray(1, seed.mode) + DiveFileBuilder(seed.log).description("seed").payload();
        // Stops at the first failed write with exit code 2; seeds written before it stay.
        if (!AtomicFile::write(folder + QLatin1String(seed.name), bytes))
            return 2;
    }
    return 0;
}
