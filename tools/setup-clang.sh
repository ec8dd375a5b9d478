#!/usr/bin/env bash
# Installs clang 14 with its i386 sanitizer and libFuzzer runtimes (Debian's amd64 runtime package carries the
# i386 libraries too) and llvm-symbolizer, which names the functions in sanitizer reports (and which the leak
# suppressions match by name), for the fuzz targets. Does nothing when they are there.
set -euo pipefail
runtime=/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-i386.a
command -v clang++-14 >/dev/null && [ -e "$runtime" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: clang-14 libclang-rt-14-dev llvm-14"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev llvm-14
