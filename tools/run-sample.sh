#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the plug-in in zova-host, the command-line host: lists its six
# functions, shows the start of a sample file's Base64, then encodes the file with each codec, decodes it
# back and compares the result with the original. Exits 1 when a round trip does not give the file back.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
sample="${1:-$root/tools/sample.txt}"
# The file first: a mistyped name is worth saying before minutes of building, not after.
if [ ! -f "$sample" ] || [ ! -r "$sample" ]; then
  echo "run-sample.sh: $sample is not a readable file (give a file to encode, or nothing for tools/sample.txt)" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# What is missing gets installed first, in view: setup.sh says what it installs.
bash "$root/tools/setup.sh"
# Named as the user would type it: relative to the directory they run this from, when it lies inside it.
echo "Building into ${build#"$PWD"/} (a few minutes the first time) ..."
if ! BUILD_DIR="$build" bash "$root/tools/build.sh" 2>&1 | tee "$work/build.log" | bash "$root/tools/build-progress.sh"; then
  cat "$work/build.log" >&2
  exit 1
fi
host="$build/bin/zova-host"
# Every call below reads files: standard input is not theirs to take, nor to be refused for.
exec < /dev/null

echo "The plug-in registers:"
"$host" list | sed 's/^/  /'
echo
echo "EncodeBase64 of $(basename "$sample"), first lines (76 columns, CR LF):"
"$host" call EncodeBase64 "@$sample" > "$work/b64"
head -n 3 "$work/b64" | tr -d '\r' | awk '{ print "  " $0 }'
echo
echo "Round trips of $(basename "$sample") ($(wc -c < "$sample") bytes):"
failed=0
for pair in "EncodeBase64 DecodeBase64" "EncodeQuotedPrintable DecodeQuotedPrintable" \
            "EncodeURLComponent DecodeURLComponent"; do
  set -- $pair
  if "$host" call "$1" "@$sample" > "$work/encoded" && "$host" call "$2" "@$work/encoded" > "$work/decoded" &&
     cmp -s "$sample" "$work/decoded"; then
    printf '  %-21s %6d bytes, then %-21s back unchanged\n' "$1" "$(wc -c < "$work/encoded")" "$2"
  else
    printf '  %-21s then %-21s did not give the file back\n' "$1" "$2" >&2
    failed=1
  fi
done
exit "$failed"
