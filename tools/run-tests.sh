#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest (JOBS caps parallel jobs, default nproc).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/tools/build.sh"
cd "$build"
ctest --output-on-failure -j "${JOBS:-$(nproc)}"
# Which kernels no test ran because this processor lacks their level, in one line (none where it has them all).
lacking="$("$build/bin/copy_level_tests" --gtest_filter=CopyLevel.MachineLacksLevels | grep -o 'this processor lacks .*' || true)"
[ -z "$lacking" ] || echo "$lacking"
