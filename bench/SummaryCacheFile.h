#pragma once

#include "AtomicFile.h"
#include "DiveSummary.h"
#include "Folders.h"

#include <benchmark/benchmark.h>

// Puts a fresh divesmry.dat in place and empties the in-memory cache, outside the timed part, so that
// each iteration reads the file as a newly started program does.
inline void placeSummaryCacheFile(benchmark::State &state, const QByteArray &file)
{
    state.PauseTiming();
    ResetSummaryCache();
    AtomicFile::write(SummaryFilePath(), file);
    state.ResumeTiming();
}
