#!/usr/bin/env bash
# Installs what the benchmarks need (the comparison libraries too), builds Release into build-release/
# (override with BUILD_DIR), and runs both benchmark programs. Arguments go to zova_bench, e.g.
#   tools/run-bench.sh --benchmark_filter=DecodeBase64
# REPETITIONS (default 5) runs each benchmark that often and reports the median.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
repetitions="${REPETITIONS:-5}"
bash "$root/tools/setup-bench.sh"
# Release at -O2, the level the plug-in is always built at, so the harness around it is measured alike.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZOVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zova_bench binding_bench
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
aggregate=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true)
"$build/bin/binding_bench" "${aggregate[@]}"
# The numbers are also kept as JSON, for tables and for comparing two runs (Google Benchmark's compare.py).
"$build/bin/zova_bench" "${aggregate[@]}" --benchmark_out="$build/zova_bench.json" --benchmark_out_format=json "$@"
