#!/usr/bin/env bash
# Installs clang 14 with its i386 sanitizer and libFuzzer runtimes (Debian's amd64 runtime package carries the
# i386 libraries too), for the fuzz targets. Does nothing when they are there.
set -euo pipefail
runtime=/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-i386.a
command -v clang++-14 >/dev/null && [ -e "$runtime" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: clang-14 libclang-rt-14-dev"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
