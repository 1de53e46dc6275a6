#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers) and runs each for
# FUZZ_SECONDS (default 60): the dive loader, seeded with device logs made by the test builders, on
# inputs of up to FUZZ_MAX_LEN bytes (default 65536; when set, inputs of any length up to it are tried
# from the start, so that a short run also sees long dives); the TDC-3 cloud answer splitter, seeded
# with answers made by the test builders, on the same lengths; then the restore of a backup archive,
# seeded with a small backup and an archive of hostile entries, writing only inside a private store.
# A crash, a sanitizer report or a broken invariant fails the script; the input is kept in the build
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
JOBS=${JOBS:-2}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNRDLM_FUZZ=ON -DNRDLM_GUI=OFF -DNRDLM_TESTS=OFF -DNRDLM_BENCH=OFF ${FUZZ_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target load_dive_record_fuzzer tdc_response_fuzzer fuzz_seed_writer \
    restore_archive_fuzzer restore_seed_writer

corpus="$BUILD/fuzz-corpus"
mkdir -p "$corpus"
"$BUILD/fuzz/fuzz_seed_writer" "$corpus"
lengths=(-max_len=65536)
if [[ -n "${FUZZ_MAX_LEN:-}" ]]; then
    lengths=(-max_len="$FUZZ_MAX_LEN" -len_control=0)
fi
"$BUILD/fuzz/load_dive_record_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" "${lengths[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/" "$corpus"

tdc_corpus="$BUILD/fuzz-corpus-tdc-response"
mkdir -p "$tdc_corpus"
"$BUILD/fuzz/fuzz_seed_writer" --tdc-response "$tdc_corpus"
"$BUILD/fuzz/tdc_response_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" "${lengths[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/tdc-response-" "$tdc_corpus"

restore_corpus="$BUILD/restore-corpus"
mkdir -p "$restore_corpus"
"$BUILD/fuzz/restore_seed_writer" "$restore_corpus"
"$BUILD/fuzz/restore_archive_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/restore-" "$restore_corpus"
