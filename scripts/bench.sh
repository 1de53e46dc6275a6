#!/usr/bin/env bash
# Runs every benchmark once and prints one table: measure, value, bound, ratio, goal and whether the
# goal is met. Uses the windowed build of `scripts/setup.sh test` (or the build folder given).
#   scripts/bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build}
JOBS=${JOBS:-2}
BENCHES=(
    bench_x1_download bench_dr5_download bench_dive_loader bench_profile_graph bench_info_box
    bench_dive_list bench_summary_build bench_summary_cache bench_dive_stream bench_export bench_backup
)
cmake --build "$BUILD" -j "$JOBS" --target "${BENCHES[@]}" >/dev/null

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for bench in "${BENCHES[@]}"; do
    echo "running $bench..." >&2
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/$bench" --benchmark_format=json 2>/dev/null >>"$results"
done

# Rules by benchmark name: the counter shown as the value (cpu_time: the benchmark's own time), its
# unit, the bound (a counter or a sum of counters), the ratio counter, and the goal on the ratio or on
# the value. One benchmark may have more than one rule (one row each); unlisted ones show their time.
RULES='BM_X1DownloadAt38400|wall_s|s|bound_s|ratio|ratio|1.05
BM_Dr5FullVolume|wall_s|s|bound_s|ratio|ratio|1.5
BM_Dr5FullVolume|wall_s|s|-|-|value|1
BM_BackupAgainstZip|backup_ms|ms|zip_ms|ratio|ratio|1.5
BM_RestoreAgainstUnzip|restore_ms|ms|unzip_ms|ratio|ratio|1.5
BM_ExportAllTypesAgainstTwoLoads|export_ms|ms|load_twice_ms+write_ms|ratio_to_bound|ratio|1.5
infoBox/|box_us|us|scan_us|ratio|value|1000
BM_Load|load_ms|ms|inflate_ms|x_inflate|ratio|1.6
paintGraph/|cpu_time|ms|-|-|value|8
BM_BuildSummaryCache|build_ms|ms|load_only_ms|x_load|-|-'

awk -v rules="$RULES" '
function num(x) { return sprintf("%.4g", x) }
function row(measure, value, bound, ratio, goal, met) {
    printf "%-56s %12s %12s %8s %12s  %s\n", measure, value, bound, ratio, goal, met
}
# One benchmark of the JSON report, its fields in v[]: a row for each rule that names it.
function report(    r, matched, name, value, unit, bound, k, j, parts, ratio, goal, met) {
    name = v["name"]
    # The program and the benchmark, without the run options Google Benchmark adds to the name.
    gsub(/\/(iterations:[0-9]+|manual_time|process_time)/, "", name)
    name = program " " name
    if (v["error_occurred"] == "true") { row(name, "error", "-", "-", "-", "NO"); return }
    matched = 0
    for (r = 1; r <= nrules; r++) {
        if (index(v["name"], rule[r, 1]) != 1) continue
        matched = 1
        value = v[rule[r, 2]]
        unit = rule[r, 3]
        bound = "-"
        if (rule[r, 4] != "-") {
            k = split(rule[r, 4], parts, "+"); bound = 0
            for (j = 1; j <= k; j++) bound += v[parts[j]]
            bound = num(bound) " " unit
        }
        ratio = rule[r, 5] == "-" ? "-" : num(v[rule[r, 5]])
        goal = "-"; met = "-"
        if (rule[r, 6] == "ratio") {
            goal = "ratio<=" rule[r, 7]; met = (ratio + 0 <= rule[r, 7] + 0) ? "yes" : "NO"
        } else if (rule[r, 6] == "value") {
            goal = "<=" rule[r, 7] " " unit; met = (value + 0 <= rule[r, 7] + 0) ? "yes" : "NO"
        }
        row(name, num(value) " " unit, bound, ratio, goal, met)
    }
    if (!matched)
        row(name, num(v["cpu_time"]) " " v["time_unit"], "-", "-", "-", "-")
}
BEGIN {
    nrules = split(rules, lines, "\n")
    for (r = 1; r <= nrules; r++) {
        split(lines[r], fields, "|")
        for (k = 1; k <= 7; k++) rule[r, k] = fields[k]
    }
    row("measure", "value", "bound", "ratio", "goal", "met")
}
# The report has one "key": value a line; the benchmarks are the objects of its "benchmarks" list.
/"executable": / { program = $0; sub(/.*\//, "", program); sub(/".*/, "", program) }
/"benchmarks": \[/ { inList = 1; next }
inList && /^ *\{/ { split("", v); next }
inList && /^ *\}/ { report(); next }
inList && /^ *\]/ { inList = 0; next }
inList && /^ *"[^"]*": / {
    line = $0
    sub(/^ *"/, "", line)
    key = line; sub(/".*/, "", key)
    val = line; sub(/^[^"]*": */, "", val); sub(/,$/, "", val); gsub(/^"|"$/, "", val)
    v[key] = val
}
' "$results"
