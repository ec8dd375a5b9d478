#!/usr/bin/env bash
# Sets up what is missing and builds everything into build/ (override with BUILD_DIR; JOBS caps parallel jobs).
# ZOVA_WARNINGS_AS_ERRORS=ON in the environment makes every warning stop the build, as CI has it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${ZOVA_WARNINGS_AS_ERRORS:+"-DZOVA_WARNINGS_AS_ERRORS=$ZOVA_WARNINGS_AS_ERRORS"} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
