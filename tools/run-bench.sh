#!/usr/bin/env bash
# Installs what the benchmarks need (the comparison libraries too), builds Release into build-release/
# (override with BUILD_DIR), and runs both benchmark programs. Arguments go to zova_bench, e.g.
#   tools/run-bench.sh --benchmark_filter=DecodeBase64
#   tools/run-bench.sh --table      # the whole matrix, then the table of docs/benchmarks.md rewritten from this run
# REPETITIONS (default 5) runs each benchmark that often and reports the median; MIN_TIME (default 0.2) is the
# least time in seconds of one repetition. The JSON of the run stays in the build directory.
# FILTER runs a subset of zova_bench's matrix, with --table too (the table then says which): a regular
# expression over the names Operation/shape/size/contender, e.g. FILTER='/(64|256)/' for the small calls,
# FILTER='/33554432/' for the large ones, FILTER='^DecodeBase64/' for one operation. The whole matrix takes
# about 20 minutes at the defaults. COPY=avx2 (or portable, sse2, ssse3) runs the codecs on the copy of the
# plug-in capped at that level, so that a processor with higher levels measures that one's kernels too; with
# --table its figures go to a table of their own on the page (COPY=avx2 writes the bench-table-avx2 block).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
repetitions="${REPETITIONS:-5}"
min_time="${MIN_TIME:-0.2}"

# The page whose bench-table block the run rewrites. --readme, the option's older name, still works.
page="docs/benchmarks.md"
table=false
if [ "${1:-}" = "--table" ] || [ "${1:-}" = "--readme" ]; then
  table=true
  shift
  if [ $# -gt 0 ]; then
    echo "run-bench.sh: --table runs the whole matrix and takes no other arguments" >&2
    exit 2
  fi
fi

# The commit the figures belong to, read before building. The benchmark page is left out of the check: a table
# this command wrote and nobody has committed yet changes nothing that is measured.
commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
dirty=()
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no -- . ':(exclude)$page' 2>/dev/null)" ]; then
  dirty=(--dirty)
fi

bash "$root/tools/setup-bench.sh"
# Release at -O2, the level the plug-in is always built at, so the harness around it is measured alike.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZOVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 6 --target zova_bench binding_bench ${COPY:+"zova_codecs_$COPY"}
echo "Machine: $(getconf _NPROCESSORS_ONLN) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
aggregate=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
           --benchmark_min_time="$min_time" --benchmark_out_format=json)
filter=()
if [ -n "${FILTER:-}" ]; then
  filter=(--benchmark_filter="$FILTER")
fi
"$build/bin/binding_bench" "${aggregate[@]}" --benchmark_out="$build/binding_bench.json"
# The JSON also serves for comparing two runs (Google Benchmark's compare.py).
ZOVA_BENCH_COPY="${COPY:-}" "$build/bin/zova_bench" "${aggregate[@]}" "${filter[@]}" \
  --benchmark_out="$build/zova_bench.json" "$@"

if $table; then
  python3 "$root/tools/bench-table.py" --zova "$build/zova_bench.json" --binding "$build/binding_bench.json" \
    --page "$root/$page" --commit "$commit" "${dirty[@]}" --date "$(date -u +%Y-%m-%d)" \
    --repetitions "$repetitions" --min-time "$min_time" ${COPY:+--copy "$COPY"}
fi
