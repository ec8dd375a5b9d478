#!/usr/bin/env bash
# Times `zova-host call` of each of the six functions on 50 MB against coreutils base64, measures each call's
# peak memory, and rewrites the zova-host timing block of docs/benchmarks.md with the table of this one run.
#   bench/zova_host_call.sh              # RUNS (default 15) timed runs of each command, after 3 warm-up runs
# Wall times are hyperfine's medians; peak memory is the median of three runs' "Maximum resident set size"
# from /usr/bin/time -v. Standard output goes to /dev/null for every command, so no one pays for writing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
runs="${RUNS:-15}"
readme="$root/docs/benchmarks.md"

grep -q '^<!-- zova-host-timing:begin -->$' "$readme" && grep -q '^<!-- zova-host-timing:end -->$' "$readme" || {
  echo "$readme has no zova-host timing block to rewrite" >&2
  exit 2
}
bash "$root/tools/setup.sh" hyperfine time python3
# The same build as tools/run-bench.sh: Release at -O2, the level the plug-in is always built at.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZOVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 6 --target zova-host
host="$build/bin/zova-host"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# The calls read files only. Standard input closed: one that a job runner left open would cost each call the
# tenth of a second zova-host waits on a pipe that no argument reads, to see whether data is coming.
exec < /dev/null
# 50,000,000 bytes from a seeded generator: every run and every machine times the same input.
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(50).randbytes(50_000_000))' > data.bin
"$host" call EncodeBase64 @data.bin > data.b64
"$host" call EncodeQuotedPrintable @data.bin > data.qp
"$host" call EncodeURLComponent @data.bin > data.url

# name|command|input file
commands=(
  "EncodeBase64|$host call EncodeBase64 @data.bin|data.bin"
  "base64|base64 data.bin|data.bin"
  "DecodeBase64|$host call DecodeBase64 @data.b64|data.b64"
  "base64 -d -i|base64 -d -i data.b64|data.b64"
  "EncodeQuotedPrintable|$host call EncodeQuotedPrintable @data.bin|data.bin"
  "DecodeQuotedPrintable|$host call DecodeQuotedPrintable @data.qp|data.qp"
  "EncodeURLComponent|$host call EncodeURLComponent @data.bin|data.bin"
  "DecodeURLComponent|$host call DecodeURLComponent @data.url|data.url"
)
hyperfine_args=(-N --warmup 3 --runs "$runs" --export-json times.json)
: > memory.txt
for row in "${commands[@]}"; do
  IFS='|' read -r name command input <<<"$row"
  hyperfine_args+=(-n "$name" "$command")
  read -ra words <<<"$command"
  output_bytes="$("${words[@]}" | wc -c)"
  rss=()
  for _ in 1 2 3; do
    rss+=("$( { /usr/bin/time -v "${words[@]}" > /dev/null; } 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p')")
  done
  echo "$name|$(stat -c %s "$input")|$output_bytes|${rss[*]}" >> memory.txt
done
hyperfine "${hyperfine_args[@]}"

machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
machine+=", transparent huge pages: $(sed -n 's/.*\[\(.*\)\].*/\1/p' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
commit="$(git -C "$root" rev-parse --short HEAD)"
python3 - "$readme" "$machine" "$commit" "$runs" <<'EOF'
import json, statistics, sys

readme, machine, commit, runs = sys.argv[1:5]
times = {r["command"]: r["median"] for r in json.load(open("times.json"))["results"]}
memory = {}
for line in open("memory.txt"):
    name, input_bytes, output_bytes, rss = line.rstrip("\n").split("|")
    memory[name] = (int(input_bytes), int(output_bytes), statistics.median(int(k) for k in rss.split()) * 1024)

def mb(n):
    return f"{n / 1e6:.1f}"

peers = {"EncodeBase64": "base64", "DecodeBase64": "base64 -d -i"}
rows, claims, constants = [], [], []
for name in ["EncodeBase64", "DecodeBase64", "EncodeQuotedPrintable", "DecodeQuotedPrintable",
             "EncodeURLComponent", "DecodeURLComponent"]:
    input_bytes, output_bytes, rss = memory[name]
    constants.append(rss - input_bytes - output_bytes)
    peer = peers.get(name)
    peer_cells = ["", "", ""]
    if peer:
        ratio = times[name] / times[peer]
        peer_cells = [f"`{peer}`", f"{times[peer] * 1000:.0f} ms, {mb(memory[peer][2])} MB", f"{ratio:.2f}"]
        claims.append(f"{name} took {ratio:.2f} times the wall time of `{peer}`"
                      f" ({'within' if ratio <= 2 else 'outside'} the goal of 2)")
    rows.append(f"| {name} | {mb(input_bytes)} | {mb(output_bytes)} | {times[name] * 1000:.0f} | {mb(rss)} | "
                f"{mb(rss - input_bytes - output_bytes)} | " + " | ".join(peer_cells) + " |")

block = [
    "<!-- zova-host-timing:begin -->",
    f"Measured by `bench/zova_host_call.sh` on {machine}, zova-host of commit `{commit}`; median wall times of "
    f"{runs} runs, peak memory (maximum resident set size) the median of 3; output to /dev/null. The input is "
    "50,000,000 random bytes for the encoders and their own output for the decoders.",
    "",
    "| Call | Input MB | Output MB | Wall ms | Peak MB | Peak − input − output MB | Peer | Peer wall, peak | Ratio |",
    "|---|---:|---:|---:|---:|---:|---|---|---:|",
    *rows,
    "",
    "In this run " + "; ".join(claims) + ". Every call's peak memory was its input plus its output plus "
    f"{mb(min(constants))} to {mb(max(constants))} MB.",
    "<!-- zova-host-timing:end -->",
]
text = open(readme).read().split("\n")
begin = text.index("<!-- zova-host-timing:begin -->")
end = text.index("<!-- zova-host-timing:end -->")
open(readme, "w").write("\n".join(text[:begin] + block + text[end + 1:]))
print("\n".join(block))
EOF
