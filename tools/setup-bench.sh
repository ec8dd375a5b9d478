#!/usr/bin/env bash
# Installs, on top of setup.sh, the i386 codec libraries the benchmarks compare against: OpenSSL, GLib, libcurl.
# They stay out of the default install; the benchmarks build their comparisons only when they are found.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"

packages=(pkg-config libssl-dev:i386 libglib2.0-dev:i386 libcurl4-openssl-dev:i386)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
