#pragma once

#include "AtomicFile.h"
#include "SummaryRecords.h"

#include <benchmark/benchmark.h>

// Puts a fresh divesmry.dat in place and empties the records in memory, outside the timed part, so
// that each iteration reads the file as a newly started program does.
inline void placeSummaryCacheFile(benchmark::State &state, SummaryRecords &cache, const QByteArray &file)
{
    state.PauseTiming();
    cache.reset();
    AtomicFile::write(cache.filePath(), file);
    state.ResumeTiming();
}
