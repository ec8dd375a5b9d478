#!/usr/bin/env bash
# Builds (without running anything) what the test build does not: Release and Debug with gcc, and the default
# build type with clang, each into a directory of its own with every warning an error, so that a new compiler
# warning or a flag that one build type or compiler lacks shows in CI, not in a user's build. The test build
# already compiles the tests with gcc, so the gcc builds here leave them out (Release keeps the benchmarks, which
# are always built Release); clang builds everything.
#   tools/build-configurations.sh [NAME...]     names: release debug clang (default: all three)
# Directories build-release/, build-debug/, build-clang/ (under BUILD_ROOT, default the checkout); JOBS caps jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds="${BUILD_ROOT:-$root}"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(release debug clang)
jobs="${JOBS:-$(nproc)}"
bash "$root/tools/setup.sh"

for name in "${names[@]}"; do
  compilers=()
  parts=()
  case "$name" in
    release) type=Release; parts=(-DZOVA_BUILD_TESTS=OFF) ;;
    debug) type=Debug; parts=(-DZOVA_BUILD_TESTS=OFF -DZOVA_BUILD_BENCHMARKS=OFF) ;;
    clang)
      bash "$root/tools/setup-clang.sh"
      type=""  # the project's default
      compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
    *) echo "unknown build: $name (release, debug or clang)" >&2; exit 2 ;;
  esac
  start=$SECONDS
  cmake -S "$root" -B "$builds/build-$name" ${type:+"-DCMAKE_BUILD_TYPE=$type"} "${compilers[@]}" "${parts[@]}" \
    -DZOVA_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$builds/build-$name" -j "$jobs" >"$builds/build-$name/build.log" 2>&1 ||
    { tail -n 60 "$builds/build-$name/build.log"; echo "build-$name: FAILED" >&2; exit 1; }
  echo "build-$name (${type:-default type}${compilers:+, clang}): built in $((SECONDS - start)) s"
done
