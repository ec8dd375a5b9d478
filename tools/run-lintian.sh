#!/usr/bin/env bash
# Debian's package checker on both packages as `cpack -G DEB` makes them from the build (BUILD_DIR, default
# build/): fails on any error or warning that no override in cmake/debian/*.lintian-overrides explains. Installs
# lintian first when it is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/setup.sh" lintian

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" > "$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
packages=("$work"/*.deb)
[ ${#packages[@]} -eq 2 ] || { echo "run-lintian: expected two packages, got: ${packages[*]}" >&2; exit 1; }
# (--show-overrides would count the overridden tags as failures too; the overrides' files say what is accepted.)
lintian --fail-on error,warning "${packages[@]}" 2> >(grep -v 'running with root privileges' >&2)
echo "run-lintian: $(basename -a "${packages[@]}" | tr '\n' ' ')pass"
