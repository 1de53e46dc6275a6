/*
 * Measures sealing and unsealing of a synthetic payload of 64 KiB and of 1 MiB. Each iteration
 * passes a fresh copy of the prepared buffer, and the copy's cost is timed too.
 */
#include "DiveStream.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray samplePayload(qsizetype size)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 31 + (i >> 7)) & 0x3F);
    return data;
}

void BM_Seal(benchmark::State &state)
{
    const QByteArray payload = samplePayload(state.range(0));
    for (auto _ : state) {
        QByteArray stream = payload;
        SealDiveStream(stream);
        benchmark::DoNotOptimize(stream);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Unseal(benchmark::State &state)
{
    QByteArray sealed = samplePayload(state.range(0));
    SealDiveStream(sealed);
    for (auto _ : state) {
        QByteArray stream = sealed;
        UnsealDiveStream(stream);
        benchmark::DoNotOptimize(stream);
    }
    // Counts the payload's size, not the larger sealed stream's.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Seal)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Unseal)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_MAIN();
