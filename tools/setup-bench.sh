#!/usr/bin/env bash
# Installs what setup.sh does and, besides, the i386 codec libraries the benchmarks compare against: OpenSSL,
# GLib, libcurl, GMime 3.0 and modp's Base64. They stay out of the default install; the benchmarks build their
# comparisons only when they are found.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh" pkg-config libssl-dev:i386 libglib2.0-dev:i386 libcurl4-openssl-dev:i386 \
  libgmime-3.0-dev:i386 libmodpbase64-dev:i386
