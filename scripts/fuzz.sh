#!/usr/bin/env bash
# Builds the fuzz targets of the dive loader and of the TDC-3 cloud answer splitter with clang (address
# and undefined-behaviour sanitizers), seeds them with device logs and answers made by the test
# builders and runs each for FUZZ_SECONDS (default 60) on inputs of
# up to FUZZ_MAX_LEN bytes (default 65536; when set, inputs of any length up to it are tried from the
# start, so that a short run also sees long dives). A crash, a sanitizer report or a broken invariant
# fails the script; the input is kept in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
JOBS=${JOBS:-2}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNRDLM_FUZZ=ON -DNRDLM_GUI=OFF -DNRDLM_TESTS=OFF -DNRDLM_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target load_dive_record_fuzzer tdc_response_fuzzer fuzz_seed_writer

corpus="$BUILD/fuzz-corpus"
mkdir -p "$corpus"
"$BUILD/fuzz/fuzz_seed_writer" "$corpus"
lengths=(-max_len=65536)
if [[ -n "${FUZZ_MAX_LEN:-}" ]]; then
    lengths=(-max_len="$FUZZ_MAX_LEN" -len_control=0)
fi
"$BUILD/fuzz/load_dive_record_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" "${lengths[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/" "$corpus"

corpus="$BUILD/fuzz-corpus-tdc-response"
mkdir -p "$corpus"
"$BUILD/fuzz/fuzz_seed_writer" --tdc-response "$corpus"
"$BUILD/fuzz/tdc_response_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" "${lengths[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/tdc-response-" "$corpus"
