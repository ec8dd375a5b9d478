#!/usr/bin/env bash
# Valgrind runs, each a command of its own (neither is part of CI: both take minutes):
#   tools/run-valgrind.sh drd        the concurrency test under DRD, Valgrind's race detector. DRD does not model
#                                    C++ atomics, so the test exempts the plug-in's atomic objects (each binding's
#                                    cache slot and the few others it names) by their addresses; every other
#                                    access, plain data of plug-in and host alike, is checked.
#   tools/run-valgrind.sh memcheck   the codec suite under memcheck.
# Installs Valgrind and the C library's debugging symbols for i386 (libc6-dbg:i386, which memcheck needs for its
# suppressions of the loader) when they are missing, and builds into build-valgrind/ (override with BUILD_DIR), so
# that the tests see Valgrind's headers. Extra arguments go to the test program (--gtest_filter=..., say).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-valgrind}"
tool="${1:-}"
shift || true

bash "$root/tools/setup.sh" valgrind libc6-dbg:i386
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVA_BUILD_BENCHMARKS=OFF >/dev/null
case "$tool" in
  drd)
    cmake --build "$build" -j "$(nproc)" --target concurrency_tests
    exec valgrind --tool=drd --error-exitcode=1 --check-stack-var=no "$build/bin/concurrency_tests" "$@"
    ;;
  memcheck)
    cmake --build "$build" -j "$(nproc)" --target codec_tests
    exec valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
      "$build/bin/codec_tests" "$@"
    ;;
  *)
    echo "usage: $0 drd|memcheck [test arguments]" >&2
    exit 2
    ;;
esac
