#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the plug-in in the stand-in host: a sample file is encoded and
# decoded back with each codec, and the round trips are compared with the original.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/tools/build.sh"
host="$build/bin/zova-host"
sample="${1:-$root/tools/sample.txt}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$host" list
echo
echo "EncodeBase64 of $(basename "$sample"), first lines:"
"$host" call EncodeBase64 "@$sample" > "$work/b64"
head -n 3 "$work/b64"
for pair in "EncodeBase64 DecodeBase64" "EncodeQuotedPrintable DecodeQuotedPrintable" \
            "EncodeURLComponent DecodeURLComponent"; do
  set -- $pair
  "$host" call "$1" "@$sample" > "$work/encoded"
  "$host" call "$2" "@$work/encoded" > "$work/decoded"
  if cmp -s "$sample" "$work/decoded"; then
    echo "$1 then $2: $(wc -c < "$sample") bytes back unchanged ($(wc -c < "$work/encoded") encoded)"
  else
    echo "$1 then $2: round trip differs" >&2
    exit 1
  fi
done
