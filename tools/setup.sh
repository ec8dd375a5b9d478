#!/usr/bin/env bash
# Installs what building and testing the plug-in needs on Debian: i386 multiarch, the 32-bit toolchain,
# GoogleTest and Google Benchmark for i386, CMake, and any further packages named as arguments. Does nothing
# when all of it is already there.
#   file            CPack's Debian generator runs dpkg-shlibdeps (build-essential brings it), which needs `file`
#   libc6-dbg:i386  the 32-bit valgrind refuses to start without the debugging symbols of the 32-bit loader
set -euo pipefail

packages=(cmake make g++ g++-multilib file libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386 libc6-dbg:i386
          "$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup.sh: installing what building and testing need: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup.sh: adding the i386 architecture to dpkg (dpkg --add-architecture i386), for the 32-bit libraries"
  $sudo dpkg --add-architecture i386
fi
echo "setup.sh: updating the package lists (apt-get update) ..."
$sudo apt-get update -qq
echo "setup.sh: installing (apt-get install) ..."
# One line per package unpacked and set up, so that a long install shows it is moving.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" |
  grep --line-buffered -E '^(Unpacking|Setting up) ' || true
echo "setup.sh: done"
