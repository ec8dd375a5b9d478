#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest (JOBS caps parallel jobs, default nproc).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/tools/build.sh"
cd "$build"
ctest --output-on-failure -j "${JOBS:-$(nproc)}"
